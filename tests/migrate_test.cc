// Whole runs of the built binary on small v1 archives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/testutil/archives.h"
#include "platform/testutil/certificate_edits.h"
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
using testing_harness::base64;
using testing_harness::fatalMessage;
using testing_harness::fileMode;
using testing_harness::readArchive;
using testing_harness::runTool;

const std::string kConfig =
    R"({"Global":{"CheckNewVersion":true},"ACME":{"Email":"global@example.com",)"
    R"("OnHostRule":true,"DNSChallenge":{"Provider":"exampledns",)"
    R"("DelayBeforeCheck":30000000000,"Resolvers":["192.0.2.1:53"],)"
    R"("DisablePropagationCheck":true},"HTTPChallenge":{"EntryPoint":"web"}}})";

std::string fixture(const std::string& name) {
  return platform::testutil::ReadFixture(name);
}

// Builds a v1 account record by splicing the arguments into JSON text unescaped, so they must hold
// no quotes or backslashes. The empty orders and the extra field under Registration are there to
// be dropped: expectedAccount has neither. Name, CAServer and Current are also gone from the v2
// record; the name and the CA address show up in the static configuration instead, as with "prod"
// giving prod-http and its caServer.
std::string accountJSON(const std::string& name, const std::string& email,
                        const std::string& keyType, const std::string& ca) {
  return R"({"Email":")" + email +
         R"(","Registration":{"body":{"status":"valid","contact":["mailto:)" +
         email +
         R"("],"termsOfServiceAgreed":true,"orders":""},"uri":"https://acme.example.org/acct/1","extra":1},)"
         R"("PrivateKey":")" +
         base64(fixture("account.der")) + R"(","KeyType":")" + keyType +
         R"(","Name":")" + name + R"(","CAServer":")" + ca +
         R"(","Current":true})";
}

// certFile and keyFile are fixture names, not contents, so a test with an edited certificate has
// to write its record by hand. The accountName need not match the folder the record is stored in;
// sampleEntries relies on that.
std::string certificateJSON(const std::string& certFile,
                            const std::string& keyFile,
                            const std::string& accountName) {
  return R"({"Domain":{"Main":"www.example.com","SANs":["example.com"]},"Certificate":")" +
         base64(fixture(certFile)) + R"(","Key":")" + base64(fixture(keyFile)) +
         R"(","AccountName":")" + accountName + R"("})";
}

// Order and paths matter here. zz9 is listed before abc, while the expected archive has abc first.
// One certificate in acme/prod names the account "someone-else" and still counts for prod, so the
// folder decides the owner. The orphan folder has no account and its certificate is left out. The
// text under acme/Prod is not JSON, yet the run succeeds, so that path is not taken for a
// certificate of prod. The staging account lies outside acme/ and gets its name from its Name
// field.
Entries sampleEntries() {
  return {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/prod/account.json",
       accountJSON("prod", "admin@example.com", "4096",
                   "https://acme.example.org/directory")},
      {"acme/prod/certificates/zz9.json",
       certificateJSON("rsa.crt", "rsa.key", "prod")},
      {"acme/prod/certificates/abc.json",
       certificateJSON("ec.crt", "ec.key", "someone-else")},
      {"acme/orphan/certificates/abc.json",
       certificateJSON("ec.crt", "ec.key", "orphan")},
      {"acme/Prod/certificates/abc.json", "not even json"},
      {"cluster/settings.json", "{\"ignored\":true}"},
      {"backup/account.json",
       accountJSON("staging", "ops@example.com", "P256",
                   "https://acme-staging.example.org/directory")},
  };
}

// Compared byte for byte, so key order, indentation and quoting all count. "4096" is quoted
// because a bare 4096 would read back as a number in YAML, while P256 needs no quotes. Both
// accounts get the same challenges, since those come from the one shared configuration.
const std::string kExpectedYAML = R"(certificatesResolvers:
  prod-http:
    acme:
      email: admin@example.com
      caServer: https://acme.example.org/directory
      keyType: "4096"
      dnsChallenge:
        provider: exampledns
        delayBeforeCheck: 30000000000
        resolvers:
        - 192.0.2.1:53
        disablePropagationCheck: true
      httpChallenge:
        entrypoint: web
  staging-http:
    acme:
      email: ops@example.com
      caServer: https://acme-staging.example.org/directory
      keyType: P256
      dnsChallenge:
        provider: exampledns
        delayBeforeCheck: 30000000000
        resolvers:
        - 192.0.2.1:53
        disablePropagationCheck: true
      httpChallenge:
        entrypoint: web
)";

