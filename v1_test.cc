/*
 * Checks the three v1 readers and challengeTypeName against small JSON documents, mostly as tables
 * of cases run in a loop. Successful reads are compared member by member, failures by their
 * complete message, so a changed record name or key in the field tables shows up here. The
 * certificate tests also check where the Base64 text lives, because a record may point into its
 * document. An ASSERT guards each first access to a result, since reading the value of a failed
 * one would be undefined.
 */
#include "v1.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace migrate {
namespace {

using platform::json::Document;

// Nanoseconds in a second, the unit in which durations are compared below.
constexpr int64_t kSecond = 1000000000;

// Covers two rules together: which documents count as having an ACME section, and which challenge
// wins when several are present. The lower-case document shows that keys match whatever their
// case, and the nested arrays and objects under TLSChallenge show that its members are skipped
// without an error.
TEST(ReadOldStatic, ACMESection) {
  const struct {
    std::string document;
    bool present;
    std::string challenge;
  } cases[] = {
      {R"({"ACME":{}})", true, ""},
      {R"({"Other":1})", false, ""},
      {R"({"ACME":null})", false, ""},
      {"null", false, ""},
      {R"({"acme":{"httpchallenge":{"entrypoint":"web"}}})", true, "http"},
      {R"({"ACME":{"HTTPChallenge":{},"DNSChallenge":{}}})", true, "http"},
      {R"({"ACME":{"TLSChallenge":{},"HTTPChallenge":{}}})", true, "http"},
      {R"({"ACME":{"TLSChallenge":{},"DNSChallenge":{}}})", true, "tls-alpn"},
      {R"({"ACME":{"TLSChallenge":{"a":[1],"b":{"c":null}}}})", true,
       "tls-alpn"},
      {R"({"ACME":{"DNSChallenge":{"Provider":"x"}}})", true, "dns"},
      {R"({"ACME":{"HTTPChallenge":null,"DNSChallenge":{}}})", true, "dns"},
  };
  for (const auto& c : cases) {
    auto got = readOldStatic(c.document);
    ASSERT_TRUE(got.has_value()) << c.document << ": " << got.error().Message();
    // This must stop the test on a mismatch, because the next step dereferences ACME whenever the
    // case expects it to be present.
    ASSERT_EQ(c.present, got->ACME.has_value()) << c.document;
    if (c.present) {
      EXPECT_EQ(c.challenge, challengeTypeName(*got->ACME)) << c.document;
    }
  }
}

// Sets the members of the ACME section to values other than their defaults, so a field bound to
// the wrong member is noticed. TLSChallenge is left out to show that an unnamed challenge stays
// absent, and "Global" to show that foreign sections are ignored.
TEST(ReadOldStatic, ReadsEveryACMEField) {
  auto got = readOldStatic(R"({
    "Global": {"Debug": true},
    "ACME": {
      "Email": "a@example.com",
      "Domains": [{"Main": "example.com", "SANs": ["www.example.com"]}, null],
      "Storage": "acme/account", "StorageFile": "/acme.json",
      "OnDemand": true, "OnHostRule": true,
      "CAServer": "https://ca.example/dir", "EntryPoint": "https",
      "KeyType": "RSA4096",
      "DNSChallenge": {"Provider": "p", "DelayBeforeCheck": "1m30s",
                       "Resolvers": ["1.1.1.1:53"],
                       "DisablePropagationCheck": true},
      "HTTPChallenge": {"EntryPoint": "http"},
      "DNSProvider": "old", "DelayDontCheckDNS": 30,
      "ACMELogging": true, "OverrideCertificates": true
    }})");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  ASSERT_TRUE(got->ACME.has_value());
  const oldACME& acme = *got->ACME;
  EXPECT_EQ("a@example.com", acme.Email);
  // The null in the list becomes a default Domain and is not dropped, so two entries are expected.
  const std::vector<types::Domain> domains = {
      {"example.com", {"www.example.com"}}, {}};
  EXPECT_EQ(domains, acme.Domains);
  EXPECT_EQ("acme/account", acme.Storage);
  EXPECT_EQ("/acme.json", acme.StorageFile);
  EXPECT_TRUE(acme.OnDemand);
  EXPECT_TRUE(acme.OnHostRule);
  EXPECT_EQ("https://ca.example/dir", acme.CAServer);
  EXPECT_EQ("https", acme.EntryPoint);
  EXPECT_EQ("RSA4096", acme.KeyType);
  ASSERT_TRUE(acme.DNSChallenge.has_value());
  EXPECT_EQ("p", acme.DNSChallenge->Provider);
  // "1m30s" is 60 + 30 = 90 seconds. Text needs a unit, whereas the bare 30 given for
  // DelayDontCheckDNS below is taken as 30 nanoseconds.
  EXPECT_EQ(90 * kSecond, acme.DNSChallenge->DelayBeforeCheck.Nanoseconds());
  EXPECT_EQ(std::vector<std::string>{"1.1.1.1:53"},
            acme.DNSChallenge->Resolvers);
  EXPECT_TRUE(acme.DNSChallenge->DisablePropagationCheck);
  ASSERT_TRUE(acme.HTTPChallenge.has_value());
  EXPECT_EQ("http", acme.HTTPChallenge->EntryPoint);
  EXPECT_FALSE(acme.TLSChallenge.has_value());
  EXPECT_EQ("old", acme.DNSProvider);
  EXPECT_EQ(30, acme.DelayDontCheckDNS.Nanoseconds());  // JSON numbers: ns
  EXPECT_TRUE(acme.ACMELogging);
  EXPECT_TRUE(acme.OverrideCertificates);
}

