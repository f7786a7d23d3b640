// acme-migrate-check against acme-migrate, through the built binaries: for
// each kind of entry that stops a migration, the tool stops with a message
// and the checker lists that entry with the same message; neither leaves a
// file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::FolderNames;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFile;
using platform::testutil::ReadFixture;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::base64;
using testing_harness::fatalMessage;
using testing_harness::runChecker;
using testing_harness::RunResult;
using testing_harness::runTool;

const std::string kConfig =
    R"({"ACME":{"Email":"admin@example.com","HTTPChallenge":{"EntryPoint":"web"}}})";

std::string accountJSON(const std::string& name) {
  return R"({"Email":"admin@example.com","PrivateKey":")" +
         base64(ReadFixture("account.der")) + R"(","KeyType":"4096","Name":")" +
         name + R"("})";
}

// A certificate record holding the PEM text pem.
std::string certificateJSON(const std::string& pem, const std::string& owner) {
  return R"({"Domain":{"Main":"www.example.com"},"Certificate":")" +
         base64(pem) + R"(","Key":")" + base64(ReadFixture("ec.key")) +
         R"(","AccountName":")" + owner + R"("})";
}

// A v1 backup that migrates: one account, prod, with two certificates.
Entries cleanEntries() {
  return {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/ec.json",
       certificateJSON(ReadFixture("ec.crt"), "prod")},
      {"acme/prod/certificates/rsa.json",
       certificateJSON(ReadFixture("rsa.crt"), "prod")},
  };
}

// What an earlier migration left in the folder, which a failed one must
// leave as it was.
const std::string kEarlierArchive = "the archive of an earlier run";
const std::string kEarlierConfiguration = "the configuration of an earlier run";

// A folder holding the archive and an earlier run's outputs.
struct Scene {
  TempDir dir;
  std::string archive;
  Scene(const std::string& name, const std::string& bytes) : archive(name) {
    if (!bytes.empty()) WriteFile(dir.file(name), bytes);
    WriteFile(dir.file("backup-v2.tar"), kEarlierArchive);
    WriteFile(dir.file("partial-static-conf.yaml"), kEarlierConfiguration);
  }
  std::vector<std::string> names() const { return FolderNames(dir.path()); }
  // The earlier outputs are as they were.
  void expectEarlierOutputs() const {
    EXPECT_EQ(kEarlierArchive, ReadFile(dir.file("backup-v2.tar")));
    EXPECT_EQ(kEarlierConfiguration,
              ReadFile(dir.file("partial-static-conf.yaml")));
  }
};

// A backup that fails: the tool's message, and the entry the checker names.
struct FailingCase {
  std::string name;
  std::string archiveName;
  std::string bytes;
  std::string entry;
  std::string message;
};

// The tool stops with the message and writes nothing; the checker lists the
// entry with that very message first and writes nothing either.
void expectBothStop(const FailingCase& c) {
  SCOPED_TRACE(c.name);
  Scene scene(c.archiveName, c.bytes);
  const std::vector<std::string> before = scene.names();

  const RunResult tool =
      runTool({"--archive", c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, tool.status);
  EXPECT_EQ(c.message, fatalMessage(tool.err)) << tool.err;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();

  const RunResult checker = runChecker({c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, checker.status) << checker.err;
  // The tool's first failure is the checker's first line.
  const std::string line = c.entry + ": " + c.message + "\n";
  EXPECT_EQ(line, checker.out.substr(0, checker.out.find('\n') + 1))
      << checker.out;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();
}

Entries with(Entries entries, const std::string& name,
             const std::string& content) {
  for (auto& [entryName, entryContent] : entries) {
    if (entryName == name) {
      entryContent = content;
      return entries;
    }
  }
  entries.emplace_back(name, content);
  return entries;
}

TEST(CheckTest, TheCheckerNamesWhatStopsTheTool) {
  std::vector<FailingCase> cases = {
      {"missing archive", "none.tar", "", "none.tar",
       "unable to open backup: open none.tar: no such file or directory"},
      {"unknown type", "backup.tgz", MakeArchive("tar", cleanEntries()),
       "backup.tgz",
       "unable to get archive version: unable to create reader: unknown "
       "archive type \"tgz\""},
      {"version 2", "backup.tar",
       MakeArchive("tar", with(cleanEntries(), "version", "2")), "version",
       "this tool only accepts v1 backup archives"},
      {"no ACME section", "backup.zip",
       MakeArchive("zip", with(cleanEntries(), "config.json", "{}")),
       "config.json", "ACME not enabled"},
  };
  for (const FailingCase& c : cases) expectBothStop(c);
}

TEST(CheckTest, ACleanArchiveListsNothingAndExitsZero) {
  for (std::string type : {"tar", "zip"}) {
    Scene scene("backup." + type, MakeArchive(type, cleanEntries()));
    const std::vector<std::string> before = scene.names();
    const RunResult checker = runChecker({"backup." + type}, scene.dir.path());
    EXPECT_EQ(0, checker.status) << type;
    EXPECT_EQ("", checker.out) << type;
    EXPECT_EQ(
        "0 entries would stop the migration; 0 certificates would not be "
        "migrated\n",
        checker.err);
    EXPECT_EQ(before, scene.names());
    // The tool agrees: it migrates the archive.
    const RunResult tool =
        runTool({"--archive", "backup." + type}, scene.dir.path());
    EXPECT_EQ(0, tool.status) << tool.err;
  }
}

TEST(CheckTest, ACertificateOfNoAccountIsANoteAndExitsZero) {
  Entries entries = cleanEntries();
  entries.emplace_back("acme/old/certificates/x7k9.json",
                       certificateJSON(ReadFixture("ec.crt"), "old"));
  Scene scene("backup.tar", MakeArchive("tar", entries));
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status);
  EXPECT_EQ(
      "acme/old/certificates/x7k9.json: note: not migrated: no account is "
      "named \"old\"\n",
      checker.out);
  EXPECT_EQ(
      "0 entries would stop the migration; 1 certificate would not be "
      "migrated\n",
      checker.err);
}

TEST(CheckTest, CommandLineErrorsPrintTheUsageAndExitTwo) {
  const std::string binary =
      std::string(std::getenv("ACME_MIGRATE_BIN")) + "-check";
  const std::string usage =
      "Usage of " + binary + ":\n  " + binary + " ARCHIVE\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "missing archive argument\n"},
      {{"a.tar", "b.tar"}, "unexpected argument: b.tar\n"},
      {{"a.tar", "-x"}, "unexpected argument: -x\n"},
      {{"-x", "a.tar"}, "flag provided but not defined: -x\n"},
      {{"---x"}, "bad flag syntax: ---x\n"},
      {{"-h"}, ""},
      {{"--help", "a.tar"}, ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const RunResult checker = runChecker(c.args, dir.path());
    EXPECT_EQ(2, checker.status) << c.message;
    EXPECT_EQ(c.message + usage, checker.err);
    EXPECT_EQ("", checker.out);
  }
  EXPECT_TRUE(FolderNames(dir.path()).empty());
}

TEST(CheckTest, AnArchiveNamedWithADashFollowsTheEndOfFlags) {
  Scene scene("-backup.tar", MakeArchive("tar", cleanEntries()));
  const RunResult checker = runChecker({"--", "-backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status) << checker.err;
  EXPECT_EQ("", checker.out);
}

}  // namespace
