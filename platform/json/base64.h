// Standard Base64 (RFC 4648 alphabet with + and /, padded with =).
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::json {

// Appends the encoding of bytes, without line breaks.
void AppendBase64(std::string& out, std::string_view bytes);

// Decodes padded Base64. Line feeds and carriage returns anywhere are ignored;
// any other byte outside the alphabet, a missing or misplaced '=', or data
// after the padding fails with the offset of the offending byte. Unused bits
// of the last group need not be zero.
platform::errors::Result<std::string> DecodeBase64(std::string_view text);

}  // namespace platform::json