// Fields the migration never uses still fail the whole read.
TEST(ReadOldStatic, Failures) {
  // Messages use the spelling of the field tables, not the document's: "Main" is reported as
  // Domain.main. Duration errors carry no field name, and the one for null ends in a space because
  // there is no text to quote. In the last case the second object starts at offset 12, counted
  // from zero: eleven bytes of the first object, then a space.
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end of JSON input"},
      {R"({"ACME":{"OnDemand":"true"}})",
       "json: cannot unmarshal string into field oldACME.OnDemand of type "
       "bool"},
      {R"({"ACME":[]})",
       "json: cannot unmarshal array into field oldStatic.ACME of type "
       "oldACME"},
      {R"({"ACME":{"Domains":[{"Main":1}]}})",
       "json: cannot unmarshal number into field Domain.main of type string"},
      {R"({"ACME":{"DNSChallenge":{"DelayBeforeCheck":null}}})",
       "time: invalid duration "},
      {R"({"ACME":{"DNSChallenge":{"DelayBeforeCheck":"30"}}})",
       "time: missing unit in duration 30"},
      {R"({"ACME":{"DelayDontCheckDNS":true}})",
       "json: cannot unmarshal bool into value of type string"},
      {R"({"ACME":{}} {})",
       "invalid character '{' after top-level value at offset 12"},
  };
  for (const auto& [document, message] : cases) {
    auto got = readOldStatic(document);
    ASSERT_FALSE(got.has_value()) << document;
    EXPECT_EQ(message, got.error().Message()) << document;
  }
}

