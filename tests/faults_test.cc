// Write faults: the output cannot be written. Each generator stops the run
// with its fatal message and exit status 1 after the inventory reached
// standard output; its new file is removed, and a file of the output's name
// from an earlier run is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pkg/archive/archivereader/reader.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"
#include "tests/limits.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::FolderNames;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFile;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::base64;
using testing_harness::fatalMessage;
using testing_harness::Output;
using testing_harness::RunOptions;
using testing_harness::runTool;

const std::string kConfig =
    R"({"ACME":{"Email":"ops@example.com","HTTPChallenge":{"EntryPoint":"web"}}})";

// Bytes that deflate cannot shrink, the same on every run.
std::string noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525 + 1013904223;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Accounts with private keys of keyBytes each, and optionally one
// certificate for the last of them: the v2 archive is large, the resolver
// document small, so the archive meets a file-size limit first.
Entries archiveInput(int accounts, size_t keyBytes, bool certificate) {
  Entries entries = {{"version", "1"}, {"config.json", kConfig}};
  std::string name;
  for (int i = 0; i < accounts; ++i) {
    name = "acct" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26);
    entries.push_back({"acme/" + name + "/account.json",
                       R"({"Name":")" + name + R"(","PrivateKey":")" +
                           base64(noise(keyBytes, i)) + R"("})"});
  }
  if (certificate) {
    entries.push_back(
        {"acme/" + name + "/certificates/c1.json",
         R"({"Certificate":")" + base64(ReadFile("testdata/rsa.crt")) +
             R"(","Key":")" + base64(noise(keyBytes, 99)) + R"("})"});
  }
  return entries;
}

// One account whose CA server (written only into the resolver document) is
// long: the document meets the limit while the archive stays below it.
Entries bigDocumentInput() {
  return {{"version", "1"},
          {"config.json", kConfig},
          {"acme/prod/account.json", R"({"Name":"prod","CAServer":"https://)" +
                                         std::string(200000, 'c') + R"("})"}};
}

constexpr uint64_t kFileLimit = 64 << 10;  // for the document

const std::string kArchiveStop = "unable to generate new archive: ";
const std::string kDocumentStop = "unable to generate certificate resolvers: ";

struct Outcome {
  int status;
  std::string message;
  std::string out;
};

Outcome run(const TempDir& dir, const std::string& type,
            const std::string& confType, const RunOptions& options) {
  const auto result =
      runTool({"--archive", "in." + type, "--static-conf-type", confType},
              dir.path(), options);
  return {result.status, fatalMessage(result.err), result.out};
}

// What a run prints before either output is created: the inventory and the
// announcements, which a stop must not lose from a pipe.
std::string printedBeforeWriting(const std::vector<std::string>& accounts,
                                 const std::string& type,
                                 const std::string& confType) {
  std::string out =
      "Found " + std::to_string(accounts.size()) + " ACME accounts:\n";
  for (const std::string& line : accounts) out += "\t" + line + "\n";
  return out + "\nGenerating a new v2 backup archive with this information " +
         "(`./backup-v2." + type +
         "`).\nGenerating a new partial v2 static configuration file " +
         "(`./partial-static-conf." + confType +
         "`).\nEdit it or add it to an existing static configuration file.\n";
}
const std::vector<std::string> kBigDocumentInventory = {
    "prod with 0 certificates"};

// The entries of a v2 archive that read back whole, in order, with the
// tool's own reader; reading stops at the first damaged entry.
std::vector<std::string> readableEntries(const std::string& type,
                                         const std::string& bytes) {
  std::vector<std::string> names;
  auto reader = archivereader::New(bytes, type);
  if (!reader) return names;
  for (;;) {
    auto entry = (*reader)->ReadNext();
    if (!entry) break;
    names.emplace_back(entry->name);
  }
  return names;
}

TEST(FaultsTest, FileSizeLimitStopsTheArchive) {
  const struct Case {
    std::string name;
    Entries input;
    uint64_t limit;
    std::string phrase;  // of the entry whose bytes meet the limit
    int accounts;
  } cases[] = {
      // Larger than the output buffer: the limit is met while adding.
      {"large archive", archiveInput(80, 3000, false), 64 << 10,
       "unable to add new ACME account to archive", 80},
      // Smaller than the output buffer: every entry is added before any byte
      // reaches the file; the failure must still stop the run.
      {"small archive", archiveInput(5, 3000, false), 4 << 10,
       "unable to finish new archive", 5},
      {"small archive ending with a certificate", archiveInput(2, 3000, true),
       4 << 10, "unable to finish new archive", 2},
  };
  for (const Case& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      SCOPED_TRACE(c.name + " " + type);
      TempDir dir;
      WriteFile(dir.file("in." + type), MakeArchive(type, c.input));
      const Outcome outcome =
          run(dir, type, "yaml", RunOptions{.fileSizeBytes = c.limit});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kArchiveStop + c.phrase + ": write backup-v2." + type +
                    ": file too large",
                outcome.message);
      EXPECT_TRUE(outcome.out.starts_with(
          "Found " + std::to_string(c.accounts) + " ACME accounts:\n"))
          << outcome.out;
      EXPECT_TRUE(outcome.out.ends_with(
          "Edit it or add it to an existing static configuration file.\n"));
      // Neither the cut archive nor the second output is on disk.
      EXPECT_EQ((std::vector<std::string>{"in." + type}),
                FolderNames(dir.path()));
    }
  }
}

