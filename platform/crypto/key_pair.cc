#include "platform/crypto/key_pair.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/pem.h"
#include "platform/crypto/private_key.h"
#include "platform/crypto/x509.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// "[A B C]", the way the skipped labels are listed.
std::string ListTypes(const std::vector<std::string>& types) {
  std::string list = "[";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) list += ' ';
    list += types[i];
  }
  return list + "]";
}

// PKCS #1 first, then PKCS #8, then SEC 1: the label is not trusted to say
// which.
errors::Result<PrivateKey> ParseAnyPrivateKeyDer(std::string_view der) {
  if (auto key = ParsePkcs1PrivateKeyDer(der)) return key;
  if (auto key = ParsePkcs8PrivateKeyDer(der)) {
    if (key->Algorithm() == KeyAlgorithm::kOther) {
      return errors::Fail(errors::New(
          "tls: found unknown private key type in PKCS#8 wrapping"));
    }
    return key;
  }
  if (auto key = ParseEcPrivateKeyDer(der)) return key;
  return errors::Fail(errors::New("tls: failed to parse private key"));
}

// The DER of the first CERTIFICATE block, and in leafBlock its place among
// the BEGIN lines of certPem. The blocks after it are not decoded.
errors::Result<std::string> LeafDer(std::string_view certPem,
                                    size_t& leafBlock) {
  std::vector<std::string> skipped;
  std::string_view rest = certPem;
  for (;;) {
    // rest is always what follows a block of certPem.
    const size_t base = certPem.size() - rest.size();
    std::optional<PemBlock> block = DecodePem(rest, &rest);
    if (!block) break;
    if (block->type == "CERTIFICATE") {
      leafBlock = PemBlocksBefore(certPem, base + block->offset) + 1;
      return std::move(block->bytes);
    }
    skipped.push_back(std::move(block->type));
  }
  if (skipped.empty()) {
    return errors::Fail(
        errors::New("tls: failed to find any PEM data in certificate input"));
  }
  if (skipped.size() == 1 && skipped[0].ends_with("PRIVATE KEY")) {
    return errors::Fail(errors::New(
        "tls: failed to find certificate PEM data in certificate input, but "
        "did find a private key; PEM inputs may have been switched"));
  }
  return errors::Fail(errors::New(
      "tls: failed to find \"CERTIFICATE\" PEM block in certificate input "
      "after skipping PEM blocks of the following types: " +
      ListTypes(skipped)));
}

errors::Result<std::string> KeyDer(std::string_view keyPem) {
  std::vector<std::string> skipped;
  while (std::optional<PemBlock> block = DecodePem(keyPem, &keyPem)) {
    if (block->type == "PRIVATE KEY" || block->type.ends_with(" PRIVATE KEY")) {
      return std::move(block->bytes);
    }
    skipped.push_back(std::move(block->type));
  }
  if (skipped.empty()) {
    return errors::Fail(
        errors::New("tls: failed to find any PEM data in key input"));
  }
  if (skipped.size() == 1 && skipped[0] == "CERTIFICATE") {
    return errors::Fail(errors::New(
        "tls: found a certificate rather than a key in the PEM for the "
        "private key"));
  }
  return errors::Fail(errors::New(
      "tls: failed to find PEM block with type ending in \"PRIVATE KEY\" in "
      "key input after skipping PEM blocks of the following types: " +
      ListTypes(skipped)));
}

// An INTEGER's magnitude without the zero bytes that may lead it.
std::string_view Magnitude(std::string_view bytes) {
  while (!bytes.empty() && bytes.front() == '\0') bytes.remove_prefix(1);
  return bytes;
}

// Whether the two halves are the same key: the same modulus and exponent,
// the same curve and point, the same Ed25519 bytes.
bool SameKey(const PublicKey& a, const PublicKey& b) {
  switch (a.algorithm) {
    case KeyAlgorithm::kRsa:
      return Magnitude(a.modulus) == Magnitude(b.modulus) &&
             Magnitude(a.exponent) == Magnitude(b.exponent);
    case KeyAlgorithm::kEc:
      return a.curve == b.curve && a.point == b.point;
    case KeyAlgorithm::kEd25519:
      return a.point == b.point;
    case KeyAlgorithm::kOther:
      return false;
  }
  return false;
}

}  // namespace

KeyPairVerdict JudgeKeyPair(std::string_view certPem, std::string_view keyPem) {
  KeyPairVerdict verdict;
  const auto refuse = [&verdict](KeyPairFault fault, errors::Error reason) {
    verdict.fault = fault;
    verdict.reason = std::move(reason);
    return verdict;
  };
  auto leafDer = LeafDer(certPem, verdict.leafBlock);
  if (!leafDer) return refuse(KeyPairFault::kCertificate, leafDer.error());
  auto keyDer = KeyDer(keyPem);
  if (!keyDer) return refuse(KeyPairFault::kKey, keyDer.error());

  auto certificate = ParseCertificateDer(*leafDer);
  if (!certificate) {
    return refuse(KeyPairFault::kCertificate, certificate.error());
  }
  auto key = ParseAnyPrivateKeyDer(*keyDer);
  if (!key) return refuse(KeyPairFault::kKey, key.error());

  const PublicKey& publicKey = certificate->publicKey;
  if (publicKey.algorithm == KeyAlgorithm::kOther) {
    return refuse(KeyPairFault::kMismatch,
                  errors::New("tls: unknown public key algorithm"));
  }
  if (key->Algorithm() != publicKey.algorithm) {
    return refuse(
        KeyPairFault::kMismatch,
        errors::New("tls: private key type does not match public key type"));
  }
  if (!SameKey(publicKey, key->PublicPart())) {
    return refuse(KeyPairFault::kMismatch,
                  errors::New("tls: private key does not match public key"));
  }
  return verdict;
}

errors::Error CheckKeyPair(std::string_view certPem, std::string_view keyPem) {
  return JudgeKeyPair(certPem, keyPem).reason;
}

}  // namespace platform::crypto
