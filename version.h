// The version gate: the number stored in an archive's version entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"

namespace migrate {

// The entry that holds the archive's version.
inline constexpr std::string_view kVersionEntry = "version";

// The archive's version; 0 when it has no version entry.
platform::errors::Result<int64_t> archiveVersion(std::string_view archiveBytes,
                                                 const archive::Type& type);

// A signed decimal integer: an optional sign and digits, nothing else.
platform::errors::Result<int64_t> parseDecimal(std::string_view text);

}  // namespace migrate
