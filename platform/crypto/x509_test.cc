#include "platform/crypto/x509.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/pem.h"
#include "platform/crypto/read_fixture_test_util.h"

namespace platform::crypto {
namespace {

std::string CertificateDer(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block);
  return block ? block->bytes : "";
}

TEST(ParseCertificateDerTest, GivesExpiryInUnixSeconds) {
  auto cert = ParseCertificateDer(CertificateDer("ec.cert.pem"));
  ASSERT_TRUE(cert) << cert.error().Message();
  ASSERT_NE(nullptr, cert->Handle());
  EXPECT_EQ(std::stoll(ReadFixture("ec.cert.notafter")), cert->NotAfterUnix());
}

TEST(ParseCertificateDerTest, RefusesDamagedDer) {
  std::string der = CertificateDer("ec.cert.pem");
  struct Case {
    const char* name;
    std::string der;
    std::string message;
  };
  const Case cases[] = {
      {"empty", "", "x509: malformed certificate: "},
      {"cut short", der.substr(0, der.size() - 1),
       "x509: malformed certificate: "},
      {"not DER", "hello", "x509: malformed certificate: "},
      {"trailing byte", der + '\0', "x509: trailing data"},
      {"truncated fixture", CertificateDer("truncated.cert.pem"),
       "x509: malformed certificate: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cert = ParseCertificateDer(c.der);
    ASSERT_FALSE(cert);
    EXPECT_TRUE(cert.error().Message().starts_with(c.message))
        << cert.error().Message();
  }
}

}  // namespace
}  // namespace platform::crypto
