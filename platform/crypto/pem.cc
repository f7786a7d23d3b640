#include "platform/crypto/pem.h"

#include <array>
#include <cstdint>

namespace platform::crypto {
namespace {

constexpr std::string_view kBegin = "\n-----BEGIN ";
constexpr std::string_view kEnd = "\n-----END ";
constexpr std::string_view kDashes = "-----";

struct Line {
  std::string_view text;  // without the line end and trailing blanks
  std::string_view rest;  // after the line end
};

// Splits off the first line. rest is always shorter than data unless data is
// empty, which is what keeps the scanning loops finite.
Line NextLine(std::string_view data) {
  size_t end = data.find('\n');
  size_t next = end;
  if (end == std::string_view::npos) {
    end = next = data.size();
  } else {
    next = end + 1;
    if (end > 0 && data[end - 1] == '\r') --end;
  }
  std::string_view text = data.substr(0, end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return {text, data.substr(next)};
}

constexpr std::array<int8_t, 256> MakeBase64Table() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}

// Standard padded Base64. Line ends, spaces and tabs between characters are
// ignored; anything else out of place fails the block.
std::optional<std::string> DecodeBase64(std::string_view body) {
  static constexpr std::array<int8_t, 256> kValues = MakeBase64Table();
  std::string decoded;
  decoded.reserve(body.size() / 4 * 3);
  uint32_t quantum = 0;
  int filled = 0;   // sextets in the current quantum
  int padding = 0;  // '=' seen; only more '=' may follow
  for (char c : body) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      // Padding completes a quantum that holds two or three sextets.
      if (filled + padding < 2) return std::nullopt;
      ++padding;
      if (filled + padding > 4) return std::nullopt;
      continue;
    }
    int8_t value = kValues[static_cast<uint8_t>(c)];
    if (value < 0 || padding > 0) return std::nullopt;
    quantum = quantum << 6 | static_cast<uint32_t>(value);
    if (++filled == 4) {
      decoded += static_cast<char>(quantum >> 16);
      decoded += static_cast<char>(quantum >> 8);
      decoded += static_cast<char>(quantum);
      quantum = 0;
      filled = 0;
    }
  }
  if (padding == 0) {
    return filled == 0 ? std::optional<std::string>(std::move(decoded))
                       : std::nullopt;
  }
  if (filled + padding != 4) return std::nullopt;
  quantum <<= 6 * padding;
  decoded += static_cast<char>(quantum >> 16);
  if (filled == 3) decoded += static_cast<char>(quantum >> 8);
  return decoded;
}

}  // namespace

std::optional<PemBlock> DecodePem(std::string_view data,
                                  std::string_view* rest) {
  if (rest != nullptr) *rest = data;
  std::string_view scan = data;
  while (true) {
    // The BEGIN line starts the data or follows a line end.
    if (scan.starts_with(kBegin.substr(1))) {
      scan.remove_prefix(kBegin.size() - 1);
    } else if (size_t at = scan.find(kBegin); at != std::string_view::npos) {
      scan.remove_prefix(at + kBegin.size());
    } else {
      return std::nullopt;
    }

    Line typeLine = NextLine(scan);
    scan = typeLine.rest;
    if (!typeLine.text.ends_with(kDashes)) continue;
    std::string_view type =
        typeLine.text.substr(0, typeLine.text.size() - kDashes.size());

    // Header lines hold a colon; base64 never does.
    bool hasHeaders = false;
    while (true) {
      if (scan.empty()) return std::nullopt;
      Line line = NextLine(scan);
      if (line.text.find(':') == std::string_view::npos) break;
      hasHeaders = true;
      scan = line.rest;
    }

    // An empty block may have its END line right away, without a line end
    // before it.
    size_t endAt;
    size_t trailerAt;
    if (!hasHeaders && scan.starts_with(kEnd.substr(1))) {
      endAt = 0;
      trailerAt = kEnd.size() - 1;
    } else {
      endAt = scan.find(kEnd);
      if (endAt == std::string_view::npos) continue;
      trailerAt = endAt + kEnd.size();
    }

    // The END line repeats the type and closes with dashes, then only blanks.
    std::string_view trailer = scan.substr(trailerAt);
    size_t trailerSize = type.size() + kDashes.size();
    if (trailer.size() < trailerSize) continue;
    if (!trailer.starts_with(type) ||
        trailer.substr(type.size(), kDashes.size()) != kDashes) {
      continue;
    }
    if (!NextLine(trailer.substr(trailerSize)).text.empty()) continue;

    std::optional<std::string> bytes = DecodeBase64(scan.substr(0, endAt));
    if (!bytes) continue;

    if (rest != nullptr) {
      *rest = NextLine(scan.substr(endAt + kEnd.size() - 1)).rest;
    }
    return PemBlock{std::string(type), std::move(*bytes)};
  }
}

}  // namespace platform::crypto
