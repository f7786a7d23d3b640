#include "platform/crypto/pem.h"

#include "platform/text/base64.h"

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

// Standard padded Base64. Line ends, spaces and tabs between characters are
// ignored; anything else out of place fails the block.
std::optional<std::string> DecodeBody(std::string_view body) {
  std::string decoded;
  if (platform::text::AppendDecodedBase64(
          decoded, body, platform::text::Base64Blanks::kWhitespace)) {
    return std::nullopt;
  }
  return decoded;
}

}  // namespace

std::optional<PemBlock> DecodePem(std::string_view data,
                                  std::string_view* rest) {
  if (rest != nullptr) *rest = data;
  std::string_view scan = data;
  while (true) {
    // The BEGIN line starts the data or follows a line end.
    size_t begin;
    if (scan.starts_with(kBegin.substr(1))) {
      begin = data.size() - scan.size();
      scan.remove_prefix(kBegin.size() - 1);
    } else if (size_t at = scan.find(kBegin); at != std::string_view::npos) {
      begin = data.size() - scan.size() + at + 1;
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

    std::optional<std::string> bytes = DecodeBody(scan.substr(0, endAt));
    if (!bytes) continue;

    if (rest != nullptr) {
      *rest = NextLine(scan.substr(endAt + kEnd.size() - 1)).rest;
    }
    return PemBlock{std::string(type), std::move(*bytes), begin};
  }
}

size_t PemBlocksBefore(std::string_view data, size_t offset) {
  const std::string_view before = data.substr(0, offset);
  size_t count = before.starts_with(kBegin.substr(1)) ? 1 : 0;
  for (size_t at = before.find(kBegin); at != std::string_view::npos;
       at = before.find(kBegin, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace platform::crypto
