// Test helper: the bytes of a file under testdata/.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace platform::crypto {

// A missing fixture fails the test that asked for it: an empty text would
// pass for "no PEM block" or "empty key" and hide the mistake.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in("testdata/" + name, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing fixture testdata/" << name;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace platform::crypto
