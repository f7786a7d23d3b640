// UTF-8 decoding for the emitters, which must look at whole characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::yaml {

struct CodePoint {
  char32_t value;  // the byte itself when invalid
  size_t size;     // bytes taken: 1 for an invalid byte
  bool valid;
};

// Decodes the character at text[pos] (pos < text.size()). Overlong forms,
// surrogates and values past U+10FFFF are invalid; an invalid sequence gives
// up one byte at a time so the caller can carry on.
inline CodePoint DecodeUTF8(std::string_view text, size_t pos) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  const CodePoint invalid{lead, 1, false};
  const size_t size = lead >= 0xF0   ? 4
                      : lead >= 0xE0 ? 3
                      : lead >= 0xC2 ? 2
                                     : 0;
  if (size == 0 || lead > 0xF4 || text.size() - pos < size) return invalid;
  char32_t value = lead & (0x7F >> size);
  for (size_t k = 1; k < size; ++k) {
    const uint8_t next = byte(pos + k);
    if ((next & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[size] || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return invalid;
  }
  return {value, size, true};
}

}  // namespace platform::yaml
