// DER trees for the tests: a valid encoding read into its elements, edited,
// and encoded again with correct lengths. Written apart from
// platform/crypto/der.h, so that no test judges the reader by the reader's
// own reading.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::testutil::der {

struct Node {
  uint8_t tag = 0;
  std::string content;         // a primitive element's content
  std::vector<Node> children;  // a constructed element's elements
  std::string raw;  // when not empty, the whole encoding, emitted as is

  bool Constructed() const { return (tag & 0x20) != 0; }
  Node& operator[](size_t index) { return children.at(index); }
};

inline std::string EncodeLength(size_t length) {
  if (length < 0x80) return std::string(1, static_cast<char>(length));
  std::string bytes;
  for (size_t rest = length; rest != 0; rest >>= 8) {
    bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
  }
  return static_cast<char>(0x80 | bytes.size()) + bytes;
}

inline std::string Encode(const Node& node) {
  if (!node.raw.empty()) return node.raw;
  std::string content = node.content;
  if (node.Constructed()) {
    for (const Node& child : node.children) content += Encode(child);
  }
  return static_cast<char>(node.tag) + EncodeLength(content.size()) + content;
}

// Reads one element from the front of der (which the fixtures make valid)
// and its elements below, as far as they are constructed.
inline Node ParseFront(std::string_view& der) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(der.at(at)); };
  Node node;
  node.tag = byte(0);
  size_t length = byte(1);
  size_t header = 2;
  if (length >= 0x80) {
    const size_t count = length & 0x7F;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | byte(2 + i);
    header += count;
  }
  std::string_view content = der.substr(header, length);
  if (content.size() != length) {
    ADD_FAILURE() << "fixture element runs past its end";
    std::abort();
  }
  der.remove_prefix(header + length);
  if (node.Constructed()) {
    while (!content.empty()) node.children.push_back(ParseFront(content));
  } else {
    node.content = std::string(content);
  }
  return node;
}

inline Node Parse(std::string_view der) {
  Node node = ParseFront(der);
  EXPECT_TRUE(der.empty()) << "bytes after the element";
  return node;
}

inline Node Raw(std::string bytes) {
  Node node;
  node.raw = std::move(bytes);
  return node;
}

inline Node Primitive(uint8_t tag, std::string content) {
  Node node;
  node.tag = tag;
  node.content = std::move(content);
  return node;
}

inline Node Constructed(uint8_t tag, std::vector<Node> children) {
  Node node;
  node.tag = tag;
  node.children = std::move(children);
  return node;
}

inline Node Sequence(std::vector<Node> children) {
  return Constructed(0x30, std::move(children));
}

inline Node Set(std::vector<Node> children) {
  return Constructed(0x31, std::move(children));
}

// An OBJECT IDENTIFIER from its dotted form ("2.5.29.17").
inline Node Oid(std::string_view dotted) {
  std::vector<uint64_t> arcs;
  uint64_t arc = 0;
  for (char c : dotted) {
    if (c == '.') {
      arcs.push_back(arc);
      arc = 0;
    } else {
      arc = arc * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  arcs.push_back(arc);
  std::vector<uint64_t> subidentifiers = {arcs[0] * 40 + arcs[1]};
  subidentifiers.insert(subidentifiers.end(), arcs.begin() + 2, arcs.end());
  std::string content;
  for (uint64_t value : subidentifiers) {
    std::string base128(1, static_cast<char>(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7) {
      base128.insert(base128.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    }
    content += base128;
  }
  return Primitive(0x06, content);
}

// A minimal two's-complement INTEGER.
inline Node Integer(int64_t value) {
  std::string content;
  for (int shift = 56; shift >= 0; shift -= 8) {
    content +=
        static_cast<char>((static_cast<uint64_t>(value) >> shift) & 0xFF);
  }
  while (content.size() > 1 &&
         ((content[0] == 0 && (content[1] & 0x80) == 0) ||
          (content[0] == '\xFF' && (content[1] & 0x80) != 0))) {
    content.erase(0, 1);
  }
  return Primitive(0x02, content);
}

inline Node Boolean(bool value) {
  return Primitive(0x01, std::string(1, value ? '\xFF' : '\0'));
}

inline Node Null() { return Primitive(0x05, ""); }

inline Node OctetString(std::string content) {
  return Primitive(0x04, std::move(content));
}

// A BIT STRING of whole bytes.
inline Node BitString(std::string bytes) {
  return Primitive(0x03, std::string(1, '\0') + bytes);
}

// Extension ::= SEQUENCE { OID, critical BOOLEAN DEFAULT FALSE,
//   OCTET STRING holding the value's encoding }.
inline Node Extension(std::string_view oid, const Node& value,
                      bool critical = false) {
  Node extension = Sequence({Oid(oid)});
  if (critical) extension.children.push_back(Boolean(true));
  extension.children.push_back(OctetString(Encode(value)));
  return extension;
}

// The fields of an X.509 TBSCertificate of version 3 with extensions, in
// their order: index a TBS node with them.
enum TbsField : size_t {
  kVersion,
  kSerial,
  kSignature,
  kIssuer,
  kValidity,
  kSubject,
  kPublicKeyInfo,
  kExtensions,
};

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

}  // namespace platform::testutil::der