// The v2 account in compact JSON, with its fields in the exact order the tool writes them. The
// private key is the same base64 text that accountJSON puts in, so the key must pass through
// unchanged.
std::string expectedAccount(const std::string& email,
                            const std::string& keyType) {
  return R"({"Email":")" + email +
         R"(","Registration":{"body":{"status":"valid","contact":["mailto:)" +
         email +
         R"("],"termsOfServiceAgreed":true},"uri":"https://acme.example.org/acct/1"},"PrivateKey":")" +
         base64(fixture("account.der")) + R"(","KeyType":")" + keyType +
         R"("})";
}

// The v2 certificate record. resolverName takes the v1 AccountName as it stands, even
// "someone-else", and id is the entry's file name without its extension: abc.json gives "abc".
// notAfter is passed as a literal because the v1 record has no such field; the tool has to read it
// from the certificate itself.
std::string expectedCertificate(const std::string& certFile,
                                const std::string& keyFile,
                                const std::string& resolverName,
                                const std::string& notAfter,
                                const std::string& id) {
  return R"({"domain":{"main":"www.example.com","sans":["example.com"]},"certificate":")" +
         base64(fixture(certFile)) + R"(","key":")" + base64(fixture(keyFile)) +
         R"(","resolverName":")" + resolverName + R"(","NotAfter":")" +
         notAfter + R"(","ConfigID":")" + id + R"("})";
}

// Everything the tool prints for sampleEntries: type is the extension of the new archive, conf
// that of the static configuration. prodCertificates is 2 for the plain sample (abc and zz9) and
// must be raised by a test that adds records under acme/prod, even ones whose certificate cannot
// be decoded, since they are counted before that is tried.
std::string expectedOutput(const std::string& type, const std::string& conf,
                           int prodCertificates = 2) {
  return "Found 2 ACME accounts:\n"
         "\tprod with " +
         std::to_string(prodCertificates) +
         " certificates\n"
         "\tstaging with 0 certificates\n"
         "\n"
         "Generating a new v2 backup archive with this information "
         "(`./backup-v2." +
         type +
         "`).\n"
         "Generating a new partial v2 static configuration file "
         "(`./partial-static-conf." +
         conf +
         "`).\n"
         "Edit it or add it to an existing static configuration file.\n";
}

TEST(MigrateTest, WholeRunInBothContainers) {
  for (std::string type : {"tar", "zip"}) {
    TempDir dir;
    WriteFile(dir.file("backup." + type), MakeArchive(type, sampleEntries()));
    // The archive is named relative to the working directory, and the outputs are written as ./
    // names, so running in the temporary directory keeps them all inside it.
    auto result = runTool({"--archive", "backup." + type}, dir.path());
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
    EXPECT_EQ(expectedOutput(type, "yaml"), result.out);

    std::string archivePath = dir.file("backup-v2." + type);
    // The archive holds private keys, so no one but its owner may read it.
    EXPECT_EQ(0600u, fileMode(archivePath));
    // The comparison covers order as well as content: the version comes first, then each account
    // followed by its own certificates. Five entries result from the nine that went in.
    Entries want = {
        {"version", "2"},
        {"acme/prod-http/account.json",
         expectedAccount("admin@example.com", "4096")},
        {"acme/prod-http/abc.json",
         expectedCertificate("ec.crt", "ec.key", "someone-else",
                             "2036-12-13T01:32:45Z", "abc")},
        {"acme/prod-http/zz9.json",
         expectedCertificate("rsa.crt", "rsa.key", "prod",
                             "2029-03-20T01:32:45Z", "zz9")},
        {"acme/staging-http/account.json",
         expectedAccount("ops@example.com", "P256")},
    };
    EXPECT_EQ(want, readArchive(type, ReadFile(archivePath)));
    EXPECT_EQ(kExpectedYAML, ReadFile(dir.file("partial-static-conf.yaml")));

    // Other tools open the archive too.
    std::string quoted = "'" + archivePath + "'";
    if (type == "tar") {
      EXPECT_EQ(0, RunCommand("tar -tf " + quoted + " >/dev/null 2>&1").status);
      // A second, independent tar reader, so that the format does not depend on the leniency of
      // one program.
      EXPECT_EQ(0,
                RunCommand("bsdtar -tf " + quoted + " >/dev/null 2>&1").status);
    } else {
      // With -t unzip extracts nothing to disk but checks the CRC of each entry, which a mere
      // listing would not do.
      EXPECT_EQ(0,
                RunCommand("unzip -tq " + quoted + " >/dev/null 2>&1").status);
      // testzip() returns None when all entries read back well, otherwise the name of the first
      // bad one. "is not None" is then False or True, which sys.exit turns into status 0 or 1.
      EXPECT_EQ(0,
                RunCommand("/usr/bin/python3 -c 'import sys,zipfile; "
                           "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is "
                           "not None)' " +
                           quoted)
                    .status);
    }
  }
}

