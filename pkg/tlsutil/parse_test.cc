#include "pkg/tlsutil/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testutil/files.h"

namespace tlsutil {
namespace {

using platform::testutil::ReadFixture;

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
    EXPECT_EQ(notAfter, parsed->NotAfterUnix());
    auto expiry = ParseCertExpiry(input);
    ASSERT_TRUE(expiry) << expiry.error().Message();
    EXPECT_EQ(notAfter, *expiry);
  }
}

TEST(ParseCertTest, Errors) {
  struct Case {
    const char* name;
    std::string data;
    std::string message;  // a prefix for the X.509 parser's own texts
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseCert(c.data);
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().Message().starts_with(c.message))
        << parsed.error().Message();
    auto expiry = ParseCertExpiry(c.data);
    ASSERT_FALSE(expiry);
    EXPECT_EQ(parsed.error().Message(), expiry.error().Message());
  }
}

// Cut anywhere, the start of the data either gives what the whole data
// gives, message included, or says that it cannot tell; a certificate
// followed by its chain is settled where its own END line ends.
TEST(ParseCertExpiryOfStartTest, GivesWhatTheWholeGivesOrNothing) {
  const std::string cert = ReadFixture("cert.pem");
  const std::string key = ReadFixture("key.pem");
  const std::string truncated = ReadFixture("truncated.pem");
  const std::string inputs[] = {
      cert,
      "# issued for parse.example\n" + cert,
      cert + truncated,
      key + cert,
      truncated + cert,
      "-----BEGIN CERTIFICATE-----\nno end line\n" + cert,
      "-----BEGIN CERTIFICATE-----\nYQ==\n-----END CERTIFICATE----- x\n" + cert,
      "no PEM at all",
      "",
  };
  for (const std::string& data : inputs) {
    SCOPED_TRACE(data.substr(0, 60));
    const auto whole = ParseCertExpiry(data);
    for (size_t cut = 0; cut <= data.size(); ++cut) {
      const auto expiry = ParseCertExpiryOfStart(
          std::string_view(data).substr(0, cut), cut == data.size());
      if (!expiry) {
        ASSERT_NE(cut, data.size()) << "the whole data always settles";
        continue;
      }
      ASSERT_EQ(whole.has_value(), expiry->has_value()) << cut;
      if (whole) {
        EXPECT_EQ(*whole, **expiry) << cut;
      } else {
        EXPECT_EQ(whole.error().Message(), expiry->error().Message()) << cut;
      }
    }
  }
  const std::string chained = cert + cert;
  EXPECT_TRUE(ParseCertExpiryOfStart(
      std::string_view(chained).substr(0, cert.size()), false));
}

}  // namespace
}  // namespace tlsutil
