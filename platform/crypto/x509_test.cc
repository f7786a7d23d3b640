#include "platform/crypto/x509.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/library_reading.h"
#include "platform/crypto/pem.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;

std::string CertificateDer(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block);
  return block ? block->bytes : "";
}

TEST(ParseCertificateDerTest, GivesTheExpiryAndTheKeyAsDecoded) {
  const int64_t notAfter = std::stoll(ReadFixture("ec.cert.notafter"));
  auto ec = ParseCertificateDer(CertificateDer("ec.cert.pem"));
  ASSERT_TRUE(ec) << ec.error().Message();
  EXPECT_EQ(notAfter, ec->notAfter.unixSeconds);
  EXPECT_EQ(0, ec->notAfter.offsetSeconds);
  EXPECT_EQ(KeyAlgorithm::kEc, ec->publicKey.algorithm);
  EXPECT_EQ("prime256v1", ec->publicKey.curve);
  ASSERT_EQ(65u, ec->publicKey.point.size());
  EXPECT_EQ('\x04', ec->publicKey.point[0]);

  auto rsa = ParseCertificateDer(CertificateDer("rsa.cert.pem"));
  ASSERT_TRUE(rsa) << rsa.error().Message();
  EXPECT_EQ(KeyAlgorithm::kRsa, rsa->publicKey.algorithm);
  EXPECT_EQ(std::string("\x01\x00\x01", 3), rsa->publicKey.exponent);
  // 2048 bits, and the zero byte that keeps them positive.
  EXPECT_EQ(257u, rsa->publicKey.modulus.size());

  auto ed25519 = ParseCertificateDer(CertificateDer("ed25519.cert.pem"));
  ASSERT_TRUE(ed25519) << ed25519.error().Message();
  EXPECT_EQ(KeyAlgorithm::kEd25519, ed25519->publicKey.algorithm);
  EXPECT_EQ(32u, ed25519->publicKey.point.size());
}

TEST(ParseCertificateDerTest, RefusesDamagedDer) {
  std::string der = CertificateDer("ec.cert.pem");
  struct Case {
    const char* name;
    std::string der;
    std::string message;
  };
  const Case cases[] = {
      {"empty", "",
       "x509: malformed certificate: certificate: missing element"},
      {"cut short", der.substr(0, der.size() - 1),
       "x509: malformed certificate: certificate: truncated"},
      {"not DER", "hello",
       "x509: malformed certificate: certificate: unexpected tag"},
      {"trailing byte", der + '\0', "x509: trailing data"},
      {"truncated fixture", CertificateDer("truncated.cert.pem"),
       "x509: malformed certificate: certificate: truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cert = ParseCertificateDer(c.der);
    ASSERT_FALSE(cert);
    EXPECT_EQ(c.message, cert.error().Message());
  }
}

// The expiry alone must accept and refuse exactly what the full parse does,
// with the same messages and the same expiry; single-byte damage all over
// two real certificates (EC and RSA) covers every part of the structure.
// Where the library reads a damaged certificate that both accept, it reads
// the same expiry.
TEST(ParseCertificateNotAfterTest, AgreesWithTheFullParse) {
  for (const char* fixture : {"ec.cert.pem", "rsa.cert.pem"}) {
    SCOPED_TRACE(fixture);
    const std::string der = CertificateDer(fixture);
    std::vector<std::string> inputs = {der,
                                       "",
                                       "hello",
                                       der + '\0',
                                       der.substr(0, der.size() - 1),
                                       CertificateDer("truncated.cert.pem")};
    for (size_t at = 0; at < der.size(); ++at) {
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        std::string damaged = der;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        inputs.push_back(std::move(damaged));
      }
    }
    size_t accepted = 0;
    size_t readByTheLibrary = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
      auto full = ParseCertificateDer(inputs[i]);
      auto notAfter = ParseCertificateNotAfter(inputs[i]);
      ASSERT_EQ(full.has_value(), notAfter.has_value()) << "input " << i;
      if (!full) {
        EXPECT_EQ(full.error().Message(), notAfter.error().Message())
            << "input " << i;
        continue;
      }
      ++accepted;
      EXPECT_EQ(full->notAfter, *notAfter) << "input " << i;
      if (const auto library = LibraryNotAfter(inputs[i])) {
        ++readByTheLibrary;
        EXPECT_EQ(*library, notAfter->unixSeconds) << "input " << i;
      }
    }
    // Damage inside the signature or a name's text still parses.
    EXPECT_LT(1u, accepted);
    EXPECT_LT(1u, readByTheLibrary);
  }
}

}  // namespace
}  // namespace platform::crypto
