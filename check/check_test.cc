#include "check/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/report.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/pem.h"
#include "platform/testutil/temp_dir.h"

namespace check {
namespace {

using platform::testutil::Entries;
using platform::testutil::MakeArchive;

// The findings as the text list shows them, each line without its end.
std::vector<std::string> findingsOf(std::string_view archiveBytes,
                                    const std::string& type) {
  std::vector<std::string> lines;
  checkArchiveBytes(archiveBytes, type, "backup." + type,
                    [&](const finding& found) {
                      std::string line = findingLine(found);
                      line.pop_back();
                      lines.push_back(std::move(line));
                    });
  return lines;
}

const std::string kConfig = R"({"ACME":{"Email":"a@example.com"}})";

TEST(CheckArchiveTest, AnArchiveThatCannotBeOpenedEndsTheWalk) {
  struct Case {
    std::string type;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"gz", MakeArchive("tar", {{"version", "1"}}),
       "backup.gz: unable to get archive version: unable to create reader: "
       "unknown archive type \"gz\""},
      {"zip", "not a zip archive",
       "backup.zip: unable to get archive version: unable to create reader: "
       "unable to create reader: zip: not a valid zip file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::vector<std::string>{c.line}, findingsOf(c.bytes, c.type))
        << c.type;
  }
}

TEST(CheckArchiveTest, TheVersionGateAndTheConfigurationFailApartAndGoOn) {
  struct Case {
    const char* name;
    Entries entries;
    std::vector<std::string> lines;
  } cases[] = {
      {"no version entry",
       {{"config.json", kConfig}},
       {"version: this tool only accepts v1 backup archives"}},
      {"version 2",
       {{"version", "2"}, {"config.json", kConfig}},
       {"version: this tool only accepts v1 backup archives"}},
      {"version with a line end",
       {{"version", "1\n"}, {"config.json", kConfig}},
       {"version: unable to get archive version: unable to parse version: "
        "parsing \"1\\n\": invalid syntax"}},
      {"no configuration",
       {{"version", "1"}},
       {"config.json: unable to find static configuration file: file not "
        "found"}},
      {"no ACME section",
       {{"version", "1"}, {"config.json", "{}"}},
       {"config.json: ACME not enabled"}},
      {"configuration cut short",
       {{"version", "1"}, {"config.json", "{\"ACME\":"}},
       {"config.json: unexpected end of JSON input"}},
      {"both",
       {{"version", "2"}, {"config.json", "{}"}},
       {"version: this tool only accepts v1 backup archives",
        "config.json: ACME not enabled"}},
      {"both, then an account",
       {{"version", "2"}, {"config.json", "{}"}, {"acme/x/account.json", "["}},
       {"version: this tool only accepts v1 backup archives",
        "config.json: ACME not enabled",
        "acme/x/account.json: unable to read ACME resources from archive: "
        "unable to unmarshal old ACME account: unexpected end of JSON input"}},
      {"neither", {{"version", "1"}, {"config.json", kConfig}}, {}},
  };
  for (const Case& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      EXPECT_EQ(c.lines, findingsOf(MakeArchive(type, c.entries), type))
          << c.name << " (" << type << ")";
    }
  }
}

// The end-to-end tests' certificates and keys.
std::string fixture(const std::string& name) {
  return platform::testutil::ReadFile("../tests/testdata/" + name);
}

// An account with its PKCS #1 key.
std::string accountJSON(const std::string& name) {
  return R"({"Email":"a@example.com","PrivateKey":")" +
         platform::testutil::EncodeBase64(fixture("account.der")) +
         R"(","Name":")" + name + R"("})";
}

// A certificate record holding pem and the key of ec.crt.
std::string certificateJSON(const std::string& pem,
                            const std::string& key = fixture("ec.key")) {
  return R"({"Domain":{"Main":"example.com"},"Certificate":")" +
         platform::testutil::EncodeBase64(pem) + R"(","Key":")" +
         platform::testutil::EncodeBase64(key) + R"(","AccountName":"prod"})";
}

