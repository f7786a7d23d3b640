#include "check/check.h"

#include <set>

#include "pkg/archive/archivereader/reader.h"
#include "platform/io/input.h"
#include "scan.h"
#include "stops.h"
#include "v2.h"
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

// The static configuration and its ACME section. False when the archive
// cannot be opened for it.
bool checkConfiguration(std::string_view archiveBytes,
                        const archive::Type& type, std::string_view archiveName,
                        const findingSink& sink) {
  auto acmeConfig = migrate::findOldACMECfg(archiveBytes, type);
  if (acmeConfig) return true;
  // The gate opened a reader over the same bytes, so this one opens too;
  // were it ever refused, nothing more could be read.
  if (errors::Is(acmeConfig.error(), migrate::errReaderNotCreated())) {
    fail(sink, archiveName, acmeConfig.error());
    return false;
  }
  fail(sink, migrate::kStaticConfigEntry, acmeConfig.error());
  return true;
}

// The scan, one entry at a time, going on past each entry that fails. False
// when the archive cannot be read past an entry: the inventory then holds
// only what came before, and nothing more is checked.
bool checkEntries(std::string_view archiveBytes, const archive::Type& type,
                  std::string_view archiveName, const findingSink& sink,
                  migrate::acmeInventory& inventory) {
  const auto goOn = [&sink](std::string_view entry, const errors::Error& err) {
    fail(sink, entry, migrate::stopScan(err));
    return true;
  };
  if (errors::Error err =
          migrate::scanEntries(archiveBytes, type, inventory, goOn)) {
    fail(sink, archiveName, migrate::stopScan(err));
    return false;
  }
  return true;
}

// Each certificate the v2 archive would hold, in its order: by account in
// archive order, then by identifier. The certificates of a directory are
// checked once, whichever accounts have its name.
void checkCertificates(const migrate::acmeInventory& inventory,
                       const findingSink& sink) {
  std::set<std::string_view> checked;
  migrate::certificateScratch scratch;
  for (const migrate::oldAccount& account : inventory.accounts) {
    auto owned = inventory.certificates.find(account.Name);
    if (owned == inventory.certificates.end()) continue;
    if (!checked.insert(owned->first).second) continue;
    for (const auto& [identifier, certificate] : owned->second) {
      if (errors::Error err =
              migrate::encodeCertificate(identifier, certificate, scratch)) {
        fail(sink, migrate::certificateEntryName(owned->first, identifier),
             migrate::stopNewArchive(err));
      }
    }
  }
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
      const std::string name =
          migrate::certificateEntryName(directory, entry.first);
      sink(finding{finding::kind::kNote, name, note});
    }
  }
}

}  // namespace

void checkArchiveBytes(std::string_view archiveBytes, const archive::Type& type,
                       std::string_view archiveName, const findingSink& sink) {
  if (!checkVersion(archiveBytes, type, archiveName, sink)) return;
  if (!checkConfiguration(archiveBytes, type, archiveName, sink)) return;
  migrate::acmeInventory inventory;
  if (!checkEntries(archiveBytes, type, archiveName, sink, inventory)) return;
  checkCertificates(inventory, sink);
  noteUnowned(inventory, sink);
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
