// Comparison of member names without regard to letter case.
#pragma once

#include <string_view>

namespace platform::json {

// Whether a and b are equal under Unicode simple case folding. Covered: ASCII,
// Latin-1, Latin Extended-A, basic Greek and Cyrillic, and the special folds
// that reach ASCII (U+212A KELVIN SIGN to k, U+017F LONG S to s). Invalid
// UTF-8 bytes match only themselves.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace platform::json
