// The v1 archive scan: the static configuration, its ACME section, and the
// inventory of ACME accounts and certificates.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/archive/archive.h"
#include "pkg/archive/archivereader/reader.h"
#include "platform/crypto/certificate_time.h"
#include "platform/errors/errors.h"
#include "v1.h"

namespace migrate {

// A certificate as the scan keeps it: the v1 record and the expiry of its
// certificate, read once the entry is read. A certificate whose expiry
// cannot be read keeps no message, so that a million bad entries cost no
// memory for messages: the v2 step that reaches it parses it again for one.
struct scannedCertificate {
  oldCertificate record;
  // ParseCertExpiry's result for the record's certificate; nullopt when that
  // fails.
  std::optional<platform::crypto::CertificateTime> notAfter;
};

// Certificate identifier to certificate, in byte order of the identifiers.
using certificatesByID = std::map<std::string, scannedCertificate, std::less<>>;

// Account directory to that directory's certificates.
using certificateMap = std::map<std::string, certificatesByID, std::less<>>;

// What the scan found in one archive. It borrows from that archive's bytes
// and from nothing else: a certificate's or key's canonical Base64 text stays
// a view of them when its entry is stored in the archive as is (lent with
// archivereader::Lent::Lifetime::kArchive, read as a lasting document); what
// a reader lends from its own buffer is decoded into bytes the inventory
// owns. So an inventory lives no longer than the archive bytes, which main
// keeps for the whole run.
struct acmeInventory {
  std::vector<oldAccount> accounts;  // in archive order, duplicates kept
  // The entry each account was read from, in the same order.
  std::vector<std::string> accountEntries;
  certificateMap certificates;
};

// The entry that holds the v1 static configuration.
inline constexpr std::string_view kStaticConfigEntry = "config.json";

// The v1 static configuration. Each failure is the whole message of the
// run's fatal stop.
platform::errors::Result<oldStatic> findStaticConfig(
    std::string_view archiveBytes, const archive::Type& type);

// The ACME section, "ACME not enabled", or a failure of findStaticConfig.
platform::errors::Result<oldACME> findOldACMECfg(std::string_view archiveBytes,
                                                 const archive::Type& type);

// One walk over every entry. Each failure is the cause of the caller's own
// phrase; a failure to create the reader is recognised by
// errReaderNotCreated(), which a caller that has not opened a reader over
// the same bytes before may report on its own.
platform::errors::Result<acmeInventory> findACMEResources(
    std::string_view archiveBytes, const archive::Type& type);

// What one step of the walk reuses from the entry before.
struct scanScratch {
  std::string certificatePem;  // a certificate's decoded bytes
};

// One step of the walk: an account entry adds its account to the inventory,
// a certificate entry its certificate with the expiry (an entry may be
// both); other entries are passed over. A failure is what findACMEResources
// gives for that entry; the inventory keeps what the entry added before the
// read that failed.
platform::errors::Error addEntryToInventory(const archivereader::Entry& entry,
                                            acmeInventory& inventory,
                                            scanScratch& scratch);

// Told of each entry that fails, by its name and the failure
// findACMEResources would give for it; the walk goes on past that entry
// when it returns true.
using entryFailureHandler = std::function<bool(
    std::string_view entryName, const platform::errors::Error& failure)>;

// The walk of findACMEResources into inventory, each entry through
// addEntryToInventory, which asks onEntryFailure whether to go on past an
// entry that fails. Gives findACMEResources's failure where the walk stops:
// the reader cannot be created, the archive cannot be read past an entry,
// or an entry failed and onEntryFailure said to stop.
platform::errors::Error scanEntries(std::string_view archiveBytes,
                                    const archive::Type& type,
                                    acmeInventory& inventory,
                                    const entryFailureHandler& onEntryFailure);

// "unable to create archive reader", the kind of every failure to create a
// reader in the scan: the error gives the reader's cause after it.
const platform::errors::Error& errReaderNotCreated();

// Whether an entry name holds an account: it ends with account.json.
bool isAccountEntry(std::string_view name);

// The account directory and identifier of a certificate entry named
// acme/<[a-z-]+>/certificates/<[a-z0-9]+>.json; false for any other name.
bool matchCertificateEntry(std::string_view name, std::string_view& directory,
                           std::string_view& identifier);

// The name of the certificate entry of that directory and identifier: the
// name matchCertificateEntry takes apart.
std::string certificateEntryName(std::string_view directory,
                                 std::string_view identifier);

}  // namespace migrate
