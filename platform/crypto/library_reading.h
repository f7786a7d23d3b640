// For tests only: what the library's own certificate parser reads, to set
// the certificate reader beside it. Nothing the tool runs calls it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::crypto {

// The expiry the library's parser reads from exactly one DER certificate, in
// seconds since the Unix epoch; nullopt when it does not read the
// certificate or its expiry.
std::optional<int64_t> LibraryNotAfter(std::string_view der);

}  // namespace platform::crypto
