// acme-migrate-check against acme-migrate, through the built binaries: for
// each kind of entry that stops a migration, the tool stops with a message
// and the checker lists that entry with the same message; neither leaves a
// file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "tests/limits.h"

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

// Enables ACME with one challenge, which is what a migration needs here. It has to stay within 512
// bytes, one tar block, because a case below cuts the archive at an offset counted from it.
const std::string kConfig =
    R"({"ACME":{"Email":"admin@example.com","HTTPChallenge":{"EntryPoint":"web"}}})";

// The private key goes in as Base64 of plain DER, whereas certificates are Base64 of PEM text. The
// name is pasted in unescaped, so it must hold no quote or backslash.
std::string accountJSON(const std::string& name) {
  return R"({"Email":"admin@example.com","PrivateKey":")" +
         base64(ReadFixture("account.der")) + R"(","KeyType":"4096","Name":")" +
         name + R"("})";
}

// A certificate record holding the PEM texts pem and key.
std::string certificateJSON(const std::string& pem, const std::string& owner,
                            const std::string& key = ReadFixture("ec.key")) {
  return R"({"Domain":{"Main":"www.example.com"},"Certificate":")" +
         base64(pem) + R"(","Key":")" + base64(key) + R"(","AccountName":")" +
         owner + R"("})";
}

// The lines of the checker's list that are not warnings: the certificates
// of the table are made from fixtures whose keys they mostly no longer
// match.
std::string withoutWarnings(const std::string& list) {
  std::string kept;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = list.find('\n', start);
    const std::string line = list.substr(start, end - start + 1);
    if (line.find(": warning: ") == std::string::npos) kept += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept;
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
       certificateJSON(ReadFixture("rsa.crt"), "prod", ReadFixture("rsa.key"))},
  };
}

// What an earlier migration left in the folder, which a failed one must
// leave as it was.
const std::string kEarlierArchive = "the archive of an earlier run";
// Differs from the archive's text, so outputs written to each other's names would be noticed.
const std::string kEarlierConfiguration = "the configuration of an earlier run";

// A folder holding the archive and an earlier run's outputs.
struct Scene {
  // Owns the folder that both programs run in, so the Scene has to stay in scope until the last
  // check of its files.
  TempDir dir;
  std::string archive;
  Scene(const std::string& name, const std::string& bytes) : archive(name) {
    // Empty bytes mean that no archive file is made at all, which is how the missing archive case
    // is set up.
    if (!bytes.empty()) WriteFile(dir.file(name), bytes);
    // These are the names the tool gives its own outputs in the working folder, so a run that
    // wrote too early would overwrite them.
    WriteFile(dir.file("backup-v2.tar"), kEarlierArchive);
    WriteFile(dir.file("partial-static-conf.yaml"), kEarlierConfiguration);
  }
  // Catches files that were added or removed. A file overwritten in place keeps its name, which is
  // why expectEarlierOutputs compares contents as well.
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
  // For a failure of the archive as a whole, entry is the archive's own name, since no single
  // entry can be blamed.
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
  // Taken after the Scene has written its files, so it includes the earlier outputs, and the
  // archive where there is one. Both programs are measured against it.
  const std::vector<std::string> before = scene.names();

