/*
 * Tests the helpers mostly against each other and against outside tools: scratch folders hold the
 * files, and the shell runner drives tar and unzip over the archives made here. Failures that the
 * helpers report themselves are caught with EXPECT_NONFATAL_FAILURE, which passes only if the
 * expected failure is raised. The archive test needs both tools installed.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/testutil/archives.h"
#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "platform/testutil/views.h"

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
    // Copied out, since first is gone by the time the path is checked.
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
  // The cases cover a NUL inside the output, a non-zero exit whose standard error text is not
  // collected, and a shell that kills itself and so reports -1.
  for (const Case& c : {
           // The explicit length 3 keeps the bytes after the NUL, where a plain literal would stop
           // at "a".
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
  // Seven bytes: "line", a line feed, a NUL and 0xFF, so text handling or a stop at the NUL would
  // show.
  const std::string bytes("line\n\0\xff", 7);
  WriteFile(dir.file("f"), bytes);
  EXPECT_EQ(bytes, ReadFile(dir.file("f")));
}

TEST(FilesTest, AMissingFileFailsTheTest) {
  TempDir dir;
  EXPECT_NONFATAL_FAILURE(ReadFile(dir.file("absent")), "cannot read");
  EXPECT_NONFATAL_FAILURE(ReadFixture("absent"), "cannot read testdata/absent");
  // Opening a file for writing does not create its missing parent folders.
  EXPECT_NONFATAL_FAILURE(WriteFile(dir.file("no/such/folder"), "x"),
                          "cannot write");
}

// A write past the limit fails instead of ending the process, and only
// while the limit lives.
TEST(FilesTest, AFileSizeLimitRefusesLongerFiles) {
  TempDir dir;
  const std::string large(8192, 'x');
  {
    FileSizeLimit limit(4096);
    // Exactly 4096 bytes still fit; the 8192 below do not.
    WriteFile(dir.file("small"), std::string(4096, 's'));
    EXPECT_NONFATAL_FAILURE(WriteFile(dir.file("large"), large),
                            "cannot write");
  }
  // The same write succeeds once the limit's destructor has run.
  WriteFile(dir.file("large"), large);
  EXPECT_EQ(large, ReadFile(dir.file("large")));
}

// GNU tar and unzip list what the archives hold, a directory as one.
TEST(ArchivesTest, RealToolsReadThem) {
  TempDir dir;
  const Entries entries = {{"dir/", ""}, {"dir/a.txt", "alpha\n"}};
  WriteFile(dir.file("t.tar"), MakeArchive("tar", entries));
  WriteFile(dir.file("z.zip"), MakeArchive("zip", entries));
  CommandResult tar = RunCommand("tar -tvf '" + dir.file("t.tar") + "'");
  EXPECT_EQ(0, tar.status);
  // The verbose listing starts each line with the entry's kind, and "dir/" comes first.
  EXPECT_TRUE(tar.output.starts_with("d")) << tar.output;
  EXPECT_NE(std::string::npos, tar.output.find("dir/a.txt")) << tar.output;
  // With -p, unzip prints only file contents, so the directory adds nothing.
  CommandResult zip = RunCommand("unzip -p '" + dir.file("z.zip") + "'");
  EXPECT_EQ(0, zip.status);
  EXPECT_EQ("alpha\n", zip.output);
}

TEST(ViewsIntoTest, OnlyAViewWithinTheBuffer) {
  const std::string buffer = "0123456789";
  const std::string_view whole = std::string_view(buffer).substr(0, 8);
  EXPECT_TRUE(ViewsInto(whole.substr(2, 3), whole));
  EXPECT_TRUE(ViewsInto(whole, whole));
  // This view covers bytes 6 to 8, while whole ends after byte 7: it starts inside but runs past
  // the end.
  EXPECT_FALSE(ViewsInto(std::string_view(buffer).substr(6, 3), whole));
  const std::string copy(whole);
  // Equal text in other storage does not count, as addresses are compared, not characters.
  EXPECT_FALSE(ViewsInto(copy, whole));
}

}  // namespace
}  // namespace platform::testutil
