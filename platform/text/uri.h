// The URI rules of the loader: how it splits a URI into its parts, and what
// it then asks of the host.
#pragma once

#include <string_view>

namespace platform::text {

// nullptr when the loader accepts text; otherwise a fixed reason in a few
// lower-case words naming the rule that refused it. No control bytes; the
// fragment (after the first '#') with well-formed percent-escapes; a scheme,
// if any, of a letter and then letters, digits, '+', '-' or '.'; the query
// (after the first '?') unread; a rest after a scheme that does not begin
// with '/' taken as it is; without a scheme, no ':' in the first path
// segment; after "//", user information and a host of the allowed bytes,
// with a decimal port; a path with well-formed escapes; and a host that,
// decoded, is empty or a domain (IsDomain, port and brackets kept).
const char* UriFault(std::string_view text);

}  // namespace platform::text
