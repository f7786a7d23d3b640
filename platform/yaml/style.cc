#include "platform/yaml/style.h"

#include "platform/text/utf8.h"
#include "platform/yaml/implicit_type.h"

namespace platform::yaml {

using platform::text::CodePoint;
using platform::text::DecodeUTF8;

namespace {

constexpr size_t kMaxSimpleKeyBytes = 128;

// First characters that always start some other YAML construct.
constexpr std::string_view kAlwaysIndicators = "#,[]{}&*!|>'\"%@`";

bool IsASCII(char32_t c) { return c < 0x80; }

bool IsPrintable(char32_t c) {
  return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF);
}

// Separate lines as YAML 1.1 readers see them but plain content to YAML 1.2
// readers, so neither a block nor single quotes can carry them unambiguously.
bool IsAmbiguousBreak(char32_t c) { return c == 0x2028 || c == 0x2029; }

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || IsLineBreak(c); }

// What the characters of a text allow, in the terms of the YAML emitter
// rules: which styles can carry the text unchanged.
struct Analysis {
  bool hasLineFeed = false;
  bool lineBreaks = false;
  bool special = false;  // needs an escape: only double quotes carry it
  bool leadingSpace = false, trailingSpace = false;
  bool leadingBreak = false, trailingBreak = false;
  bool breakSpace = false;  // a space right after a line break
  bool spaceBreak = false;  // a space right before a line break
  bool indicators = false;  // a character that forbids the plain style
};

Analysis Analyze(std::string_view text) {
  Analysis a;
  if (text.starts_with("---") || text.starts_with("...")) a.indicators = true;
  bool previousSpace = false, previousBreak = false;
  bool precededByBlank = true;
  for (size_t pos = 0; pos < text.size();) {
    const CodePoint c = DecodeUTF8(text, pos);
    const size_t next = pos + c.size;
    const bool first = pos == 0, last = next == text.size();
    const CodePoint after = last ? CodePoint{} : DecodeUTF8(text, next);
    const bool followedByBlank = last || (after.valid && IsBlank(after.value));
    // An invalid byte only needs escaping; it must not pass for a break.
    const char32_t v = c.valid ? c.value : U'\uFFFD';
    if (first) {
      if (IsASCII(v) && kAlwaysIndicators.find(static_cast<char>(v)) !=
                            std::string_view::npos) {
        a.indicators = true;
      }
      if ((v == '?' || v == ':' || v == '-') && followedByBlank) {
        a.indicators = true;
      }
    } else if ((v == ':' && followedByBlank) || (v == '#' && precededByBlank)) {
      a.indicators = true;
    }
    if (!c.valid || !IsPrintable(v) || IsAmbiguousBreak(v)) a.special = true;
    if (v == '\n') a.hasLineFeed = true;
    if (IsLineBreak(v)) a.lineBreaks = true;
    if (v == ' ') {
      if (first) a.leadingSpace = true;
      if (last) a.trailingSpace = true;
      if (previousBreak) a.breakSpace = true;
      previousSpace = true;
      previousBreak = false;
    } else if (IsLineBreak(v)) {
      if (first) a.leadingBreak = true;
      if (last) a.trailingBreak = true;
      if (previousSpace) a.spaceBreak = true;
      previousSpace = false;
      previousBreak = true;
    } else {
      previousSpace = previousBreak = false;
    }
    precededByBlank = IsBlank(v);
    pos = next;
  }
  return a;
}

}  // namespace

bool IsLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool NeedsEscape(char32_t c, bool valid) {
  return !valid || !IsPrintable(c) || IsLineBreak(c) || c == '"' || c == '\\';
}

bool NeedsExplicitKey(std::string_view text) {
  if (text.size() > kMaxSimpleKeyBytes) return true;
  for (size_t pos = 0; pos < text.size();) {
    const CodePoint c = DecodeUTF8(text, pos);
    if (c.valid && IsLineBreak(c.value)) return true;
    pos += c.size;
  }
  return false;
}

Style ChooseStyle(std::string_view text) {
  const Analysis a = Analyze(text);
  const bool singleQuotesCarry = !a.special && !a.breakSpace && !a.spaceBreak;
  if (a.hasLineFeed) {
    const bool blockCarries = !a.special && !a.spaceBreak && !a.trailingSpace;
    return blockCarries ? Style::kLiteral : Style::kDoubleQuoted;
  }
  if (text.empty() || ReadsAsNonText(text)) return Style::kDoubleQuoted;
  const bool plainCarries =
      singleQuotesCarry && !a.lineBreaks && !a.indicators && !a.leadingSpace &&
      !a.trailingSpace && !a.leadingBreak && !a.trailingBreak;
  if (plainCarries) return Style::kPlain;
  return singleQuotesCarry ? Style::kSingleQuoted : Style::kDoubleQuoted;
}

}  // namespace platform::yaml
