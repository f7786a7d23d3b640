/*
 * Exercises the archive scan from entry names up to whole walks, on archives that are mostly built
 * in memory from lists of names and contents. Many cases run once as tar and once as zip, because
 * the two lend their content differently while the records found must be the same. The tests check
 * what the inventory holds, which exact messages and error identities come back, and whether
 * certificate text is a view of the archive bytes or a copy. Certificates with a real expiry come
 * from fixture files.
 */
#include "scan.h"

#include <gtest/gtest.h>

#include <optional>

#include "pkg/archive/archivereader/reader.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/certificate_edits.h"
#include "platform/testutil/files.h"
#include "platform/testutil/views.h"
#include "platform/text/base64.h"

namespace migrate {
namespace {

namespace errors = platform::errors;
using platform::crypto::CertificateTime;
using platform::testutil::Entries;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFixture;
using platform::testutil::ViewsInto;

// The match is on the plain ending, with no folder or slash asked for, so myaccount.json passes.
// It is also case-sensitive and allows nothing after the ending.
TEST(EntryNamesTest, AccountTestLooksOnlyAtTheEnd) {
  struct Case {
    const char* name;
    bool want;
  } cases[] = {
      {"acme/prod/account.json", true},
      {"account.json", true},
      {"backup/account.json", true},
      {"myaccount.json", true},
      {"acme/prod/Account.json", false},
      {"account.json.bak", false},
      {"account.jso", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, isAccountEntry(c.name)) << c.name;
}

// The two character sets differ: a directory takes lower-case letters and hyphens but no digits,
// an identifier takes lower-case letters and digits but no hyphens. So legacy-ops and x7k9 match
// in their own places, while prod2 and ab-c are refused. Empty parts, extra slashes and anything
// before acme/ or after .json are refused too.
TEST(EntryNamesTest, CertificatePatternTakesDirectoryAndIdentifier) {
  struct Case {
    const char* name;
    const char* directory;  // nullptr: no match
    const char* identifier;
  } cases[] = {
      {"acme/prod/certificates/abc.json", "prod", "abc"},
      {"acme/legacy-ops/certificates/x7k9.json", "legacy-ops", "x7k9"},
      {"acme/-/certificates/0.json", "-", "0"},
      {"acme/prod/certificates/account.json", "prod", "account"},
      {"./acme/prod/certificates/abc.json", nullptr, nullptr},
      {"acme/Prod/certificates/abc.json", nullptr, nullptr},
      {"acme/prod2/certificates/abc.json", nullptr, nullptr},
      {"acme/pr_od/certificates/abc.json", nullptr, nullptr},
      {"acme/prod/certificates/ab-c.json", nullptr, nullptr},
      {"acme/prod/certificates/ABC.json", nullptr, nullptr},
      {"acme/prod/certificates/.json", nullptr, nullptr},
      {"acme//certificates/abc.json", nullptr, nullptr},
      {"acme/prod/certificates/abc.json\n", nullptr, nullptr},
      {"acme/prod/certificates/abc.jsonx", nullptr, nullptr},
      {"acme/prod/certificates/a/b.json", nullptr, nullptr},
      {"acme/prod//certificates/abc.json", nullptr, nullptr},
      {"xacme/prod/certificates/abc.json", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string_view directory, identifier;
    bool matched = matchCertificateEntry(c.name, directory, identifier);
    // The outputs are compared only after a match, since a failed match may leave directory
    // already filled.
    EXPECT_EQ(c.directory != nullptr, matched) << c.name;
    if (matched && c.directory) {
      EXPECT_EQ(c.directory, directory);
      EXPECT_EQ(c.identifier, identifier);
      // The name is made again from its parts.
      EXPECT_EQ(c.name, certificateEntryName(directory, identifier));
    }
  }
}

// Holds no Certificate field, so the entry that uses it shows that a record without a certificate
// is still kept under its directory.
const std::string kCert =
    R"({"Domain":{"Main":"a.example.com"},"AccountName":"x"})";

// Of the nine entries, three give accounts and four give certificates, with
// acme/prod/certificates/account.json counted in both. The two entries whose content is not JSON
// match neither name pattern; the walk succeeds only because such entries are passed over without
// being decoded.
TEST(FindACMEResourcesTest, CollectsAccountsAndCertificatesInOneWalk) {
  for (std::string type : {"tar", "zip"}) {
    std::string bytes = MakeArchive(
        type, {{"version", "1"},
               {"acme/prod/account.json", R"({"Name":"prod","Email":"a@x"})"},
               {"old/account.json", R"({"Name":"prod","Email":"b@x"})"},
               {"acme/prod/certificates/abc.json",
                R"({"Domain":{"Main":"first.example.com"}})"},
               {"acme/prod/certificates/abc.json",
                R"({"Domain":{"Main":"second.example.com"}})"},
               {"acme/prod/certificates/account.json",
                R"({"Name":"both","Domain":{"Main":"both.example.com"}})"},
               {"acme/other/certificates/x1.json", kCert},
               {"acme/Prod/certificates/abc.json", "not json"},
               {"cluster/state.json", "not json either"}});
    auto inventory = findACMEResources(bytes, type);
    ASSERT_TRUE(inventory.has_value()) << inventory.error().Message();
    // Two accounts share the name prod, and both stay, in archive order: the scan does not merge
    // accounts by name.
    ASSERT_EQ(3u, inventory->accounts.size());
    EXPECT_EQ("a@x", inventory->accounts[0].Email);
    EXPECT_EQ("b@x", inventory->accounts[1].Email);
    EXPECT_EQ("both", inventory->accounts[2].Name);
    ASSERT_EQ(2u, inventory->certificates.size());
    const auto& prod = inventory->certificates.at("prod");
    // Three certificate entries lie under prod, but two share the identifier abc, so two records
    // remain and the later entry's domain is the one found.
    ASSERT_EQ(2u, prod.size());
    EXPECT_EQ("second.example.com", prod.at("abc").record.Domain.Main);
    EXPECT_EQ("both.example.com", prod.at("account").record.Domain.Main);
    EXPECT_EQ(1u, inventory->certificates.at("other").size());
  }
}

// Zero bytes read as a tar archive with no entries, which is a success and not a read error.
TEST(FindACMEResourcesTest, EmptyArchiveGivesAnEmptyInventory) {
  auto inventory = findACMEResources("", "tar");
  ASSERT_TRUE(inventory.has_value());
  EXPECT_TRUE(inventory->accounts.empty());
  EXPECT_TRUE(inventory->certificates.empty());
}

// The last case names an entry that is both an account and a certificate. Its Current value is bad
// for the account, which is read first, so the message speaks of the account and the certificate
// is never tried.
TEST(FindACMEResourcesTest, FailuresCarryTheirCause) {
  struct Case {
    Entries entries;
    std::string prefix;
  } cases[] = {
      {{{"acme/prod/account.json", ""}},
       "unable to unmarshal old ACME account: "},
      {{{"acme/prod/account.json", R"({"PrivateKey":"not base64!"})"}},
       "unable to unmarshal old ACME account: "},
      {{{"acme/prod/certificates/abc.json", "{"}},
       "unable to unmarshal old ACME certificate: "},
      {{{"acme/prod/certificates/account.json", R"({"Current":"yes"})"}},
       "unable to unmarshal old ACME account: "},
  };
  for (const auto& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      auto inventory = findACMEResources(MakeArchive(type, c.entries), type);
      ASSERT_FALSE(inventory.has_value()) << c.prefix;
      const std::string& message = inventory.error().Message();
      EXPECT_TRUE(message.starts_with(c.prefix)) << message;
      // Something must follow the prefix, so a message that lost its cause would fail here.
      EXPECT_GT(message.size(), c.prefix.size());
    }
  }
}

// Tar works in blocks of 512 bytes: the header of version starts at 0, its content at 512, the
// header of big at 1024 and its content at 1536. The first cut falls 100 bytes into the content of
// big, the second 100 bytes into its header.
TEST(FindACMEResourcesTest, ReadFailuresKeepTheReaderErrorReachable) {
  std::string bytes =
      MakeArchive("tar", {{"version", "1"}, {"big", std::string(2000, 'x')}});
  // The entry big matches no pattern, so its content is not asked for by the step; the failure
  // comes from the reader as it moves through the archive, and the message carries the entry's
  // name.
  auto inventory = findACMEResources(bytes.substr(0, 1536 + 100), "tar");
  ASSERT_FALSE(inventory.has_value());
  EXPECT_EQ(
      "unable to read next file in archive: big: unable to read "
      "compressed file: unexpected EOF",
      inventory.error().Message());
  // With the header itself cut short there is no entry name to report, so the cause follows the
  // phrase directly.
  auto cutHeader = findACMEResources(bytes.substr(0, 1024 + 100), "tar");
  ASSERT_FALSE(cutHeader.has_value());
  EXPECT_EQ("unable to read next file in archive: unexpected EOF",
            cutHeader.error().Message());
  EXPECT_TRUE(errors::Is(cutHeader.error(), errors::UnexpectedEOF()));
}

// The cases fail at three successive stages: creating the reader, finding config.json, and
// decoding it. None carries a further phrase in front, because these messages are used as they
// are. Only the beginning is compared, which leaves the JSON decoder free to add detail after it.
TEST(FindOldACMECfgTest, StaticConfigurationFailuresAreWholeMessages) {
  struct Case {
    std::string type, bytes, message;
  } cases[] = {
      {"gz", "",
       "unable to create archive reader: unknown archive type \"gz\""},
      {"tar", MakeArchive("tar", {{"version", "1"}}),
       "unable to find static configuration file: file not found"},
      {"zip", MakeArchive("zip", {{"config.json", "{\"ACME\":1}"}}),
       "json: cannot unmarshal number"},
  };
  for (const auto& c : cases) {
    auto acme = findOldACMECfg(c.bytes, c.type);
    ASSERT_FALSE(acme.has_value()) << c.message;
    EXPECT_TRUE(acme.error().Message().starts_with(c.message))
        << acme.error().Message();
  }
}

// main tells a reader that cannot be created from every other failure by
// the error's identity.
TEST(FindACMEResourcesTest, AReaderThatCannotBeCreatedIsKnownByIdentity) {
  // Empty bytes are a valid tar archive, so the failure here is due to the type name alone.
  auto inventory = findACMEResources("", "gz");
  ASSERT_FALSE(inventory.has_value());
  EXPECT_TRUE(errors::Is(inventory.error(), errReaderNotCreated()));
  EXPECT_EQ("unable to create archive reader: unknown archive type \"gz\"",
            inventory.error().Message());
  auto damaged = findACMEResources("x", "zip");
  ASSERT_FALSE(damaged.has_value());
  EXPECT_TRUE(errors::Is(damaged.error(), errReaderNotCreated()));
  EXPECT_EQ(
      "unable to create archive reader: unable to create reader: zip: not a "
      "valid zip file",
      damaged.error().Message());
  // The same single byte that fails as zip while the reader is created fails as tar only once
  // entries are read, so this error must not carry the identity.
  auto walk = findACMEResources("x", "tar");
  ASSERT_FALSE(walk.has_value());
  EXPECT_FALSE(errors::Is(walk.error(), errReaderNotCreated()));
  // The static configuration path opens its reader through the same helper, so its failure has the
  // same identity.
  auto config = findOldACMECfg("", "gz");
  ASSERT_FALSE(config.has_value());
  EXPECT_TRUE(errors::Is(config.error(), errReaderNotCreated()));
}

// The inventory borrows from the archive bytes and from nothing else: a
// certificate of an entry stored as is keeps its Base64 text as a view of
// them, one inflated into the reader's buffer keeps bytes of its own, and
// each certificate still holds its own text after the walk went on.
TEST(FindACMEResourcesTest, TheInventoryBorrowsOnlyTheArchiveBytes) {
  // pems[i] is the decoded form of texts[i]. The first has 17 bytes and so needs one padding
  // character; the others have 18 and 9, multiples of three, and need none.
  const std::string texts[] = {
      "Zmlyc3QgY2VydGlmaWNhdGU=", "c2Vjb25kIGNlcnRpZmljYXRl", "dGhpcmQgb25l"};
  const std::string pems[] = {"first certificate", "second certificate",
                              "third one"};
  Entries entries = {{"acme/prod/account.json", R"({"Name":"prod"})"}};
  // The key takes the texts in reverse order: c0 pairs text 0 with key 2, and c2 pairs text 2 with
  // key 0. A mix-up of the two fields, or of neighbouring entries, would therefore show.
  for (size_t i = 0; i < 3; ++i) {
    entries.push_back({"acme/prod/certificates/c" + std::to_string(i) + ".json",
                       R"({"Certificate":")" + texts[i] + R"(","Key":")" +
                           texts[2 - i] + R"("})"});
  }
  const struct {
    std::string type;
    bool stored;  // its entries are lent as the archive's own bytes
  } cases[] = {{"tar", true}, {"zip", false}};  // MakeArchive's zip deflates
  for (const auto& [type, stored] : cases) {
    SCOPED_TRACE(type);
    // Must outlive the inventory, whose certificates may be views of it; being declared first, it
    // is destroyed last.
    const std::string bytes = MakeArchive(type, entries);
    auto inventory = findACMEResources(bytes, type);
    ASSERT_TRUE(inventory.has_value()) << inventory.error().Message();
    const certificatesByID& certificates = inventory->certificates.at("prod");
    ASSERT_EQ(3u, certificates.size());
    for (size_t i = 0; i < 3; ++i) {
      const oldCertificate& certificate =
          certificates.at("c" + std::to_string(i)).record;
      std::string scratch;
      EXPECT_EQ(pems[i], certificate.Certificate.Decoded(scratch));
      EXPECT_EQ(pems[2 - i], certificate.Key.Decoded(scratch));
      EXPECT_EQ(stored, certificate.Certificate.IsText());
      // For zip the record holds decoded bytes, yet it must still give the same text as the entry
      // did; only where that text lives differs.
      const std::string_view text = certificate.Certificate.Encoded(scratch);
      EXPECT_EQ(texts[i], text);
      EXPECT_EQ(stored, ViewsInto(text, bytes));
    }
  }
}

std::string base64(const std::string& bytes) {
  std::string text;
  platform::text::AppendBase64(text, bytes);
  return text;
}

// The text goes into the JSON string as it is, so a caller that wants a line break must pass it
// already escaped. The key is the same fixture every time.
std::string certificateEntry(const std::string& certificateText) {
  return R"({"Domain":{"Main":"a.example"},"Certificate":")" + certificateText +
         R"(","Key":")" + base64(ReadFixture("ec.key")) + R"("})";
}

