// The outputs as the operator finds them: the input is never replaced, an
// earlier output is replaced by a new file of our own, and the zip's private
// keys extract as owner-only files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testutil/archives.h"
#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFile;
using platform::testutil::RunCommand;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::fatalMessage;
using testing_harness::fileMode;
using testing_harness::readArchive;
using testing_harness::runTool;

const Entries kInput = {
    {"version", "1"},
    {"config.json",
     R"({"ACME":{"Email":"ops@example.com","HTTPChallenge":{"EntryPoint":"web"}}})"},
    {"acme/prod/account.json",
     R"({"Name":"prod","Email":"ops@example.com","PrivateKey":"a2V5"})"}};

// The v1 archive named like one of the outputs: the run stops before
// writing that output, and the only copy of the backup is untouched.
TEST(OutputsTest, AnOutputNamedLikeTheInputStopsTheRun) {
  const struct Case {
    std::string input, confType, message;
  } cases[] = {
      {"backup-v2.tar", "yaml",
       "unable to generate new archive: unable to create new archive file: "
       "backup-v2.tar is the input archive"},
      {"backup-v2.zip", "yaml",
       "unable to generate new archive: unable to create new archive file: "
       "backup-v2.zip is the input archive"},
      {"partial-static-conf.tar", "tar",
       "unable to generate certificate resolvers: unable to create partial "
       "static configuration file: partial-static-conf.tar is the input "
       "archive"},
      {"partial-static-conf.zip", "zip",
       "unable to generate certificate resolvers: unable to create partial "
       "static configuration file: partial-static-conf.zip is the input "
       "archive"},
  };
  for (const Case& c : cases) {
    const std::string type = c.input.substr(c.input.size() - 3);
    // By its own name, or through a link elsewhere that leads to it.
    for (const std::string& given : {c.input, "sub/../link." + type}) {
      SCOPED_TRACE(c.input + " as " + given);
      TempDir dir;
      const std::string backup = MakeArchive(type, kInput);
      WriteFile(dir.file(c.input), backup);
      std::filesystem::create_directory(dir.file("sub"));
      std::filesystem::create_symlink(c.input, dir.file("link." + type));
      const auto result = runTool(
          {"--archive", given, "--static-conf-type", c.confType}, dir.path());
      EXPECT_EQ(1, result.status);
      EXPECT_EQ(c.message, fatalMessage(result.err));
      EXPECT_EQ(backup, ReadFile(dir.file(c.input)));
    }
  }
}

// An earlier output owned by someone else, or a symbolic link in its place,
// gives way to a file of our own; what the link pointed to is left alone.
TEST(OutputsTest, EarlierOutputsAreReplacedNotReused) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    WriteFile(dir.file("in." + type), MakeArchive(type, kInput));
    WriteFile(dir.file("backup-v2." + type), "an earlier archive");
    chmod(dir.file("backup-v2." + type).c_str(), 0644);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(0, chown(dir.file("backup-v2." + type).c_str(), 65534, 65534));
    }
    WriteFile(dir.file("elsewhere.yaml"), "kept");
    std::filesystem::create_symlink("elsewhere.yaml",
                                    dir.file("partial-static-conf.yaml"));

    const auto result = runTool({"--archive", "in." + type}, dir.path());
    ASSERT_EQ(0, result.status) << result.err;
    struct stat info {};
    ASSERT_EQ(0, stat(dir.file("backup-v2." + type).c_str(), &info));
    EXPECT_EQ(geteuid(), info.st_uid);
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ(
        2u, readArchive(type, ReadFile(dir.file("backup-v2." + type))).size());
    EXPECT_FALSE(
        std::filesystem::is_symlink(dir.file("partial-static-conf.yaml")));
    EXPECT_EQ("kept", ReadFile(dir.file("elsewhere.yaml")));
    EXPECT_TRUE(ReadFile(dir.file("partial-static-conf.yaml"))
                    .starts_with("certificatesResolvers:\n"));
  }
}

// unzip and bsdtar restore the mode the zip records for each entry.
TEST(OutputsTest, ZipEntriesExtractOwnerOnly) {
  TempDir dir;
  WriteFile(dir.file("in.zip"), MakeArchive("zip", kInput));
  ASSERT_EQ(0, runTool({"--archive", "in.zip"}, dir.path()).status);
  const struct {
    std::string tool, command;
  } extractors[] = {
      {"unzip", "unzip -q ../backup-v2.zip"},
      {"bsdtar", "bsdtar -xf ../backup-v2.zip"},
  };
  for (const auto& extractor : extractors) {
    SCOPED_TRACE(extractor.tool);
    const std::string into = dir.file(extractor.tool);
    std::filesystem::create_directory(into);
    const auto [status, output] = RunCommand(
        "cd '" + into + "' && umask 022 && " + extractor.command + " 2>&1");
    ASSERT_EQ(0, status) << output;
    EXPECT_EQ(0600u, fileMode(into + "/version"));
    EXPECT_EQ(0600u, fileMode(into + "/acme/prod-http/account.json"));
  }
}

}  // namespace
