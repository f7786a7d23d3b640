#include "platform/yaml/natural_order.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/yaml/unicode_tables.h"

namespace platform::yaml {

using platform::text::CodePoint;
using platform::text::DecodeUTF8;

namespace {

const CodePointRange* FindRange(std::span<const CodePointRange> ranges,
                                char32_t c) {
  auto it = std::upper_bound(
      ranges.begin(), ranges.end(), c,
      [](char32_t value, const CodePointRange& r) { return value < r.first; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return c <= it->last ? &*it : nullptr;
}

bool IsLetter(char32_t c) { return FindRange(kLetters, c) != nullptr; }

// 0 to 9, or -1 for a character that is not a decimal digit. Every digit
// block starts at its zero, so the value is the distance from the block start.
int DigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  const CodePointRange* range = FindRange(kDecimalDigits, c);
  if (range == nullptr) return -1;
  return static_cast<int>((c - range->first) % 10);
}

std::u32string Decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    CodePoint c = DecodeUTF8(text, pos);
    out += c.valid ? c.value : U'\uFFFD';
    pos += c.size;
  }
  return out;
}

// The digits of the run that starts at `from`, as values 0 to 9.
std::vector<int> DigitRun(const std::u32string& name, size_t from) {
  std::vector<int> digits;
  for (size_t k = from; k < name.size(); ++k) {
    int value = DigitValue(name[k]);
    if (value < 0) break;
    digits.push_back(value);
  }
  return digits;
}

// Compares two digit runs as numbers of any length: -1, 0 or 1.
int CompareNumbers(const std::vector<int>& a, const std::vector<int>& b) {
  auto significant = [](const std::vector<int>& digits) {
    auto first = std::find_if(digits.begin(), digits.end(),
                              [](int d) { return d != 0; });
    return std::vector<int>(first, digits.end());
  };
  std::vector<int> x = significant(a), y = significant(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (x == y) return 0;
  return x < y ? -1 : 1;
}

}  // namespace

bool NaturalLess(std::string_view aText, std::string_view bText) {
  const std::u32string a = Decode(aText), b = Decode(bText);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const bool aLetter = IsLetter(a[i]), bLetter = IsLetter(b[i]);
    if (aLetter && bLetter) return a[i] < b[i];
    if (aLetter || bLetter) return bLetter;
    std::vector<int> aRun = DigitRun(a, i), bRun = DigitRun(b, i);
    // Inside a number whose leading digits are shared, a differing zero is
    // not a leading zero: putting a 1 in front keeps it significant, so
    // name100 sorts after name19.
    if (DigitValue(a[i]) == 0 || DigitValue(b[i]) == 0) {
      for (size_t j = i; j-- > 0;) {
        int value = DigitValue(a[j]);
        if (value < 0) break;
        if (value != 0) {
          aRun.insert(aRun.begin(), 1);
          bRun.insert(bRun.begin(), 1);
          break;
        }
      }
    }
    if (int order = CompareNumbers(aRun, bRun); order != 0) return order < 0;
    if (aRun.size() != bRun.size()) return aRun.size() < bRun.size();
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

}  // namespace platform::yaml
