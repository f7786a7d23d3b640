/*
 * Turns duration text into a signed 64-bit count of nanoseconds and back. ParseDurationText reads
 * text made of number and unit terms; Set and UnmarshalJSON call it only after trying the input as
 * a bare integer, which Set takes as seconds and UnmarshalJSON as nanoseconds. String goes the
 * other way, filling a local buffer from its end leftwards, with FormatFraction and FormatInteger
 * each taking the write position and giving back the new one. Parsing tests each limit before it
 * multiplies or adds, so no signed sum overflows.
 */
#include "parse/parse.h"

#include <limits>

#include "platform/json/reader.h"
#include "platform/text/decimal.h"

namespace parse {

namespace errors = platform::errors;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Unit {
  std::string_view name;
  int64_t nanoseconds;
};

// Names match exactly, so H is not h, and both encodings of the micro letter are listed because
// either may be typed. The int64_t factors keep the minute and hour products out of 32-bit
// arithmetic, where they would not fit.
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1000},
    {"\u00b5s", 1000},  // micro sign
    {"\u03bcs", 1000},  // Greek small mu
    {"ms", 1000000},
    {"s", 1000000000},
    {"m", int64_t{60} * 1000000000},
    {"h", int64_t{3600} * 1000000000},
};

Error InvalidDuration(std::string_view text) {
  return errors::New("time: invalid duration " + std::string(text));
}

// Writes v's last prec digits as a fraction (trailing zeros and a bare point
// dropped) right-to-left ending at end; gives the new start and v without
// those digits.
char* FormatFraction(char* end, uint64_t& v, int prec) {
  // Stays false through the trailing zeros. With v 1500 and prec 3 the digits come as 0, 0, 5:
  // only .5 is written and v is left at 1.
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) *--end = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) *--end = '.';
  return end;
}

char* FormatInteger(char* end, uint64_t v) {
  // Runs at least once, so a zero still gives a digit, as in 1h0m0s.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  return end;
}

}  // namespace

// Adds up the terms as a positive count and applies the sign last: 1h30m is 3600 and then 1800
// seconds, giving 5400000000000.
platform::errors::Result<int64_t> ParseDurationText(std::string_view text) {
  // The text is eaten from the front below, while the errors quote the whole input with its sign.
  const std::string_view original = text;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text == "0") return 0;
  if (text.empty()) return errors::Fail(InvalidDuration(original));
  int64_t total = 0;
  while (!text.empty()) {
    if (text[0] != '.' && !IsDigit(text[0])) {
      return errors::Fail(InvalidDuration(original));
    }
    size_t i = 0;
    int64_t whole = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      const int digit = text[i] - '0';
      // Tests before multiplying. With whole at 922337203685477580 a next digit of 7 just fits,
      // but for 8 the limit drops to 922337203685477579 and the text is refused.
      if (whole > (kMax - digit) / 10) {
        return errors::Fail(InvalidDuration(original));
      }
      whole = whole * 10 + digit;
    }
    const bool hasWhole = i > 0;
    text.remove_prefix(i);

    int64_t fraction = 0;
    double scale = 1;
    bool hasFraction = false;
    if (!text.empty() && text[0] == '.') {
      text.remove_prefix(1);
      bool saturated = false;  // digits past the 64-bit range only add noise
      for (i = 0; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Later digits are still stepped over so that remove_prefix drops them too; fraction and
        // scale both stand still, which keeps their ratio.
        if (saturated) continue;
        if (fraction > (kMax - digit) / 10) {
          saturated = true;
          continue;
        }
        fraction = fraction * 10 + digit;
        scale *= 10;
      }
      hasFraction = i > 0;
      text.remove_prefix(i);
    }
    if (!hasWhole && !hasFraction) {
      return errors::Fail(InvalidDuration(original));
    }

    size_t unitLength = 0;
    // The unit runs up to the next digit or point, so a stray space or sign becomes part of its
    // name and shows in the error.
    while (unitLength < text.size() && text[unitLength] != '.' &&
           !IsDigit(text[unitLength])) {
      ++unitLength;
    }
    if (unitLength == 0) {
      return errors::Fail(errors::New("time: missing unit in duration " +
                                      std::string(original)));
    }
    const std::string_view unitName = text.substr(0, unitLength);
    text.remove_prefix(unitLength);
    const Unit* unit = nullptr;
    for (const Unit& candidate : kUnits) {
      if (candidate.name == unitName) unit = &candidate;
    }
    if (unit == nullptr) {
      return errors::Fail(errors::New("time: unknown unit " +
                                      std::string(unitName) + " in duration " +
                                      std::string(original)));
    }

    // For hours the limit is 2562047, so 2562048h stops here.
    if (whole > kMax / unit->nanoseconds) {
      return errors::Fail(InvalidDuration(original));
    }
    int64_t term = whole * unit->nanoseconds;
    if (fraction > 0) {
      // The fraction is below scale (it has as many digits as scale has
      // zeros), so the share is at most one unit, an hour's count at most,
      // and always converts.
      const double share = static_cast<double>(fraction) *
                           (static_cast<double>(unit->nanoseconds) / scale);
      // The cast drops any part of a nanosecond. For 1.5h the share is 5 * (3600000000000 / 10),
      // half an hour.
      const auto shareCount = static_cast<int64_t>(share);
      if (term > kMax - shareCount) {
        return errors::Fail(InvalidDuration(original));
      }
      term += shareCount;
    }
    if (total > kMax - term) return errors::Fail(InvalidDuration(original));
    total += term;
  }
  return negative ? -total : total;
}

