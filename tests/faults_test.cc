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

// Accounts whose v2 archive is large (private keys) and whose resolver
// document is small: the archive meets a file-size limit first.
Entries bigArchiveInput() {
  Entries entries = {{"version", "1"}, {"config.json", kConfig}};
  for (int i = 0; i < 40; ++i) {
    const std::string name =
        "acct" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26);
    entries.push_back({"acme/" + name + "/account.json",
                       R"({"Name":")" + name + R"(","PrivateKey":")" +
                           base64(std::string(3000, 'k')) + R"("})"});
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

constexpr uint64_t kFileLimit = 64 << 10;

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
    names.push_back(entry->name);
  }
  return names;
}

TEST(FaultsTest, FileSizeLimitStopsTheArchive) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    writeFile(dir.file("in." + type), makeArchive(type, bigArchiveInput()));
    const Outcome outcome =
        run(dir, type, "yaml", Limits{.fileSizeBytes = kFileLimit});
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(kArchiveStop +
                  "unable to add new ACME account to archive: "
                  "write backup-v2." +
                  type + ": file too large",
              outcome.message);
    const std::string partial = readFile(dir.file("backup-v2." + type));
    EXPECT_LE(partial.size(), kFileLimit);
    EXPECT_GT(partial.size(), 0u);
    if (type == "tar") {
      // Every entry written whole before the fault reads back.
      const auto names = readableEntries(type, partial);
      ASSERT_FALSE(names.empty());
      EXPECT_EQ("version", names[0]);
      EXPECT_GT(names.size(), 5u);
    }
    // The second generator never ran.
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
      EXPECT_EQ(kDocumentStop + "open partial-static-conf." + confType +
                    ": is a directory",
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
