#include "platform/text/domain.h"

#include <cstddef>
#include <string>

#include "platform/text/ascii.h"

namespace platform::text {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Whether every byte is printable ASCII other than space.
bool IsLabelText(std::string_view label) {
  for (char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

// Bytes that stand for themselves in a quoted local part. The quote ends it
// and the backslash escapes, so neither is one.
bool IsQuotedTextByte(unsigned char byte) {
  return byte >= 0x01 && byte <= 0x7F && byte != '\t' && byte != '\n' &&
         byte != '\r' && byte != '"' && byte != '\\';
}

// Bytes a backslash may take in a quoted local part: a tab may be escaped
// though it may not stand alone.
bool IsQuotedPairByte(unsigned char byte) {
  return byte >= 0x01 && byte <= 0x7F && byte != '\n' && byte != '\r';
}

bool IsAtomByte(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) ||
         std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) != kNone;
}

// The length of the quoted local part at the front of text (which begins
// with '"'), both quotes included; kNone when it is not one.
size_t QuotedLocalPartLength(std::string_view text) {
  for (size_t at = 1; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '"') return at + 1;
    if (byte == '\\') {
      if (at + 1 == text.size() ||
          !IsQuotedPairByte(static_cast<unsigned char>(text[at + 1]))) {
        return kNone;
      }
      ++at;
    } else if (!IsQuotedTextByte(byte)) {
      return kNone;
    }
  }
  return kNone;  // never closed
}

// The length of the unquoted local part at the front of text; kNone when it
// is not one. The dot rules look at the bytes as taken, so "\." counts as a
// dot.
size_t UnquotedLocalPartLength(std::string_view text) {
  std::string taken;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\\' && at + 1 < text.size()) {
      taken += text[at + 1];
      at += 2;
    } else if (IsAtomByte(text[at])) {
      taken += text[at];
      ++at;
    } else {
      break;
    }
  }
  if (taken.empty() || taken.front() == '.' || taken.back() == '.' ||
      taken.find("..") != kNone) {
    return kNone;
  }
  return at;
}

// Four decimal numbers 0 to 255 split by '.', with no leading zeros.
bool IsIpv4Address(std::string_view text) {
  for (int number = 0; number < 4; ++number) {
    if (number > 0) {
      if (!text.starts_with('.')) return false;
      text.remove_prefix(1);
    }
    size_t digits = 0;
    int value = 0;
    while (digits < text.size() && digits < 3 && IsAsciiDigit(text[digits])) {
      value = value * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) {
      return false;
    }
    text.remove_prefix(digits);
  }
  return text.empty();
}

bool IsIpv6Group(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

// The 16-bit groups that one side of a "::" stands for, or -1 when it is no
// list of groups. Only the last group of the address (mayEndInIpv4) may be
// a dotted quad, which counts as two.
int CountIpv6Groups(std::string_view side, bool mayEndInIpv4) {
  if (side.empty()) return 0;
  int groups = 0;
  while (true) {
    const size_t colon = side.find(':');
    const std::string_view piece = side.substr(0, colon);
    if (colon == kNone) {
      if (IsIpv6Group(piece)) return groups + 1;
      if (mayEndInIpv4 && IsIpv4Address(piece)) return groups + 2;
      return -1;
    }
    // An empty piece is a second "::" or a lone ':' at either end.
    if (!IsIpv6Group(piece)) return -1;
    ++groups;
    side.remove_prefix(colon + 1);
  }
}

bool IsIpv6Address(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap == kNone) return CountIpv6Groups(text, true) == 8;
  // Groups before the gap are followed by it, so none of them is the last.
  const int leftGroups = CountIpv6Groups(text.substr(0, gap), false);
  const int rightGroups = CountIpv6Groups(text.substr(gap + 2), true);
  // The gap stands for at least one group of zeros.
  return leftGroups >= 0 && rightGroups >= 0 && leftGroups + rightGroups <= 7;
}

}  // namespace

bool IsDomain(std::string_view text) {
  if (text.empty()) return true;
  for (size_t dot = text.find('.'); dot != kNone; dot = text.find('.')) {
    const std::string_view label = text.substr(0, dot);
    if (label.empty() || !IsLabelText(label)) return false;
    text.remove_prefix(dot + 1);
  }
  // A trailing dot leaves an empty last label.
  return !text.empty() && IsLabelText(text);
}

bool IsMailbox(std::string_view text) {
  // The empty text needs no check of its own: its local part is empty.
  const size_t local = text.starts_with('"') ? QuotedLocalPartLength(text)
                                             : UnquotedLocalPartLength(text);
  if (local == kNone || local == text.size() || text[local] != '@') {
    return false;
  }
  return IsDomain(text.substr(local + 1));
}

bool IsIpAddressText(std::string_view text) {
  return IsIpv4Address(text) || IsIpv6Address(text);
}

}  // namespace platform::text