std::string goodCertificate() { return certificateJSON(fixture("ec.crt")); }
// Data that holds no PEM block.
std::string undecodableCertificate() {
  return certificateJSON("not a certificate");
}
// A certificate the reader refuses: a byte after its end.
std::string trailingDataCertificate() {
  return certificateJSON(platform::testutil::PemBlock(
      "CERTIFICATE",
      platform::testutil::PemBlockDer(fixture("rsa.crt")) + '\0'));
}

const std::string kUndecodable =
    "unable to generate new archive: unable to parse old ACME certificate: "
    "unable to decode certificate";
const std::string kTrailingData =
    "unable to generate new archive: unable to parse old ACME certificate: "
    "x509: trailing data";

TEST(CheckArchiveTest, CertificatesOfNoAccountAreNotedLastInNameOrder) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      // The tool never reads these, bad or not.
      {"acme/zz/certificates/b.json", undecodableCertificate()},
      {"acme/old/certificates/y.json", goodCertificate()},
      {"acme/old/certificates/x.json", trailingDataCertificate()},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/b.json", undecodableCertificate()},
      // Only the account's name owns a directory, not its entry's path.
      {"acme/zz/account.json", accountJSON("zz-ops")},
  };
  const std::vector<std::string> notes = {
      "acme/prod/certificates/b.json: " + kUndecodable,
      "acme/old/certificates/x.json: note: not migrated: no account is "
      "named \"old\"",
      "acme/old/certificates/y.json: note: not migrated: no account is "
      "named \"old\"",
      "acme/zz/certificates/b.json: note: not migrated: no account is named "
      "\"zz\"",
  };
  for (std::string type : {"tar", "zip"}) {
    EXPECT_EQ(notes, findingsOf(MakeArchive(type, entries), type)) << type;
  }
}

// The walk goes on past each entry the scan refuses, and past each
// certificate the v2 archive cannot take: every one is listed, scan first.
TEST(CheckArchiveTest, EveryFailingEntryIsListedInTheToolsOrder) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/zeta/certificates/a.json", trailingDataCertificate()},
      {"acme/zeta/certificates/b.json", goodCertificate()},
      {"acme/zeta/account.json", accountJSON("zeta")},
      {"acme/broken/account.json", "{\"Email\":"},
      {"acme/alpha/account.json", accountJSON("alpha")},
      {"acme/alpha/certificates/c.json", "[]"},
      {"acme/alpha/certificates/b.json", undecodableCertificate()},
      {"acme/alpha/certificates/a.json", trailingDataCertificate()},
      {"acme/zeta/certificates/0.json", undecodableCertificate()},
      {"cluster/notes.txt", "not JSON, and never read"},
  };
  const std::vector<std::string> lines = {
      // The scan's entries, in archive order.
      "acme/broken/account.json: unable to read ACME resources from archive: "
      "unable to unmarshal old ACME account: unexpected end of JSON input",
      "acme/alpha/certificates/c.json: unable to read ACME resources from "
      "archive: unable to unmarshal old ACME certificate: json: cannot "
      "unmarshal array into value of type oldCertificate",
      // The certificates: by account in archive order, then by identifier.
      "acme/zeta/certificates/0.json: " + kUndecodable,
      "acme/zeta/certificates/a.json: " + kTrailingData,
      "acme/alpha/certificates/a.json: " + kTrailingData,
      "acme/alpha/certificates/b.json: " + kUndecodable,
  };
  for (std::string type : {"tar", "zip"}) {
    EXPECT_EQ(lines, findingsOf(MakeArchive(type, entries), type)) << type;
  }
}

// Two accounts of one name file the same certificates twice in the v2
// archive; each failing one is listed once.
TEST(CheckArchiveTest, ACertificateIsListedOnceWhateverAccountsShareItsName) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/prod/account.json", accountJSON("prod")},
      {"backup/account.json", accountJSON("prod")},
      {"acme/prod/certificates/a.json", undecodableCertificate()},
  };
  EXPECT_EQ(std::vector<std::string>{"acme/prod/certificates/a.json: " +
                                     kUndecodable},
            findingsOf(MakeArchive("zip", entries), "zip"));
}

