#include "check/check.h"

#include <set>

#include "pkg/archive/archivereader/reader.h"
#include "platform/io/input.h"
#include "scan.h"
#include "stops.h"
#include "version.h"

namespace check {

namespace errors = platform::errors;

namespace {

void fail(const findingSink& sink, std::string_view entry,
          const errors::Error& message) {
  sink(finding{finding::kind::kFailure, entry, message});
}

// The version gate. False when the archive cannot be opened at all: the gate
// opens it first, and no later step could read it either.
bool checkVersion(std::string_view archiveBytes, const archive::Type& type,
                  std::string_view archiveName, const findingSink& sink) {
  auto version = migrate::archiveVersion(archiveBytes, type);
  if (!version) {
    const bool opens = archivereader::New(archiveBytes, type).has_value();
    fail(sink, opens ? migrate::kVersionEntry : archiveName,
         migrate::stopVersion(version.error()));
    return opens;
  }
  if (*version != 1) {
    fail(sink, migrate::kVersionEntry, migrate::stopNotVersionOne());
  }
  return true;
}

// The name of the entry a certificate was read from: what
// matchCertificateEntry takes apart.
std::string certificateEntry(std::string_view directory,
                             std::string_view identifier) {
  std::string name = "acme/";
  name.append(directory).append("/certificates/").append(identifier);
  name.append(".json");
  return name;
}

// The certificates of each directory that is no account's name, which the
// tool passes over without reading them.
void noteUnowned(const migrate::acmeInventory& inventory,
                 const findingSink& sink) {
  std::set<std::string_view> owners;
  for (const migrate::oldAccount& account : inventory.accounts) {
    owners.insert(account.Name);
  }
  for (const auto& [directory, certificates] : inventory.certificates) {
    if (owners.contains(directory)) continue;
    const errors::Error note = errors::New(
        "note: not migrated: no account is named " + errors::Quote(directory));
    for (const auto& entry : certificates) {
      const std::string name = certificateEntry(directory, entry.first);
      sink(finding{finding::kind::kNote, name, note});
    }
  }
}

}  // namespace

void checkArchiveBytes(std::string_view archiveBytes, const archive::Type& type,
                       std::string_view archiveName, const findingSink& sink) {
  if (!checkVersion(archiveBytes, type, archiveName, sink)) return;

  auto acmeConfig = migrate::findOldACMECfg(archiveBytes, type);
  if (!acmeConfig) {
    // The gate opened a reader over the same bytes, so this one opens too;
    // were it ever refused, nothing more could be read.
    if (errors::Is(acmeConfig.error(), migrate::errReaderNotCreated())) {
      fail(sink, archiveName, acmeConfig.error());
      return;
    }
    fail(sink, "config.json", acmeConfig.error());
  }

  // The scan as a whole, until its steps can be taken one entry at a time.
  auto inventory = migrate::findACMEResources(archiveBytes, type);
  if (!inventory) {
    fail(sink, archiveName, migrate::stopScan(inventory.error()));
    return;
  }
  noteUnowned(*inventory, sink);
}

void checkArchive(const std::string& path, const findingSink& sink) {
  auto archiveBytes = platform::io::ReadInput(path);
  if (!archiveBytes) {
    fail(sink, path, migrate::stopOpening(archiveBytes.error()));
    return;
  }
  checkArchiveBytes(*archiveBytes, archive::GetExtension(path), path, sink);
}

}  // namespace check
