// The v1 archive scan: the static configuration, its ACME section, and the
// inventory of ACME accounts and certificates.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"
#include "v1.h"

namespace migrate {

// Certificate identifier to certificate, in byte order of the identifiers.
using certificatesByID = std::map<std::string, oldCertificate, std::less<>>;

// Account directory to that directory's certificates.
using certificateMap = std::map<std::string, certificatesByID, std::less<>>;

struct acmeInventory {
  std::vector<oldAccount> accounts;  // in archive order, duplicates kept
  certificateMap certificates;
};

// The v1 static configuration. Each failure is the whole message of the
// run's fatal stop.
platform::errors::Result<oldStatic> findStaticConfig(
    std::string_view archiveBytes, const archive::Type& type);

// The ACME section, "ACME not enabled", or a failure of findStaticConfig.
platform::errors::Result<oldACME> findOldACMECfg(std::string_view archiveBytes,
                                                 const archive::Type& type);

// A failure of findACMEResources. A reader that cannot be created is the
// whole message of the run's stop; any other failure is the cause of the
// caller's own phrase.
struct resourcesFailure {
  platform::errors::Error err;
  bool readerNotCreated = false;
};

// One walk over every entry.
std::expected<acmeInventory, resourcesFailure> findACMEResources(
    std::string_view archiveBytes, const archive::Type& type);

// Whether an entry name holds an account: it ends with account.json.
bool isAccountEntry(std::string_view name);

// The account directory and identifier of a certificate entry named
// acme/<[a-z-]+>/certificates/<[a-z0-9]+>.json; false for any other name.
bool matchCertificateEntry(std::string_view name, std::string_view& directory,
                           std::string_view& identifier);

}  // namespace migrate
