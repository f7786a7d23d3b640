// The in-memory document that the YAML and TOML emitters write: an ordered
// mapping whose values are texts, flags, integers, text lists or mappings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::document {

struct Entry;
// Entries are written in the order they are held; keys are not checked for
// uniqueness.
using Mapping = std::vector<Entry>;
using TextList = std::vector<std::string>;

struct Node {
  std::variant<std::string, bool, int64_t, TextList, Mapping> value;
};

struct Entry {
  std::string key;
  Node value;
};

inline Node Text(std::string text) { return Node{std::move(text)}; }
inline Node Flag(bool flag) { return Node{flag}; }
inline Node Integer(int64_t number) { return Node{number}; }
inline Node List(TextList texts) { return Node{std::move(texts)}; }
inline Node Map(Mapping entries) { return Node{std::move(entries)}; }

}  // namespace platform::document
