#include "check/check.h"

#include <set>

#include "check/messages.h"
#include "check/report.h"
#include "check/warnings.h"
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

void warn(const findingSink& sink, std::string_view entry,
          const errors::Error& message) {
  sink(finding{finding::kind::kWarning, entry, message});
}

// Whether the archive's first entry can be read. One that cannot is read at
// all by no step of the tool, and is one failure, not one per step.
bool firstEntryReads(std::string_view archiveBytes, const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) return false;
  archivereader::CloseOnReturn closeReader(**reader);
  auto entry = (*reader)->ReadNext();
  return entry || entry.error() == archivereader::EndOfArchive();
}

// The version gate. False when the archive cannot be read at all: the gate
// reads it first, and no later step could read it either.
bool checkVersion(std::string_view archiveBytes, const archive::Type& type,
                  std::string_view archiveName, const findingSink& sink) {
  auto version = migrate::archiveVersion(archiveBytes, type);
  if (!version) {
    const bool reads = firstEntryReads(archiveBytes, type);
    fail(sink, reads ? migrate::kVersionEntry : archiveName,
         migrate::stopVersion(version.error()));
    return reads;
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

// The scan, one entry at a time, going on past each entry that fails; the
// account entries that fail go into failedAccounts. False when the archive
// cannot be read past an entry: the inventory then holds only what came
// before, and nothing more is checked.
bool checkEntries(std::string_view archiveBytes, const archive::Type& type,
                  std::string_view archiveName, const findingSink& sink,
                  migrate::acmeInventory& inventory,
                  std::set<std::string, std::less<>>& failedAccounts) {
  const auto goOn = [&](std::string_view entry, const errors::Error& err) {
    fail(sink, entry, migrate::stopScan(err));
    if (migrate::isAccountEntry(entry)) failedAccounts.emplace(entry);
    return true;
  };
  if (errors::Error err =
          migrate::scanEntries(archiveBytes, type, inventory, goOn)) {
    fail(sink, archiveName, migrate::stopScan(err));
    return false;
  }
  return true;
}

// The certificate's own failure, or its warnings.
void checkCertificate(const std::string& identifier,
                      const migrate::scannedCertificate& certificate,
                      std::string_view entry,
                      migrate::certificateScratch& scratch,
                      std::string& keyScratch, const findingSink& sink) {
  if (errors::Error err =
          migrate::encodeCertificate(identifier, certificate, scratch)) {
    fail(sink, entry, migrate::stopNewArchive(err));
    return;
  }
  const std::string_view pem =
      certificate.record.Certificate.Decoded(scratch.pem);
  const std::string_view key = certificate.record.Key.Decoded(keyScratch);
  for (const errors::Error& warning : certificateWarnings(pem, key)) {
    warn(sink, entry, warning);
  }
}

// Each account and each certificate the v2 archive would hold, in its
// order: by account in archive order, then by identifier. The certificates
// of a directory are checked once, whichever accounts have its name.
void checkAccounts(const migrate::acmeInventory& inventory,
                   const findingSink& sink) {
  std::set<std::string_view> checked;
  migrate::certificateScratch scratch;
  std::string keyScratch;
  for (size_t i = 0; i < inventory.accounts.size(); ++i) {
    const migrate::oldAccount& account = inventory.accounts[i];
    if (auto warning = accountWarning(account)) {
      warn(sink, inventory.accountEntries[i], *warning);
    }
    auto owned = inventory.certificates.find(account.Name);
    if (owned == inventory.certificates.end()) continue;
    if (!checked.insert(owned->first).second) continue;
    for (const auto& [identifier, certificate] : owned->second) {
      checkCertificate(identifier, certificate,
                       migrate::certificateEntryName(owned->first, identifier),
                       scratch, keyScratch, sink);
    }
  }
}

// The certificates of each directory that is no account's name, which the
// tool passes over without reading them: one note each, or one for them
// all where the directory's own account entry failed, which is listed
// above and is why.
void noteUnowned(const migrate::acmeInventory& inventory,
                 const std::set<std::string, std::less<>>& failedAccounts,
                 const findingSink& sink) {
  std::set<std::string_view> owners;
  for (const migrate::oldAccount& account : inventory.accounts) {
    owners.insert(account.Name);
  }
  for (const auto& [directory, certificates] : inventory.certificates) {
    if (owners.contains(directory)) continue;
    const std::string accountEntry = "acme/" + directory + "/account.json";
    if (failedAccounts.contains(accountEntry)) {
      const size_t count = certificates.size();
      const errors::Error note = errors::New<Msg::kAccountFailsAbove>(
          counted(count, "certificate", "certificates"));
      sink(finding{finding::kind::kNote, accountEntry, note, count});
      continue;
    }
    const errors::Error note = errors::New<Msg::kNoAccountNamed>(directory);
    for (const auto& entry : certificates) {
      const std::string name =
          migrate::certificateEntryName(directory, entry.first);
      sink(finding{finding::kind::kNote, name, note, 1});
    }
  }
}

}  // namespace

void checkArchiveBytes(std::string_view archiveBytes, const archive::Type& type,
                       std::string_view archiveName, const findingSink& sink) {
  if (!checkVersion(archiveBytes, type, archiveName, sink)) return;
  if (!checkConfiguration(archiveBytes, type, archiveName, sink)) return;
  migrate::acmeInventory inventory;
  std::set<std::string, std::less<>> failedAccounts;
  if (!checkEntries(archiveBytes, type, archiveName, sink, inventory,
                    failedAccounts)) {
    return;
  }
  checkAccounts(inventory, sink);
  noteUnowned(inventory, failedAccounts, sink);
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
