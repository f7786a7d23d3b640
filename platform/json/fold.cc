#include "platform/json/fold.h"

#include "platform/text/utf8.h"

namespace platform::json {

using platform::text::DecodeRune;
using platform::text::Rune;

namespace {

// The representative of a character's case-folding orbit: the lower-case
// form, with the few characters whose orbit holds more than two members
// mapped onto the same one.
char32_t FoldRune(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 0x20 : r;
  switch (r) {
    case 0x212A:
      return 'k';  // KELVIN SIGN
    case 0x017F:
      return 's';  // LATIN SMALL LETTER LONG S
    case 0x212B:
      return 0x00E5;  // ANGSTROM SIGN
    case 0x00B5:
      return 0x03BC;  // MICRO SIGN
    case 0x0178:
      return 0x00FF;  // Y WITH DIAERESIS
    case 0x1E9E:
      return 0x00DF;  // CAPITAL SHARP S
    case 0x03C2:
      return 0x03C3;  // FINAL SIGMA
    case 0x03F4:
      return 0x03B8;
    case 0x03D1:
      return 0x03B8;  // THETA SYMBOL
    case 0x03D0:
      return 0x03B2;  // BETA SYMBOL
    case 0x03D5:
      return 0x03C6;  // PHI SYMBOL
    case 0x03D6:
      return 0x03C0;  // PI SYMBOL
    case 0x03F0:
      return 0x03BA;  // KAPPA SYMBOL
    case 0x03F1:
      return 0x03C1;  // RHO SYMBOL
    case 0x03F5:
      return 0x03B5;  // LUNATE EPSILON
    case 0x1FBE:
      return 0x03B9;  // PROSGEGRAMMENI
    case 0x0345:
      return 0x03B9;  // COMBINING YPOGEGRAMMENI
  }
  if ((r >= 0xC0 && r <= 0xDE && r != 0xD7)) return r + 0x20;
  if (r >= 0x0100 && r <= 0x017E) {
    // Pairs alternate upper/lower, with a shift of parity after U+0138.
    const bool shifted = r >= 0x0139 && r <= 0x0148;
    const bool shifted2 = r >= 0x0179;
    if (r == 0x0130 || r == 0x0131 || r == 0x0138 || r == 0x0149) return r;
    if (shifted || shifted2) return (r % 2 == 1) ? r + 1 : r;
    return (r % 2 == 0) ? r + 1 : r;
  }
  if (r >= 0x0391 && r <= 0x03AB && r != 0x03A2) return r + 0x20;
  if (r == 0x0386) return 0x03AC;
  if (r >= 0x0388 && r <= 0x038A) return r + 0x25;
  if (r == 0x038C) return 0x03CC;
  if (r == 0x038E || r == 0x038F) return r + 0x3F;
  if (r >= 0x0410 && r <= 0x042F) return r + 0x20;
  if (r >= 0x0400 && r <= 0x040F) return r + 0x50;
  if (r >= 0x0460 && r <= 0x04FF && r != 0x0482 &&
      !(r >= 0x0483 && r <= 0x0489)) {
    if (r == 0x04C0) return 0x04CF;
    if (r >= 0x04C1 && r <= 0x04CE) return (r % 2 == 1) ? r + 1 : r;
    return (r % 2 == 0) ? r + 1 : r;
  }
  return r;
}

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<uint8_t>(a[i]);
    const auto cb = static_cast<uint8_t>(b[j]);
    if ((ca | cb) < 0x80) {
      if (FoldRune(ca) != FoldRune(cb)) return false;
      ++i;
      ++j;
      continue;
    }
    const Rune ra = DecodeRune(a, i);
    const Rune rb = DecodeRune(b, j);
    if (ra.size == 0 || rb.size == 0) {
      if (ra.size != rb.size || ca != cb) return false;
      ++i;
      ++j;
      continue;
    }
    if (FoldRune(ra.value) != FoldRune(rb.value)) return false;
    i += ra.size;
    j += rb.size;
  }
  return i == a.size() && j == b.size();
}

}  // namespace platform::json
