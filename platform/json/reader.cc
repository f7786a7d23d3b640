/*
 * Walks JSON text with one cursor, pos_, which a read leaves just past what it took, or on the
 * byte that broke the grammar so that Unexpected can name it. String values and member names share
 * ScanString, which gives a slice of the document until an escape or a bad byte forces a copy into
 * a buffer. For containers the reader keeps only a depth count and a just-opened flag, so the
 * caller has to alternate between advancing and reading a value. Skip drives the same methods with
 * its own stack of open containers, and Validate is one Skip followed by Finish.
 */
#include "platform/json/reader.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/text/utf8.h"

namespace platform::json {

using platform::text::AppendRune;
using platform::text::DecodeRune;
using platform::text::kReplacementRune;
using platform::text::Rune;

namespace errors = platform::errors;

namespace {

// Byte classes inside a string: runs of kPlain are taken in one step.
enum : uint8_t { kPlain, kQuote, kBackslash, kControl, kHigh };

// Bytes not set here stay zero, which is kPlain, so kPlain has to remain the first enumerator.
constexpr std::array<uint8_t, 256> kStringClass = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kControl;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kHigh;
  table['"'] = kQuote;
  table['\\'] = kBackslash;
  return table;
}();

// Whether any of the 8 bytes at p ends a plain run: a quote, a backslash, a
// control character or a byte of a multi-byte sequence.
bool WordNeedsAttention(const char* p) {
  // The caller must have 8 readable bytes at p; memcpy lets p have any alignment.
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  // Subtracting 1 sets the top bit of a byte that was 0, and ~v drops bytes whose top bit was set
  // already. A borrow starts only at a byte that really is zero, so a neighbour may be flagged
  // too, but whether the result is nonzero is exact.
  const auto hasZeroByte = [](uint64_t v) {
    return (v - kOnes) & ~v & kHighBits;
  };
  // The same subtraction with 0x20 per byte finds control characters: 0x1F - 0x20 wraps to 0xFF
  // and is flagged, while 0x20 gives 0x00 and is not.
  const uint64_t belowSpace = (word - kOnes * 0x20) & ~word & kHighBits;
  // XOR with a repeated character turns matching bytes into zero, so the zero-byte test also finds
  // quotes and backslashes.
  return ((word & kHighBits) | belowSpace | hasZeroByte(word ^ (kOnes * '"')) |
          hasZeroByte(word ^ (kOnes * '\\'))) != 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte as an error message shows it: 'x', '\n', '\xff'.
std::string QuoteByte(char c) {
  // Below, the outer characters of the quoted form are overwritten with single quotes. The two
  // quote characters are handled first because inside single quotes ' needs a backslash and " does
  // not.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string quoted = errors::Quote(std::string_view(&c, 1));
  quoted.front() = '\'';
  quoted.back() = '\'';
  return quoted;
}

}  // namespace

// The enum value is the index, so kNames has to keep the order of Kind.
std::string_view KindName(Kind kind) {
  static constexpr std::string_view kNames[] = {"null",   "bool",  "number",
                                                "string", "array", "object"};
  return kNames[static_cast<size_t>(kind)];
}

void Reader::SkipSpace() {
  while (pos_ < doc_.size() && IsSpace(doc_[pos_])) ++pos_;
}

// Callers set pos_ to the offending byte first. The end test precedes any use of doc_[pos_], which
// does not exist there; context is then dropped, so cut-off input gives one fixed message without
// an offset.
Error Reader::Unexpected(std::string_view context) const {
  static const Error kEndOfInput = errors::New("unexpected end of JSON input");
  if (pos_ >= doc_.size()) return kEndOfInput;
  return errors::New("invalid character " + QuoteByte(doc_[pos_]) + " " +
                     std::string(context) + " at offset " +
                     std::to_string(pos_));
}

Result<Kind> Reader::Peek() {
  SkipSpace();
  if (pos_ >= doc_.size()) return errors::Fail(Unexpected(""));
  switch (doc_[pos_]) {
    case '{':
      return Kind::kObject;
    case '[':
      return Kind::kArray;
    case '"':
      return Kind::kString;
    case 't':
    case 'f':
      return Kind::kBool;
    case 'n':
      return Kind::kNull;
    default:
      if (doc_[pos_] == '-' || IsDigit(doc_[pos_])) return Kind::kNumber;
      return errors::Fail(Unexpected("looking for beginning of value"));
  }
}

// pos_ moves along with the match, so a mismatch is reported at its own byte: trux fails at offset
// 3. What follows a matched word is left for the next read.
Error Reader::Literal(std::string_view word) {
  for (size_t k = 0; k < word.size(); ++k, ++pos_) {
    if (pos_ >= doc_.size() || doc_[pos_] != word[k]) {
      if (k == 0) return Unexpected("looking for beginning of value");
      return Unexpected("in literal " + std::string(word) + " (expecting " +
                        QuoteByte(word[k]) + ")");
    }
  }
  return {};
}

Error Reader::ReadNull() {
  SkipSpace();
  return Literal("null");
}

Result<bool> Reader::ReadBool() {
  SkipSpace();
  // Whatever is not a t is tried as false, so a wrong first byte fails in Literal at k == 0 with
  // the general message about a value.
  const bool value = pos_ < doc_.size() && doc_[pos_] == 't';
  if (Error err = Literal(value ? "true" : "false")) return errors::Fail(err);
  return value;
}

Result<std::string_view> Reader::ReadNumber() {
  SkipSpace();
  const size_t start = pos_;
  const auto digitHere = [&] {
    return pos_ < doc_.size() && IsDigit(doc_[pos_]);
  };
  const auto skipDigits = [&] {
    while (digitHere()) ++pos_;
  };
  if (pos_ < doc_.size() && doc_[pos_] == '-') ++pos_;
  // A leading zero stands alone: for 01 the result is 0, and the 1 stays unread for the next call,
  // such as Finish, to refuse.
  if (pos_ < doc_.size() && doc_[pos_] == '0') {
    ++pos_;
  } else if (digitHere()) {
    skipDigits();
  } else {
    // If pos_ has not moved there was no minus sign and so no number at all; otherwise the error
    // lies inside a number.
    return errors::Fail(Unexpected(start == pos_
                                       ? "looking for beginning of value"
                                       : "in numeric literal"));
  }
  if (pos_ < doc_.size() && doc_[pos_] == '.') {
    ++pos_;
    if (!digitHere()) {
      return errors::Fail(Unexpected("after decimal point in numeric literal"));
    }
    skipDigits();
  }
  if (pos_ < doc_.size() && (doc_[pos_] == 'e' || doc_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < doc_.size() && (doc_[pos_] == '+' || doc_[pos_] == '-')) ++pos_;
    if (!digitHere()) {
      return errors::Fail(Unexpected("in exponent of numeric literal"));
    }
    skipDigits();
  }
  return doc_.substr(start, pos_ - start);
}

// Expects pos_ on the backslash and on success leaves it just past the escape. With decode false
// the same checks run but buffer stays untouched.
Error Reader::ScanEscape(std::string& buffer, bool decode) {
  ++pos_;  // the backslash
  if (pos_ >= doc_.size()) return Unexpected("");
  // The two strings pair up by position, so an entry added to one needs its partner in the other.
  static constexpr std::string_view kFrom = "\"\\/bfnrt";
  static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  if (size_t index = kFrom.find(doc_[pos_]); index != kFrom.npos) {
    if (decode) buffer += kTo[index];
    ++pos_;
    return {};
  }
  if (doc_[pos_] != 'u') return Unexpected("in string escape code");
  ++pos_;
  // Reads four hex digits at pos_; a failure stops at the offending byte.
  const auto readHex = [&](char32_t& value) -> Error {
    value = 0;
    for (int k = 0; k < 4; ++k, ++pos_) {
      const int digit = pos_ < doc_.size() ? HexValue(doc_[pos_]) : -1;
      if (digit < 0) return Unexpected("in \\u hexadecimal character escape");
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return {};
  };
  char32_t unit;
  if (Error err = readHex(unit)) return err;
  if (unit < 0xD800 || unit > 0xDFFF) {
    if (decode) AppendRune(buffer, unit);
    return {};
  }
  // A high surrogate combines only with a low one written right after it;
  // anything else leaves it alone, and alone it stands for U+FFFD.
  if (unit <= 0xDBFF && doc_.size() - pos_ >= 6 && doc_[pos_] == '\\' &&
      doc_[pos_ + 1] == 'u') {
    // The candidate is read without moving pos_. If it is not a low surrogate, or not hex, the
    // caller scans it again as an escape of its own and reports a bad digit there.
    char32_t low = 0;
    bool allHex = true;
    for (int k = 0; k < 4; ++k) {
      const int digit = HexValue(doc_[pos_ + 2 + k]);
      allHex = allHex && digit >= 0;
      low = low * 16 + static_cast<char32_t>(digit < 0 ? 0 : digit);
    }
    if (allHex && low >= 0xDC00 && low <= 0xDFFF) {
      pos_ += 6;
      if (decode) {
        AppendRune(buffer, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      }
      return {};
    }
  }
  if (decode) AppendRune(buffer, kReplacementRune);
  return {};
}

// With decode false, copying stays false, so buffer is not written and the result is the raw text
// between the quotes, escapes included.
Result<std::string_view> Reader::ScanString(std::string& buffer, bool decode,
                                            bool* inDocument) {
  SkipSpace();
  if (pos_ >= doc_.size() || doc_[pos_] != '"') {
    return errors::Fail(Unexpected("looking for beginning of string"));
  }
  const size_t start = pos_ + 1;
  size_t i = start;
  bool copying = false;  // set once the text differs from the document
  // Copies everything after the opening quote up to i, so it must run before i moves past the byte
  // that differs. Once copying is set, further calls do nothing.
  const auto startCopy = [&] {
    if (decode && !copying) {
      buffer.assign(doc_.substr(start, i - start));
      copying = true;
    }
  };
  while (true) {
    const size_t run = i;
    // WordNeedsAttention does not tell which of the 8 bytes matters, so the byte loop below finds
    // it, and also covers a tail shorter than 8.
    while (doc_.size() - i >= 8 && !WordNeedsAttention(doc_.data() + i)) {
      i += 8;
    }
    while (i < doc_.size() &&
           kStringClass[static_cast<uint8_t>(doc_[i])] == kPlain) {
      ++i;
    }
    // Before the first difference the run is not stored, because startCopy will take it from the
    // document.
    if (copying) buffer.append(doc_.substr(run, i - run));
    if (i >= doc_.size()) {
      pos_ = i;
      return errors::Fail(Unexpected(""));
    }
    switch (kStringClass[static_cast<uint8_t>(doc_[i])]) {
      case kQuote:
        pos_ = i + 1;
        if (inDocument != nullptr) *inDocument = !copying;
        if (copying) return std::string_view(buffer);
        return doc_.substr(start, i - start);
      case kControl:
        pos_ = i;
        return errors::Fail(Unexpected("in string literal"));
      case kBackslash:
        startCopy();
        // ScanEscape works on pos_, so the local index is handed over here and taken back
        // afterwards.
        pos_ = i;
        if (Error err = ScanEscape(buffer, copying)) return errors::Fail(err);
        i = pos_;
        break;
      default: {
        const Rune rune = DecodeRune(doc_, i);
        if (rune.size > 0) {
          if (copying) buffer.append(doc_.substr(i, rune.size));
          i += rune.size;
        } else {
          // One byte is consumed per replacement, so \xe2\x82 before the closing quote yields two
          // U+FFFD and the quote is still seen.
          startCopy();
          if (copying) AppendRune(buffer, kReplacementRune);
          ++i;
        }
      }
    }
  }
}

Result<std::string_view> Reader::ReadString(bool* inDocument) {
  return ScanString(stringBuffer_, true, inDocument);
}

Error Reader::BeginContainer(char open, std::string_view context) {
  SkipSpace();
  if (pos_ >= doc_.size() || doc_[pos_] != open) return Unexpected(context);
  // Tested before the increment: the 10000th container opens with depth_ at 9999, and the next is
  // refused with pos_ still on its bracket.
  if (depth_ >= kMaxDepth) {
    return errors::New("exceeded max depth at offset " + std::to_string(pos_));
  }
  ++pos_;
  ++depth_;
  containerJustOpened_ = true;
  return {};
}

Error Reader::BeginObject() {
  return BeginContainer('{', "looking for beginning of object");
}

Error Reader::BeginArray() {
  return BeginContainer('[', "looking for beginning of array");
}

Error Reader::ExpectMemberName(std::string_view* name, bool decode) {
  SkipSpace();
  if (pos_ >= doc_.size() || doc_[pos_] != '"') {
    return Unexpected("looking for beginning of object key string");
  }
  // A buffer apart from stringBuffer_ keeps the name intact while the member's own string value is
  // read.
  auto text = ScanString(nameBuffer_, decode);
  if (!text) return text.error();
  if (name != nullptr) *name = *text;
  SkipSpace();
  if (pos_ >= doc_.size() || doc_[pos_] != ':') {
    return Unexpected("after object key");
  }
  ++pos_;
  return {};
}

Result<bool> Reader::AdvanceInContainer(char close,
                                        std::string_view afterItem) {
  // One flag serves all levels: opening sets it and the first advance inside clears it, so once an
  // inner container has closed, the outer one sees false and demands a comma.
  const bool first = containerJustOpened_;
  containerJustOpened_ = false;
  SkipSpace();
  if (pos_ < doc_.size() && doc_[pos_] == close) {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (pos_ >= doc_.size() || doc_[pos_] != ',') {
      return errors::Fail(Unexpected(afterItem));
    }
    // A closing character right after the comma is not looked for here: in [1,] this gives true
    // and the value read that follows fails on the bracket.
    ++pos_;
  }
  return true;
}

Result<bool> Reader::AdvanceMember(std::string_view* name, bool decode) {
  auto more = AdvanceInContainer('}', "after object key:value pair");
  if (!more || !*more) return more;
  if (Error err = ExpectMemberName(name, decode)) return errors::Fail(err);
  return true;
}

Result<bool> Reader::NextMember(std::string_view& name) {
  return AdvanceMember(&name, true);
}

Result<bool> Reader::NextElement() {
  return AdvanceInContainer(']', "after array element");
}

// Nesting is tracked in a string rather than by recursion, and containers the caller has already
// opened still count towards kMaxDepth. Since nothing is decoded, both buffers keep their contents
// and a name from NextMember outlives the skip of its value.
Result<std::string_view> Reader::Skip() {
  SkipSpace();
  const size_t start = pos_;
  // The open containers of the skipped value, innermost last.
  std::string open;
  while (true) {
    auto kind = Peek();
    if (!kind) return errors::Fail(kind.error());
    Error err;
    bool enteredValue = false;
    switch (*kind) {
      case Kind::kObject:
        err = BeginObject();
        if (!err) open += '{';
        break;
      case Kind::kArray:
        err = BeginArray();
        if (!err) open += '[';
        break;
      case Kind::kString:
        if (auto text = ScanString(stringBuffer_, false); !text) {
          err = text.error();
        }
        break;
      case Kind::kNumber:
        if (auto number = ReadNumber(); !number) err = number.error();
        break;
      case Kind::kBool:
        if (auto value = ReadBool(); !value) err = value.error();
        break;
      case Kind::kNull:
        err = ReadNull();
        break;
    }
    if (err) return errors::Fail(err);
    // Close every container that ends here, until one holds a next value.
    while (!open.empty() && !enteredValue) {
      // In [[],2] the inner array ends at once and is popped, then the outer one passes the comma
      // and gives true, so the outer loop goes round to read 2.
      Result<bool> more =
          open.back() == '{' ? AdvanceMember(nullptr, false) : NextElement();
      if (!more) return errors::Fail(more.error());
      if (*more) {
        enteredValue = true;
      } else {
        open.pop_back();
      }
    }
    if (open.empty()) return doc_.substr(start, pos_ - start);
  }
}

Error Reader::Finish() {
  SkipSpace();
  if (pos_ < doc_.size()) return Unexpected("after top-level value");
  return {};
}

// Skip stops right behind the first value, so Finish is needed to refuse input such as {} x.
Error Validate(std::string_view document) {
  Reader reader(document);
  if (auto value = reader.Skip(); !value) return value.error();
  return reader.Finish();
}

}  // namespace platform::json
