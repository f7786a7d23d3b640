/*
 * Reads and writes whole files in binary mode, turning stream errors into non-fatal test failures,
 * and lowers the process's file size limit for a scope.
 */
#include "platform/testutil/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::testutil {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadFixture(const std::string& name) {
  return ReadFile("testdata/" + name);
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes what is still buffered, so an error that shows only then is caught by the
  // check below.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &previous_);
  previousHandler_ = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops. The hard limit stays as it was, because an unprivileged process
  // could not raise it again when the destructor restores previous_.
  const rlimit lowered{bytes, previous_.rlim_max};
  EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &lowered));
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  signal(SIGXFSZ, previousHandler_);
}

}  // namespace platform::testutil
