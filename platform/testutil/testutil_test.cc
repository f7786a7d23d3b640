#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::testutil {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, EachIsItsOwnAndGoesWithItsContent) {
  std::string kept;
  {
    TempDir first;
    TempDir second;
    EXPECT_NE(first.path(), second.path());
    ASSERT_TRUE(fs::is_directory(first.path()));
    fs::create_directory(first.file("inner"));
    WriteFile(first.file("inner/data"), "x");
    // A folder the test left read-only is still removed.
    chmod(first.path().c_str(), 0500);
    kept = first.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(RunCommandTest, GivesTheExitStatusAndStandardOutput) {
  struct Case {
    std::string command;
    int status;
    std::string output;
  };
  for (const Case& c : {
           Case{"printf 'a\\0b'", 0, std::string("a\0b", 3)},
           Case{"echo out; echo err >&2; exit 3", 3, "out\n"},
           Case{"kill -9 $$", -1, ""},
       }) {
    CommandResult result = RunCommand(c.command);
    EXPECT_EQ(c.status, result.status) << c.command;
    EXPECT_EQ(c.output, result.output) << c.command;
  }
  EXPECT_TRUE(HaveTool("sh"));
  EXPECT_FALSE(HaveTool("no-such-tool-anywhere"));
}

TEST(FilesTest, ReadsBackWhatWasWritten) {
  TempDir dir;
  const std::string bytes("line\n\0\xff", 7);
  WriteFile(dir.file("f"), bytes);
  EXPECT_EQ(bytes, ReadFile(dir.file("f")));
}

TEST(FilesTest, AMissingFileFailsTheTest) {
  TempDir dir;
  EXPECT_NONFATAL_FAILURE(ReadFile(dir.file("absent")), "cannot read");
  EXPECT_NONFATAL_FAILURE(ReadFixture("absent"), "cannot read testdata/absent");
  EXPECT_NONFATAL_FAILURE(WriteFile(dir.file("no/such/folder"), "x"),
                          "cannot write");
}

}  // namespace
}  // namespace platform::testutil
