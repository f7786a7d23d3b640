// Domain names, mailboxes and IP addresses in text form, as loosely as the
// loader reads them: a name is a run of dot-separated printable labels.
#pragma once

#include <string_view>

namespace platform::text {

// Whether text is labels split on '.', none of them empty (so no trailing
// dot) and each made of bytes '!' to '~'. The empty text is a domain of no
// labels.
bool IsDomain(std::string_view text);

// Whether text is a local part, '@' and a domain (IsDomain). The local part
// is either a quoted string, or a run of letters, digits and
// !#$%&'*+-/=?^_`{|}~. in which '\' takes the next byte whatever it is; the
// run, with its escapes resolved, is not empty and holds no leading,
// trailing or doubled '.'.
bool IsMailbox(std::string_view text);

// Whether text is an IPv4 dotted quad without leading zeros, or an IPv6
// address in text form (which may end in such a quad); no brackets, no zone.
bool IsIpAddressText(std::string_view text);

}  // namespace platform::text
