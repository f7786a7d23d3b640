#include "platform/crypto/private_key.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>

#include <climits>
#include <string>

#include "platform/crypto/der.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"

// The type-specific forms are read with the library's own d2i functions and
// their keys' accessors, which OpenSSL 3 deprecates but keeps: its decoders
// call the very same d2i functions behind a lookup that costs fifty times
// the decode, and a check that pairs a hundred thousand keys pays that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// The three encodings are told apart by the element after the leading
// version INTEGER of their SEQUENCE.
enum class KeyForm : uint8_t {
  kPkcs1 = der::kInteger,
  kPkcs8 = der::kSequence,
  kSec1 = der::kOctetString,
};

// What reading der as the given form finds wrong before its content is
// decoded: nullptr when der is one SEQUENCE of that form, with nothing
// after it.
const char* ShapeFault(std::string_view der, KeyForm form) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  fields.Read(der::kInteger);
  const der::Element next = fields.ReadAny();
  if (!whole.ok() || next.tag != static_cast<uint8_t>(form)) {
    return "malformed or unsupported key";
  }
  return whole.More() ? "trailing data" : nullptr;
}

std::string BignumBytes(const BIGNUM* number) {
  std::string bytes(static_cast<size_t>(BN_num_bytes(number)), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

PublicKey RsaPublicPart(const RSA* rsa) {
  const BIGNUM* modulus = nullptr;
  const BIGNUM* exponent = nullptr;
  RSA_get0_key(rsa, &modulus, &exponent, nullptr);
  PublicKey key;
  key.algorithm = KeyAlgorithm::kRsa;
  if (modulus != nullptr) key.modulus = BignumBytes(modulus);
  if (exponent != nullptr) key.exponent = BignumBytes(exponent);
  return key;
}

// The curve's short name and the point, uncompressed, as a certificate
// writes them.
PublicKey EcPublicPart(const EC_KEY* ec) {
  PublicKey key;
  key.algorithm = KeyAlgorithm::kEc;
  const EC_GROUP* group = EC_KEY_get0_group(ec);
  const EC_POINT* point = EC_KEY_get0_public_key(ec);
  if (group == nullptr || point == nullptr) return key;
  if (const char* name = OBJ_nid2sn(EC_GROUP_get_curve_name(group))) {
    key.curve = name;
  }
  key.point.resize(EC_POINT_point2oct(
      group, point, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr));
  EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED,
                     reinterpret_cast<unsigned char*>(key.point.data()),
                     key.point.size(), nullptr);
  return key;
}

PublicKey PublicPartOf(const EVP_PKEY* pkey) {
  switch (EVP_PKEY_get_base_id(pkey)) {
    case EVP_PKEY_RSA:
      return RsaPublicPart(EVP_PKEY_get0_RSA(pkey));
    case EVP_PKEY_EC:
      return EcPublicPart(EVP_PKEY_get0_EC_KEY(pkey));
    case EVP_PKEY_ED25519: {
      PublicKey key;
      key.algorithm = KeyAlgorithm::kEd25519;
      size_t length = 0;
      if (EVP_PKEY_get_raw_public_key(pkey, nullptr, &length) == 1) {
        key.point.resize(length);
        EVP_PKEY_get_raw_public_key(
            pkey, reinterpret_cast<unsigned char*>(key.point.data()), &length);
      }
      return key;
    }
    default:
      return {};
  }
}

errors::Result<PrivateKey> Parsed(EvpPkeyPtr key) {
  PublicKey publicPart = PublicPartOf(key.get());
  ERR_clear_error();
  return PrivateKey(std::make_unique<KeyObject>(KeyObject{std::move(key)}),
                    std::move(publicPart));
}

}  // namespace

PrivateKey::PrivateKey(std::unique_ptr<KeyObject> key, PublicKey publicPart)
    : key_(std::move(key)), publicPart_(std::move(publicPart)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

errors::Result<PrivateKey> ParsePkcs1PrivateKeyDer(std::string_view der) {
  InitLibrary();
  const std::string failure = "x509: failed to parse PKCS #1 private key";
  if (const char* fault = ShapeFault(der, KeyForm::kPkcs1)) {
    return errors::Fail(errors::New(failure + ": " + fault));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  RsaPtr rsa(
      d2i_RSAPrivateKey(nullptr, &cursor, static_cast<long>(der.size())));
  EvpPkeyPtr key(EVP_PKEY_new());
  if (!rsa || !key || EVP_PKEY_assign_RSA(key.get(), rsa.get()) != 1) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed or unsupported key")));
  }
  static_cast<void>(rsa.release());  // the key owns it now
  return Parsed(std::move(key));
}

// The decoder of OpenSSL 3.0 also takes type-specific forms when asked for
// PrivateKeyInfo, so the structure is the library's PKCS #8 parser's, once
// the shape is known to be PKCS #8.
errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(std::string_view der) {
  InitLibrary();
  const std::string failure = "x509: failed to parse PKCS #8 private key";
  if (const char* fault = ShapeFault(der, KeyForm::kPkcs8)) {
    return errors::Fail(errors::New(failure + ": " + fault));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Pkcs8InfoPtr info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  if (!info) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed PrivateKeyInfo")));
  }
  EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
  if (!key) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("unsupported key algorithm")));
  }
  return Parsed(std::move(key));
}

errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der) {
  InitLibrary();
  const std::string failure = "x509: failed to parse EC private key";
  if (const char* fault = ShapeFault(der, KeyForm::kSec1)) {
    return errors::Fail(errors::New(failure + ": " + fault));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  EcKeyPtr ec(
      d2i_ECPrivateKey(nullptr, &cursor, static_cast<long>(der.size())));
  EvpPkeyPtr key(EVP_PKEY_new());
  if (!ec || !key || EVP_PKEY_assign_EC_KEY(key.get(), ec.get()) != 1) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed or unsupported key")));
  }
  static_cast<void>(ec.release());  // the key owns it now
  return Parsed(std::move(key));
}

}  // namespace platform::crypto

#pragma GCC diagnostic pop
