// Signed decimal integers: an optional sign and ASCII digits, nothing else.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace platform::text {

enum class DecimalError {
  kSyntax,  // empty, a sign alone, or any character that is not a digit
  kRange,   // well formed, but outside the signed 64-bit range
};

// "+", "-" or nothing, then one or more of 0-9; leading zeros are allowed.
// A text with a stray character is a syntax error even when its digits
// would overflow.
std::expected<int64_t, DecimalError> ParseSignedDecimal(std::string_view text);

}  // namespace platform::text
