// UTF-8 decoding and encoding for every reader and writer of text here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

struct Rune {
  char32_t value;
  size_t size;  // 0 when the byte at the position starts no valid sequence
};

// Decodes the sequence at text[pos] (pos < text.size()). Overlong forms,
// surrogates and values above U+10FFFF are invalid, so every byte of a broken
// sequence is reported on its own. Inline: the JSON reader calls it per
// character.
inline Rune DecodeRune(std::string_view text, size_t pos) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  const size_t size = lead >= 0xF0   ? 4
                      : lead >= 0xE0 ? 3
                      : lead >= 0xC2 ? 2
                                     : 0;
  if (size == 0 || lead > 0xF4 || text.size() - pos < size) return {0, 0};
  char32_t value = lead & (0x7F >> size);
  for (size_t k = 1; k < size; ++k) {
    const uint8_t next = byte(pos + k);
    if ((next & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[size] || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return {0, 0};
  }
  return {value, size};
}

// A character for walkers that step over a broken byte and carry on.
struct CodePoint {
  char32_t value;  // the byte itself when invalid
  size_t size;     // bytes taken: 1 for an invalid byte
  bool valid;
};

inline CodePoint DecodeUTF8(std::string_view text, size_t pos) {
  const Rune rune = DecodeRune(text, pos);
  if (rune.size == 0) return {static_cast<uint8_t>(text[pos]), 1, false};
  return {rune.value, rune.size, true};
}

// Appends the UTF-8 form of value (at most U+10FFFF).
inline void AppendRune(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

inline constexpr char32_t kReplacementRune = 0xFFFD;

}  // namespace platform::text
