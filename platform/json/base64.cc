#include "platform/json/base64.h"

#include <array>
#include <cstdint>

namespace platform::json {

namespace errors = platform::errors;

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPadding = 0xFE;
constexpr uint8_t kLineBreak = 0xFD;

constexpr std::array<uint8_t, 256> kDecodeTable = [] {
  std::array<uint8_t, 256> table{};
  table.fill(kInvalid);
  for (uint8_t k = 0; k < 64; ++k) table[static_cast<uint8_t>(kAlphabet[k])] = k;
  table['='] = kPadding;
  table['\n'] = kLineBreak;
  table['\r'] = kLineBreak;
  return table;
}();

errors::Error IllegalAt(size_t offset) {
  return errors::New("illegal base64 data at input byte " +
                     std::to_string(offset));
}

}  // namespace

void AppendBase64(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t remaining = bytes.size();
  for (; remaining >= 3; remaining -= 3, src += 3, dst += 4) {
    const uint32_t group = (src[0] << 16) | (src[1] << 8) | src[2];
    dst[0] = kAlphabet[group >> 18];
    dst[1] = kAlphabet[(group >> 12) & 0x3F];
    dst[2] = kAlphabet[(group >> 6) & 0x3F];
    dst[3] = kAlphabet[group & 0x3F];
  }
  if (remaining > 0) {
    uint32_t group = src[0] << 16;
    if (remaining == 2) group |= src[1] << 8;
    dst[0] = kAlphabet[group >> 18];
    dst[1] = kAlphabet[(group >> 12) & 0x3F];
    dst[2] = remaining == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    dst[3] = '=';
  }
}

errors::Result<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int filled = 0;       // symbols of the current group
  size_t groupStart = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const uint8_t value = kDecodeTable[static_cast<uint8_t>(text[i])];
    if (value < 64) {
      if (filled == 0) groupStart = i;
      group = (group << 6) | value;
      if (++filled == 4) {
        out += static_cast<char>(group >> 16);
        out += static_cast<char>(group >> 8);
        out += static_cast<char>(group);
        group = 0;
        filled = 0;
      }
      continue;
    }
    if (value == kLineBreak) continue;
    if (value == kInvalid || filled < 2) return errors::Fail(IllegalAt(i));
    // Padding: one '=' after three symbols, two after two.
    if (filled == 2) {
      size_t next = i + 1;
      while (next < text.size() &&
             kDecodeTable[static_cast<uint8_t>(text[next])] == kLineBreak) {
        ++next;
      }
      if (next >= text.size()) return errors::Fail(IllegalAt(text.size()));
      if (text[next] != '=') return errors::Fail(IllegalAt(next));
      i = next;
      out += static_cast<char>(group >> 4);
    } else {
      out += static_cast<char>(group >> 10);
      out += static_cast<char>(group >> 2);
    }
    filled = 0;
    for (++i; i < text.size(); ++i) {
      if (kDecodeTable[static_cast<uint8_t>(text[i])] != kLineBreak) {
        return errors::Fail(IllegalAt(i));
      }
    }
    return out;
  }
  if (filled != 0) return errors::Fail(IllegalAt(groupStart));
  return out;
}

}  // namespace platform::json
