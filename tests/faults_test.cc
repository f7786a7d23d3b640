// Write faults: the output cannot be written. Each generator stops the run
// with its fatal message and exit status 1, and leaves what it wrote before
// the fault closed on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pkg/archive/archivereader/reader.h"
#include "tests/harness.h"
#include "tests/limits.h"

namespace {

using testing_harness::base64;
using testing_harness::Entries;
using testing_harness::fatalMessage;
using testing_harness::Limits;
using testing_harness::makeArchive;
using testing_harness::readFile;
using testing_harness::runToolLimited;
using testing_harness::TempDir;
using testing_harness::writeFile;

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
         R"({"Certificate":")" + base64(readFile("testdata/rsa.crt")) +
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
};

Outcome run(const TempDir& dir, const std::string& type,
            const std::string& confType, const Limits& limits) {
  const auto result = runToolLimited(
      {"--archive", "in." + type, "--static-conf-type", confType}, dir.path(),
      limits);
  return {result.status, fatalMessage(result.err)};
}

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
  } cases[] = {
      // Larger than the output buffer: the limit is met while adding.
      {"large archive", archiveInput(80, 3000, false), 64 << 10,
       "unable to add new ACME account to archive"},
      // Smaller than the output buffer: every entry is added before any byte
      // reaches the file; the failure must still stop the run.
      {"small archive", archiveInput(5, 3000, false), 4 << 10,
       "unable to finish new archive"},
      {"small archive ending with a certificate", archiveInput(2, 3000, true),
       4 << 10, "unable to finish new archive"},
  };
  for (const Case& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      SCOPED_TRACE(c.name + " " + type);
      TempDir dir;
      writeFile(dir.file("in." + type), makeArchive(type, c.input));
      const Outcome outcome =
          run(dir, type, "yaml", Limits{.fileSizeBytes = c.limit});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kArchiveStop + c.phrase + ": write backup-v2." + type +
                    ": file too large",
                outcome.message);
      // What was written is left on disk, up to the limit.
      const std::string partial = readFile(dir.file("backup-v2." + type));
      EXPECT_EQ(c.limit, partial.size());
      if (type == "tar") {
        // Every entry written whole before the fault reads back.
        const auto names = readableEntries(type, partial);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ("version", names[0]);
        EXPECT_EQ(c.limit > (32 << 10), names.size() > 5);
      }
      // The second generator never ran.
      EXPECT_FALSE(
          std::filesystem::exists(dir.file("partial-static-conf.yaml")));
    }
  }
}

// Every entry fits under the limit but the archive's closing structures (the
// tar end blocks, the zip directory) do not: without them the archive is not
// whole, so the run must not pass for a success.
TEST(FaultsTest, ClosingStructuresThatDoNotFitStopTheRun) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    writeFile(dir.file("in." + type),
              makeArchive(type, archiveInput(3, 3000, true)));
    const Outcome whole = run(dir, type, "yaml", Limits{});
    ASSERT_EQ(0, whole.status) << whole.message;
    const uint64_t size =
        std::filesystem::file_size(dir.file("backup-v2." + type));
    std::filesystem::remove(dir.file("partial-static-conf.yaml"));
    const uint64_t limit = size - (type == "tar" ? 512 : 10);
    const Outcome cut = run(dir, type, "yaml", Limits{.fileSizeBytes = limit});
    EXPECT_EQ(1, cut.status);
    EXPECT_EQ(kArchiveStop + "unable to finish new archive: write backup-v2." +
                  type + ": file too large",
              cut.message);
    EXPECT_EQ(limit, std::filesystem::file_size(dir.file("backup-v2." + type)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("partial-static-conf.yaml")));
  }
}

TEST(FaultsTest, FileSizeLimitStopsTheDocument) {
  for (std::string confType : {"yaml", "toml"}) {
    SCOPED_TRACE(confType);
    TempDir dir;
    writeFile(dir.file("in.tar"), makeArchive("tar", bigDocumentInput()));
    const Outcome outcome =
        run(dir, "tar", confType, Limits{.fileSizeBytes = kFileLimit});
    EXPECT_EQ(1, outcome.status);
    const std::string cause =
        "write partial-static-conf." + confType + ": file too large";
    EXPECT_EQ(kDocumentStop +
                  "unable to encode partial static configuration: " +
                  (confType == "yaml" ? "yaml: write error: " : "") + cause,
              outcome.message);
    // The archive came first and is complete.
    const auto names =
        readableEntries("tar", readFile(dir.file("backup-v2.tar")));
    EXPECT_EQ(
        (std::vector<std::string>{"version", "acme/prod-http/account.json"}),
        names);
    // The document keeps what was written up to the limit.
    EXPECT_EQ(kFileLimit, std::filesystem::file_size(
                              dir.file("partial-static-conf." + confType)));
  }
}

// A folder where an output file should be: creating the file fails.
TEST(FaultsTest, FolderInPlaceOfEachOutput) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    {
      TempDir dir;
      writeFile(dir.file("in." + type), makeArchive(type, bigDocumentInput()));
      std::filesystem::create_directory(dir.file("backup-v2." + type));
      const Outcome outcome = run(dir, type, "yaml", Limits{});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kArchiveStop +
                    "unable to create new archive file: open backup-v2." +
                    type + ": is a directory",
                outcome.message);
    }
    for (std::string confType : {"yaml", "toml"}) {
      TempDir dir;
      writeFile(dir.file("in." + type), makeArchive(type, bigDocumentInput()));
      std::filesystem::create_directory(
          dir.file("partial-static-conf." + confType));
      const Outcome outcome = run(dir, type, confType, Limits{});
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ(kDocumentStop +
                    "unable to create partial static configuration file: "
                    "open partial-static-conf." +
                    confType + ": is a directory",
                outcome.message);
      EXPECT_EQ(2u,
                readableEntries(type, readFile(dir.file("backup-v2." + type)))
                    .size());
    }
  }
}

TEST(FaultsTest, ReadOnlyFolder) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes into a read-only folder; the folder-in-place "
                    "and file-size cases cover the creation failure";
  }
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    writeFile(dir.file("in." + type), makeArchive(type, bigDocumentInput()));
    chmod(dir.path().c_str(), 0555);
    const Outcome outcome = run(dir, type, "yaml", Limits{});
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(kArchiveStop +
                  "unable to create new archive file: open backup-v2." + type +
                  ": permission denied",
              outcome.message);
  }
}

}  // namespace
