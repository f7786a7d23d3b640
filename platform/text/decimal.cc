/*
 * Turns decimal text into an int64_t by taking off one sign, checking every remaining character
 * and only then adding up digits.
 */
#include "platform/text/decimal.h"

#include <limits>

namespace platform::text {

std::expected<int64_t, DecimalError> ParseSignedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::unexpected(DecimalError::kSyntax);
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(DecimalError::kSyntax);
  }
  // Accumulate the magnitude as unsigned: the negative limit is one more, so
  // the most negative value fits.
  const uint64_t limit =
      uint64_t{std::numeric_limits<int64_t>::max()} + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (char c : text) {
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so magnitude cannot pass limit: for a positive text ending in 8,
    // (limit - 8) / 10 is 922337203685477579, and a magnitude of 922337203685477580 is refused.
    if (magnitude > (limit - digit) / 10) {
      return std::unexpected(DecimalError::kRange);
    }
    magnitude = magnitude * 10 + digit;
  }
  // Negating while unsigned lets 2^63 become INT64_MIN without signed overflow.
  return negative ? static_cast<int64_t>(0 - magnitude)
                  : static_cast<int64_t>(magnitude);
}

}  // namespace platform::text
