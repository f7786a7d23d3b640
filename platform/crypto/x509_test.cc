#include "platform/crypto/x509.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/openssl_handles.h"
#include "platform/crypto/pem.h"
#include "platform/testutil/der_tree.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

namespace tree = platform::testutil::der;

using platform::testutil::ReadFixture;

std::string CertificateDer(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block);
  return block ? block->bytes : "";
}

TEST(ParseCertificateDerTest, GivesExpiryInUnixSeconds) {
  auto cert = ParseCertificateDer(CertificateDer("ec.cert.pem"));
  ASSERT_TRUE(cert) << cert.error().Message();
  ASSERT_NE(nullptr, cert->Object().x509);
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

// The expiry alone must accept and refuse exactly what the full parse does,
// with the same messages, and the library must read the same expiry from
// what both accept; single-byte damage all over two real certificates (EC
// and RSA) covers every part of the structure.
TEST(ParseCertificateExpiryTest, AgreesWithTheFullParse) {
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
    for (size_t i = 0; i < inputs.size(); ++i) {
      auto full = ParseCertificateDer(inputs[i]);
      auto expiry = ParseCertificateExpiry(inputs[i]);
      ASSERT_EQ(full.has_value(), expiry.has_value()) << "input " << i;
      if (full) {
        ++accepted;
        EXPECT_EQ(full->NotAfterUnix(), *expiry) << "input " << i;
        EXPECT_EQ(LibraryNotAfterUnix(*full), *expiry) << "input " << i;
      } else {
        EXPECT_EQ(full.error().Message(), expiry.error().Message())
            << "input " << i;
      }
    }
    // Damage inside the signature or a name's text still parses.
    EXPECT_LT(1u, accepted);
  }
}

TEST(ParseCertificateExpiryTest, RefusesAKeyThatDoesNotDecode) {
  // The library's parse skips a key that does not decode; the strict check
  // before it refuses the certificate, on both paths alike. An EC point
  // that starts with 0x05 is no valid point encoding.
  std::string der = CertificateDer("ec.cert.pem");
  size_t point = der.find(std::string("\x03\x42\x00\x04", 4));
  ASSERT_NE(std::string::npos, point);
  der[point + 3] = 0x05;
  const std::string message =
      "x509: invalid elliptic curve public key: point is not in uncompressed "
      "form";
  auto full = ParseCertificateDer(der);
  ASSERT_FALSE(full);
  EXPECT_EQ(message, full.error().Message());
  auto expiry = ParseCertificateExpiry(der);
  ASSERT_FALSE(expiry);
  EXPECT_EQ(message, expiry.error().Message());
}

TEST(ParseCertificateNotAfterTest, GivesTheOffsetOfTheText) {
  // The fixture's expiry, written an hour east of UTC.
  tree::Node certificate = tree::Parse(CertificateDer("ec.cert.pem"));
  tree::Node& notAfter = certificate[0][4][1];
  ASSERT_EQ("361213013356Z", notAfter.content);
  notAfter.content = "361213023356+0100";
  const std::string der = tree::Encode(certificate);

  const int64_t expected = std::stoll(ReadFixture("ec.cert.notafter"));
  auto time = ParseCertificateNotAfter(der);
  ASSERT_TRUE(time) << time.error().Message();
  EXPECT_EQ(expected, time->unixSeconds);
  EXPECT_EQ(3600, time->offsetSeconds);
  auto parsed = ParseCertificateDer(der);
  ASSERT_TRUE(parsed) << parsed.error().Message();
  EXPECT_EQ(expected, parsed->NotAfter().unixSeconds);
  EXPECT_EQ(3600, parsed->NotAfter().offsetSeconds);
  EXPECT_EQ(expected, parsed->NotAfterUnix());
}

// A BMPString holds characters of the Basic Multilingual Plane: a surrogate
// is none, alone or in a pair, and the library refuses the certificate. The
// strict reader refuses it too, so the expiry alone and the full parse give
// the same message; a name of plain characters stands on both paths.
TEST(ParseCertificateDerTest, AgreesWithTheLibraryOnSurrogatesInABMPString) {
  const struct {
    const char* name;
    std::string characters;  // ten bytes in place of "ec.example"
    bool accepted;
  } cases[] = {
      {"plain characters", std::string("\0e\0c\0.\0a\0b", 10), true},
      {"the last character below the surrogates",
       std::string("\0e\0c\xD7\xFF\0a\0b", 10), true},
      {"the first character above them",
       std::string("\0e\0c\xE0\x00\0a\0b", 10), true},
      {"half a pair, high", std::string("\0e\0c\xD8\x00\0a\0b", 10), false},
      {"half a pair, low", std::string("\0e\0c\xDF\xFF\0a\0b", 10), false},
      {"a whole pair", std::string("\0e\0c\xD8\x3D\xDE\x00\0a", 10), false},
      {"a pair the wrong way round",
       std::string("\0e\0c\xDE\x00\xD8\x3D\0a", 10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The subject's UTF8String "ec.example" (10 bytes) becomes a BMPString
    // of the same length.
    std::string der = CertificateDer("ec.cert.pem");
    const size_t at = der.rfind("ec.example");
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(0x0C, der[at - 2]);
    der[at - 2] = 0x1E;
    der.replace(at, 10, c.characters);
    auto expiry = ParseCertificateExpiry(der);
    auto full = ParseCertificateDer(der);
    ASSERT_EQ(c.accepted, expiry.has_value());
    ASSERT_EQ(c.accepted, full.has_value());
    if (c.accepted) {
      EXPECT_EQ(*expiry, full->NotAfterUnix());
      continue;
    }
    EXPECT_EQ("x509: invalid subject: invalid BMPString",
              expiry.error().Message());
    EXPECT_EQ(expiry.error().Message(), full.error().Message());
  }
}

}  // namespace
}  // namespace platform::crypto