Error Duration::Set(std::string_view text) {
  if (const auto seconds = platform::text::ParseSignedDecimal(text)) {
    // Beyond about 292 years the count leaves 64 bits: refused rather than
    // wrapped into a meaningless value.
    constexpr int64_t kSecond = 1000000000;
    if (*seconds > kMax / kSecond || *seconds < -(kMax / kSecond)) {
      nanoseconds_ = 0;
      return InvalidDuration(text);
    }
    nanoseconds_ = *seconds * kSecond;
    return {};
  }
  auto count = ParseDurationText(text);
  nanoseconds_ = count.value_or(0);
  return count ? Error() : count.error();
}

std::string Duration::String() const {
  // The longest form, -2562047h47m16.854775808s, takes 25 bytes.
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* w = end;
  uint64_t u = static_cast<uint64_t>(nanoseconds_);
  const bool negative = nanoseconds_ < 0;
  // Negated as unsigned because the most negative count has no positive signed counterpart.
  if (negative) u = 0 - u;
  if (u < 1000000000) {
    *--w = 's';
    int prec = 0;
    if (u == 0) {
      *--w = '0';
      return std::string(w, end);
    } else if (u < 1000) {
      *--w = 'n';
    } else if (u < 1000000) {
      // Bytes go in from the right, so the sign's second UTF-8 byte is written before its first.
      prec = 3;
      *--w = '\xb5';  // U+00B5 MICRO SIGN in UTF-8
      *--w = '\xc2';
    } else {
      prec = 6;
      *--w = 'm';
    }
    w = FormatFraction(w, u, prec);
    w = FormatInteger(w, u);
  } else {
    *--w = 's';
    // Takes the nine digits below a second and leaves whole seconds in u, which the steps below
    // split by 60; hours are not split further.
    w = FormatFraction(w, u, 9);
    w = FormatInteger(w, u % 60);
    u /= 60;
    if (u > 0) {
      *--w = 'm';
      w = FormatInteger(w, u % 60);
      u /= 60;
      if (u > 0) {
        *--w = 'h';
        w = FormatInteger(w, u);
      }
    }
  }
  if (negative) *--w = '-';
  return std::string(w, end);
}

std::string Duration::MarshalJSON() const {
  return std::to_string(nanoseconds_);
}

Error Duration::UnmarshalJSON(std::string_view raw) {
  if (const auto count = platform::text::ParseSignedDecimal(raw)) {
    nanoseconds_ = *count;
    return {};
  }
  // Malformed JSON and type mismatches return before the value is touched; from the parse below
  // on, a failure stores zero.
  if (Error err = platform::json::Validate(raw)) return err;
  platform::json::Reader reader(raw);
  const auto kind = reader.Peek();
  if (!kind) return kind.error();
  std::string text;
  if (*kind == platform::json::Kind::kString) {
    auto decoded = reader.ReadString();
    if (!decoded) return decoded.error();
    text.assign(*decoded);
  } else if (*kind != platform::json::Kind::kNull) {
    return errors::New("json: cannot unmarshal " +
                       std::string(platform::json::KindName(*kind)) +
                       " into value of type string");
  }
  auto count = ParseDurationText(text);
  nanoseconds_ = count.value_or(0);
  return count ? Error() : count.error();
}

}  // namespace parse
