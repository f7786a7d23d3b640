/*
 * Checks that ReadInput returns exactly the bytes of regular files, a /proc file and a pipe, that
 * its errors name the operation and path, and that moves keep the content. Regular files fit the
 * first reservation, while the pipe makes the buffer grow.
 */
#include "platform/io/input.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/io/file.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::io {
namespace {

class InputTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    std::string path = scratch_.file(name);
    platform::testutil::WriteFile(path, content);
    return path;
  }
  // Must be declared before dir_, which is initialised from it.
  platform::testutil::TempDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(InputTest, ReadsWholeFilesOfAnySize) {
  // Counting numbers split by zero bytes, just over 3 MiB: a cut at a zero byte or a misplaced
  // block would show.
  std::string pattern;
  for (int i = 0; pattern.size() < (size_t{3} << 20) + 5; ++i) {
    pattern += std::to_string(i);
    pattern += '\0';
  }
  // The buffer holds size + 1 rounded up to 2 MiB, so the file of exactly 2 MiB gets 4 MiB and its
  // end is found without growing.
  for (const std::string& content :
       {std::string(), std::string("x"), std::string(4096, 'p'),
        std::string(size_t{2} << 20, 'h'), pattern}) {
    auto input = ReadInput(write("f", content));
    ASSERT_TRUE(input.has_value()) << input.error().Message();
    EXPECT_EQ(content.size(), input->View().size());
    // A plain == keeps a failure from printing megabytes.
    EXPECT_TRUE(content == input->View());
  }
}

TEST_F(InputTest, ReadsFilesWhoseSizeIsNotKnownBeforehand) {
  // Files under /proc report size 0 and hold more; a pipe has no size.
  auto status = ReadInput("/proc/self/status");
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_TRUE(status->View().starts_with("Name:"));
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::string command =
      "head -c 5000000 /dev/zero | tr '\\0' z >'" + fifo + "' &";
  // Opening a pipe waits for its other end, so the writer must run in the background or system
  // would not return.
  ASSERT_EQ(0, std::system(command.c_str()));
  auto piped = ReadInput(fifo);
  ASSERT_TRUE(piped.has_value()) << piped.error().Message();
  // With no size to go by, the buffer starts at 2 MiB and doubles to 4 and then 8 MiB.
  EXPECT_EQ(std::string(5000000, 'z'), piped->View());
}

TEST_F(InputTest, FailuresNameTheOperationAndThePath) {
  auto missing = ReadInput(dir_ + "/missing.tar");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ("open " + dir_ + "/missing.tar: no such file or directory",
            missing.error().Message());
  // A folder can be opened read-only; it is the read that fails, hence "read" in the message.
  auto directory = ReadInput(dir_);
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ("read " + dir_ + ": is a directory", directory.error().Message());
  // The same texts as the plain whole-file read.
  EXPECT_EQ(ReadFile(dir_).error().Message(), directory.error().Message());
}

TEST_F(InputTest, MovingKeepsTheBytes) {
  auto input = ReadInput(write("f", "content"));
  ASSERT_TRUE(input.has_value());
  // The mapping changes hands and the source is left null, so it is unmapped only once.
  InputBytes moved = std::move(*input);
  EXPECT_EQ("content", moved.View());
  InputBytes assigned;
  assigned = std::move(moved);
  EXPECT_EQ("content", assigned.View());
}

}  // namespace
}  // namespace platform::io
