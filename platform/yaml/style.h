// The choice of style for one YAML text: plain, single-quoted, double-quoted
// or literal block, so that it reads back as the same text.
#pragma once

#include <string_view>

namespace platform::yaml {

enum class Style { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral };

// The style for text written as a value, a list item or an explicit key.
Style ChooseStyle(std::string_view text);

// Whether a key must take the explicit "? key" form: longer than 128 bytes,
// or holding a line break.
bool NeedsExplicitKey(std::string_view text);

// Whether the character must be written as an escape inside double quotes:
// not printable, a byte-order mark, a line break, a quote or a backslash.
// Invalid UTF-8 bytes are passed as their byte value with valid = false.
bool NeedsEscape(char32_t c, bool valid);

// Line feed, carriage return, U+0085, U+2028 and U+2029.
bool IsLineBreak(char32_t c);

}  // namespace platform::yaml
