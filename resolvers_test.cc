/*
 * Checks the resolver documents in three ways: as exact text for a table of inputs, as files in a
 * temporary folder, and as values read back by yaml-cpp and toml++. Small builders make the
 * accounts and the challenge settings, and TempFolder runs the generator on them. The failure
 * tests provoke a refused write, a blocked create, a file size limit and a failed commit, and
 * compare the whole error message. Where an earlier file exists, they also check that its content
 * survives.
 */
#include "resolvers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/interrupt.h"
#include "platform/io/replace.h"
#include "platform/io/writer.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace migrate {
namespace {

namespace fs = std::filesystem;

using platform::testutil::FileSizeLimit;
using platform::testutil::ReadFile;

// A fresh folder for the generator to write into, removed afterwards.
class TempFolder {
 public:
  TempFolder() : folder_(*platform::io::Folder::Open(scratch_.path())) {}

  // The full path, for the test's own reads and writes; the generator works from the folder handle
  // and a bare file name.
  std::string file(const std::string& name) const {
    return scratch_.file(name);
  }
  // Passes no identity of an input file, so TheInputIsNeverReplaced has to build its outputFolder
  // itself. The challenge name is derived from acme, which keeps the resolver names in step with
  // the settings.
  platform::errors::Error generate(const oldACME& acme,
                                   const std::vector<oldAccount>& accounts,
                                   std::string_view type) const {
    return generateCertResolvers({folder_, std::nullopt}, acme, accounts,
                                 challengeTypeName(acme), type);
  }

