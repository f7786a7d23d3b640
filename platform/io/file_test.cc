#include "platform/io/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::io {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with its content.
class FileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const {
    return scratch_.file(name);
  }
  void write(const std::string& name, const std::string& content) const {
    platform::testutil::WriteFile(path(name), content);
  }

  platform::testutil::TempDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// Bytes that differ from position to position, so a chunk read twice or
// skipped shows.
std::string numbered(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST_F(FileTest, ReadsARegularFileWhole) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{200001}}) {
    write("in", numbered(size));
    auto content = ReadFile(path("in"));
    ASSERT_TRUE(content.has_value()) << size;
    EXPECT_EQ(numbered(size), *content) << size;
  }
}

// A pipe has no size to reserve, and hands its bytes over in short reads.
TEST_F(FileTest, ReadsAPipeToItsEnd) {
  ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0600));
  // A reader that stops early must fail the test, not block the writer for
  // good or end the process.
  signal(SIGPIPE, SIG_IGN);
  const std::string sent = numbered(300000);
  std::thread writer([&] {
    std::ofstream out(path("fifo"), std::ios::binary);
    for (size_t at = 0; at < sent.size(); at += 1000) {
      out.write(sent.data() + at, 1000);
      out.flush();
    }
  });
  auto content = ReadFile(path("fifo"));
  writer.join();
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(sent, *content);
}

TEST_F(FileTest, ReadsAFileThatClaimsNoSize) {
  // The kernel's files report size 0 but have content.
  auto content = ReadFile("/proc/self/status");
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->starts_with("Name:")) << *content;
  EXPECT_EQ("", ReadFile("/dev/null").value_or("error"));
}

TEST_F(FileTest, PathErrorsNameTheOperationAndThePath) {
  write("plain", "x");
  const struct {
    std::string path, message;
  } cases[] = {
      {path("missing"),
       "open " + path("missing") + ": no such file or directory"},
      {path("plain/below"),
       "open " + path("plain/below") + ": not a directory"},
      {dir_.string(), "read " + dir_.string() + ": is a directory"},
  };
  for (const auto& c : cases) {
    auto content = ReadFile(c.path);
    ASSERT_FALSE(content.has_value()) << c.path;
    EXPECT_EQ(c.message, content.error().Message());
  }
  // The reason starts in lower case, as the rest of a message does.
  EXPECT_EQ("rename a/b: permission denied",
            PathError("rename", "a/b", EACCES).Message());
}

TEST_F(FileTest, WriteFailuresNameThePath) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_LE(0, full);
  EXPECT_EQ("write /dev/full: no space left on device",
            WriteAll(full, "x", "/dev/full").Message());
  // Nothing to write is no write at all.
  EXPECT_FALSE(WriteAll(full, "", "/dev/full"));
  close(full);
}

}  // namespace
}  // namespace platform::io
