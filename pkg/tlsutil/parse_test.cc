/*
 * Checks both parsers against a fixture certificate and against variants made from it. Edited
 * takes the fixture apart into a DER tree, lets a callback change the TBS certificate and writes
 * the tree back as PEM, which gives certificates with a chosen expiry or subject. The tests run
 * ParseCert and ParseCertExpiry on the same input and hold them to the same expiry or the same
 * message.
 */
#include "pkg/tlsutil/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/pem.h"
#include "platform/testutil/der_tree.h"
#include "platform/testutil/files.h"
#include "platform/text/base64.h"

namespace tlsutil {
namespace {

using platform::testutil::ReadFixture;

constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;

namespace der = platform::testutil::der;

// The fixture certificate after edit, as PEM. Only the signature no longer
// matches, which no parse here checks.
template <class Edit>
std::string Edited(Edit edit) {
  auto block = platform::crypto::DecodePem(ReadFixture("cert.pem"));
  EXPECT_TRUE(block);
  // EXPECT_TRUE records a failure but goes on, so the fallback keeps an empty optional from being
  // dereferenced.
  der::Node certificate = der::Parse(block ? block->bytes : "");
  edit(certificate[0]);
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  platform::text::AppendBase64(pem, der::Encode(certificate));
  return pem + "\n-----END CERTIFICATE-----\n";
}

std::string WithNotAfter(uint8_t tag, const std::string& text) {
  return Edited([&](der::Node& tbs) {
    // With the explicit version as child 0, child 4 of the TBS certificate is the validity, and
    // its child 1 is notAfter.
    der::Node& notAfter = tbs[4][1];
    // Checking the old text first shows that the indexes still reach the expiry if the fixture is
    // ever replaced.
    EXPECT_EQ("361213013533Z", notAfter.content);
    notAfter.tag = tag;
    notAfter.content = text;
  });
}

// The subject's common name as a BMPString of these bytes.
std::string WithBmpSubject(const std::string& characters) {
  return Edited([&](der::Node& tbs) {
    // The path is subject, first relative name, its first attribute, then the value that follows
    // the attribute's OID.
    der::Node& commonName = tbs[5][0][0][1];
    EXPECT_EQ("parse.example", commonName.content);
    commonName = der::Primitive(0x1E, characters);
  });
}

TEST(ParseCertTest, ParsesFirstBlock) {
  const std::string cert = ReadFixture("cert.pem");
  const int64_t notAfter = std::stoll(ReadFixture("cert.notafter"));
  const std::string inputs[] = {
      cert, "# issued for parse.example\n" + cert,
      cert + ReadFixture("truncated.pem"),  // blocks after the first unread
  };
  for (const std::string& input : inputs) {
    auto parsed = ParseCert(input);
    ASSERT_TRUE(parsed) << parsed.error().Message();
    EXPECT_EQ(notAfter, parsed->notAfter.unixSeconds);
    auto expiry = ParseCertExpiry(input);
    ASSERT_TRUE(expiry) << expiry.error().Message();
    EXPECT_EQ(notAfter, expiry->unixSeconds);
    EXPECT_EQ(0, expiry->offsetSeconds);
  }
}

// The expiry keeps the offset its text gives; the instant is the same
// whichever way it is written. ParseCert gives the same.
TEST(ParseCertExpiryTest, KeepsTheOffsetOfTheText) {
  const int64_t notAfter = std::stoll(ReadFixture("cert.notafter"));
  // The offset is local time minus UTC, so "-0530" is -(5 * 3600 + 30 * 60) = -19800. Its text,
  // 20:05:33 on the 12th, plus 5:30 is 01:35:33Z on the 13th, the fixture's own instant.
  const struct {
    uint8_t tag;
    std::string text;
    int64_t unixSeconds;
    int32_t offsetSeconds;
  } cases[] = {
      {kUtcTime, "361213013533Z", notAfter, 0},
      {kUtcTime, "361213023533+0100", notAfter, 3600},
      {kUtcTime, "361212200533-0530", notAfter, -19800},
      {kGeneralizedTime, "20361213013533Z", notAfter, 0},
      {kGeneralizedTime, "20361213133533+1200", notAfter, 43200},
      // 2036-12-01T00:00:00+01:00 is 2036-11-30T23:00:00Z.
      {kUtcTime, "361201000000+0100", 2111698800, 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string pem = WithNotAfter(c.tag, c.text);
    auto expiry = ParseCertExpiry(pem);
    ASSERT_TRUE(expiry) << expiry.error().Message();
    EXPECT_EQ(c.unixSeconds, expiry->unixSeconds);
    EXPECT_EQ(c.offsetSeconds, expiry->offsetSeconds);
    auto parsed = ParseCert(pem);
    ASSERT_TRUE(parsed) << parsed.error().Message();
    EXPECT_EQ(*expiry, parsed->notAfter);
  }
}

TEST(ParseCertTest, Errors) {
  struct Case {
    const char* name;
    std::string data;
    std::string message;  // a prefix for the X.509 parser's own texts
  };
  // The BMPString bytes begin with a NUL, so their length of 3 is given explicitly; they make one
  // two-byte character and half of another. In the key case a valid certificate follows, which
  // must not rescue the input.
  const Case cases[] = {
      {"empty", "", "unable to decode certificate"},
      {"no PEM", "MIIBbTCCARKgAwIBAgIBATAK", "unable to decode certificate"},
      {"key before certificate",
       ReadFixture("key.pem") + ReadFixture("cert.pem"), "invalid certificate"},
      {"type is not exact",
       "-----BEGIN X509 CERTIFICATE-----\nYQ==\n"
       "-----END X509 CERTIFICATE-----\n",
       "invalid certificate"},
      {"damaged DER", ReadFixture("truncated.pem"),
       "x509: malformed certificate: "},
      {"a name of an odd number of bytes in a BMPString",
       WithBmpSubject(std::string("\0a\xD8", 3)),
       "x509: invalid subject: invalid BMPString"},
      {"an expiry without its seconds' zone",
       WithNotAfter(kUtcTime, "3612130135"), "x509: malformed validity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseCert(c.data);
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().Message().starts_with(c.message))
        << parsed.error().Message();
    auto expiry = ParseCertExpiry(c.data);
    ASSERT_FALSE(expiry);
    // The messages are compared in full here, even where the table gives only a prefix.
    EXPECT_EQ(parsed.error().Message(), expiry.error().Message());
  }
}

}  // namespace
}  // namespace tlsutil
