// The command line and the version gate, through the built binary.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::MakeArchive;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::fatalMessage;
using testing_harness::runTool;

// Runs the built binary in a fresh temporary directory and compares its exit status, standard
// error and standard output with exact expected values. Bad flags and help requests must exit 2
// with the usage text, while a missing archive or a refused version must exit 1 with a fatal
// message. The usage text starts with the path in ACME_MIGRATE_BIN, so that variable must be set
// and match the name the tool prints for itself.
std::string usage() {
  return std::string("Usage of ") + std::getenv("ACME_MIGRATE_BIN") +
         ":\n"
         "  -archive string\n"
         "    \tv1 archive to migrate to v2\n"
         "  -static-conf-type string\n"
         "    \tType of the partial static configuration to generate "
         "(default \"yaml\")\n";
}

TEST(CommandLineTest, ErrorsPrintTheMessageAndUsageAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x\n"},
      {{"--archive"}, "flag needs an argument: -archive\n"},
      {{"---archive=a.tar"}, "bad flag syntax: ---archive=a.tar\n"},
      {{"-h"}, ""},
      {{"--help"}, ""},
  };
  TempDir dir;
  // Errors name a flag with one dash even when it was typed with two, as "--archive" shows. The
  // two help forms have an empty message, so the usage text must then be all of standard error.
  for (const auto& c : cases) {
    auto result = runTool(c.args, dir.path());
    EXPECT_EQ(2, result.status) << c.args[0];
    EXPECT_EQ(c.message + usage(), result.err) << c.args[0];
    EXPECT_EQ("", result.out);
  }
}

TEST(CommandLineTest, NoArchiveIsAFatalStop) {
  TempDir dir;
  // The last case gives an archive, yet expects the same stop: flag parsing ends at the first
  // argument that is no flag, so "stray" hides the "--archive" after it.
  for (auto args :
       {std::vector<std::string>{}, std::vector<std::string>{"--archive="},
        std::vector<std::string>{"stray", "--archive", "x.tar"}}) {
    auto result = runTool(args, dir.path());
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Please specify a v1 archive with the `--archive` flag",
              fatalMessage(result.err));
    EXPECT_EQ("", result.out);
  }
}

TEST(VersionGateTest, StopsBeforeAnythingIsWritten) {
  TempDir dir;
  // Builds a tar whatever the file will be called, so the cases with odd names hold valid contents
  // and are refused for their extension alone.
  auto tarWith = [](Entries entries) { return MakeArchive("tar", entries); };
  // The type is the text after the last dot with its case kept: "backup.tar.gz" gives "gz". The
  // 20-digit version exceeds even an unsigned 64-bit integer, hence "out of range". The cut
  // archive keeps 100 bytes, less than one 512-byte tar header.
  struct Case {
    std::string fileName;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"missing.tar", "",
       "unable to open backup: open missing.tar: "
       "no such file or directory"},
      {"backup.tar.gz", tarWith({{"version", "1"}}),
       "unable to get archive version: unable to create reader: "
       "unknown archive type \"gz\""},
      {"BACKUP.TAR", tarWith({{"version", "1"}}),
       "unable to get archive version: unable to create reader: "
       "unknown archive type \"TAR\""},
      {"backup", tarWith({{"version", "1"}}),
       "unable to get archive version: unable to create reader: "
       "unknown archive type \"\""},
      {"damaged.zip", "not a zip archive",
       "unable to get archive version: unable to create reader: "
       "unable to create reader: zip: not a valid zip file"},
      {"none.tar", tarWith({{"config.json", "{}"}}),
       "this tool only accepts v1 backup archives"},
      {"dotted.tar", tarWith({{"./version", "1"}}),
       "this tool only accepts v1 backup archives"},
      {"two.tar", tarWith({{"version", "2"}}),
       "this tool only accepts v1 backup archives"},
      {"newline.tar", tarWith({{"version", "1\n"}}),
       "unable to get archive version: unable to parse version: "
       "parsing \"1\\n\": invalid syntax"},
      {"empty.tar", tarWith({{"version", ""}}),
       "unable to get archive version: unable to parse version: "
       "parsing \"\": invalid syntax"},
      {"huge.tar", tarWith({{"version", "99999999999999999999"}}),
       "unable to get archive version: unable to parse version: "
       "parsing \"99999999999999999999\": value out of range"},
      {"cut.tar", tarWith({{"version", "1"}}).substr(0, 100),
       "unable to get archive version: unable to read version file: "
       "unexpected EOF"},
  };
  for (const auto& c : cases) {
    // The missing file must stay unwritten for its open to fail.
    if (c.fileName != "missing.tar") WriteFile(dir.file(c.fileName), c.bytes);
    auto result = runTool({"--archive", c.fileName}, dir.path());
    EXPECT_EQ(1, result.status) << c.fileName;
    EXPECT_EQ(c.message, fatalMessage(result.err)) << c.fileName << result.err;
    EXPECT_EQ("", result.out) << c.fileName;
  }
}

TEST(VersionGateTest, VersionOneGoesOnInBothContainers) {
  TempDir dir;
  // Past the gate, the next stop is the missing static configuration.
  const std::string next =
      "unable to find static configuration file: file not found";
  for (std::string type : {"tar", "zip"}) {
    // "+1" and "01" also parse to 1. With two version entries the first one counts, so the later
    // "2" does not stop the run.
    for (const Entries& entries :
         {Entries{{"version", "1"}}, Entries{{"version", "+1"}},
          Entries{{"version", "01"}},
          Entries{{"version", "1"}, {"version", "2"}}}) {
      std::string name = "v1." + type;
      WriteFile(dir.file(name), MakeArchive(type, entries));
      auto result = runTool({"-archive=" + name}, dir.path());
      // A refused version exits 1 too, so only the message below proves that the gate was passed.
      EXPECT_EQ(1, result.status);
      EXPECT_EQ(next, fatalMessage(result.err)) << type << entries[0].second;
    }
  }
}

}  // namespace