// Every entry fits under the limit but the archive's closing structures (the
// tar end blocks, the zip directory) do not: without them the archive is not
// whole, so the run must not pass for a success. The outputs of an earlier
// good run stay as they were.
TEST(FaultsTest, ClosingStructuresThatDoNotFitStopTheRun) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    WriteFile(dir.file("in." + type),
              MakeArchive(type, archiveInput(3, 3000, true)));
    const Outcome whole = run(dir, type, "yaml", RunOptions{});
    ASSERT_EQ(0, whole.status) << whole.message;
    const std::string archive = ReadFile(dir.file("backup-v2." + type));
    const std::string document = ReadFile(dir.file("partial-static-conf.yaml"));
    const uint64_t limit = archive.size() - (type == "tar" ? 512 : 10);
    const Outcome cut =
        run(dir, type, "yaml", RunOptions{.fileSizeBytes = limit});
    EXPECT_EQ(1, cut.status);
    EXPECT_EQ(kArchiveStop + "unable to finish new archive: write backup-v2." +
                  type + ": file too large",
              cut.message);
    EXPECT_EQ(whole.out, cut.out);
    EXPECT_EQ(archive, ReadFile(dir.file("backup-v2." + type)));
    EXPECT_EQ(document, ReadFile(dir.file("partial-static-conf.yaml")));
    EXPECT_EQ((std::vector<std::string>{"backup-v2." + type, "in." + type,
                                        "partial-static-conf.yaml"}),
              FolderNames(dir.path()));
  }
}

TEST(FaultsTest, FileSizeLimitStopsTheDocument) {
  for (std::string confType : {"yaml", "toml"}) {
    SCOPED_TRACE(confType);
    TempDir dir;
    WriteFile(dir.file("in.tar"), MakeArchive("tar", bigDocumentInput()));
    const Outcome outcome =
        run(dir, "tar", confType, RunOptions{.fileSizeBytes = kFileLimit});
    EXPECT_EQ(1, outcome.status);
    const std::string cause =
        "write partial-static-conf." + confType + ": file too large";
    EXPECT_EQ(kDocumentStop +
                  "unable to encode partial static configuration: " +
                  (confType == "yaml" ? "yaml: write error: " : "") + cause,
              outcome.message);
    EXPECT_EQ(printedBeforeWriting(kBigDocumentInventory, "tar", confType),
              outcome.out);
    // The archive came first and is complete.
    const auto names =
        readableEntries("tar", ReadFile(dir.file("backup-v2.tar")));
    EXPECT_EQ(
        (std::vector<std::string>{"version", "acme/prod-http/account.json"}),
        names);
    // The cut document is removed.
    EXPECT_EQ((std::vector<std::string>{"backup-v2.tar", "in.tar"}),
              FolderNames(dir.path()));
  }
}

// A folder where an output file should be: creating the file fails.
TEST(FaultsTest, FolderInPlaceOfEachOutput) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    {
      TempDir dir;
      WriteFile(dir.file("in." + type), MakeArchive(type, bigDocumentInput()));
      std::filesystem::create_directory(dir.file("backup-v2." + type));
      const Outcome outcome = run(dir, type, "yaml", RunOptions{});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kArchiveStop +
                    "unable to create new archive file: open backup-v2." +
                    type + ": is a directory",
                outcome.message);
      EXPECT_EQ(printedBeforeWriting(kBigDocumentInventory, type, "yaml"),
                outcome.out);
    }
    for (std::string confType : {"yaml", "toml"}) {
      TempDir dir;
      WriteFile(dir.file("in." + type), MakeArchive(type, bigDocumentInput()));
      std::filesystem::create_directory(
          dir.file("partial-static-conf." + confType));
      const Outcome outcome = run(dir, type, confType, RunOptions{});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kDocumentStop +
                    "unable to create partial static configuration file: "
                    "open partial-static-conf." +
                    confType + ": is a directory",
                outcome.message);
      EXPECT_EQ(printedBeforeWriting(kBigDocumentInventory, type, confType),
                outcome.out);
      EXPECT_EQ(2u,
                readableEntries(type, ReadFile(dir.file("backup-v2." + type)))
                    .size());
    }
  }
}

// The fatal line comes after every line printed before it when both go to
// one place (2>&1), wherever that is. The tool writes a line to a file or a
// pipe as it prints it; to a socket only when its buffer fills or the fatal
// stop flushes it.
TEST(FaultsTest, TheFatalLineFollowsThePrintedLines) {
  const struct Case {
    const char* name;
    Output output;
  } cases[] = {{"file", Output::kFile},
               {"pipe", Output::kPipe},
               {"socket", Output::kSocket}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.file("in.tar"), MakeArchive("tar", bigDocumentInput()));
    std::filesystem::create_directory(dir.file("backup-v2.tar"));
    const auto result = runTool(
        {"--archive", "in.tar"}, dir.path(),
        RunOptions{.standardOutput = c.output, .errorsWithOutput = true});
    EXPECT_EQ(1, result.status);
    const std::string printed =
        printedBeforeWriting(kBigDocumentInventory, "tar", "yaml");
    ASSERT_TRUE(result.out.starts_with(printed)) << result.out;
    EXPECT_EQ(kArchiveStop +
                  "unable to create new archive file: open backup-v2.tar: "
                  "is a directory",
              fatalMessage(result.out.substr(printed.size())))
        << result.out;
  }
}

// Run as an ordinary user: root writes into a read-only folder.
TEST(FaultsTest, ReadOnlyFolder) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    WriteFile(dir.file("in." + type), MakeArchive(type, bigDocumentInput()));
    chmod(dir.file("in." + type).c_str(), 0644);
    chmod(dir.path().c_str(), 0555);
    const Outcome outcome =
        run(dir, type, "yaml", RunOptions{.unprivileged = true});
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(kArchiveStop +
                  "unable to create new archive file: open backup-v2." + type +
                  ": permission denied",
              outcome.message);
    EXPECT_EQ(printedBeforeWriting(kBigDocumentInventory, type, "yaml"),
              outcome.out);
  }
}

}  // namespace
