// acme-migrate-check against acme-migrate, through the built binaries: for
// each kind of entry that stops a migration, the tool stops with a message
// and the checker lists that entry with the same message; neither leaves a
// file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/testutil/archives.h"
#include "platform/testutil/certificate_table.h"
#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/pem.h"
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
using testing_harness::readArchive;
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
      {"account cut short", "backup.zip",
       MakeArchive("zip", with(cleanEntries(), "acme/prod/account.json",
                               R"({"Email":"admin@exa)")),
       "acme/prod/account.json",
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME account: unexpected end of JSON input"},
      {"certificate of the wrong type", "backup.tar",
       MakeArchive("tar", with(cleanEntries(), "acme/prod/certificates/ec.json",
                               R"({"Domain":"www.example.com"})")),
       "acme/prod/certificates/ec.json",
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME certificate: json: cannot unmarshal string into field "
       "oldCertificate.Domain of type Domain"},
      {"archive cut short", "backup.tar",
       // Inside the account's content, after the version and the
       // configuration (a header and a block of content each).
       MakeArchive("tar", cleanEntries()).substr(0, 5 * 512 + 100),
       "backup.tar",
       "unable to read ACME resources from archive: unable to read next file "
       "in archive: acme/prod/account.json: unable to read compressed file: "
       "unexpected EOF"},
  };
  for (const FailingCase& c : cases) expectBothStop(c);
}

// Where the tool stops at the first, the checker lists every one: here a
// bad account and two refused certificates, each with the message the tool
// gives once the failures before it are repaired.
TEST(CheckTest, EveryFailureIsListedWhereTheToolStopsAtTheFirst) {
  const std::string undecodable = certificateJSON("no PEM block", "prod");
  Entries twoBad = cleanEntries();
  twoBad.emplace_back("acme/prod/certificates/a.json", undecodable);
  twoBad.emplace_back("acme/staging/account.json", "[]");
  twoBad.emplace_back("acme/prod/certificates/z.json", undecodable);
  const std::string certificateFailure =
      "unable to generate new archive: unable to parse old ACME certificate: "
      "unable to decode certificate";
  const std::string accountFailure =
      "unable to read ACME resources from archive: unable to unmarshal old "
      "ACME account: json: cannot unmarshal array into value of type "
      "oldAccount";
  Scene scene("backup.tar", MakeArchive("tar", twoBad));
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(1, checker.status);
  EXPECT_EQ("acme/staging/account.json: " + accountFailure + "\n" +
                "acme/prod/certificates/a.json: " + certificateFailure + "\n" +
                "acme/prod/certificates/z.json: " + certificateFailure + "\n",
            checker.out);
  EXPECT_EQ(
      "3 entries would stop the migration; 0 certificates would not be "
      "migrated\n",
      checker.err);

  // The tool gives each message in turn, as each failure before it is
  // repaired: first the account, then the first certificate, then the last.
  const Entries accountRepaired =
      with(twoBad, "acme/staging/account.json", "{}");
  const std::vector<std::pair<Entries, std::string>> runs = {
      {twoBad, accountFailure},
      {accountRepaired, certificateFailure},
      {with(accountRepaired, "acme/prod/certificates/a.json",
            certificateJSON(ReadFixture("ec.crt"), "prod")),
       certificateFailure},
  };
  for (const auto& [runEntries, message] : runs) {
    Scene run("backup.tar", MakeArchive("tar", runEntries));
    const RunResult tool = runTool({"--archive", "backup.tar"}, run.dir.path());
    EXPECT_EQ(1, tool.status);
    EXPECT_EQ(message, fatalMessage(tool.err));
  }
}

// The certificate table of the reader's tests, end to end: every row a
// certificate entry of its own.
struct TableEntry {
  platform::testutil::CertificateRow row;
  std::string identifier;  // in the order of the rows
  std::string der;
};

std::vector<TableEntry> certificateTableEntries() {
  std::vector<TableEntry> entries;
  for (const auto& section : platform::testutil::CertificateTable()) {
    for (const auto& row : section.rows) {
      char identifier[16];
      std::snprintf(identifier, sizeof identifier, "r%04zu", entries.size());
      entries.push_back({row, identifier, platform::testutil::RowDer(row)});
    }
  }
  return entries;
}

std::string entryOf(const TableEntry& entry) {
  return "acme/prod/certificates/" + entry.identifier + ".json";
}

std::string certificateEntryJSON(const TableEntry& entry) {
  return certificateJSON(platform::testutil::PemBlock("CERTIFICATE", entry.der),
                         "prod");
}

const std::string kCertificateStop =
    "unable to generate new archive: unable to parse old ACME certificate: ";