// An expiry that its certificate writes with an offset from UTC keeps that
// offset in the v2 record; a certificate that cannot be parsed under a
// folder no account owns stops nothing.
TEST(MigrateTest, AnExpiryKeepsTheOffsetItIsWrittenIn) {
  // The date reads as year 36, month 12, day 01, midnight, one hour ahead of UTC. The record must
  // therefore say 2036-12-01T00:00:00+01:00; converted to UTC it would be 2036-11-30T23:00:00Z,
  // the same instant but a different text.
  const std::string offset = platform::testutil::der::WithNotAfter(
      fixture("ec.crt"), platform::testutil::der::kUtcTime,
      "361201000000+0100");
  // Written out here because certificateJSON takes fixture names and this certificate exists only
  // in memory.
  const std::string record =
      R"({"Domain":{"Main":"www.example.com","SANs":["example.com"]},)"
      R"("Certificate":")" +
      base64(offset) + R"(","Key":")" + base64(fixture("ec.key")) +
      R"(","AccountName":"prod"})";
  for (std::string type : {"tar", "zip"}) {
    TempDir dir;
    WriteFile(dir.file("b." + type),
              MakeArchive(type, {{"version", "1"},
                                 {"config.json", R"({"ACME":{}})"},
                                 {"acme/prod/account.json",
                                  accountJSON("prod", "admin@example.com",
                                              "4096", "https://ca.example")},
                                 {"acme/prod/certificates/off.json", record},
                                 {"acme/orphan/certificates/bad.json",
                                  R"({"Certificate":")" + base64("no PEM") +
                                      R"("})"}}));
    auto result = runTool({"--archive", "b." + type}, dir.path());
    ASSERT_EQ(0, result.status) << result.err;
    const Entries written =
        readArchive(type, ReadFile(dir.file("backup-v2." + type)));
    // Fatal rather than EXPECT, since written[2] is indexed next. The three are the version, the
    // account and off.json; the orphan's record is not among them.
    ASSERT_EQ(3u, written.size());
    // The configuration has an empty ACME object and so no challenge, which leaves the part after
    // the dash empty: "prod-", where the sample configuration gives "prod-http".
    EXPECT_EQ("acme/prod-/off.json", written[2].first);
    EXPECT_EQ(
        R"({"domain":{"main":"www.example.com","sans":["example.com"]},)"
        R"("certificate":")" +
            base64(offset) + R"(","key":")" + base64(fixture("ec.key")) +
            R"(","resolverName":"prod","NotAfter":"2036-12-01T00:00:00+01:00",)"
            R"("ConfigID":"off"})",
        written[2].second);
  }
}

TEST(MigrateTest, TomlAndOverwrittenOutputs) {
  TempDir dir;
  WriteFile(dir.file("b.tar"), MakeArchive("tar", sampleEntries()));
  // An earlier archive readable by all. The new one must come out with mode 0600 and not inherit
  // the 0644 set below.
  WriteFile(dir.file("backup-v2.tar"), std::string(100000, 'x'));
  chmod(dir.file("backup-v2.tar").c_str(), 0644);
  WriteFile(dir.file("partial-static-conf.toml"), std::string(100000, 'x'));
  // Also covers the --archive=value spelling; the other tests pass the value as a separate
  // argument.
  auto result =
      runTool({"--archive=b.tar", "--static-conf-type", "toml"}, dir.path());
  ASSERT_EQ(0, result.status) << result.err;
  EXPECT_EQ(expectedOutput("tar", "toml"), result.out);
  EXPECT_EQ(0600u, fileMode(dir.file("backup-v2.tar")));
  // One version, two accounts and two certificates.
  EXPECT_EQ(5u, readArchive("tar", ReadFile(dir.file("backup-v2.tar"))).size());
  std::string toml = ReadFile(dir.file("partial-static-conf.toml"));
  EXPECT_TRUE(
      toml.starts_with("[certificatesResolvers]\n  "
                       "[certificatesResolvers.prod-http]\n"))
      << toml;
  // TOML spells the key EntryPoint, unlike the entrypoint of the YAML output.
  EXPECT_NE(std::string::npos, toml.find("        EntryPoint = \"web\"\n"));
}

