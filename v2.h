// Writing the v2 backup archive from the ACME inventory.
#pragma once

#include <string_view>
#include <vector>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"
#include "scan.h"
#include "v1.h"

namespace migrate {

// The account's name, a hyphen and the challenge type name.
std::string resolverName(std::string_view accountName,
                         std::string_view challengeType);

// Writes backup-v2.<type> in the working directory: version, then each
// account followed by its certificates.
platform::errors::Error generateNewArchive(
    std::string_view challengeType, const std::vector<oldAccount>& accounts,
    const certificateMap& certificates, const archive::Type& type);

}  // namespace migrate