  // The archive is given by its bare name and found through the working folder, so that messages
  // hold none.tar and not a temporary path that changes with each run.
  const RunResult tool =
      runTool({"--archive", c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, tool.status);
  EXPECT_EQ(c.message, fatalMessage(tool.err)) << tool.err;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();

  // The checker takes the archive as a plain argument, without the tool's flag. It runs in the
  // same folder, which the tool must have left unchanged.
  const RunResult checker = runChecker({c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, checker.status) << checker.err;
  // The tool's first failure is the checker's first line.
  const std::string line = c.entry + ": " + c.message + "\n";
  // Cuts out the first line with its line break. With no line break in the output, find gives npos
  // and adding 1 wraps to 0, so the piece is empty and the comparison fails with the output shown.
  EXPECT_EQ(line, checker.out.substr(0, checker.out.find('\n') + 1))
      << checker.out;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();
}

// Works on its own copy, so cleanEntries or an earlier variant can be passed on. An entry that
// exists keeps its place, which keeps the order of the failures; a new name goes to the end.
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

// The rows go through the stages of a run: opening the file, the version, the configuration, then
// the scan. The type comes from the file name, so backup.tgz is refused although its bytes are a
// valid tar. In the last row the archive is blamed and not the account, because it is the reading
// that failed.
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
      "3 entries would stop the migration; 0 warnings; 0 certificates would "
      "not be migrated\n",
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
  EXPECT_EQ(expected, withoutWarnings(checker.out));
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
  EXPECT_EQ("", withoutWarnings(checker.out));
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
  for (const std::string fixture : {"rsa", "ec", "ed25519"}) {
    namespace der = platform::testutil::der;
    const std::string pem = platform::testutil::PemBlock(
        "CERTIFICATE", der::Encode(der::Parse(platform::testutil::PemBlockDer(
                           ReadFixture(fixture + ".crt")))));
    Entries entries = cleanEntries();
    entries.emplace_back(
        "acme/prod/certificates/fixture.json",
        certificateJSON(pem, "prod", ReadFixture(fixture + ".key")));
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
        "0 entries would stop the migration; 0 warnings; 0 certificates "
        "would not be migrated\n",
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
      "0 entries would stop the migration; 0 warnings; 1 certificate would "
      "not be migrated\n",
      checker.err);
}

// The PEM text of a key made from DER, as an RSA key's block.
std::string rsaKeyPem(const std::string& der) {
  return platform::testutil::PemBlock("RSA PRIVATE KEY", der);
}

// An archive with one thing damaged, what the checker lists for it, and
// what the tool does with it, which the damage must not change.
struct DamagedCase {
  std::string name;
  std::string bytes;  // a tar archive, backup.tar
  std::string list;   // the checker's standard output
  int checkerStatus;
  std::string toolFailure;  // the tool's message; empty when it migrates
  std::string entry;        // when it migrates: a record of the v2 archive
  std::string notAfter;     // and that record's NotAfter
};

// What the cluster will not serve, and what the tool leaves out, each said
// by its cause; the tool migrates as it always has.
TEST(CheckTest, EachDamageIsListedWithItsCause) {
  const std::string ec = ReadFixture("ec.crt");
  const std::string rsa = ReadFixture("rsa.crt");
  std::string damagedFirst = ec;
  damagedFirst.replace(damagedFirst.find("-----BEGIN CERTIFICATE-----"), 27,
                       "-----BEGIN CERTIFICATE----");
  const std::string entry = "acme/prod/certificates/bad.json";
  const std::string warning = entry + ": warning: ";
  const std::string v2Entry = "acme/prod-http/bad.json";
  Entries cutAccount = cleanEntries();
  cutAccount.emplace_back("acme/mail/account.json", R"({"Email":"mail@exa)");
  for (const char* id : {"a", "b", "c"}) {
    cutAccount.emplace_back(
        "acme/mail/certificates/" + std::string(id) + ".json",
        certificateJSON(rsa, "mail", ReadFixture("rsa.key")));
  }
  std::string gzip;
  {
    TempDir dir;
    WriteFile(dir.file("backup.tar"), MakeArchive("tar", cleanEntries()));
    gzip = platform::testutil::RunCommand("gzip -c '" + dir.file("backup.tar") +
                                          "'")
               .output;
  }
  const DamagedCase cases[] = {
      {"a key of another certificate, of the same kind",
       MakeArchive(
           "tar", with(cleanEntries(), entry,
                       certificateJSON(rsa, "prod",
                                       rsaKeyPem(ReadFixture("account.der"))))),
       warning +
           "the cluster will not serve this certificate: its key does not "
           "pair with the certificate of PEM block 1: tls: private key does "
           "not match public key\n",
       0, "", v2Entry, "2029-03-20T01:32:45Z"},
      {"a key of another kind",
       MakeArchive("tar",
                   with(cleanEntries(), entry, certificateJSON(rsa, "prod"))),
       warning +
           "the cluster will not serve this certificate: its key does not "
           "pair with the certificate of PEM block 1: tls: private key type "
           "does not match public key type\n",
       0, "", v2Entry, "2029-03-20T01:32:45Z"},
      {"a key that does not parse",
       MakeArchive("tar",
                   with(cleanEntries(), entry,
                        certificateJSON(ec, "prod",
                                        "-----BEGIN EC PRIVATE KEY-----\nYWJj\n"
                                        "-----END EC PRIVATE KEY-----\n"))),
       warning +
           "the cluster will not serve this certificate: its key does not "
           "parse: tls: failed to parse private key\n",
       0, "", v2Entry, "2036-12-13T01:32:45Z"},
      {"a damaged first block, then another certificate",
       MakeArchive("tar", with(cleanEntries(), entry,
                               certificateJSON(damagedFirst + rsa, "prod"))),
       warning +
           "the first PEM block of the certificate is not well formed and "
           "is passed over: NotAfter is that of PEM block 2\n" +
           warning +
           "the cluster will not serve this certificate: its key does not "
           "pair with the certificate of PEM block 2: tls: private key type "
           "does not match public key type\n",
       0, "", v2Entry, "2029-03-20T01:32:45Z"},
      {"an account key that does not parse",
       MakeArchive("tar",
                   with(cleanEntries(), "acme/prod/account.json",
                        R"({"Email":"a@example.com","PrivateKey":")" +
                            base64("not a key") + R"(","Name":"prod"})")),
       "acme/prod/account.json: warning: the cluster cannot use this "
       "account: its private key does not parse: x509: failed to parse PKCS "
       "#1 private key: malformed or unsupported key\n",
       0, "", "acme/prod-http/account.json", ""},
      {"an account without a key",
       MakeArchive("tar", with(cleanEntries(), "acme/prod/account.json",
                               R"({"Email":"a@example.com","Name":"prod"})")),
       "acme/prod/account.json: warning: the cluster cannot use this "
       "account: it has no private key\n",
       0, "", "acme/prod-http/account.json", ""},
      {"an account cut short, with its certificates",
       MakeArchive("tar", cutAccount),
       "acme/mail/account.json: unable to read ACME resources from archive: "
       "unable to unmarshal old ACME account: unexpected end of JSON input\n"
       "acme/mail/account.json: note: not migrated, as this account's entry "
       "fails above: 3 certificates\n",
       1,
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME account: unexpected end of JSON input",
       "", ""},
      {"a gzip file named .tar", gzip,
       "backup.tar: unable to get archive version: unable to read version "
       "file: tar: invalid tar header\n",
       1,
       "unable to get archive version: unable to read version file: tar: "
       "invalid tar header",
       "", ""},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene("backup.tar", c.bytes);
    const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
    EXPECT_EQ(c.list, checker.out);
    EXPECT_EQ(c.checkerStatus, checker.status);

    const RunResult tool =
        runTool({"--archive", "backup.tar"}, scene.dir.path());
    if (!c.toolFailure.empty()) {
      EXPECT_EQ(1, tool.status);
      EXPECT_EQ(c.toolFailure, fatalMessage(tool.err));
      scene.expectEarlierOutputs();
      continue;
    }
    ASSERT_EQ(0, tool.status) << tool.err;
    std::string record;
    for (const auto& [name, content] :
         readArchive("tar", ReadFile(scene.dir.file("backup-v2.tar")))) {
      if (name == c.entry) record = content;
    }
    ASSERT_FALSE(record.empty()) << c.entry;
    if (!c.notAfter.empty()) {
      EXPECT_NE(std::string::npos,
                record.find("\"NotAfter\":\"" + c.notAfter + "\""))
          << record;
    }
  }
}

