// Helpers shared by the zip tests: the contents the fixtures were built
// from, and a walk over every entry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/zip/reader.h"

namespace platform::zip::testing {

// The same texts testdata/make_fixtures.py puts in its archives.
inline std::string Lorem() {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit " +
            std::to_string(i) + ".\n";
  }
  return text;
}

inline std::string Binary() {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

// Reads every entry in directory order as name and content, or stops at
// the first failure with "name: message".
inline std::vector<std::pair<std::string, std::string>> ReadEntries(
    const Reader& reader) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i < reader.Files().size(); ++i) {
    const std::string& name = reader.Files()[i].Name;
    auto entry = reader.OpenEntry(i);
    if (!entry) {
      ADD_FAILURE() << name << ": " << entry.error().Message();
      break;
    }
    auto content = entry->ReadAll();
    if (!content) {
      ADD_FAILURE() << name << ": " << content.error().Message();
      break;
    }
    entries.emplace_back(name, *content);
  }
  return entries;
}

}  // namespace platform::zip::testing
