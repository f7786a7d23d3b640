#include "platform/crypto/key_pair.h"

#include <openssl/err.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/openssl_handles.h"
#include "platform/crypto/pem.h"
#include "platform/crypto/private_key.h"
#include "platform/crypto/x509.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// The key algorithms a TLS certificate may carry.
constexpr std::array<int, 3> kCertificateKeyTypes = {EVP_PKEY_RSA, EVP_PKEY_EC,
                                                     EVP_PKEY_ED25519};

bool IsCertificateKeyType(int type) {
  for (int known : kCertificateKeyTypes) {
    if (known == type) return true;
  }
  return false;
}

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

errors::Result<std::vector<std::string>> CertificateDers(
    std::string_view certPem) {
  std::vector<std::string> ders;
  std::vector<std::string> skipped;
  while (std::optional<PemBlock> block = DecodePem(certPem, &certPem)) {
    if (block->type == "CERTIFICATE") {
      ders.push_back(std::move(block->bytes));
    } else {
      skipped.push_back(std::move(block->type));
    }
  }
  if (!ders.empty()) return ders;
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

}  // namespace

errors::Error CheckKeyPair(std::string_view certPem, std::string_view keyPem) {
  auto certDers = CertificateDers(certPem);
  if (!certDers) return certDers.error();
  auto keyDer = KeyDer(keyPem);
  if (!keyDer) return keyDer.error();

  auto leaf = ParseCertificateDer(certDers->front());
  if (!leaf) return leaf.error();
  auto key = ParseAnyPrivateKeyDer(*keyDer);
  if (!key) return key.error();

  EVP_PKEY* publicKey = X509_get0_pubkey(leaf->Object().x509.get());
  int publicType = publicKey ? EVP_PKEY_get_base_id(publicKey) : EVP_PKEY_NONE;
  if (!IsCertificateKeyType(publicType)) {
    ERR_clear_error();
    return errors::New("tls: unknown public key algorithm");
  }
  if (EVP_PKEY_get_base_id(key->Object().pkey.get()) != publicType) {
    return errors::New("tls: private key type does not match public key type");
  }
  if (EVP_PKEY_eq(publicKey, key->Object().pkey.get()) != 1) {
    ERR_clear_error();
    return errors::New("tls: private key does not match public key");
  }
  return {};
}

}  // namespace platform::crypto