// An expiry as the v2 record writes it, worked out with the C library.
std::string rfc3339(const platform::testutil::ExpectedTime& time) {
  const time_t local = time.unixSeconds + time.offsetSeconds;
  std::tm fields{};
  gmtime_r(&local, &fields);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  std::string written = text;
  if (fields.tm_year + 1900 < 1000) {
    // The C library leaves out the leading zeros of a year below 1000.
    written.insert(0, 4 - written.find('-'), '0');
  }
  if (time.offsetSeconds == 0) return written + "Z";
  const int minutes = std::abs(time.offsetSeconds) / 60;
  std::snprintf(text, sizeof text, "%c%02d:%02d",
                time.offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return written + text;
}

// The checker lists every refused row with the tool's message, in the
// order of the v2 archive, and nothing for the accepted ones.
TEST(CheckTest, TheCheckerListsEveryRefusedRowOfTheCertificateTable) {
  const std::vector<TableEntry> table = certificateTableEntries();
  Entries entries = cleanEntries();
  std::string expected;
  size_t refused = 0;
  for (const TableEntry& entry : table) {
    entries.emplace_back(entryOf(entry), certificateEntryJSON(entry));
    if (entry.row.message.empty()) continue;
    ++refused;
    expected +=
        entryOf(entry) + ": " + kCertificateStop + entry.row.message + "\n";
  }
  ASSERT_LT(100u, refused);
  Scene scene("backup.tar", MakeArchive("tar", entries));
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(1, checker.status);
  EXPECT_EQ(expected, checker.out);
}

// The tool migrates every accepted row, each with its expiry as written.
TEST(CheckTest, TheToolMigratesEveryAcceptedRowOfTheCertificateTable) {
  Entries entries = cleanEntries();
  std::vector<TableEntry> accepted;
  for (TableEntry& entry : certificateTableEntries()) {
    if (!entry.row.message.empty()) continue;
    entries.emplace_back(entryOf(entry), certificateEntryJSON(entry));
    accepted.push_back(std::move(entry));
  }
  ASSERT_LT(100u, accepted.size());
  Scene scene("backup.tar", MakeArchive("tar", entries));
  const RunResult tool = runTool({"--archive", "backup.tar"}, scene.dir.path());
  ASSERT_EQ(0, tool.status) << tool.err;
  std::map<std::string, std::string> written;
  for (const auto& [name, content] :
       readArchive("tar", ReadFile(scene.dir.file("backup-v2.tar")))) {
    written[name] = content;
  }
  for (const TableEntry& entry : accepted) {
    SCOPED_TRACE(entry.row.name);
    const std::string record =
        written["acme/prod-http/" + entry.identifier + ".json"];
    const std::string notAfter =
        "\"NotAfter\":\"" +
        rfc3339(platform::testutil::RowNotAfter(entry.row)) + "\"";
    EXPECT_NE(std::string::npos, record.find(notAfter)) << record;
  }
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status);
  EXPECT_EQ("", checker.out);
}

// Each refused row, among good certificates, stops the tool with the
// reader's message; the checker names its entry first with that message.
TEST(CheckTest, EachRefusedRowOfTheCertificateTableStopsTheTool) {
  for (const TableEntry& entry : certificateTableEntries()) {
    if (entry.row.message.empty()) continue;
    Entries entries = cleanEntries();
    entries.emplace_back(entryOf(entry), certificateEntryJSON(entry));
    expectBothStop({entry.row.name, "backup.tar", MakeArchive("tar", entries),
                    entryOf(entry), kCertificateStop + entry.row.message});
  }
}

// The fixtures as they are pass, so each case above fails by its edit alone.
TEST(CheckTest, TheFixturesThemselvesMigrate) {
  for (const char* fixture : {"rsa.crt", "ec.crt", "ed25519.crt"}) {
    namespace der = platform::testutil::der;
    const std::string pem = platform::testutil::PemBlock(
        "CERTIFICATE", der::Encode(der::Parse(platform::testutil::PemBlockDer(
                           ReadFixture(fixture)))));
    Entries entries = cleanEntries();
    entries.emplace_back("acme/prod/certificates/fixture.json",
                         certificateJSON(pem, "prod"));
    Scene scene("backup.zip", MakeArchive("zip", entries));
    EXPECT_EQ(0, runTool({"--archive", "backup.zip"}, scene.dir.path()).status)
        << fixture;
    const RunResult checker = runChecker({"backup.zip"}, scene.dir.path());
    EXPECT_EQ(0, checker.status) << fixture;
    EXPECT_EQ("", checker.out) << fixture;
  }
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

// A list that cannot be written whole must not pass for a short one.
TEST(CheckTest, AListThatCannotBeWrittenIsAFailure) {
  Scene scene("backup.tar",
              MakeArchive("tar", with(cleanEntries(), "version", "2")));
  const std::string checker =
      std::string(std::getenv("ACME_MIGRATE_BIN")) + "-check";
  const platform::testutil::CommandResult run = platform::testutil::RunCommand(
      "cd '" + scene.dir.path() + "' && '" + checker +
      "' backup.tar >/dev/full 2>'" + scene.dir.file("stderr") + "'; echo $?");
  EXPECT_EQ("1\n", run.output);
  EXPECT_EQ("unable to write the list to standard output\n",
            ReadFile(scene.dir.file("stderr")));
}

TEST(CheckTest, AnArchiveNamedWithADashFollowsTheEndOfFlags) {
  Scene scene("-backup.tar", MakeArchive("tar", cleanEntries()));
  const RunResult checker = runChecker({"--", "-backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status) << checker.err;
  EXPECT_EQ("", checker.out);
}

}  // namespace
