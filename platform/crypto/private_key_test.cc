/*
 * Runs the three private key parsers over fixture keys and over variants made by editing a key's
 * DER tree. The first two tests cover which encoding a parser accepts and how its failure messages
 * begin. The table test then checks structure rules one edit at a time and holds the public half
 * of accepted keys against the key in the matching certificate, so certificate and key fixtures
 * must belong together. The last test covers Ed25519, whose public half comes from the seed.
 */
#include "platform/crypto/private_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/crypto/pem.h"
#include "platform/crypto/x509.h"
#include "platform/testutil/der_tree.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;

// A fixture without a PEM block fails the test but still returns, with empty bytes: gtest's ASSERT
// macros need a function returning void, so EXPECT is used.
std::string PemBytes(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block) << fixture;
  return block ? block->bytes : "";
}

// Each parser accepts its own encoding and no other.
TEST(PrivateKeyTest, EachParserReadsOnlyItsEncoding) {
  struct Case {
    const char* name;
    std::string der;
    // Which of the three parsers must accept der; at most one is true in a row.
    bool pkcs1, pkcs8, ec;
    // Compared only where a parser accepts. In the refused rows kOther is just a filler, while for
    // X25519 it is the expected result of the library's fallback.
    KeyAlgorithm algorithm;
  };
  // The parsers go by the element after the leading version INTEGER: another INTEGER for PKCS #1,
  // a SEQUENCE for PKCS #8, an OCTET STRING for SEC 1. An encrypted PKCS #8 key starts with a
  // SEQUENCE instead of a version, so all three refuse it.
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
      // This must be an ASSERT: key is dereferenced below when accepts is true, which needs a
      // value to be there.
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
    // Only the start of the message. The trailing byte row spells out the reason as well; the
    // others stop after the encoding's name, so their reason may change without breaking the test.
    std::string message;
  };
  std::string pkcs1 = ReadFixture("rsa.pkcs1.der");
  // The parsers run while this table is built, so the loop below only looks at the stored results.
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

namespace tree = platform::testutil::der;

// The fixture key's DER tree, edited.
std::string EditedKey(const std::string& fixture,
                      const std::function<void(tree::Node&)>& edit) {
  // The file name decides how the fixture is read: ".der" files are raw DER, others are PEM and
  // are decoded first.
  tree::Node key = tree::Parse(fixture.ends_with(".der") ? ReadFixture(fixture)
                                                         : PemBytes(fixture));
  edit(key);
  // Encoding the tree afresh gives lengths that fit the edit, so a variant is refused for the
  // edited element and not for a stale length around it.
  return tree::Encode(key);
}

// Drops leading zero bytes, so 00 C1 and C1 both give C1. A number of only zeros gives the same
// empty text as a missing one.
std::string Magnitude(const std::string& integer) {
  const size_t first = integer.find_first_not_of('\0');
  return first == std::string::npos ? "" : integer.substr(first);
}

// The public key of a fixture certificate, as the certificate reader
// decodes it: what each key's public half must be.
PublicKey CertificateKey(const std::string& fixture) {
  auto certificate = ParseCertificateDer(PemBytes(fixture));
  EXPECT_TRUE(certificate) << fixture;
  return certificate ? certificate->publicKey : PublicKey{};
}