 private:
  // Must be declared before folder_: members are initialised in the order of their declaration,
  // and the constructor opens folder_ from the path of scratch_. Destruction runs the other way,
  // so the folder handle goes before the directory.
  platform::testutil::TempDir scratch_;
  platform::io::Folder folder_;
};

// An empty argument stands for a setting that is absent, since the documents leave out empty text
// fields.
oldAccount Account(std::string name, std::string email, std::string caServer,
                   std::string keyType) {
  oldAccount account;
  account.Name = std::move(name);
  account.Email = std::move(email);
  account.CAServer = std::move(caServer);
  account.KeyType = std::move(keyType);
  return account;
}

oldACME WithHTTP(std::string entryPoint) {
  oldACME acme;
  acme.HTTPChallenge = httpChallenge{std::move(entryPoint)};
  return acme;
}

// The delay is in nanoseconds, so 30000000000 means 30 seconds. The other two challenges stay
// unset.
oldACME WithDNS(std::string provider, int64_t delay,
                std::vector<std::string> resolvers, bool disableCheck) {
  oldACME acme;
  acme.DNSChallenge = dnsChallenge{std::move(provider), parse::Duration(delay),
                                   std::move(resolvers), disableCheck};
  return acme;
}

// The record is empty, and its presence alone selects the challenge.
oldACME WithTLS() {
  oldACME acme;
  acme.TLSChallenge = tlsChallenge{};
  return acme;
}

// One input with the exact text expected in each form. The comparison is byte for byte, so
// indentation, quoting, key order and the last line feed all count.
struct DocumentCase {
  std::string name;
  oldACME acme;
  std::vector<oldAccount> accounts;
  // Expected for both "yaml" and "yml".
  std::string yaml;
  std::string toml;
};

// The first case is also taken by its index in AnyOtherTypeGivesTOMLUnderTheTypedName, so a new
// case must not go in front of it. The key type 4096 is quoted in YAML, where the bare digits
// would read as a number, while P256 stays plain. A zero delay leaves an empty dnsChallenge in
// YAML but a written 0 in TOML, and -5 appears in both.
std::vector<DocumentCase> DocumentCases() {
  // With both challenges set, the resolver is named after HTTP alone, as a-http, yet both
  // challenge tables are written under it.
  oldACME httpAndDNS = WithDNS("p", 0, {}, false);
  httpAndDNS.HTTPChallenge = httpChallenge{"web"};
  // In the case of two accounts named b, the last one replaces the first whole: only its email is
  // left, and the old caServer and keyType do not show through. In the ordering case, YAML
  // compares the digits as numbers and puts acct2 before acct10, while TOML compares bytes and
  // puts acct10 first, as '1' is less than '2'. The name a.b-http is quoted in the TOML headers
  // because a bare point would split it into two keys.
  return {
      {"http example",
       WithHTTP("web"),
       {Account("alpha", "MAIL-A", "CA-URL", "4096"),
        Account("beta", "MAIL-B", "CA-URL", "P256")},
       "certificatesResolvers:\n"
       "  alpha-http:\n"
       "    acme:\n"
       "      email: MAIL-A\n"
       "      caServer: CA-URL\n"
       "      keyType: \"4096\"\n"
       "      httpChallenge:\n"
       "        entrypoint: web\n"
       "  beta-http:\n"
       "    acme:\n"
       "      email: MAIL-B\n"
       "      caServer: CA-URL\n"
       "      keyType: P256\n"
       "      httpChallenge:\n"
       "        entrypoint: web\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.alpha-http]\n"
       "    [certificatesResolvers.alpha-http.acme]\n"
       "      email = \"MAIL-A\"\n"
       "      caServer = \"CA-URL\"\n"
       "      keyType = \"4096\"\n"
       "      [certificatesResolvers.alpha-http.acme.httpChallenge]\n"
       "        EntryPoint = \"web\"\n"
       "  [certificatesResolvers.beta-http]\n"
       "    [certificatesResolvers.beta-http.acme]\n"
       "      email = \"MAIL-B\"\n"
       "      caServer = \"CA-URL\"\n"
       "      keyType = \"P256\"\n"
       "      [certificatesResolvers.beta-http.acme.httpChallenge]\n"
       "        EntryPoint = \"web\"\n"},
      {"dns example",
       WithDNS("DNS-PROVIDER", 30000000000, {"192.0.2.1:53", "198.51.100.7:53"},
               true),
       {Account("gamma", "MAIL-C", "CA-URL", "4096")},
       "certificatesResolvers:\n"
       "  gamma-dns:\n"
       "    acme:\n"
       "      email: MAIL-C\n"
       "      caServer: CA-URL\n"
       "      keyType: \"4096\"\n"
       "      dnsChallenge:\n"
       "        provider: DNS-PROVIDER\n"
       "        delayBeforeCheck: 30000000000\n"
       "        resolvers:\n"
       "        - 192.0.2.1:53\n"
       "        - 198.51.100.7:53\n"
       "        disablePropagationCheck: true\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.gamma-dns]\n"
       "    [certificatesResolvers.gamma-dns.acme]\n"
       "      email = \"MAIL-C\"\n"
       "      caServer = \"CA-URL\"\n"
       "      keyType = \"4096\"\n"
       "      [certificatesResolvers.gamma-dns.acme.dnsChallenge]\n"
       "        provider = \"DNS-PROVIDER\"\n"
       "        delayBeforeCheck = 30000000000\n"
       "        resolvers = [\"192.0.2.1:53\", \"198.51.100.7:53\"]\n"
       "        disablePropagationCheck = true\n"},
      {"tls example",
       WithTLS(),
       {Account("delta", "MAIL-D", "CA-URL", "")},
       "certificatesResolvers:\n"
       "  delta-tls-alpn:\n"
       "    acme:\n"
       "      email: MAIL-D\n"
       "      caServer: CA-URL\n"
       "      tlsChallenge: {}\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.delta-tls-alpn]\n"
       "    [certificatesResolvers.delta-tls-alpn.acme]\n"
       "      email = \"MAIL-D\"\n"
       "      caServer = \"CA-URL\"\n"
       "      [certificatesResolvers.delta-tls-alpn.acme.tlsChallenge]\n"},
      {"no accounts", WithHTTP("web"), {}, "{}\n", ""},
      {"zero delay, empty provider",
       WithDNS("", 0, {}, false),
       {Account("a", "", "", "")},
       "certificatesResolvers:\n"
       "  a-dns:\n"
       "    acme:\n"
       "      dnsChallenge: {}\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.a-dns]\n"
       "    [certificatesResolvers.a-dns.acme]\n"
       "      [certificatesResolvers.a-dns.acme.dnsChallenge]\n"
       "        delayBeforeCheck = 0\n"},
      {"delay alone, negative",
       WithDNS("", -5, {}, false),
       {Account("a", "", "C", "")},
       "certificatesResolvers:\n"
       "  a-dns:\n"
       "    acme:\n"
       "      caServer: C\n"
       "      dnsChallenge:\n"
       "        delayBeforeCheck: -5\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.a-dns]\n"
       "    [certificatesResolvers.a-dns.acme]\n"
       "      caServer = \"C\"\n"
       "      [certificatesResolvers.a-dns.acme.dnsChallenge]\n"
       "        delayBeforeCheck = -5\n"},
      {"empty entry point",
       WithHTTP(""),
       {Account("a", "", "", "")},
       "certificatesResolvers:\n"
       "  a-http:\n"
       "    acme:\n"
       "      httpChallenge:\n"
       "        entrypoint: \"\"\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.a-http]\n"
       "    [certificatesResolvers.a-http.acme]\n"
       "      [certificatesResolvers.a-http.acme.httpChallenge]\n"
       "        EntryPoint = \"\"\n"},
      {"http and dns",
       httpAndDNS,
       {Account("a", "", "", "")},
       "certificatesResolvers:\n"
       "  a-http:\n"
       "    acme:\n"
       "      dnsChallenge:\n"
       "        provider: p\n"
       "      httpChallenge:\n"
       "        entrypoint: web\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.a-http]\n"
       "    [certificatesResolvers.a-http.acme]\n"
       "      [certificatesResolvers.a-http.acme.dnsChallenge]\n"
       "        provider = \"p\"\n"
       "        delayBeforeCheck = 0\n"
       "      [certificatesResolvers.a-http.acme.httpChallenge]\n"
       "        EntryPoint = \"web\"\n"},
      {"no challenge, empty name, same name twice",
       oldACME{},
       {Account("", "", "", ""), Account("b", "old", "old", "old"),
        Account("b", "new", "", "")},
       "certificatesResolvers:\n"
       "  '-':\n"
       "    acme: {}\n"
       "  b-:\n"
       "    acme:\n"
       "      email: new\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.-]\n"
       "    [certificatesResolvers.-.acme]\n"
       "  [certificatesResolvers.b-]\n"
       "    [certificatesResolvers.b-.acme]\n"
       "      email = \"new\"\n"},
      {"natural order in YAML, byte order in TOML; a point in a name",
       WithHTTP("w"),
       {Account("acct2", "", "", ""), Account("acct10", "", "", ""),
        Account("a.b", "", "", "")},
       "certificatesResolvers:\n"
       "  a.b-http:\n"
       "    acme:\n"
       "      httpChallenge:\n"
       "        entrypoint: w\n"
       "  acct2-http:\n"
       "    acme:\n"
       "      httpChallenge:\n"
       "        entrypoint: w\n"
       "  acct10-http:\n"
       "    acme:\n"
       "      httpChallenge:\n"
       "        entrypoint: w\n",
       "[certificatesResolvers]\n"
       "  [certificatesResolvers.\"a.b-http\"]\n"
       "    [certificatesResolvers.\"a.b-http\".acme]\n"
       "      [certificatesResolvers.\"a.b-http\".acme.httpChallenge]\n"
       "        EntryPoint = \"w\"\n"
       "  [certificatesResolvers.acct10-http]\n"
       "    [certificatesResolvers.acct10-http.acme]\n"
       "      [certificatesResolvers.acct10-http.acme.httpChallenge]\n"
       "        EntryPoint = \"w\"\n"
       "  [certificatesResolvers.acct2-http]\n"
       "    [certificatesResolvers.acct2-http.acme]\n"
       "      [certificatesResolvers.acct2-http.acme.httpChallenge]\n"
       "        EntryPoint = \"w\"\n"},
  };
}

// Runs every case through each type in memory, so a failure here points to the document and not to
// the handling of files.
TEST(WriteCertResolversTest, WritesEachForm) {
  for (const DocumentCase& c : DocumentCases()) {
    for (const char* type : {"yaml", "yml", "toml"}) {
      platform::io::StringWriter out;
      // An Error converts to true when it holds a failure, so ASSERT_FALSE demands success. It
      // ends the test at once, as the text of a failed write is not worth comparing.
      ASSERT_FALSE(writeCertResolvers(out, c.acme, c.accounts,
                                      challengeTypeName(c.acme), type))
          << c.name;
      EXPECT_EQ(std::string(type) == "toml" ? c.toml : c.yaml, out.Bytes())
          << c.name << " as " << type;
    }
  }
}

// Refuses every write with the same error.
class RefusingWriter : public platform::io::Writer {
 public:
  // Returns the member itself as the error, so that a test can ask whether exactly this one is
  // still reachable from what the caller got.
  platform::errors::Error Write(std::string_view) override { return refusal; }
  const platform::errors::Error refusal = platform::errors::New("disk on fire");
};

// A refused write is the encoder's failure: the YAML form words it as its
// own error and loses the cause, the TOML form keeps it reachable.
TEST(WriteCertResolversTest, ARefusedWriteIsTheEncodersFailure) {
  // "YAML" in capitals is not one of the two YAML types, so it takes the wording of the TOML form
  // and keeps the cause.
  const struct {
    const char* type;
    std::string message;
    bool causeReachable;
  } cases[] = {
      {"yaml",
       "unable to encode partial static configuration: yaml: write error: "
       "disk on fire",
       false},
      {"yml",
       "unable to encode partial static configuration: yaml: write error: "
       "disk on fire",
       false},
      {"toml", "unable to encode partial static configuration: disk on fire",
       true},
      {"YAML", "unable to encode partial static configuration: disk on fire",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    RefusingWriter out;
    // There are no accounts, so the TOML text is empty. The expected failure therefore also shows
    // that an empty document still reaches the writer.
    const platform::errors::Error err =
        writeCertResolvers(out, WithTLS(), {}, "tls-alpn", c.type);
    EXPECT_EQ(c.message, err.Message());
    // Looks for the writer's own error in the chain of causes. The text "disk on fire" appears in
    // every message, so the message alone could not tell the forms apart in this respect.
    EXPECT_EQ(c.causeReachable, platform::errors::Is(err, out.refusal));
  }
}

TEST(GenerateCertResolversTest, AnyOtherTypeGivesTOMLUnderTheTypedName) {
  TempFolder temp;
  // The case with two accounts under the HTTP challenge; its text is not empty, so the match shows
  // that real content was written.
  const DocumentCase example = DocumentCases()[0];
  // The comparison of types is exact: capitals, an unknown type and no type at all each give TOML.
  // The empty type makes the file name "partial-static-conf.", with the point at its end.
  for (const char* type : {"YAML", "json", ""}) {
    const std::string name =
        temp.file(std::string("partial-static-conf.") + type);
    ASSERT_FALSE(temp.generate(example.acme, example.accounts, type));
    EXPECT_EQ(example.toml, ReadFile(name)) << type;
  }
}

TEST(GenerateCertResolversTest, ReplacesAnExistingFile) {
  TempFolder temp;
  // The old file has 4096 bytes and the new text only three, so a file overwritten in place
  // without being cut short would show the rest of the old content.
  platform::testutil::WriteFile(temp.file("partial-static-conf.yaml"),
                                std::string(4096, 'x'));
  ASSERT_FALSE(temp.generate(WithTLS(), {}, "yaml"));
  EXPECT_EQ("{}\n", ReadFile(temp.file("partial-static-conf.yaml")));
  // No secret: the mode of any new file, not the archive's 0600.
  const mode_t mask = umask(022);
  // The mask can be read only by setting it, so the call before put in 022 for a moment and this
  // one restores the old value. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
  umask(mask);
  EXPECT_EQ(0666u & ~mask,
            testing_harness::fileMode(temp.file("partial-static-conf.yaml")));
}

TEST(GenerateCertResolversTest, CreateFailure) {
  TempFolder temp;
  // A directory already bears the name of the output file, so the generator cannot put a file
  // there.
  fs::create_directory(temp.file("partial-static-conf.yaml"));
  platform::errors::Error err = temp.generate(WithTLS(), {}, "yaml");
  EXPECT_EQ(
      "unable to create partial static configuration file: "
      "open partial-static-conf.yaml: is a directory",
      err.Message());
  // The cause is one level down and holds the file system's message without the prefix.
  EXPECT_EQ("open partial-static-conf.yaml: is a directory",
            err.Cause().Message());
}

// A document larger than the write buffer fails as it is written, a smaller
// one when the buffer is flushed: the message is the same.
TEST(GenerateCertResolversTest, WriteFailureKeepsTheEarlierFile) {
  // Both sizes are above the limit of 4096 bytes set below, so every row fails. The size only
  // changes the step at which the failure shows, and the expected messages of one type are equal
  // for that reason.
  const struct {
    const char* type;
    size_t caServerSize;
    std::string message;
  } cases[] = {
      {"yaml", 10000,
       "unable to encode partial static configuration: yaml: write error: "
       "write partial-static-conf.yaml: file too large"},
      {"toml", 10000,
       "unable to encode partial static configuration: "
       "write partial-static-conf.toml: file too large"},
      {"yaml", 100000,
       "unable to encode partial static configuration: yaml: write error: "
       "write partial-static-conf.yaml: file too large"},
      {"toml", 100000,
       "unable to encode partial static configuration: "
       "write partial-static-conf.toml: file too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.caServerSize));
    // Each row gets a fresh folder, so the listing at the end cannot pick up files of an earlier
    // row.
    TempFolder temp;
    const std::string name =
        temp.file(std::string("partial-static-conf.") + c.type);
    // Written before the limit is in force, as the earlier state that must survive.
    platform::testutil::WriteFile(name, "earlier");
    // One long CAServer value brings the document to a little more than the wanted size in either
    // form.
    const std::vector<oldAccount> accounts{
        Account("a", "m", std::string(c.caServerSize, 'c'), "k")};
    platform::errors::Error err;
    {
      // The inner block bounds the life of the limit, so that it covers the generator alone and
      // not the checks that follow.
      FileSizeLimit limit(4096);
      err = temp.generate(WithTLS(), accounts, c.type);
    }
    EXPECT_EQ(c.message, err.Message());
    // The file system's error itself stays reachable in the TOML form.
    if (std::string(c.type) == "toml") {
      // Only the TOML form is checked here, since the YAML form turns the file system's error into
      // text.
      EXPECT_EQ("write partial-static-conf.toml: file too large",
                err.Cause().Message());
      // The file system's error has no cause of its own, so exactly one layer was added above it.
      EXPECT_FALSE(err.Cause().Cause());
    }
    // The earlier file is kept, and the new one is gone.
    EXPECT_EQ("earlier", ReadFile(name));
    // Compares the whole listing and not just one name: a temporary file left behind under another
    // name would make the list longer.
    EXPECT_EQ(std::vector<std::string>{fs::path(name).filename()},
              platform::testutil::FolderNames(temp.file("")));
  }
}

// Once written, a document that cannot be put in place is a file that could
// not be created.
TEST(GenerateCertResolversTest, CommitFailureKeepsTheEarlierFile) {
  // The document itself is written without trouble here; the failure comes when the finished file
  // is to get its name.
  TempFolder temp;
  platform::testutil::WriteFile(temp.file("partial-static-conf.yaml"),
                                "earlier");
  // Every place for a name the interrupt handler would remove is taken, so
  // the new file cannot be named.
  std::vector<platform::io::NameRemovedOnInterrupt> held(
      platform::io::kNamesHeldAtOnce);
  // The places are taken under a name that has nothing to do with the output. The vector must live
  // until generate has returned, as it is what keeps the places occupied.
  for (auto& name : held) ASSERT_FALSE(name.Hold(-1, "elsewhere"));
  // The commit step shares the wording of a failed create, and the word "link" in the cause shows
  // which of the two it was.
  EXPECT_EQ(
      "unable to create partial static configuration file: "
      "link partial-static-conf.yaml: too many new files held at once",
      temp.generate(WithTLS(), {}, "yaml").Message());
  EXPECT_EQ("earlier", ReadFile(temp.file("partial-static-conf.yaml")));
  // The unfinished file must not stay in the folder beside the earlier one.
  EXPECT_EQ(std::vector<std::string>{"partial-static-conf.yaml"},
            platform::testutil::FolderNames(temp.file("")));
}

TEST(GenerateCertResolversTest, TheInputIsNeverReplaced) {
  TempFolder temp;
  // The type "tar" used below gives exactly this file name, so the output would land on the input.
  platform::testutil::WriteFile(temp.file("partial-static-conf.tar"), "backup");
  auto folder = platform::io::Folder::Open(temp.file(""));
  // The identity is looked up by full path from the working folder, while the output is named
  // relative to its own folder. The two routes to the file differ, and the generator still has to
  // find that they meet.
  const outputFolder output{*folder,
                            *platform::io::Folder::Working().IdentityOf(
                                temp.file("partial-static-conf.tar"))};
  // The refusal is reported with the wording of a failed create, and it comes although the type is
  // otherwise accepted as a TOML one.
  EXPECT_EQ(
      "unable to create partial static configuration file: "
      "partial-static-conf.tar is the input archive",
      generateCertResolvers(output, WithTLS(), {}, "tls-alpn", "tar")
          .Message());
  // The message alone would not prove that the input was left as it was.
  EXPECT_EQ("backup", ReadFile(temp.file("partial-static-conf.tar")));
}

// The resolvers of a document with awkward names and values, read back by
// independent parsers, must hold exactly what was put in.
TEST(GenerateCertResolversTest, ReadsBackWithYamlCppAndTomlPlusPlus) {
  // Values that lose their meaning when written bare in YAML: "1:30" can be read as a number in
  // base 60, the space before x would be dropped, "a: b" looks like a mapping, and a tab cannot
  // start a plain value.
  const std::vector<std::string> dnsResolvers{"1:30", " x", "a: b", "\ttab"};
  // The provider "yes" is a boolean to YAML 1.1 readers when it is not quoted. The delay is 7
  // nanoseconds, small but not zero, so both forms write it.
  oldACME acme = WithDNS("yes", 7, dnsResolvers, true);
  // An unquoted # at the start of a value would begin a comment and leave the entry point empty.
  acme.HTTPChallenge = httpChallenge{"#web"};
  acme.TLSChallenge = tlsChallenge{};
  // The names bring a point, a length of 130 characters, a line feed, a quote and a backslash.
  // Among the values, null, 4096 and 0x1F would change type if left bare, one holds characters of
  // two and four bytes in UTF-8, and one is 121 characters long with a single space where a line
  // could be folded.
  const std::vector<oldAccount> accounts{
      Account("a.b", "null", "https://ca.example/dir", "4096"),
      Account(std::string(130, 'n'), "it's", "", "0x1F"),
      Account("multi\nline", "\xC3\xA9 \xF0\x9F\x98\x80",
              std::string(60, 'c') + " " + std::string(60, 'd'), "P256"),
      Account("quote\"back\\slash", "", "", "")};
  const certResolvers resolvers =
      newCertResolvers(acme, accounts, challengeTypeName(acme));

  YAML::Node yaml;
  // The text is printed when the parser refuses it, as the exception alone would not show what was
  // emitted.
  ASSERT_NO_THROW(yaml = YAML::Load(certResolversYAML(resolvers)))
      << certResolversYAML(resolvers);
  ::toml::table toml;
  // The exception is caught so that the parser's description and the text reach the test output.
  // FAIL leaves the test, so the checks below run only on a parsed table.
  try {
    toml = ::toml::parse(certResolversTOML(resolvers));
  } catch (const ::toml::parse_error& e) {
    FAIL() << e.description() << "\n" << certResolversTOML(resolvers);
  }

  // One resolver per account, named after it and the HTTP challenge, which
  // wins over the other two.
  ASSERT_EQ(accounts.size(), yaml["certificatesResolvers"].size());
  // Together with the lookup of every account below, equal counts leave no room for an extra
  // resolver.
  ASSERT_EQ(accounts.size(), toml["certificatesResolvers"].as_table()->size());
  for (const oldAccount& account : accounts) {
    const std::string name = account.Name + "-http";
    const YAML::Node y = yaml["certificatesResolvers"][name]["acme"];
    // The index takes the name as a single key, so "a.b-http" is found only if its point was
    // quoted in the headers.
    const auto t = toml["certificatesResolvers"][name]["acme"];
    // Stops before the fields are read, so a missing resolver gives one clear failure that names
    // it.
    ASSERT_TRUE(y.IsMap()) << name;
    ASSERT_TRUE(t.is_table()) << name;
    // A missing key is read as empty text, because the documents leave out empty fields. The last
    // account, with its three empty values, passes in this way.
    const auto text = [&](const char* key, const std::string& value) {
      EXPECT_EQ(value, y[key] ? y[key].as<std::string>() : "") << key;
      EXPECT_EQ(value, t[key].value_or(std::string())) << key;
    };
    text("email", account.Email);
    text("caServer", account.CAServer);
    text("keyType", account.KeyType);
    EXPECT_EQ("yes", y["dnsChallenge"]["provider"].as<std::string>());
    EXPECT_EQ("yes", t["dnsChallenge"]["provider"].value_or(std::string()));
    EXPECT_EQ(7, y["dnsChallenge"]["delayBeforeCheck"].as<int64_t>());
    // The fallback 0 differs from the expected 7, so a missing key or a value of another type
    // fails the check.
    EXPECT_EQ(7, t["dnsChallenge"]["delayBeforeCheck"].value_or(int64_t{0}));
    EXPECT_TRUE(y["dnsChallenge"]["disablePropagationCheck"].as<bool>());
    EXPECT_TRUE(t["dnsChallenge"]["disablePropagationCheck"].value_or(false));
    // The lengths are asserted before the loop, which indexes both lists up to the expected size.
    ASSERT_EQ(dnsResolvers.size(), y["dnsChallenge"]["resolvers"].size());
    // Must come before as_array below, which gives a null pointer when the node is not an array.
    ASSERT_TRUE(t["dnsChallenge"]["resolvers"].is_array());
    ASSERT_EQ(dnsResolvers.size(),
              t["dnsChallenge"]["resolvers"].as_array()->size());
    // Compares by position, so the order of the DNS resolvers has to survive as well.
    for (size_t i = 0; i < dnsResolvers.size(); ++i) {
      EXPECT_EQ(dnsResolvers[i],
                y["dnsChallenge"]["resolvers"][i].as<std::string>());
      EXPECT_EQ(dnsResolvers[i],
                t["dnsChallenge"]["resolvers"][i].value_or(std::string()));
    }
    EXPECT_EQ("#web", y["httpChallenge"]["entrypoint"].as<std::string>());
    // The key differs in case from the YAML one above; toml++ matches keys exactly.
    EXPECT_EQ("#web", t["httpChallenge"]["EntryPoint"].value_or(std::string()));
    EXPECT_TRUE(y["tlsChallenge"].IsMap());
    // The map has to be present and empty: a missing tlsChallenge would mean that the challenge is
    // off.
    EXPECT_EQ(0u, y["tlsChallenge"].size());
    EXPECT_TRUE(t["tlsChallenge"].is_table());
  }
}

}  // namespace
}  // namespace migrate