// A later entry of the same identifier replaces the earlier one, as the
// tool files it: only the certificate the tool would write is checked.
TEST(CheckArchiveTest, OnlyTheLastCertificateOfAnIdentifierIsChecked) {
  const Entries badThenGood = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/a.json", undecodableCertificate()},
      {"acme/prod/certificates/a.json", goodCertificate()},
  };
  EXPECT_TRUE(findingsOf(MakeArchive("tar", badThenGood), "tar").empty());
  Entries goodThenBad = badThenGood;
  std::swap(goodThenBad[3], goodThenBad[4]);
  EXPECT_EQ(std::vector<std::string>{"acme/prod/certificates/a.json: " +
                                     kUndecodable},
            findingsOf(MakeArchive("tar", goodThenBad), "tar"));
}

// An archive that cannot be read past an entry ends the list there, under
// the archive's name: what came before is listed, and no certificate is
// checked or noted, since the accounts after it are unknown.
TEST(CheckArchiveTest, AnArchiveCutShortEndsTheListAtTheCut) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/broken/account.json", "{\"Email\":"},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/a.json", undecodableCertificate()},
      {"acme/old/certificates/a.json", undecodableCertificate()},
      {"acme/prod/certificates/b.json", undecodableCertificate()},
  };
  const std::string tar = MakeArchive("tar", entries);
  // Inside the header of the last entry, which starts with its name. The
  // certificates before it are neither checked nor noted.
  const size_t lastHeader = tar.rfind("acme/prod/certificates/b.json");
  ASSERT_EQ(0u, lastHeader % 512);
  const std::string cut = tar.substr(0, lastHeader + 100);
  EXPECT_EQ((std::vector<std::string>{
                "acme/broken/account.json: unable to read ACME resources from "
                "archive: unable to unmarshal old ACME account: unexpected "
                "end of JSON input",
                "backup.tar: unable to read ACME resources from archive: "
                "unable to read next file in archive: unexpected EOF",
            }),
            findingsOf(cut, "tar"));
}

// The certificates of a directory whose own account entry fails are one
// note for that entry, with their count; a failing account entry of another
// folder explains no directory, whose certificates are noted each.
TEST(CheckArchiveTest, TheCertificatesOfAFailedAccountAreOneNote) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/mail/account.json", "{\"Email\":"},
      {"acme/mail/certificates/a.json", goodCertificate()},
      {"backup/account.json", "{\"Email\":"},
      {"acme/old/certificates/b.json", goodCertificate()},
  };
  const std::string accountFailure =
      ": unable to read ACME resources from archive: unable to unmarshal old "
      "ACME account: unexpected end of JSON input";
  EXPECT_EQ((std::vector<std::string>{
                "acme/mail/account.json" + accountFailure,
                "backup/account.json" + accountFailure,
                "acme/mail/account.json: note: not migrated, as this "
                "account's entry fails above: 1 certificate",
                "acme/old/certificates/b.json: note: not migrated: no account "
                "is named \"old\"",
            }),
            findingsOf(MakeArchive("zip", entries), "zip"));
}

// An archive that no step can read is one failure, the version gate's,
// under the archive's name: not one per step that reads it.
TEST(CheckArchiveTest, AnArchiveThatCannotBeReadAtAllIsOneFailure) {
  EXPECT_EQ(std::vector<std::string>{"backup.tar: unable to get archive "
                                     "version: unable to read version file: "
                                     "tar: invalid tar header"},
            findingsOf(std::string(1024, 'x'), "tar"));
}

TEST(CheckArchiveTest, AFileThatCannotBeReadIsGivenForItsPath) {
  platform::testutil::TempDir dir;
  std::vector<std::string> lines;
  const std::string path = dir.file("none.tar");
  checkArchive(path, [&](const finding& found) {
    lines.push_back(std::string(found.entry) + ": " + found.message.Message());
  });
  EXPECT_EQ(std::vector<std::string>{path + ": unable to open backup: open " +
                                     path + ": no such file or directory"},
            lines);
}

}  // namespace
}  // namespace check
