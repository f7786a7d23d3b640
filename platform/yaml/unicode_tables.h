// Unicode letter and decimal-digit ranges for the natural key order.
#pragma once

#include <span>

namespace platform::yaml {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Sorted, disjoint ranges of the general categories L* and Nd.
extern const std::span<const CodePointRange> kLetters;
extern const std::span<const CodePointRange> kDecimalDigits;

}  // namespace platform::yaml
