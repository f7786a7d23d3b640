// Compact JSON output appended to a byte buffer: text with HTML-safe escapes,
// Base64 byte strings, compacted raw values and RFC 3339 time text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::json {

// A JSON string: \" \\ \n \r \t; other controls and < > & as \u00xx; U+2028
// and U+2029 escaped; each byte outside valid UTF-8 as \ufffd.
void AppendString(std::string& out, std::string_view text);

// A JSON string holding the padded standard Base64 of bytes.
void AppendBase64String(std::string& out, std::string_view bytes);

// A raw JSON value without insignificant white space, with < > & U+2028 and
// U+2029 inside strings escaped; all else, existing escapes and member order
// included, is kept. Fails, appending nothing, when raw is not one valid JSON
// value.
platform::errors::Error AppendCompact(std::string& out, std::string_view raw);

// A JSON string with the RFC 3339 time: a fraction only when non-zero (trailing
// zeros dropped), Z for a zero offset, else ±hh:mm, up to ±24:59. Fails,
// appending nothing, for a year outside 0 to 9999 or an offset beyond that.
platform::errors::Error AppendTime(std::string& out, int64_t unixSeconds,
                                   int32_t nanoseconds, int32_t offsetSeconds);

}  // namespace platform::json
