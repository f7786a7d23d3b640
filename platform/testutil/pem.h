// PEM text for the tests: the DER of a fixture's first block, and a block
// made of DER. Written apart from the tool's Base64 and PEM codecs, so that
// no test judges them by themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::testutil {

// The bytes of standard Base64 text; blanks and line ends are passed over,
// and the text stops at its padding.
inline std::string DecodeBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// Standard Base64 with padding.
inline std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) text += kAlphabet[(v >> shift) & 63];
  }
  if (const size_t rest = bytes.size() - i) {
    const uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// The DER of the first PEM block of pem, which a fixture makes well formed.
inline std::string PemBlockDer(std::string_view pem) {
  const size_t begin = pem.find("-----BEGIN ");
  const size_t bodyStart =
      begin == std::string_view::npos ? begin : pem.find('\n', begin);
  const size_t end = pem.find("-----END ");
  if (bodyStart == std::string_view::npos || end == std::string_view::npos ||
      end < bodyStart) {
    ADD_FAILURE() << "no PEM block in the fixture";
    return "";
  }
  return DecodeBase64(pem.substr(bodyStart, end - bodyStart));
}

// A PEM block of type (CERTIFICATE, say) holding der, in lines of 64.
inline std::string PemBlock(std::string_view type, std::string_view der) {
  const std::string text = EncodeBase64(der);
  std::string pem = "-----BEGIN " + std::string(type) + "-----\n";
  for (size_t at = 0; at < text.size(); at += 64) {
    pem += text.substr(at, 64) + "\n";
  }
  pem += "-----END " + std::string(type) + "-----\n";
  return pem;
}

}  // namespace platform::testutil
