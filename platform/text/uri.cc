#include "platform/text/uri.h"

#include <cstddef>
#include <string>

#include "platform/text/ascii.h"
#include "platform/text/domain.h"

namespace platform::text {
namespace {

int HexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool IsIn(std::string_view set, char c) {
  return set.find(c) != std::string_view::npos;
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Whether a percent-escape, '%' and two hex digits, starts at text[at].
bool IsEscapeAt(std::string_view text, size_t at) {
  return text.size() - at >= 3 && text[at] == '%' && IsHexDigit(text[at + 1]) &&
         IsHexDigit(text[at + 2]);
}

bool EscapesAreWellFormed(std::string_view text) {
  for (size_t at = text.find('%'); at != std::string_view::npos;
       at = text.find('%', at + 1)) {
    if (!IsEscapeAt(text, at)) return false;
  }
  return true;
}

// The length of the scheme at the front of text, without its ':'; 0 when
// there is none.
size_t SchemeLength(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return 0;
  size_t end = 1;
  while (end < text.size() &&
         (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end]) ||
          IsIn("+-.", text[end]))) {
    ++end;
  }
  return end < text.size() && text[end] == ':' ? end : 0;
}

const char* UserInformationFault(std::string_view userInformation) {
  for (char c : userInformation) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) &&
        !IsIn("-._:~!$&'()*+,;=%@", c)) {
      return "invalid user information";
    }
  }
  if (!EscapesAreWellFormed(userInformation)) {
    return "invalid percent-escape in user information";
  }
  return nullptr;
}

// The port, when there is one, stays part of the host: the domain check
// sees it too.
const char* PortFault(std::string_view host) {
  if (host.starts_with('[')) {
    const size_t close = host.rfind(']');
    if (close == std::string_view::npos) return "missing ']' in host";
    const std::string_view after = host.substr(close + 1);
    if (after.empty()) return nullptr;
    if (after[0] != ':') return "invalid character after ']' in host";
    if (!AllDigits(after.substr(1))) return "invalid port";
  } else if (const size_t colon = host.rfind(':');
             colon != std::string_view::npos) {
    if (!AllDigits(host.substr(colon + 1))) return "invalid port";
  }
  return nullptr;
}

// Checks the host's bytes. Only bytes that could not stand as they are may
// be escaped: those from 80 up, and '%' itself.
const char* HostBytesFault(std::string_view host) {
  for (size_t at = 0; at < host.size(); ++at) {
    const auto byte = static_cast<unsigned char>(host[at]);
    if (byte == '%') {
      if (!IsEscapeAt(host, at)) return "invalid percent-escape in host";
      const int value = HexValue(host[at + 1]) * 16 + HexValue(host[at + 2]);
      if (value < 0x80 && value != '%') {
        return "percent-escape of an ASCII byte in host";
      }
      at += 2;
      continue;
    }
    if (byte < 0x80 && !IsAsciiLetter(host[at]) && !IsAsciiDigit(host[at]) &&
        !IsIn("-._~!$&'()*+,;=:[]<>\"", host[at])) {
      return "invalid character in host";
    }
  }
  return nullptr;
}

// The host with its escapes, which HostBytesFault found well formed,
// resolved: the host itself when it holds none, so that a host of plain
// bytes costs no copy.
std::string_view DecodedHost(std::string_view host, std::string& decoded) {
  if (host.find('%') == std::string_view::npos) return host;
  for (size_t at = 0; at < host.size(); ++at) {
    if (host[at] == '%') {
      decoded += static_cast<char>(HexValue(host[at + 1]) * 16 +
                                   HexValue(host[at + 2]));
      at += 2;
    } else {
      decoded += host[at];
    }
  }
  return decoded;
}

// Checks the authority and gives its host.
const char* AuthorityFault(std::string_view authority, std::string_view& host) {
  host = authority;
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (const char* fault = UserInformationFault(authority.substr(0, at))) {
      return fault;
    }
    host = authority.substr(at + 1);
  }
  if (const char* fault = PortFault(host)) return fault;
  return HostBytesFault(host);
}

}  // namespace

const char* UriFault(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "control byte";
  }
  std::string_view rest = text;
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!EscapesAreWellFormed(rest.substr(hash + 1))) {
      return "invalid percent-escape in fragment";
    }
    rest = rest.substr(0, hash);
  }
  if (rest.starts_with(':')) return "missing scheme";
  const size_t schemeLength = SchemeLength(rest);
  const bool hasScheme = schemeLength > 0;
  if (hasScheme) rest.remove_prefix(schemeLength + 1);
  rest = rest.substr(0, rest.find('?'));
  if (hasScheme && !rest.starts_with('/')) return nullptr;
  // Past a scheme the rest begins with '/', so only a text without one can
  // have a ':' in its first segment.
  if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
    return "colon in first path segment";
  }
  // Without a scheme "///" starts no authority, but the authority it would
  // start is empty, which no rule refuses: "//" alone decides.
  std::string_view host;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (const char* fault = AuthorityFault(authority, host)) return fault;
    rest.remove_prefix(authority.size());
  }
  if (!EscapesAreWellFormed(rest)) return "invalid percent-escape in path";
  // The host is checked once the whole URI has been parsed.
  std::string decoded;
  if (!IsDomain(DecodedHost(host, decoded))) return "host is not a domain";
  return nullptr;
}

}  // namespace platform::text
