// The syntax of a URI reference (RFC 3986), as a certificate's alternative
// names must follow it.
#pragma once

#include <string_view>

namespace platform::crypto {

// nullptr when text is a URI reference: only the characters the syntax
// allows, each "%" followed by two hexadecimal digits, a scheme whenever a
// ":" comes before any "/", "?" or "#", and a well-formed authority (user
// information, a host that is a name, an IP literal in brackets or a future
// address form, and a decimal port) after a leading "//". Otherwise what is
// wrong, in words.
const char* UriReferenceFault(std::string_view text);

}  // namespace platform::crypto