// Mixes known members with unknown ones at three depths ("key", "extra" and "Unknown") to show
// that they are skipped wherever they occur. "BODY" and "URI" differ in case from the table's keys
// and still match.
TEST(ReadOldAccount, ReadsRecordAndRegistration) {
  auto got = readOldAccount(R"({
    "Email": "a@example.com",
    "Registration": {
      "BODY": {"status": "valid", "contact": ["mailto:a@example.com"],
               "termsOfServiceAgreed": true, "orders": "https://o",
               "onlyReturnExisting": true,
               "externalAccountBinding": {
                 "protected": "x",
                 "payload": "y"
               },
               "key": {"kty": "RSA"}},
      "URI": "https://ca.example/acct/1",
      "extra": "dropped"
    },
    "PrivateKey": "AQID",
    "KeyType": "4096",
    "Name": "prod",
    "CAServer": "https://ca.example/dir",
    "Current": true,
    "Unknown": [1, 2]
  })");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ("a@example.com", got->Email);
  ASSERT_TRUE(got->Registration.has_value());
  // Values follow the declared order of the record's members. The last one of the body is raw
  // JSON, kept byte for byte with its line breaks and indentation, so reindenting the document
  // above breaks this comparison.
  const provider::acme::RegistrationRecord want{
      {"valid",
       {"mailto:a@example.com"},
       true,
       "https://o",
       true,
       "{\n                 \"protected\": \"x\",\n"
       "                 \"payload\": \"y\"\n               }"},
      "https://ca.example/acct/1"};
  EXPECT_EQ(want, *got->Registration);
  // The four characters of "AQID" stand for 0, 16, 8 and 3, six bits apiece, which regroup into
  // the bytes 1, 2 and 3.
  EXPECT_EQ(std::optional<std::string>("\x01\x02\x03"), got->PrivateKey);
  EXPECT_EQ("4096", got->KeyType);
  EXPECT_EQ("prod", got->Name);
  EXPECT_EQ("https://ca.example/dir", got->CAServer);
  EXPECT_TRUE(got->Current);
}

TEST(ReadOldAccount, PresenceOfKeyAndRegistration) {
  // An empty key and no key must stay distinct, as must an empty registration and none. A null
  // body leaves the registration present with default members. A null externalAccountBinding is
  // kept as the raw text "null", not as an empty string.
  const struct {
    std::string document;
    std::optional<std::string> key;
    bool registration;
    std::string binding;
  } cases[] = {
      {"{}", std::nullopt, false, ""},
      {"null", std::nullopt, false, ""},
      {R"({"PrivateKey":"","Registration":{}})", "", true, ""},
      {R"({"PrivateKey":null,"Registration":null})", std::nullopt, false, ""},
      {R"({"Registration":{"body":null}})", std::nullopt, true, ""},
      {R"({"Registration":{"body":{"externalAccountBinding":null}}})",
       std::nullopt, true, "null"},
  };
  for (const auto& c : cases) {
    auto got = readOldAccount(c.document);
    ASSERT_TRUE(got.has_value()) << c.document;
    EXPECT_EQ(c.key, got->PrivateKey) << c.document;
    ASSERT_EQ(c.registration, got->Registration.has_value()) << c.document;
    if (c.registration) {
      EXPECT_EQ(c.binding, got->Registration->Body.ExternalAccountBinding);
    }
  }
}

TEST(ReadOldAccount, Failures) {
  // In "not base64!" the space at index 3 is the first character outside the Base64 alphabet,
  // hence input byte 3.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"PrivateKey":"not base64!"})",
       "illegal base64 data at input byte 3"},
      {R"({"Registration":{"body":{"contact":"mailto:a"}}})",
       "json: cannot unmarshal string into field RegistrationBody.contact of "
       "type []string"},
      {R"({"Current":1})",
       "json: cannot unmarshal number into field oldAccount.Current of type "
       "bool"},
      {"", "unexpected end of JSON input"},
  };
  for (const auto& [document, message] : cases) {
    auto got = readOldAccount(document);
    ASSERT_FALSE(got.has_value()) << document;
    EXPECT_EQ(message, got.error().Message()) << document;
  }
}

// A certificate's document says whether it lasts: a plain view or a flag
// cannot.
template <class... Arguments>
constexpr bool kReadsCertificateFrom = requires(Arguments... arguments) {
  // The named parameters are lvalues, so a std::string can bind to the reference that receives the
  // PEM bytes. A call that does not compile makes the constant false instead of breaking the
  // build.
  readOldCertificate(arguments...);
};
static_assert(kReadsCertificateFrom<Document, std::string>);
// Stops the build if Document ever becomes implicitly constructible from a string_view, which
// would let a caller pass text without saying how long it lasts.
static_assert(!kReadsCertificateFrom<std::string_view, std::string>);
static_assert(!kReadsCertificateFrom<std::string_view, bool, std::string>);

