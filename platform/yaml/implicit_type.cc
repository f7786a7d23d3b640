#include "platform/yaml/implicit_type.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/text/decimal.h"

namespace platform::yaml {
namespace {

constexpr std::string_view kReservedWords[] = {
    "",     "~",     "null",  "Null",  "NULL",  "y",     "Y",     "yes",
    "Yes",  "YES",   "n",     "N",     "no",    "No",    "NO",    "true",
    "True", "TRUE",  "false", "False", "FALSE", "on",    "On",    "ON",
    "off",  "Off",   "OFF",   ".nan",  ".NaN",  ".NAN",  ".inf",  ".Inf",
    ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", "<<",
};

// A cursor over the text for the small grammars below; every step checks
// the end so no read passes the text.
struct Scanner {
  std::string_view text;
  size_t pos = 0;

  bool AtEnd() const { return pos == text.size(); }
  bool Take(char c) {
    if (AtEnd() || text[pos] != c) return false;
    ++pos;
    return true;
  }
  bool TakeAny(std::string_view set) {
    if (AtEnd() || set.find(text[pos]) == std::string_view::npos) return false;
    ++pos;
    return true;
  }
  // Takes between min and max characters of set; false when fewer than min.
  bool TakeRun(std::string_view set, size_t min, size_t max) {
    size_t taken = 0;
    while (taken < max && TakeAny(set)) ++taken;
    return taken >= min;
  }
};

constexpr std::string_view kDigits = "0123456789";
constexpr size_t kAny = std::string_view::npos;

bool IsInteger(std::string_view text) {
  Scanner s{text};
  s.TakeAny("+-");
  if (s.Take('0')) {
    if (s.AtEnd()) return true;
    if (s.TakeAny("xX"))
      return s.TakeRun("0123456789abcdefABCDEF", 1, kAny) && s.AtEnd();
    if (s.TakeAny("oO")) return s.TakeRun("01234567", 1, kAny) && s.AtEnd();
    if (s.TakeAny("bB")) return s.TakeRun("01", 1, kAny) && s.AtEnd();
  }
  // Leading-zero octal with digits 8 or 9 is no integer, but it still reads
  // as a float below.
  return s.TakeRun(kDigits, 0, kAny) && s.AtEnd() && s.pos > 0 &&
         kDigits.find(text.back()) != std::string_view::npos;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsFloat(std::string_view text) {
  Scanner s{text};
  s.TakeAny("+-");
  if (s.Take('.')) {
    if (!s.TakeRun(kDigits, 1, kAny)) return false;
  } else {
    if (!s.TakeRun(kDigits, 1, kAny)) return false;
    if (s.Take('.')) s.TakeRun(kDigits, 0, kAny);
  }
  if (s.TakeAny("eE")) {
    s.TakeAny("+-");
    if (!s.TakeRun(kDigits, 1, kAny)) return false;
  }
  return s.AtEnd();
}

// The YAML 1.1 timestamp form, whatever the calendar says:
//   YYYY-MM-DD
//   YYYY-M-D([Tt]|[ \t]+)h:mm:ss(.f*)?([ \t]*(Z|[-+]h(:mm)?))?
bool IsYaml11Timestamp(std::string_view text) {
  Scanner s{text};
  if (!s.TakeRun(kDigits, 4, 4) || !s.Take('-')) return false;
  const size_t monthStart = s.pos;
  if (!s.TakeRun(kDigits, 1, 2) || !s.Take('-')) return false;
  const size_t dayStart = s.pos;
  if (!s.TakeRun(kDigits, 1, 2)) return false;
  if (s.AtEnd()) return dayStart - monthStart == 3 && s.pos - dayStart == 2;
  if (!s.TakeAny("Tt") && !s.TakeRun(" \t", 1, kAny)) return false;
  if (!s.TakeRun(kDigits, 1, 2) || !s.Take(':') || !s.TakeRun(kDigits, 2, 2) ||
      !s.Take(':') || !s.TakeRun(kDigits, 2, 2)) {
    return false;
  }
  if (s.Take('.')) s.TakeRun(kDigits, 0, kAny);
  s.TakeRun(" \t", 0, kAny);
  if (s.AtEnd()) return true;
  if (s.Take('Z')) return s.AtEnd();
  if (!s.TakeAny("+-") || !s.TakeRun(kDigits, 1, 2)) return false;
  if (s.Take(':') && !s.TakeRun(kDigits, 2, 2)) return false;
  return s.AtEnd();
}

// Up to max (at most four) digits at the cursor as a number; nullopt when
// there are fewer than min.
std::optional<int> TakeNumber(Scanner& s, size_t min, size_t max) {
  const size_t start = s.pos;
  if (!s.TakeRun(kDigits, min, max)) return std::nullopt;
  const auto number =
      platform::text::ParseSignedDecimal(s.text.substr(start, s.pos - start));
  return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

// A number at the cursor of one or two digits below limit.
bool TakeBelow(Scanner& s, int limit) {
  const std::optional<int> value = TakeNumber(s, 1, 2);
  return value && *value < limit;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The looser forms that common YAML 1.1 readers also take for a timestamp,
// but only as a real calendar date and clock time, so any other text of
// that shape stays a text for them:
//   YYYY-M-D
//   YYYY-M-D[Tt]h:m:s(.f+)?(Z|[-+]hh:mm)
//   YYYY-M-D +h:m:s(.f+)?
bool IsLooseTimestamp(std::string_view text) {
  Scanner s{text};
  const std::optional<int> year = TakeNumber(s, 4, 4);
  if (!year || !s.Take('-')) return false;
  const std::optional<int> month = TakeNumber(s, 1, 2);
  if (!month || *month < 1 || *month > 12 || !s.Take('-')) return false;
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  const int daysInMonth =
      kDaysInMonth[*month - 1] + (*month == 2 && IsLeapYear(*year) ? 1 : 0);
  const std::optional<int> day = TakeNumber(s, 1, 2);
  if (!day || *day < 1 || *day > daysInMonth) return false;
  if (s.AtEnd()) return true;
  const bool zoned = s.TakeAny("Tt");
  if (!zoned && !s.TakeRun(" ", 1, kAny)) return false;
  if (!TakeBelow(s, 24) || !s.Take(':') || !TakeBelow(s, 60) || !s.Take(':') ||
      !TakeBelow(s, 60)) {
    return false;
  }
  if (!s.AtEnd() && s.text[s.pos] == '.' && s.pos + 1 < s.text.size() &&
      kDigits.find(s.text[s.pos + 1]) != kAny) {
    s.Take('.');
    s.TakeRun(kDigits, 1, kAny);
  }
  if (!zoned) return s.AtEnd();
  if (s.Take('Z')) return s.AtEnd();
  if (!s.TakeAny("+-")) return false;
  const std::optional<int> zoneHours = TakeNumber(s, 2, 2);
  if (!zoneHours || *zoneHours > 24 || !s.Take(':')) return false;
  const std::optional<int> zoneMinutes = TakeNumber(s, 2, 2);
  return zoneMinutes && *zoneMinutes <= 60 && s.AtEnd();
}

// [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?
bool IsBase60(std::string_view text) {
  Scanner s{text};
  s.TakeAny("+-");
  if (!s.TakeRun(kDigits, 1, 1)) return false;
  s.TakeRun("0123456789_", 0, kAny);
  size_t groups = 0;
  while (s.Take(':')) {
    // [0-5]?[0-9]: two digits only when the first is 0 to 5.
    if (!s.TakeRun(kDigits, 1, 1)) return false;
    const char first = s.text[s.pos - 1];
    if (first <= '5' && !s.AtEnd() && kDigits.find(s.text[s.pos]) != kAny) {
      ++s.pos;
    }
    ++groups;
  }
  if (groups == 0) return false;
  if (s.Take('.')) s.TakeRun("0123456789_", 0, kAny);
  return s.AtEnd();
}

}  // namespace

bool ReadsAsNonText(std::string_view text) {
  if (std::find(std::begin(kReservedWords), std::end(kReservedWords), text) !=
      std::end(kReservedWords)) {
    return true;
  }
  const char first = text[0];
  const bool numberLike = (first >= '0' && first <= '9') || first == '+' ||
                          first == '-' || first == '.';
  if (!numberLike) return false;
  if (IsYaml11Timestamp(text) || IsLooseTimestamp(text) || IsBase60(text)) {
    return true;
  }
  std::string withoutUnderscores;
  withoutUnderscores.reserve(text.size());
  for (char c : text) {
    if (c != '_') withoutUnderscores += c;
  }
  return IsInteger(withoutUnderscores) || IsFloat(withoutUnderscores);
}

}  // namespace platform::yaml
