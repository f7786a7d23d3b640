/*
 * Appends JSON values to a caller's string: quoted text, Base64 strings, compacted raw JSON and
 * quoted timestamps. The functions share no state and only add to the end of out, so a caller
 * builds a document by mixing these calls with its own punctuation. The two that can fail check
 * their input before the first append, so an error leaves out as it was. Text and compacted
 * strings both escape <, >, &, U+2028 and U+2029, which keeps the output harmless inside HTML
 * script.
 */
#include "platform/json/writer.h"

#include <array>

#include "platform/json/reader.h"
#include "platform/text/base64.h"
#include "platform/text/civil.h"
#include "platform/text/utf8.h"

namespace platform::json {

using platform::text::DecodeRune;
using platform::text::Rune;

namespace errors = platform::errors;

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that AppendString copies as they are; everything else takes the slow
// path one character at a time.
constexpr std::array<bool, 256> kSafeInString = [] {
  std::array<bool, 256> table{};
  // Control characters and bytes from 0x80 up stay false: the former need an escape, the latter
  // must be decoded first.
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  table['"'] = table['\\'] = table['<'] = table['>'] = table['&'] = false;
  return table;
}();

// Writes exactly four hex digits, so value must fit in 16 bits; 0x2028 gives 2, 0, 2, 8 from the
// shifts 12, 8, 4 and 0.
void AppendUnicodeEscape(std::string& out, char32_t value) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHex[(value >> shift) & 0xF];
}

bool IsLineOrParagraphSeparator(const Rune& rune) {
  return rune.value == 0x2028 || rune.value == 0x2029;
}

// Writes two digits, or four for a year.
void AppendDigits(std::string& out, int64_t value, int width) {
  // Width may be at most 4 and value must not be negative. Digits are filled from the right, so 7
  // with width 2 becomes 07.
  char digits[4];
  for (int k = width - 1; k >= 0; --k) {
    digits[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<size_t>(width));
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const size_t run = i;
    while (i < text.size() && kSafeInString[static_cast<uint8_t>(text[i])]) ++i;
    out.append(text.data() + run, i - run);
    if (i >= text.size()) break;
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          AppendUnicodeEscape(out, byte);
      }
      ++i;
      continue;
    }
    const Rune rune = DecodeRune(text, i);
    // Size 0 marks a byte that does not decode. Stepping one byte gives each such byte its own
    // replacement and lets decoding resume at the next.
    if (rune.size == 0) {
      out += "\\ufffd";
      ++i;
    } else if (IsLineOrParagraphSeparator(rune)) {
      AppendUnicodeEscape(out, rune.value);
      i += rune.size;
    } else {
      out.append(text.data() + i, rune.size);
      i += rune.size;
    }
  }
  out += '"';
}

void AppendBase64String(std::string& out, std::string_view bytes) {
  out += '"';
  platform::text::AppendBase64(out, bytes);
  out += '"';
}

errors::Error AppendCompact(std::string& out, std::string_view raw) {
  // The loop below relies on this check: every string is closed, and a backslash always has a byte
  // after it.
  if (errors::Error err = Validate(raw)) return err;
  out.reserve(out.size() + raw.size());
  bool inString = false;
  for (size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (!inString) {
      if (c == '"') inString = true;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
      ++i;
      continue;
    }
    switch (c) {
      case '"':
        inString = false;
        out += c;
        ++i;
        break;
      case '\\':  // an escape is kept as written, with the byte it protects
        out.append(raw.data() + i, 2);
        i += 2;
        break;
      case '<':
      case '>':
      case '&':
        AppendUnicodeEscape(out, static_cast<uint8_t>(c));
        ++i;
        break;
      default: {
        // ASCII skips decoding through a rune that is no separator. Other characters are copied
        // byte by byte, and undecodable bytes pass through unchanged, unlike in AppendString.
        const Rune rune =
            static_cast<uint8_t>(c) < 0x80 ? Rune{0, 0} : DecodeRune(raw, i);
        if (IsLineOrParagraphSeparator(rune)) {
          AppendUnicodeEscape(out, rune.value);
          i += rune.size;
        } else {
          out += c;
          ++i;
        }
      }
    }
  }
  return {};
}

errors::Error AppendTime(std::string& out, int64_t unixSeconds,
                         int32_t nanoseconds, int32_t offsetSeconds) {
  static constexpr int64_t kSecondsPerDay = 86400;
  // Certificates write offsets of up to 24 hours and 59 minutes; the
  // offset is written as it stands.
  static constexpr int32_t kLargestOffset = 24 * 3600 + 59 * 60;
  if (offsetSeconds < -kLargestOffset || offsetSeconds > kLargestOffset) {
    return errors::New("time offset outside of range: " +
                       std::to_string(offsetSeconds) + " seconds");
  }
  // Fold a fraction outside [0, 1s) into the seconds.
  int64_t seconds = unixSeconds + nanoseconds / 1000000000;
  int64_t fraction = nanoseconds % 1000000000;
  // Division truncates toward zero, so -1 nanosecond leaves fraction -1; it becomes 999999999 with
  // one second borrowed.
  if (fraction < 0) {
    fraction += 1000000000;
    --seconds;
  }
  // Beyond this range the year has more than four digits either way; checking
  // first also keeps the sums below from overflowing.
  static constexpr int64_t kSafeSeconds =
      int64_t{400000} * 366 * kSecondsPerDay;
  if (seconds < -kSafeSeconds || seconds > kSafeSeconds) {
    return errors::New("year outside of range [0,9999]");
  }
  const int64_t local = seconds + offsetSeconds;
  int64_t days = local / kSecondsPerDay;
  int64_t secondOfDay = local % kSecondsPerDay;
  // The same borrowing for days: local second -1 becomes day -1, second 86399, which is
  // 1969-12-31T23:59:59.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  const platform::text::CivilDate date = platform::text::CivilFromDays(days);
  // Tested on the local date, since the offset can carry a time across a year's end. AppendDigits
  // also needs a year of at most four digits without a sign.
  if (date.year < 0 || date.year > 9999) {
    return errors::New("year outside of range [0,9999]");
  }
  out += '"';
  AppendDigits(out, date.year, 4);
  out += '-';
  AppendDigits(out, date.month, 2);
  out += '-';
  AppendDigits(out, date.day, 2);
  out += 'T';
  AppendDigits(out, secondOfDay / 3600, 2);
  out += ':';
  AppendDigits(out, secondOfDay / 60 % 60, 2);
  out += ':';
  AppendDigits(out, secondOfDay % 60, 2);
  if (fraction != 0) {
    // Leading zeros count, trailing ones do not: 5000000 nanoseconds fill 005000000 and are
    // written as .005. The trimming stops because fraction is not zero.
    char digits[9];
    for (int k = 8; k >= 0; --k) {
      digits[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    size_t length = 9;
    while (digits[length - 1] == '0') --length;
    out += '.';
    out.append(digits, length);
  }
  if (offsetSeconds == 0) {
    out += 'Z';
  } else {
    // The sign is written apart because AppendDigits takes no negative value: -19800 seconds gives
    // 330 minutes, hence -05:30.
    const int32_t minutes =
        (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    out += offsetSeconds < 0 ? '-' : '+';
    AppendDigits(out, minutes / 60, 2);
    out += ':';
    AppendDigits(out, minutes % 60, 2);
  }
  out += '"';
  return {};
}

}  // namespace platform::json