// Canonical Base64 in a document that lasts is kept as a view of the text
// and goes out unchanged; anything else is kept decoded and goes out
// canonical, as it always did.
TEST(ReadOldCertificate, KeepsCanonicalBase64AsText) {
  // All four texts decode to "CERT". In the last group, "VA" carries twelve bits of which eight
  // are used; "VB" sets one of the four spare bits, so it decodes alike but is not canonical. The
  // escaped "=" gives canonical text only after unescaping, so the document holds no such run of
  // bytes to point at.
  struct Case {
    std::string json;  // the certificate member's value in the document
    bool canonical;    // and not escaped
    std::string encoded;
  } cases[] = {
      {R"("Q0VSVA==")", true, "Q0VSVA=="},
      {R"("Q0VSVB==")", false, "Q0VSVA=="},       // unused bits set
      {R"("Q0VS\nVA==")", false, "Q0VSVA=="},     // a line break
      {R"("Q0VSVA\u003d=")", false, "Q0VSVA=="},  // an escape
  };
  const struct {
    std::string name;
    Document (*document)(std::string_view);
    bool lends;  // a record may keep views of it
  } documents[] = {
      {"transient", Document::Transient, false},
      {"lasting", Document::Lasting, true},
  };
  // Its length is used below to find the certificate's text: 15 bytes, then the opening quote, so
  // the text starts at offset 16.
  const std::string prefix = R"({"Certificate":)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Has to stay alive and unchanged through the inner loop, since a record read from it as
    // lasting points into it.
    const std::string document = prefix + c.json + "}";
    for (const auto& d : documents) {
      SCOPED_TRACE(d.name);
      // Starts with leftover content to show that a read replaces the buffer and does not append
      // to it.
      std::string pem = "from an earlier read";
      auto got = readOldCertificate(d.document(document), pem);
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ("CERT", pem);
      ASSERT_TRUE(got->Certificate.has_value());
      EXPECT_EQ(d.lends && c.canonical, got->Certificate.IsText());
      std::string scratch;
      // The result may point into scratch, so both checks on it come before Decoded is given the
      // same buffer.
      std::string_view encoded = got->Certificate.Encoded(scratch);
      EXPECT_EQ(c.encoded, encoded);
      // Text is a view of the document itself.
      EXPECT_EQ(d.lends && c.canonical,
                encoded.data() == document.data() + prefix.size() + 1);
      EXPECT_EQ("CERT", got->Certificate.Decoded(scratch));
    }
  }
}

// Three reads share one pem buffer, in this order: a full record, a null document and a failure.
// The keys are written in mixed case.
TEST(ReadOldCertificate, Reads) {
  std::string pem;
  auto got = readOldCertificate(
      Document::Transient(
          R"({"domain":{"main":"a.example","sans":["b.example"]},
          "certificate":"Q0VSVA==","KEY":"S0VZ","accountname":"prod"})"),
      pem);
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ("CERT", pem);
  EXPECT_EQ((types::Domain{"a.example", {"b.example"}}), got->Domain);
  std::string scratch;
  ASSERT_TRUE(got->Certificate.has_value());
  EXPECT_EQ("CERT", got->Certificate.Decoded(scratch));
  ASSERT_TRUE(got->Key.has_value());
  EXPECT_EQ("KEY", got->Key.Decoded(scratch));
  EXPECT_EQ("prod", got->AccountName);

  // A null document succeeds with an empty record. It follows a read that left "CERT" in pem, so
  // the check below proves that the buffer was emptied.
  auto empty = readOldCertificate(Document::Transient("null"), pem);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ("", pem) << "nothing of the read before stays";
  EXPECT_EQ(types::Domain{}, empty->Domain);
  EXPECT_FALSE(empty->Certificate.has_value());
  EXPECT_FALSE(empty->Key.has_value());
  EXPECT_EQ("", empty->AccountName);

  auto bad =
      readOldCertificate(Document::Transient(R"({"Domain":"a.example"})"), pem);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(
      "json: cannot unmarshal string into field oldCertificate.Domain of type "
      "Domain",
      bad.error().Message());
}

}  // namespace
}  // namespace migrate
