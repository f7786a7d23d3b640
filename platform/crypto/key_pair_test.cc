#include "platform/crypto/key_pair.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/testutil/certificate_edits.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;

std::string Relabel(std::string pem, const std::string& from,
                    const std::string& to) {
  for (size_t at = pem.find(from); at != std::string::npos;
       at = pem.find(from, at + to.size())) {
    pem.replace(at, from.size(), to);
  }
  return pem;
}

TEST(CheckKeyPairTest, Reasons) {
  const std::string ecCert = ReadFixture("ec.cert.pem");
  const std::string ecKey = ReadFixture("ec.sec1.pem");
  const std::string rsaCert = ReadFixture("rsa.cert.pem");
  const std::string rsaKey = ReadFixture("rsa.pkcs1.pem");
  const std::string chain = ReadFixture("leaf.chain.pem");
  const std::string leafKey = ReadFixture("leaf.sec1.pem");
  const std::string ed25519Key = ReadFixture("ed25519.pkcs8.pem");
  const std::string notBase64Key =
      "-----BEGIN RSA PRIVATE KEY-----\nYWJj\n-----END RSA PRIVATE KEY-----\n";
  struct Case {
    const char* name;
    std::string cert, key;
    std::string reason;  // empty: a pair
  };
  const Case cases[] = {
      {"ec sec1", ecCert, ecKey, ""},
      {"ec pkcs8", ecCert, ReadFixture("ec.pkcs8.pem"), ""},
      {"rsa pkcs1", rsaCert, rsaKey, ""},
      {"rsa pkcs8", rsaCert, ReadFixture("rsa.pkcs8.pem"), ""},
      {"leaf of a chain", chain, leafKey, ""},
      {"text and other blocks around", "chain:\n" + chain,
       "# key\n" + rsaCert + leafKey, ""},
      {"label does not decide the form", ecCert,
       Relabel(ecKey, "EC PRIVATE KEY", "PRIVATE KEY"), ""},
      {"key of the issuer, not the leaf", chain, rsaKey,
       "tls: private key type does not match public key type"},
      {"other ec key", ecCert, leafKey,
       "tls: private key does not match public key"},
      {"rsa certificate, ec key", rsaCert, ecKey,
       "tls: private key type does not match public key type"},
      {"no certificate PEM", "garbage", ecKey,
       "tls: failed to find any PEM data in certificate input"},
      {"inputs switched", ecKey, ecCert,
       "tls: failed to find certificate PEM data in certificate input, but "
       "did find a private key; PEM inputs may have been switched"},
      {"only other blocks", ecKey + ed25519Key, ecKey,
       "tls: failed to find \"CERTIFICATE\" PEM block in certificate input "
       "after skipping PEM blocks of the following types: [EC PRIVATE KEY "
       "PRIVATE KEY]"},
      {"no key PEM", ecCert, "",
       "tls: failed to find any PEM data in key input"},
      {"certificate as key", ecCert, ecCert,
       "tls: found a certificate rather than a key in the PEM for the "
       "private key"},
      {"no key block", ecCert, rsaCert + Relabel(ecCert, "CERTIFICATE", "X"),
       "tls: failed to find PEM block with type ending in \"PRIVATE KEY\" in "
       "key input after skipping PEM blocks of the following types: "
       "[CERTIFICATE X]"},
      {"key not parsable", ecCert, notBase64Key,
       "tls: failed to parse private key"},
      {"encrypted key", ecCert, ReadFixture("ec.encrypted.pem"),
       "tls: failed to parse private key"},
      {"unusable pkcs8 key", ecCert, ReadFixture("x25519.pkcs8.pem"),
       "tls: found unknown private key type in PKCS#8 wrapping"},
      {"ed25519 key, ec certificate", ecCert, ed25519Key,
       "tls: private key type does not match public key type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::errors::Error err = CheckKeyPair(c.cert, c.key);
    EXPECT_EQ(c.reason, err.Message());
  }
}

// The leaf is the first CERTIFICATE block that is well formed: one whose
// BEGIN line is damaged is passed over, and the key is then held against
// the certificate after it, whose place is given.
TEST(CheckKeyPairTest, GivesThePlaceOfTheCertificateTheKeyWasHeldAgainst) {
  const std::string chain = ReadFixture("leaf.chain.pem");
  const std::string leafKey = ReadFixture("leaf.sec1.pem");
  std::string damaged = chain;
  damaged.replace(damaged.find("-----BEGIN CERTIFICATE-----"), 27,
                  "-----BEGIN CERTIFICATE----");
  const struct {
    const char* name;
    std::string certificate;
    std::string key;
    std::string reason;
    size_t leafBlock;
    KeyPairFault fault;
  } cases[] = {
      {"the leaf first", chain, leafKey, "", 1, KeyPairFault::kNone},
      {"a key block before the leaf", ReadFixture("rsa.pkcs1.pem") + chain,
       leafKey, "", 2, KeyPairFault::kNone},
      {"the leaf's BEGIN line damaged", damaged, leafKey,
       "tls: private key type does not match public key type", 2,
       KeyPairFault::kMismatch},
      {"a key that does not parse", chain,
       "-----BEGIN EC PRIVATE KEY-----\nYWJj\n-----END EC PRIVATE KEY-----\n",
       "tls: failed to parse private key", 1, KeyPairFault::kKey},
      {"no key", chain, "", "tls: failed to find any PEM data in key input", 1,
       KeyPairFault::kKey},
      {"no certificate", "no PEM at all", leafKey,
       "tls: failed to find any PEM data in certificate input", 0,
       KeyPairFault::kCertificate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyPairVerdict verdict = JudgeKeyPair(c.certificate, c.key);
    EXPECT_EQ(c.reason, verdict.reason.Message());
    EXPECT_EQ(c.leafBlock, verdict.leafBlock);
    EXPECT_EQ(c.fault, verdict.fault);
  }
}

TEST(CheckKeyPairTest, DamagedLeafGivesParserReason) {
  platform::errors::Error err = CheckKeyPair(ReadFixture("truncated.cert.pem"),
                                             ReadFixture("ec.sec1.pem"));
  EXPECT_TRUE(err.Message().starts_with("x509: malformed certificate: "))
      << err.Message();
}

// The public key comes from what the certificate reader decoded, never from
// the library's parse of the certificate: a key the library would not read
// that way (a third INTEGER, bytes after its SEQUENCE, its bits shifted
// into unused ones) still pairs with its private key, and another's still
// does not.
TEST(CheckKeyPairTest, TheKeyIsTheOneTheReaderDecoded) {
  namespace der = platform::testutil::der;
  const std::string certificate = ReadFixture("rsa.cert.pem");
  const std::string key = ReadFixture("rsa.pkcs1.pem");
  const auto edited = [&](const std::function<void(der::Node&)>& edit) {
    der::Node tree = der::Parse(platform::testutil::PemBlockDer(certificate));
    edit(tree);
    return platform::testutil::PemBlock("CERTIFICATE", der::Encode(tree));
  };
  const std::string thirdInteger = edited([](der::Node& c) {
    der::EditRsaKey(
        c, [](der::Node& rsa) { rsa.children.push_back(der::Integer(7)); });
  });
  const std::string trailingBytes =
      edited([](der::Node& c) { der::KeyBits(c).content += "\xFF\xFF"; });
  const std::string shifted = edited([](der::Node& c) {
    // One unused bit: every byte's bits move one place to the left.
    std::string bits = der::KeyBits(c).content.substr(1) + '\0';
    for (size_t i = 0; i < bits.size(); ++i) {
      const unsigned next =
          i + 1 < bits.size() ? static_cast<uint8_t>(bits[i + 1]) >> 7 : 0;
      bits[i] = static_cast<char>(static_cast<uint8_t>(bits[i]) << 1 | next);
    }
    der::KeyBits(c).content = '\x01' + bits;
  });
  for (const std::string& pem : {thirdInteger, trailingBytes, shifted}) {
    EXPECT_EQ("", CheckKeyPair(pem, key).Message());
  }
  const std::string otherModulus = edited([](der::Node& c) {
    der::EditRsaKey(c, [](der::Node& rsa) {
      rsa[0].content.back() ^= 2;
      rsa.children.push_back(der::Integer(7));
    });
  });
  EXPECT_EQ("tls: private key does not match public key",
            CheckKeyPair(otherModulus, key).Message());
}

}  // namespace
}  // namespace platform::crypto