TEST(MigrateTest, StopsOfTheScan) {
  // message is a prefix: where it ends in ": ", the parser's own detail follows and is left
  // unchecked. A null ACME counts as not enabled, whereas an empty object is enough to go on. The
  // account at x/account.json shows that accounts outside acme/ are read too, and the lower-case
  // "acme" key that it is accepted like "ACME". The last case has no account at all, so malformed
  // JSON in a certificate entry stops the scan even without an owner.
  struct Case {
    std::string name;
    Entries entries;
    std::string message;
  } cases[] = {
      {"no ACME",
       {{"version", "1"},
        {"config.json", R"({"ACME":null})"},
        {"acme/prod/account.json", "{}"}},
       "ACME not enabled"},
      {"no config",
       {{"version", "1"}},
       "unable to find static configuration file: file not found"},
      {"bad account",
       {{"version", "1"},
        {"config.json", R"({"ACME":{}})"},
        {"x/account.json", R"({"Email":1})"}},
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME account: "},
      {"bad certificate",
       {{"version", "1"},
        {"config.json", R"({"acme":{}})"},
        {"acme/prod/certificates/abc.json", "{"}},
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME certificate: "},
  };
  for (const auto& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      TempDir dir;
      WriteFile(dir.file("b." + type), MakeArchive(type, c.entries));
      auto result = runTool({"--archive", "b." + type}, dir.path());
      EXPECT_EQ(1, result.status) << c.name;
      std::string message = fatalMessage(result.err);
      EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
      EXPECT_LT(c.message.size() - 1, message.size()) << c.name;
      // These stops come before the inventory is printed, unlike a certificate that fails while
      // the archive is being written.
      EXPECT_EQ("", result.out) << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir.file("backup-v2." + type)));
    }
  }
}

TEST(MigrateTest, ABadCertificateLeavesNoPartialArchive) {
  for (std::string type : {"tar", "zip"}) {
    TempDir dir;
    Entries entries = sampleEntries();
    // The record is valid JSON, so it passes the scan and is counted; the failure comes later,
    // when the decoded text turns out to hold no PEM block. The name zzz puts it after abc and zz9
    // in the archive's order.
    entries.push_back({"acme/prod/certificates/zzz.json",
                       R"({"Certificate":")" + base64("no pem here") + "\"}"});
    WriteFile(dir.file("b." + type), MakeArchive(type, entries));
    auto result = runTool({"--archive", "b." + type}, dir.path());
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(
        "unable to generate new archive: unable to parse old ACME certificate: "
        "unable to decode certificate",
        fatalMessage(result.err));
    // The inventory printed before the stop reaches a file too.
    EXPECT_EQ(expectedOutput(type, "yaml", 3), result.out);
    // Nothing is left of the archive cut short, nor of the second output.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
  }
}

// The archive is written before the configuration, so a failure in the second step must leave the
// first output whole.
TEST(MigrateTest, AnUnwritableConfigurationLeavesTheCompleteArchive) {
  TempDir dir;
  WriteFile(dir.file("b.tar"), MakeArchive("tar", sampleEntries()));
  // A directory under the output's name makes the write fail even for root, whom file permissions
  // would not stop.
  std::filesystem::create_directory(dir.file("partial-static-conf.yaml"));
  auto result = runTool({"--archive", "b.tar"}, dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_TRUE(fatalMessage(result.err)
                  .starts_with("unable to generate certificate resolvers: "))
      << result.err;
  EXPECT_NE(std::string::npos,
            result.err.find("partial-static-conf.yaml: is a directory"));
  EXPECT_EQ(expectedOutput("tar", "yaml"), result.out);
  EXPECT_EQ(5u, readArchive("tar", ReadFile(dir.file("backup-v2.tar"))).size());
}

TEST(MigrateTest, NoChallengeAndNoAccounts) {
  TempDir dir;
  WriteFile(
      dir.file("b.zip"),
      MakeArchive("zip", {{"version", "1"}, {"config.json", "{\"ACME\":{}}"}}));
  auto result = runTool({"--archive", "b.zip"}, dir.path());
  ASSERT_EQ(0, result.status) << result.err;
  // With no accounts the heading is followed at once by the blank line that otherwise comes after
  // the account list.
  EXPECT_TRUE(result.out.starts_with("Found 0 ACME accounts:\n\nGenerating"));
  // The parentheses around Entries are needed: the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ((Entries{{"version", "2"}}),
            readArchive("zip", ReadFile(dir.file("backup-v2.zip"))));
  // An empty mapping is written out as {}, so the file is still valid YAML and not empty.
  EXPECT_EQ("{}\n", ReadFile(dir.file("partial-static-conf.yaml")));
}

}  // namespace
