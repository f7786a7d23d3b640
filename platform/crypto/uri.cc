/*
 * Checks a URI reference against the generic URI grammar and returns a fixed reason for the first
 * fault, or nullptr when it is well formed. UriReferenceFault cuts the text from left to right
 * into scheme, authority, path, query and fragment, removing each part before it looks at the
 * next. CheckAuthority splits its part further and hands bracketed hosts to the IP literal checks.
 * The work is done on views and nothing is decoded or normalized.
 */
#include "platform/crypto/uri.h"

#include <cstddef>

namespace platform::crypto {
namespace {

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}
bool IsSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

constexpr const char* kBadEscape = "invalid percent-escape";

// Checks that text is made of unreserved characters, sub-delimiters,
// percent-escapes and the characters of `extra`. nullptr when it is, else
// the bad escape's reason or `badCharacter`.
const char* CheckChars(std::string_view text, std::string_view extra,
                       const char* badCharacter) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // The size test keeps both lookaheads in bounds: in "a%4" the escape starts at 1, leaving 2
      // characters where 3 are needed.
      if (text.size() - i < 3 || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) {
        return kBadEscape;
      }
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) &&
               extra.find(c) == std::string_view::npos) {
      return badCharacter;
    }
  }
  return nullptr;
}

bool IsScheme(std::string_view text) {
  // An empty scheme is refused, so ":x" is no valid reference.
  if (text.empty() || !IsAlpha(text[0])) return false;
  for (char c : text) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet, without leading
// zeros.
bool IsIpv4Address(std::string_view text) {
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (text.empty() || text[0] != '.') return false;
      text.remove_prefix(1);
    }
    size_t digits = 0;
    int value = 0;
    // Stopping at three digits keeps value at 999 or less. In "1.2.3.1234" the last octet reads
    // 123, and the 4 left over fails the final empty test.
    while (digits < text.size() && digits < 3 && IsDigit(text[digits])) {
      value = value * 10 + (text[digits] - '0');
      ++digits;
    }
    // A lone "0" passes, while "01" and "256" do not.
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) {
      return false;
    }
    text.remove_prefix(digits);
  }
  return text.empty();
}

bool IsH16(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (!IsHex(c)) return false;
  }
  return true;
}

// The 16-bit groups that one side of a "::" stands for, or -1 when it is no
// list of groups. Only the last group of the address (mayEndInIpv4) may be
// a dotted IPv4 address, which counts as two.
int CountGroups(std::string_view side, bool mayEndInIpv4) {
  // Empty is valid here because either side of "::" may be missing; "::" alone gives 0 and 0.
  if (side.empty()) return 0;
  int groups = 0;
  while (true) {
    const size_t colon = side.find(':');
    const std::string_view piece = side.substr(0, colon);
    if (colon == std::string_view::npos) {
      if (IsH16(piece)) return groups + 1;
      if (mayEndInIpv4 && IsIpv4Address(piece)) return groups + 2;
      return -1;
    }
    // An empty piece fails too, so a leading colon or a second "::" within a side gives -1. A
    // trailing colon leaves an empty last piece, which fails above.
    if (!IsH16(piece)) return -1;
    ++groups;
    side.remove_prefix(colon + 1);
  }
}

bool IsIpv6Address(std::string_view text) {
  const size_t gap = text.find("::");
  // Without a gap the groups must fill the address exactly: six groups and a dotted IPv4 tail make
  // 8.
  if (gap == std::string_view::npos) return CountGroups(text, true) == 8;
  const std::string_view left = text.substr(0, gap);
  const std::string_view right = text.substr(gap + 2);
  // Groups before the gap are followed by it, so none of them is the last.
  const int leftGroups = CountGroups(left, false);
  const int rightGroups = CountGroups(right, true);
  // The gap stands for at least one group of zeros.
  return leftGroups >= 0 && rightGroups >= 0 && leftGroups + rightGroups <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" ).
bool IsIpvFuture(std::string_view text) {
  if (text.empty() || (text[0] != 'v' && text[0] != 'V')) return false;
  size_t at = 1;
  while (at < text.size() && IsHex(text[at])) ++at;
  // At least one hex digit must stand between the "v" and the dot, so "v.x" fails and "v1.x"
  // passes.
  if (at == 1 || at == text.size() || text[at] != '.') return false;
  const std::string_view rest = text.substr(at + 1);
  if (rest.empty()) return false;
  for (char c : rest) {
    if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
  }
  return true;
}

// [ userinfo "@" ] host [ ":" port ].
const char* CheckAuthority(std::string_view authority) {
  // Splitting at the first "@" leaves a second one in the host, where it is refused.
  if (const size_t at = authority.find('@'); at != std::string_view::npos) {
    if (const char* fault = CheckChars(authority.substr(0, at), ":",
                                       "invalid user information")) {
      return fault;
    }
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  // The brackets are handled before looking for a port, because an IPv6 address has colons of its
  // own.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return "invalid IP literal";
    const std::string_view literal = authority.substr(1, close - 1);
    if (!IsIpv6Address(literal) && !IsIpvFuture(literal)) {
      return "invalid IP literal";
    }
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return "invalid host";
    port = after.empty() ? after : after.substr(1);
  } else {
    const size_t colon = authority.find(':');
    if (const char* fault =
            CheckChars(authority.substr(0, colon), "", "invalid host")) {
      return fault;
    }
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  // An empty port passes, as in "host:", and its numeric value is not limited. In "a:1:2" the port
  // is "1:2", so the second colon is refused here.
  for (char c : port) {
    if (!IsDigit(c)) return "invalid port";
  }
  return nullptr;
}

}  // namespace

const char* UriReferenceFault(std::string_view text) {
  // A colon before any "/", "?" or "#" ends a scheme; a relative reference
  // cannot have one there.
  if (const size_t end = text.find_first_of(":/?#");
      end != std::string_view::npos && text[end] == ':') {
    if (!IsScheme(text.substr(0, end))) return "invalid scheme";
    text.remove_prefix(end + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const size_t end = text.find_first_of("/?#");
    if (const char* fault = CheckAuthority(text.substr(0, end))) return fault;
    // The delimiter stays in text, since it decides what the next part is.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  const size_t queryOrFragment = text.find_first_of("?#");
  if (const char* fault = CheckChars(text.substr(0, queryOrFragment), ":@/",
                                     "invalid character in path")) {
    return fault;
  }
  if (queryOrFragment == std::string_view::npos) return nullptr;
  text.remove_prefix(queryOrFragment);
  if (text[0] == '?') {
    const size_t fragment = text.find('#');
    // For "?a#b" fragment is 2, so one character is checked. When there is no "#", npos - 1 is
    // still past the end and substr stops at the end of text.
    if (const char* fault = CheckChars(text.substr(1, fragment - 1), ":@/?",
                                       "invalid character in query")) {
      return fault;
    }
    if (fragment == std::string_view::npos) return nullptr;
    text.remove_prefix(fragment);
  }
  // text starts with "#" here. That character is not in the allowed set, so a second "#" is a
  // fault.
  return CheckChars(text.substr(1), ":@/?", "invalid character in fragment");
}

}  // namespace platform::crypto