std::string checkerBinary() {
  return std::string(std::getenv("ACME_MIGRATE_BIN")) + "-check";
}

TEST(CheckTest, CommandLineErrorsPrintTheUsageAndExitTwo) {
  const std::string binary = checkerBinary();
  const std::string usage =
      "Usage of " + binary + ":\n  " + binary +
      " [flags] ARCHIVE\n"
      "  -archive string\n"
      "    \tv1 archive to check (or give it as ARCHIVE)\n"
      "  -fail-on string\n"
      "    \twhat gives exit status 1: failure, or warning to count warnings "
      "as failures (default \"failure\")\n"
      "  -format string\n"
      "    \thow to write the list: text, or json for one object a line "
      "(default \"text\")\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "missing archive argument\n"},
      {{"--format", "json"}, "missing archive argument\n"},
      {{"a.tar", "b.tar"}, "unexpected argument: b.tar\n"},
      {{"--archive", "a.tar", "b.tar"}, "unexpected argument: b.tar\n"},
      {{"a.tar", "-x"}, "unexpected argument: -x\n"},
      {{"a.tar", "--format", "json"}, "unexpected argument: --format\n"},
      {{"-x", "a.tar"}, "flag provided but not defined: -x\n"},
      {{"---x"}, "bad flag syntax: ---x\n"},
      {{"--archive"}, "flag needs an argument: -archive\n"},
      {{"--format", "xml", "a.tar"},
       "invalid value \"xml\" for flag -format: text or json\n"},
      {{"--fail-on=note", "a.tar"},
       "invalid value \"note\" for flag -fail-on: failure or warning\n"},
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

// The archive is named as acme-migrate takes it, with one or two dashes,
// "=" or a separate value, or as the one argument.
TEST(CheckTest, TheArchiveIsNamedAsTheToolTakesIt) {
  Scene scene("backup.tar",
              MakeArchive("tar", with(cleanEntries(), "version", "2")));
  const std::string line =
      "version: this tool only accepts v1 backup archives\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--archive", "backup.tar"},
                                             {"-archive", "backup.tar"},
                                             {"--archive=backup.tar"},
                                             {"-archive=backup.tar"},
                                             {"backup.tar"}}) {
    const RunResult checker = runChecker(args, scene.dir.path());
    EXPECT_EQ(1, checker.status) << args[0];
    EXPECT_EQ(line, checker.out) << args[0];
  }
}