// The keys' structure, read with the DER reader, and their public half:
// given in the key, or computed from the private part where it is not.
TEST(PrivateKeyTest, ReadsTheStructureAndThePublicHalf) {
  using Parser = platform::errors::Result<PrivateKey> (*)(std::string_view);
  // The table below keeps pointers to these two keys, so they must outlive it.
  const PublicKey ec = CertificateKey("ec.cert.pem");
  const PublicKey rsa = CertificateKey("rsa.cert.pem");
  // The SEC 1 fixture: version, scalar, [0] curve, [1] point.
  const auto sec1 = [](const std::function<void(tree::Node&)>& edit) {
    return EditedKey("ec.sec1.pem", edit);
  };
  const std::string point = ec.point;
  // An uncompressed P-256 point is 04, then 32 bytes of X, then 32 of Y. The compressed form is X
  // behind 02 for an even Y or 03 for an odd one, and the last byte of Y holds that parity. The
  // parser must expand it to the same point the certificate gives.
  const std::string compressed =
      std::string(1, (point.back() & 1) != 0 ? '\x03' : '\x02') +
      point.substr(1, 32);
  const auto pkcs1 = [](const std::function<void(tree::Node&)>& edit) {
    return EditedKey("rsa.pkcs1.der", edit);
  };
  const struct {
    const char* name;
    Parser parse;
    // Built with the table, whereas the parser runs later in the loop, under the row's trace.
    std::string der;
    const PublicKey* publicPart;  // null: refused
    // The whole message, compared exactly; empty and unused where the key is accepted.
    std::string message;
  } cases[] = {
      {"SEC 1 with its point", ParseEcPrivateKeyDer, PemBytes("ec.sec1.pem"),
       &ec, ""},
      {"SEC 1 without its point, computed", ParseEcPrivateKeyDer,
       sec1([](tree::Node& key) { key.children.resize(3); }), &ec, ""},
      {"SEC 1 with its point compressed", ParseEcPrivateKeyDer,
       sec1([&](tree::Node& key) { key[3][0] = tree::BitString(compressed); }),
       &ec, ""},
      {"SEC 1 of version 2", ParseEcPrivateKeyDer,
       sec1([](tree::Node& key) { key[0] = tree::Integer(2); }), nullptr,
       "x509: failed to parse EC private key: malformed or unsupported key"},
      {"SEC 1 on another curve", ParseEcPrivateKeyDer,
       sec1([](tree::Node& key) { key[2][0] = tree::Oid("1.3.132.0.10"); }),
       nullptr,
       "x509: failed to parse EC private key: malformed or unsupported key"},
      {"SEC 1 without a curve", ParseEcPrivateKeyDer, sec1([](tree::Node& key) {
         // Leaves version, scalar and the [1] point. ReadEcKey recognizes the optional elements by
         // tag, so the point is still read and only the curve is missing.
         key.children.erase(key.children.begin() + 2);
       }),
       nullptr,
       "x509: failed to parse EC private key: malformed or unsupported key"},
      {"SEC 1 with a point off the curve", ParseEcPrivateKeyDer,
       sec1([](tree::Node& key) { key[3][0].content.back() ^= 1; }), nullptr,
       "x509: failed to parse EC private key: malformed or unsupported key"},
      {"SEC 1 and a byte after it", ParseEcPrivateKeyDer,
       PemBytes("ec.sec1.pem") + '\0', nullptr,
       "x509: failed to parse EC private key: trailing data"},
      {"PKCS #8 of EC", ParsePkcs8PrivateKeyDer, PemBytes("ec.pkcs8.pem"), &ec,
       ""},
      {"PKCS #8 of EC naming another curve than its key",
       ParsePkcs8PrivateKeyDer,
       EditedKey(
           "ec.pkcs8.pem",
           [](tree::Node& info) { info[1][1] = tree::Oid("1.3.132.0.34"); }),
       nullptr,
       "x509: failed to parse PKCS #8 private key: malformed or unsupported "
       "key"},
      {"PKCS #8 of EC whose key names another curve than its algorithm",
       ParsePkcs8PrivateKeyDer,
       EditedKey("ec.pkcs8.pem",
                 [](tree::Node& info) {
                   // The key is a whole P-256 key; the algorithm says P-384.
                   info[1][1] = tree::Oid("1.3.132.0.34");
                   // The OCTET STRING holds a complete ECPrivateKey as DER of its own, so it is
                   // parsed, edited and encoded separately before it goes back into the outer
                   // tree.
                   tree::Node inner = tree::Parse(info[2].content);
                   // 0xA0 is the tag of the explicit [0] wrapper that holds the curve's OID.
                   tree::Node curve = tree::Constructed(
                       0xA0, {tree::Oid("1.2.840.10045.3.1.7")});
                   // Index 2 is right after version and scalar, where ReadEcKey looks for [0];
                   // placed later, it would be refused for its position and not for the curve.
                   inner.children.insert(inner.children.begin() + 2, curve);
                   info[2].content = tree::Encode(inner);
                 }),
       nullptr,
       "x509: failed to parse PKCS #8 private key: malformed or unsupported "
       "key"},
      {"PKCS #8 of EC whose key names its curve too", ParsePkcs8PrivateKeyDer,
       EditedKey("ec.pkcs8.pem",
                 [](tree::Node& info) {
                   // The same insertion with the algorithm left alone: both places now name P-256,
                   // and ReadEcKey accepts a curve named twice when the two agree.
                   tree::Node inner = tree::Parse(info[2].content);
                   tree::Node curve = tree::Constructed(
                       0xA0, {tree::Oid("1.2.840.10045.3.1.7")});
                   inner.children.insert(inner.children.begin() + 2, curve);
                   info[2].content = tree::Encode(inner);
                 }),
       &ec, ""},
      {"PKCS #1", ParsePkcs1PrivateKeyDer, ReadFixture("rsa.pkcs1.der"), &rsa,
       ""},
      {"PKCS #1 of version 1, with its other primes", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) {
         // Version 1 makes the SEQUENCE of other primes mandatory. ReadRsaKey requires the element
         // but does not look inside it, so an empty one is enough.
         key[0] = tree::Integer(1);
         key.children.push_back(tree::Sequence({}));
       }),
       &rsa, ""},
      {"PKCS #1 of version 1, without them", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) { key[0] = tree::Integer(1); }), nullptr,
       "x509: failed to parse PKCS #1 private key: malformed or unsupported "
       "key"},
      {"PKCS #1 of eight numbers", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) { key.children.resize(8); }), nullptr,
       "x509: failed to parse PKCS #1 private key: malformed or unsupported "
       "key"},
      {"PKCS #1 of ten numbers", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) { key.children.push_back(tree::Integer(1)); }),
       nullptr,
       "x509: failed to parse PKCS #1 private key: malformed or unsupported "
       "key"},
      {"PKCS #1 with a modulus of zero", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) { key[1] = tree::Integer(0); }), nullptr,
       "x509: failed to parse PKCS #1 private key: malformed or unsupported "
       "key"},
      {"PKCS #1 with a padded number", ParsePkcs1PrivateKeyDer,
       pkcs1([](tree::Node& key) { key[4].content.insert(0, 1, '\0'); }),
       nullptr,
       "x509: failed to parse PKCS #1 private key: malformed or unsupported "
       "key"},
      {"PKCS #8 of RSA", ParsePkcs8PrivateKeyDer, PemBytes("rsa.pkcs8.pem"),
       &rsa, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = c.parse(c.der);
    // A null publicPart marks a refused row, which has no key to compare, so the loop moves on
    // after the message.
    if (c.publicPart == nullptr) {
      ASSERT_FALSE(key);
      EXPECT_EQ(c.message, key.error().Message());
      continue;
    }
    ASSERT_TRUE(key) << key.error().Message();
    const PublicKey& half = key->PublicPart();
    // The same comparisons serve RSA and EC: the fields that the other algorithm would fill are
    // left unset by the parser and must match the certificate's as well.
    EXPECT_EQ(c.publicPart->algorithm, half.algorithm);
    EXPECT_EQ(c.publicPart->curve, half.curve);
    EXPECT_EQ(c.publicPart->point, half.point);
    // A certificate's INTEGER may lead with a zero byte that keeps it
    // positive; the key's are compared by their value.
    EXPECT_EQ(Magnitude(c.publicPart->modulus), Magnitude(half.modulus));
    EXPECT_EQ(Magnitude(c.publicPart->exponent), Magnitude(half.exponent));
  }
}

// An Ed25519 key's public half is computed from its seed.
TEST(PrivateKeyTest, ReadsAnEd25519SeedForItsPublicHalf) {
  auto key = ParsePkcs8PrivateKeyDer(PemBytes("ed25519.pkcs8.pem"));
  ASSERT_TRUE(key) << key.error().Message();
  EXPECT_EQ(KeyAlgorithm::kEd25519, key->Algorithm());
  // A raw Ed25519 public key is 32 bytes; the length alone is checked here, not the value.
  EXPECT_EQ(32u, key->PublicPart().point.size());
  const std::string shortSeed =
      EditedKey("ed25519.pkcs8.pem", [](tree::Node& info) {
        // Ed25519 wraps the seed twice, so the content is itself an OCTET STRING: 04 1F and 31
        // bytes, 33 in all. The wrapping stays valid, and the key is refused only because the seed
        // is one byte short of 32.
        info[2].content = tree::Encode(tree::OctetString(std::string(31, 'x')));
      });
  EXPECT_FALSE(ParsePkcs8PrivateKeyDer(shortSeed));
}

}  // namespace
}  // namespace platform::crypto
