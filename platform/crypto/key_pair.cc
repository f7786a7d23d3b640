#include "platform/crypto/key_pair.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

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

const unsigned char* Bytes(const std::string& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The library's object of a public key from the pieces the certificate
// reader decoded; null when the library cannot make one of them.
EvpPkeyPtr PublicKeyObject(const PublicKey& key) {
  if (key.algorithm == KeyAlgorithm::kEd25519) {
    return EvpPkeyPtr(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, Bytes(key.point), key.point.size()));
  }
  ParamBuildPtr build(OSSL_PARAM_BLD_new());
  BignumPtr modulus;
  BignumPtr exponent;
  const char* type = nullptr;
  bool built = build != nullptr;
  if (built && key.algorithm == KeyAlgorithm::kRsa) {
    type = "RSA";
    modulus.reset(BN_bin2bn(Bytes(key.modulus),
                            static_cast<int>(key.modulus.size()), nullptr));
    exponent.reset(BN_bin2bn(Bytes(key.exponent),
                             static_cast<int>(key.exponent.size()), nullptr));
    built = modulus && exponent &&
            OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N,
                                   modulus.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E,
                                   exponent.get()) == 1;
  } else if (built && key.algorithm == KeyAlgorithm::kEc) {
    type = "EC";
    built =
        OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME,
                                        key.curve.c_str(), 0) == 1 &&
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                         key.point.data(),
                                         key.point.size()) == 1;
  }
  if (!built || type == nullptr) return nullptr;
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* made = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1) {
    return nullptr;
  }
  return EvpPkeyPtr(made);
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

  if (leaf->publicKey.algorithm == KeyAlgorithm::kOther) {
    return errors::New("tls: unknown public key algorithm");
  }
  if (key->Algorithm() != leaf->publicKey.algorithm) {
    return errors::New("tls: private key type does not match public key type");
  }
  const EvpPkeyPtr publicKey = PublicKeyObject(leaf->publicKey);
  if (!publicKey ||
      EVP_PKEY_eq(publicKey.get(), key->Object().pkey.get()) != 1) {
    ERR_clear_error();
    return errors::New("tls: private key does not match public key");
  }
  return {};
}

}  // namespace platform::crypto