// The walk reads each certificate's expiry right after its record, with the
// offset its text gives, from the bytes it decoded as it read the record:
// the archive's own canonical text stays a view of it (tar), what the
// reader lends from its buffer is kept decoded (zip), and non-canonical
// text is kept decoded everywhere. A certificate that fails keeps nothing
// but its record, whoever owns it; one without a certificate keeps nothing
// of the certificate read before it.
TEST(FindACMEResourcesTest, EachCertificateKeepsItsExpiry) {
  // Two fixtures with different expiry times, so that a value left over from a neighbouring
  // certificate can be told apart.
  const std::string ec = ReadFixture("ec.crt");
  const std::string rsa = ReadFixture("rsa.crt");
  const std::string offset = platform::testutil::der::WithNotAfter(
      ec, platform::testutil::der::kUtcTime, "361201000000+0100");
  std::string lines = base64(ec);
  // Inserts a backslash and an n, two characters that the JSON decoder turns into one line feed.
  // The decoded text then differs from the archive's bytes and cannot be a view of them.
  lines.insert(64, "\\n");  // an escaped line break: not canonical
  // The times are seconds since 1970 with an offset in seconds. Midnight of 2036-12-01 at +01:00
  // is 23:00 UTC the day before, hence 2111698800 and 3600. The chain case holds the rsa block
  // before the ec block and expects the same value as rsa alone in the last case.
  const struct {
    std::string identifier;
    std::string entry;
    bool canonical;  // the certificate's text is canonical, unescaped
    std::optional<CertificateTime> notAfter;
  } cases[] = {
      {"ec", certificateEntry(base64(ec)), true,
       CertificateTime{2112744765, 0}},
      // 2036-12-01T00:00:00+01:00
      {"offset", certificateEntry(base64(offset)), true,
       CertificateTime{2111698800, 3600}},
      // The first block alone counts.
      {"chain", certificateEntry(base64(rsa + ec)), true,
       CertificateTime{1868664765, 0}},
      // Right after a certificate that parses, under either folder.
      {"absent",
       R"({"Domain":{"Main":"a.example"},"Key":")" +
           base64(ReadFixture("ec.key")) + R"("})",
       false, std::nullopt},
      {"lines", certificateEntry(lines), false, CertificateTime{2112744765, 0}},
      {"nopem", certificateEntry(base64("no PEM here")), true, std::nullopt},
      {"notacertificate", certificateEntry(base64(ReadFixture("ec.key"))), true,
       std::nullopt},
      {"last", certificateEntry(base64(rsa)), true,
       CertificateTime{1868664765, 0}},
  };
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    Entries entries = {{"acme/prod/account.json", R"({"Name":"prod"})"}};
    // Entries are read in this order, not in the map's order, so the absent case directly follows
    // the chain case and would show 1868664765 if the shared scratch kept its old bytes.
    for (const auto& c : cases) {
      entries.push_back(
          {"acme/prod/certificates/" + c.identifier + ".json", c.entry});
      // The same under a folder no account owns: kept alike, never parsed
      // by anyone but the walk.
      entries.push_back(
          {"acme/orphan/certificates/" + c.identifier + ".json", c.entry});
    }
    const std::string bytes = MakeArchive(type, entries);
    auto inventory = findACMEResources(bytes, type);
    ASSERT_TRUE(inventory.has_value()) << inventory.error().Message();
    for (const char* directory : {"prod", "orphan"}) {
      const certificatesByID& certificates =
          inventory->certificates.at(directory);
      // Certificates whose expiry cannot be read count here too: they are kept as records, not
      // dropped.
      ASSERT_EQ(std::size(cases), certificates.size());
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(directory) + "/" + c.identifier);
        const scannedCertificate& scanned = certificates.at(c.identifier);
        EXPECT_EQ(c.notAfter, scanned.notAfter);
        EXPECT_EQ("a.example", scanned.record.Domain.Main);
        EXPECT_TRUE(scanned.record.Key.has_value());
        // Only tar lends the archive's own bytes, and only unescaped canonical text can be used
        // from them as it is. The nopem case is therefore a view under tar although it has no
        // expiry.
        const bool view = type == "tar" && c.canonical;
        EXPECT_EQ(view, scanned.record.Certificate.IsText());
        std::string scratch;
        EXPECT_EQ(view, ViewsInto(scanned.record.Certificate.Encoded(scratch),
                                  bytes));
      }
    }
  }
}

