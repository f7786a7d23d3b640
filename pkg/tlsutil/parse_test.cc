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

}  // namespace
}  // namespace tlsutil
