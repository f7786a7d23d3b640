// Builds an emitter document from fuzz bytes, and states what text a reader
// must get back for each text written.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "platform/document/tree.h"

namespace fuzzing {

// Consumes the fuzz bytes: single bytes, and texts as a length byte followed
// by up to that many bytes.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  uint8_t Byte() {
    if (data_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(data_.front());
    data_.remove_prefix(1);
    return b;
  }
  std::string Text() {
    const size_t length = Byte();  // taken before the rest is measured
    const size_t n = std::min(length, data_.size());
    std::string text(data_.substr(0, n));
    data_.remove_prefix(n);
    return text;
  }
  int64_t Integer() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | Byte();
    int64_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }

 private:
  std::string_view data_;
};

// Replaces each byte that is not part of well-formed UTF-8, and for which
// replace(byte) holds, by the code point with that number; other bytes stay.
// This decoder is written apart from the emitters' on purpose.
template <typename Predicate>
std::string ReplaceInvalidUTF8(std::string_view text, Predicate replace) {
  std::string out;
  size_t pos = 0;
  auto cont = [&](size_t at, uint8_t lo, uint8_t hi) {
    if (at >= text.size()) return false;
    const uint8_t b = static_cast<uint8_t>(text[at]);
    return b >= lo && b <= hi;
  };
  while (pos < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[pos]);
    size_t n = 0;
    if (b < 0x80) {
      n = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = cont(pos + 1, 0x80, 0xBF) ? 2 : 0;
    } else if (b >= 0xE0 && b <= 0xEF) {
      const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80;
      const uint8_t hi = b == 0xED ? 0x9F : 0xBF;
      n = cont(pos + 1, lo, hi) && cont(pos + 2, 0x80, 0xBF) ? 3 : 0;
    } else if (b >= 0xF0 && b <= 0xF4) {
      const uint8_t lo = b == 0xF0 ? 0x90 : 0x80;
      const uint8_t hi = b == 0xF4 ? 0x8F : 0xBF;
      n = cont(pos + 1, lo, hi) && cont(pos + 2, 0x80, 0xBF) &&
                  cont(pos + 3, 0x80, 0xBF)
              ? 4
              : 0;
    }
    if (n == 0 && !replace(b)) {
      out += static_cast<char>(b);
      pos += 1;
    } else if (n == 0) {  // U+0080..U+00FF in UTF-8
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
      pos += 1;
    } else {
      out.append(text.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

// The text a reader gets back: the emitters write a byte that is not part of
// well-formed UTF-8 as the escape of the code point with that number (YAML
// \xNN, TOML \u00NN), since neither format can hold it raw.
inline std::string ReadBackText(std::string_view text) {
  return ReplaceInvalidUTF8(text, [](uint8_t) { return true; });
}

// A mapping of texts, flags, integers, text lists and nested mappings (at
// most four deep). Keys are unique as read back, so a reader that keeps only
// one of equal keys still sees every entry.
inline platform::document::Mapping BuildMapping(Bytes& in, int depth = 0) {
  namespace doc = platform::document;
  doc::Mapping mapping;
  std::set<std::string> keys;
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    if (op % 6 == 0 && depth > 0) break;
    std::string key = in.Text();
    if (!keys.insert(ReadBackText(key)).second) continue;
    switch (op % 6) {
      case 0:
      case 1:
        mapping.push_back({std::move(key), doc::Text(in.Text())});
        break;
      case 2:
        mapping.push_back({std::move(key), doc::Flag(op & 0x80)});
        break;
      case 3:
        mapping.push_back({std::move(key), doc::Integer(in.Integer())});
        break;
      case 4: {
        doc::TextList list((op >> 3) % 5);
        for (auto& item : list) item = in.Text();
        mapping.push_back({std::move(key), doc::List(std::move(list))});
        break;
      }
      case 5:
        if (depth < 4) {
          mapping.push_back(
              {std::move(key), doc::Map(BuildMapping(in, depth + 1))});
        } else {
          mapping.push_back({std::move(key), doc::Text(in.Text())});
        }
        break;
    }
  }
  return mapping;
}

}  // namespace fuzzing