// The walk's step takes one entry at a time: a walk that goes on past a
// failure gets each failing entry's message, and the inventory holds what
// the other entries added.
TEST(AddEntryToInventoryTest, TakesOneEntryAtATime) {
  // Three entries fail: b.json is cut-off JSON, the account in acme/bad has a number for its name,
  // and c.json holds three Base64 characters where a group needs four. The entry elsewhere.json is
  // passed over, and d.json succeeds although its certificate has no PEM block.
  const std::string ec = ReadFixture("ec.crt");
  const Entries entries = {
      {"acme/prod/account.json", R"({"Name":"prod"})"},
      {"acme/prod/certificates/a.json", certificateEntry(base64(ec))},
      {"acme/prod/certificates/b.json", "{"},
      {"acme/bad/account.json", R"({"Name":1})"},
      {"acme/prod/certificates/c.json", certificateEntry("QQ=")},
      {"elsewhere.json", "not json"},
      {"acme/prod/certificates/d.json", certificateEntry(base64("no PEM"))},
  };
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    const std::string bytes = MakeArchive(type, entries);
    auto reader = archivereader::New(bytes, type);
    ASSERT_TRUE(reader.has_value());
    archivereader::CloseOnReturn closeReader(**reader);
    acmeInventory inventory;
    // Inventory and scratch belong to the caller and are shared by all the steps; a failed step
    // must leave both fit for the next entry.
    scanScratch scratch;
    std::vector<std::string> failures;
    // The end of the archive also comes as a result without an entry, which ends the loop.
    for (auto entry = (*reader)->ReadNext(); entry;
         entry = (*reader)->ReadNext()) {
      if (errors::Error err = addEntryToInventory(*entry, inventory, scratch)) {
        // The name is copied into the message before the loop reads the next entry.
        failures.push_back(std::string(entry->name) + ": " + err.Message());
      }
    }
    // The messages come in archive order and are the ones the full walk would give for these
    // entries.
    EXPECT_EQ((std::vector<std::string>{
                  "acme/prod/certificates/b.json: unable to unmarshal old "
                  "ACME certificate: unexpected end of JSON input",
                  "acme/bad/account.json: unable to unmarshal old ACME "
                  "account: json: cannot unmarshal number into field "
                  "oldAccount.Name of type string",
                  "acme/prod/certificates/c.json: unable to unmarshal old "
                  "ACME certificate: illegal base64 data at input byte 3",
              }),
              failures);
    // The account in acme/bad failed to decode before anything was stored, so only prod is
    // present.
    ASSERT_EQ(1u, inventory.accounts.size());
    EXPECT_EQ("prod", inventory.accounts[0].Name);
    const certificatesByID& prod = inventory.certificates.at("prod");
    // Only a and d remain: b and c failed before they reached the map.
    ASSERT_EQ(2u, prod.size());
    EXPECT_EQ(CertificateTime({2112744765, 0}), prod.at("a").notAfter);
    // Stored without an expiry, and not with the one read from a.json.
    EXPECT_EQ(std::nullopt, prod.at("d").notAfter);
  }
}

// A missing key, a null document and a null section all count as not enabled, which is an error of
// its own and not a decoding failure.
TEST(FindOldACMECfgTest, AbsentSectionIsNotEnabled) {
  for (std::string config : {"{}", "null", R"({"ACME":null})"}) {
    auto acme =
        findOldACMECfg(MakeArchive("tar", {{"config.json", config}}), "tar");
    ASSERT_FALSE(acme.has_value()) << config;
    EXPECT_EQ("ACME not enabled", acme.error().Message());
  }
  // The keys are written in lower case and still fill ACME, HTTPChallenge and EntryPoint, so field
  // names are matched without regard to case.
  auto acme = findOldACMECfg(
      MakeArchive("zip",
                  {{"config.json",
                    R"({"acme":{"httpchallenge":{"entrypoint":"web"}}})"}}),
      "zip");
  ASSERT_TRUE(acme.has_value());
  EXPECT_EQ("web", acme->HTTPChallenge->EntryPoint);
}

}  // namespace
}  // namespace migrate
