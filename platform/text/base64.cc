#include "platform/text/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::text {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPadding = 0xFE;
constexpr uint8_t kLineBreak = 0xFD;
constexpr uint8_t kSpace = 0xFC;  // space or tab

constexpr std::array<uint8_t, 256> kDecodeTable = [] {
  std::array<uint8_t, 256> table{};
  table.fill(kInvalid);
  for (uint8_t k = 0; k < 64; ++k)
    table[static_cast<uint8_t>(kAlphabet[k])] = k;
  table['='] = kPadding;
  table['\n'] = kLineBreak;
  table['\r'] = kLineBreak;
  table[' '] = kSpace;
  table['\t'] = kSpace;
  return table;
}();

// Two symbols per 12 bits, so each group of three bytes takes two lookups.
constexpr std::array<char, 2 * 4096> kSymbolPairs = [] {
  std::array<char, 2 * 4096> table{};
  for (int k = 0; k < 4096; ++k) {
    table[2 * k] = kAlphabet[k >> 6];
    table[2 * k + 1] = kAlphabet[k & 0x3F];
  }
  return table;
}();

}  // namespace

void AppendBase64(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t remaining = bytes.size();
  for (; remaining >= 3; remaining -= 3, src += 3, dst += 4) {
    const uint32_t group = (src[0] << 16) | (src[1] << 8) | src[2];
    std::memcpy(dst, &kSymbolPairs[2 * (group >> 12)], 2);
    std::memcpy(dst + 2, &kSymbolPairs[2 * (group & 0xFFF)], 2);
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

bool IsCanonicalBase64(std::string_view text) {
  const size_t size = text.size();
  if (size % 4 != 0) return false;
  size_t padding = 0;
  if (size > 0 && text[size - 1] == '=') {
    padding = text[size - 2] == '=' ? 2 : 1;
  }
  const auto* src = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < size - padding; ++i) {
    if (kDecodeTable[src[i]] >= 64) return false;
  }
  // The bits of the last symbol that no byte uses must be zero.
  if (padding == 0) return true;
  const uint8_t unused = padding == 1 ? 0x03 : 0x0F;
  return (kDecodeTable[src[size - padding - 1]] & unused) == 0;
}

std::optional<size_t> AppendDecodedBase64(std::string& out,
                                          std::string_view text,
                                          Base64Blanks blanks,
                                          bool* canonical) {
  const size_t start = out.size();
  // Every byte up to the final size is written below, so the buffer need
  // not be zeroed first.
  out.resize_and_overwrite(start + text.size() / 4 * 3 + 3,
                           [](char*, size_t size) { return size; });
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const uint8_t*>(text.data());
  const auto isBlank = [blanks](uint8_t value) {
    return value == kLineBreak ||
           (value == kSpace && blanks == Base64Blanks::kWhitespace);
  };
  const auto fail = [&](size_t offset) -> std::optional<size_t> {
    out.resize(start);
    return offset;
  };
  uint32_t group = 0;
  int filled = 0;  // symbols of the current group
  size_t groupStart = 0;
  // What keeps the text from being the encoder's own: a blank anywhere, or
  // a set bit that no byte uses. Neither is ever met in the fast path.
  bool sawBlank = false;
  uint32_t unusedBits = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Fast path: whole groups of four alphabet symbols, the common case,
    // taken again after each blank between groups (a PEM line end).
    while (filled == 0 && text.size() - i >= 4) {
      const uint32_t a = kDecodeTable[src[i]], b = kDecodeTable[src[i + 1]],
                     c = kDecodeTable[src[i + 2]], d = kDecodeTable[src[i + 3]];
      if ((a | b | c | d) >= 64) break;
      const uint32_t whole = (a << 18) | (b << 12) | (c << 6) | d;
      dst[0] = static_cast<char>(whole >> 16);
      dst[1] = static_cast<char>(whole >> 8);
      dst[2] = static_cast<char>(whole);
      dst += 3;
      i += 4;
    }
    if (i >= text.size()) break;
    // Slow path: blanks, padding and errors, one symbol at a time.
    const uint8_t value = kDecodeTable[src[i]];
    if (value < 64) {
      if (filled == 0) groupStart = i;
      group = (group << 6) | value;
      if (++filled == 4) {
        *dst++ = static_cast<char>(group >> 16);
        *dst++ = static_cast<char>(group >> 8);
        *dst++ = static_cast<char>(group);
        group = 0;
        filled = 0;
      }
      ++i;
      continue;
    }
    if (isBlank(value)) {
      sawBlank = true;
      ++i;
      continue;
    }
    if (value != kPadding || filled < 2) return fail(i);
    // Padding: one '=' after three symbols, two after two.
    if (filled == 2) {
      size_t next = i + 1;
      while (next < text.size() && isBlank(kDecodeTable[src[next]])) ++next;
      if (next >= text.size()) return fail(text.size());
      if (text[next] != '=') return fail(next);
      sawBlank = sawBlank || next != i + 1;
      i = next;
      *dst++ = static_cast<char>(group >> 4);
      unusedBits = group & 0x0F;
    } else {
      *dst++ = static_cast<char>(group >> 10);
      *dst++ = static_cast<char>(group >> 2);
      unusedBits = group & 0x03;
    }
    for (++i; i < text.size(); ++i) {
      if (!isBlank(kDecodeTable[src[i]])) return fail(i);
      sawBlank = true;
    }
    filled = 0;
  }
  if (filled != 0) return fail(groupStart);
  out.resize(static_cast<size_t>(dst - out.data()));
  if (canonical != nullptr) *canonical = !sawBlank && unusedBits == 0;
  return std::nullopt;
}

}  // namespace platform::text