// A backup with a failure, two warnings and a note: each of them as one
// JSON object a line, then the counts; nothing on standard error.
TEST(CheckTest, TheJsonListGivesEachFindingAndTheCounts) {
  Entries entries = cleanEntries();
  entries.emplace_back("acme/prod/certificates/bad.json",
                       certificateJSON("no PEM block", "prod"));
  entries.emplace_back(
      "acme/prod/certificates/other.json",
      certificateJSON(ReadFixture("rsa.crt"), "prod", ReadFixture("ec.key")));
  entries.emplace_back(
      "acme/prod/certificates/unkeyed.json",
      certificateJSON(ReadFixture("ec.crt"), "prod", "no key"));
  entries.emplace_back("acme/old/certificates/x7k9.json",
                       certificateJSON(ReadFixture("ec.crt"), "old"));
  Scene scene("backup.zip", MakeArchive("zip", entries));
  const RunResult checker = runChecker(
      {"--format", "json", "--archive", "backup.zip"}, scene.dir.path());
  EXPECT_EQ(1, checker.status);
  EXPECT_EQ("", checker.err);
  EXPECT_EQ(
      "{\"entry\":\"acme/prod/certificates/bad.json\",\"kind\":\"failure\","
      "\"message\":\"unable to generate new archive: unable to parse old ACME "
      "certificate: unable to decode certificate\"}\n"
      "{\"entry\":\"acme/prod/certificates/other.json\",\"kind\":\"warning\","
      "\"message\":\"the cluster will not serve this certificate: its key "
      "does not pair with the certificate of PEM block 1: tls: private key "
      "type does not match public key type\"}\n"
      "{\"entry\":\"acme/prod/certificates/unkeyed.json\",\"kind\":"
      "\"warning\",\"message\":\"the cluster will not serve this "
      "certificate: its key does not parse: tls: failed to find any PEM data "
      "in key input\"}\n"
      "{\"entry\":\"acme/old/certificates/x7k9.json\",\"kind\":\"note\","
      "\"message\":\"not migrated: no account is named \\\"old\\\"\"}\n"
      "{\"failures\":1,\"warnings\":2,\"notes\":1,"
      "\"certificatesNotMigrated\":1}\n",
      checker.out);
}

// Warnings count as failures for the status only when asked to; they never
// change what the tool does.
TEST(CheckTest, WarningsFailTheStatusOnlyWhenAskedTo) {
  Scene scene(
      "backup.tar",
      MakeArchive("tar",
                  with(cleanEntries(), "acme/prod/certificates/rsa.json",
                       certificateJSON(ReadFixture("rsa.crt"), "prod"))));
  EXPECT_EQ(0, runChecker({"backup.tar"}, scene.dir.path()).status);
  EXPECT_EQ(0,
            runChecker({"--fail-on", "failure", "backup.tar"}, scene.dir.path())
                .status);
  const RunResult strict =
      runChecker({"--fail-on=warning", "backup.tar"}, scene.dir.path());
  EXPECT_EQ(1, strict.status);
  EXPECT_EQ(
      "0 entries would stop the migration; 1 warning; 0 certificates would "
      "not be migrated\n",
      strict.err);
  EXPECT_EQ(0, runTool({"--archive", "backup.tar"}, scene.dir.path()).status);
}

