// Test helper: the bytes of a file under testdata/.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace platform::crypto {

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in("testdata/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace platform::crypto
