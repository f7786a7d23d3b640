/*
 * Checks the three DER parsers against fixture keys, first for what they accept and then for how
 * they word a refusal. PEM fixtures pass through DecodePem to get their DER, while .der fixtures
 * are read as they are. The first test tries each input with each parser, so a parser that grows
 * too lenient fails as surely as one that turns too strict.
 */
#include "platform/crypto/private_key.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/pem.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;

// A fixture without a block records a failure but still returns, as an empty string, so the
// calling test goes on.
std::string PemBytes(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block) << fixture;
  return block ? block->bytes : "";
}

// Each parser accepts its own encoding and no other.
TEST(PrivateKeyTest, EachParserReadsOnlyItsEncoding) {
  // The three flags say which parsers must accept der. Where all are false, algorithm is never
  // compared.
  struct Case {
    const char* name;
    std::string der;
    bool pkcs1, pkcs8, ec;
    KeyAlgorithm algorithm;
  };
  const Case cases[] = {
      {"rsa pkcs1", ReadFixture("rsa.pkcs1.der"), true, false, false,
       KeyAlgorithm::kRsa},
      {"rsa pkcs8", PemBytes("rsa.pkcs8.pem"), false, true, false,
       KeyAlgorithm::kRsa},
      {"ec sec1", PemBytes("ec.sec1.pem"), false, false, true,
       KeyAlgorithm::kEc},
      {"ec pkcs8", PemBytes("ec.pkcs8.pem"), false, true, false,
       KeyAlgorithm::kEc},
      {"ed25519 pkcs8", PemBytes("ed25519.pkcs8.pem"), false, true, false,
       KeyAlgorithm::kEd25519},
      {"x25519 pkcs8", PemBytes("x25519.pkcs8.pem"), false, true, false,
       KeyAlgorithm::kOther},
      {"rsa public key", ReadFixture("rsa.public.der"), false, false, false,
       KeyAlgorithm::kOther},
      {"encrypted pkcs8", PemBytes("ec.encrypted.pem"), false, false, false,
       KeyAlgorithm::kOther},
      {"empty", "", false, false, false, KeyAlgorithm::kOther},
  };
  using Parser = platform::errors::Result<PrivateKey> (*)(std::string_view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<Parser, bool> parsers[] = {
        {ParsePkcs1PrivateKeyDer, c.pkcs1},
        {ParsePkcs8PrivateKeyDer, c.pkcs8},
        {ParseEcPrivateKeyDer, c.ec},
    };
    for (const auto& [parse, accepts] : parsers) {
      auto key = parse(c.der);
      // A mismatch either way ends the test, which also protects the dereference of key below.
      ASSERT_EQ(accepts, key.has_value());
      if (accepts) {
        EXPECT_EQ(c.algorithm, key->Algorithm());
      }
    }
  }
}

TEST(PrivateKeyTest, FailuresNameTheEncodingAndReason) {
  struct Case {
    const char* name;
    platform::errors::Result<PrivateKey> key;
    // Compared as a prefix, since the reason after it may be OpenSSL's own text, which can differ
    // between releases.
    std::string message;
  };
  std::string pkcs1 = ReadFixture("rsa.pkcs1.der");
  // The last two entries swap encodings of an EC key: the SEC 1 parser meets a SEQUENCE after the
  // version where it needs an OCTET STRING.
  const Case cases[] = {
      {"trailing byte", ParsePkcs1PrivateKeyDer(pkcs1 + 'x'),
       "x509: failed to parse PKCS #1 private key: trailing data"},
      {"cut short", ParsePkcs1PrivateKeyDer(pkcs1.substr(0, 100)),
       "x509: failed to parse PKCS #1 private key: "},
      {"pkcs8 of sec1", ParsePkcs8PrivateKeyDer(PemBytes("ec.sec1.pem")),
       "x509: failed to parse PKCS #8 private key: "},
      {"sec1 of pkcs8", ParseEcPrivateKeyDer(PemBytes("ec.pkcs8.pem")),
       "x509: failed to parse EC private key: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.key);
    EXPECT_TRUE(c.key.error().Message().starts_with(c.message))
        << c.key.error().Message();
  }
}

}  // namespace
}  // namespace platform::crypto