// A list that cannot be written whole must not pass for a short one,
// whether it fits the stream's buffer (one line) or not (thousands of
// notes), and in either format.
TEST(CheckTest, AListThatCannotBeWrittenIsAFailure) {
  Entries many = cleanEntries();
  for (int i = 0; i < 3000; ++i) {
    many.emplace_back("acme/old/certificates/c" + std::to_string(i) + ".json",
                      R"({"Certificate":"eA=="})");
  }
  const std::string longList = MakeArchive("tar", many);
  const std::string oneLine =
      MakeArchive("tar", with(cleanEntries(), "version", "2"));
  for (const std::string* bytes : {&oneLine, &longList}) {
    for (const std::string format : {"text", "json"}) {
      Scene scene("backup.tar", *bytes);
      const platform::testutil::CommandResult run =
          platform::testutil::RunCommand(
              "cd '" + scene.dir.path() + "' && '" + checkerBinary() +
              "' --format " + format + " backup.tar >/dev/full 2>'" +
              scene.dir.file("stderr") + "'; echo $?");
      EXPECT_EQ("1\n", run.output) << format << " " << bytes->size();
      EXPECT_EQ("unable to write the list to standard output\n",
                ReadFile(scene.dir.file("stderr")));
    }
  }
  // The long list is longer than any stream's buffer.
  Scene scene("backup.tar", longList);
  EXPECT_LT(100000u, runChecker({"backup.tar"}, scene.dir.path()).out.size());
}

TEST(CheckTest, AnArchiveNamedWithADashFollowsTheEndOfFlags) {
  Scene scene("-backup.tar", MakeArchive("tar", cleanEntries()));
  // Without the two dashes the name would be taken for a flag and refused, as -x is above.
  const RunResult checker = runChecker({"--", "-backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status) << checker.err;
  EXPECT_EQ("", checker.out);
}

// Both programs clear their dumpable flag at start: the files of /proc/PID,
// its memory (mem) among them, then belong to root, not to the user the run
// is under, so that no other process of that user may read the keys in its
// memory or trace it, and no core file is written even where core files go
// to a program (a pipe in core_pattern), which ignores the size limit. They
// also lower their core size limit to 0, for a machine that writes the core
// files of processes that are not dumpable (fs.suid_dumpable 2). Each run
// is held at the open of its archive, a FIFO, and looked at there. A
// program that leaves both alone, started the same way, shows its user as
// the owner and the limits it was given. The runs are under an unprivileged
// user, nobody when the tests run as root: root's processes are root's
// whatever the flag.
TEST(CheckTest, NeitherProgramsMemoryIsOpenToItsUser) {
  const char* tool = std::getenv("ACME_MIGRATE_BIN");
  ASSERT_NE(nullptr, tool) << "ACME_MIGRATE_BIN is not set";
  const struct Case {
    std::string program;  // RunOptions::program
    std::string path;     // what it runs, as its command line shows
    std::vector<std::string> args;
    bool dumpable;  // and its core size limits as the launcher set them
  } cases[] = {
      {"", tool, {"--archive", "backup.tar"}, false},
      {"acme-migrate-check", checkerBinary(), {"backup.tar"}, false},
      {"/bin/cat", "/bin/cat", {"backup.tar"}, true},
  };
  const uid_t user = testing_harness::unprivilegedUser();
  ASSERT_NE(0u, user) << "no unprivileged user to run as";
  const std::string archive = MakeArchive("tar", cleanEntries());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A program its user may not read is made not dumpable by exec itself.
    struct stat binary {};
    ASSERT_EQ(0, stat(c.path.c_str(), &binary));
    ASSERT_TRUE((binary.st_mode & S_IROTH) != 0 ||
                (binary.st_uid == user && (binary.st_mode & S_IRUSR) != 0))
        << "user " << user
        << " may not read it: exec alone would make the run not dumpable";
    TempDir dir;
    // Where the tool writes its outputs.
    ASSERT_EQ(0, chown(dir.path().c_str(), user, static_cast<gid_t>(-1)));
    const testing_harness::HeldRun run = testing_harness::runHeldAtInput(
        c.args, dir.path(), "backup.tar", archive,
        {.coreFiles = true, .unprivileged = true, .program = c.program});
    EXPECT_EQ(c.path, run.program);
    EXPECT_EQ(user, run.user);
    EXPECT_EQ(c.dumpable ? user : 0u, run.owner);
    EXPECT_EQ(c.dumpable ? "unlimited unlimited" : "0 0", run.coreLimits);
    EXPECT_EQ(0, run.result.status) << run.result.err;
  }
}

}  // namespace
