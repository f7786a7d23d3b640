// Writing the v2 backup archive from the ACME inventory.
#pragma once

#include <string_view>
#include <vector>

#include "output.h"
#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "scan.h"
#include "v1.h"

namespace migrate {

// Writes the v2 archive of type into out: version, then each account
// followed by its certificates, then the archive's end.
platform::errors::Error writeNewArchive(platform::io::Writer& out,
                                        std::string_view challengeType,
                                        const std::vector<oldAccount>& accounts,
                                        const certificateMap& certificates,
                                        const archive::Type& type);

// Writes backup-v2.<type> into the output folder: version, then each
// account followed by its certificates. A file of that name is replaced
// only once the new archive is whole; after a failure it is left as it was.
platform::errors::Error generateNewArchive(
    const outputFolder& output, std::string_view challengeType,
    const std::vector<oldAccount>& accounts, const certificateMap& certificates,
    const archive::Type& type);

}  // namespace migrate
