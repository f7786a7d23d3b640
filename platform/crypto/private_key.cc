#include "platform/crypto/private_key.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <climits>
#include <string>

#include "platform/crypto/algorithm_identifier.h"
#include "platform/crypto/curves.h"
#include "platform/crypto/der.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// The keys are read with the DER reader: the library's decoders of
// OpenSSL 3 cost fifty times the reading, behind their lookup, and a check
// that pairs a hundred thousand keys pays that.

constexpr const char* kMalformed = "malformed or unsupported key";

// The contents of the version INTEGERs the forms use.
constexpr std::string_view kVersion0("\0", 1);
constexpr std::string_view kVersion1("\x01", 1);

errors::Error Failure(const char* form, const char* fault) {
  return errors::New(std::string("x509: failed to parse ") + form +
                     " private key: " + fault);
}

// The three encodings are told apart by the element after the leading
// version INTEGER of their SEQUENCE.
enum class KeyForm : uint8_t {
  kPkcs1 = der::kInteger,
  kPkcs8 = der::kSequence,
  kSec1 = der::kOctetString,
};

// What reading der as the given form finds wrong before its content is
// read: nullptr when der is one SEQUENCE of that form, with nothing after
// it.
const char* ShapeFault(std::string_view der, KeyForm form) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  fields.Read(der::kInteger);
  const der::Element next = fields.ReadAny();
  if (!whole.ok() || next.tag != static_cast<uint8_t>(form)) return kMalformed;
  return whole.More() ? "trailing data" : nullptr;
}

// RSAPrivateKey ::= SEQUENCE { version, modulus, publicExponent,
//   privateExponent, prime1, prime2, exponent1, exponent2, coefficient,
//   otherPrimeInfos OtherPrimeInfos OPTIONAL }: the last of version 1 only.
const char* ReadRsaKey(std::string_view der, PublicKey& key) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  const std::string_view version = fields.SmallInteger();
  const std::string_view modulus = fields.Integer();
  const std::string_view exponent = fields.Integer();
  for (int i = 0; i < 6; ++i) fields.Integer();
  const bool multiPrime = version == kVersion1;
  if (multiPrime) fields.Read(der::kSequence);
  fields.Finish();
  if (!whole.ok() || (version != kVersion0 && !multiPrime) ||
      !der::IntegerIsPositive(modulus) || !der::IntegerIsPositive(exponent)) {
    return kMalformed;
  }
  if (whole.More()) return "trailing data";
  key.algorithm = KeyAlgorithm::kRsa;
  key.modulus = modulus;
  key.exponent = exponent;
  return nullptr;
}

// ECPrivateKey ::= SEQUENCE { version INTEGER (1), privateKey OCTET STRING,
//   parameters [0] EXPLICIT ECParameters OPTIONAL,
//   publicKey [1] EXPLICIT BIT STRING OPTIONAL }. The curve is named by the
// parameters or, in PKCS #8, by the algorithm (curve); where both name one,
// it is the same.
const char* ReadEcKey(std::string_view der, const NamedCurve* curve,
                      PublicKey& key) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  const std::string_view version = fields.SmallInteger();
  const std::string_view scalar = fields.Read(der::kOctetString).content;
  if (fields.NextIs(der::ContextConstructed(0))) {
    const std::string_view named =
        fields.Enter(der::ContextConstructed(0)).Oid();
    const NamedCurve* parameters = whole.ok() ? CurveOf(named) : nullptr;
    if (parameters == nullptr || (curve != nullptr && curve != parameters)) {
      return kMalformed;
    }
    curve = parameters;
  }
  der::BitString publicKey;
  const bool withPublicKey = fields.NextIs(der::ContextConstructed(1));
  if (withPublicKey)
    publicKey = fields.Enter(der::ContextConstructed(1)).Bits();
  fields.Finish();
  if (!whole.ok() || version != kVersion1 || curve == nullptr ||
      scalar.empty() || (withPublicKey && publicKey.unusedBits != 0)) {
    return kMalformed;
  }
  if (whole.More()) return "trailing data";
  const std::optional<std::string> point =
      withPublicKey ? UncompressedPoint(*curve, publicKey.bytes)
                    : PublicPointOf(*curve, scalar);
  if (!point) return kMalformed;
  key.algorithm = KeyAlgorithm::kEc;
  key.curve = curve->name;
  key.point = *point;
  return nullptr;
}

// The public half of an Ed25519 seed, from the library.
const char* ReadEd25519Key(std::string_view privateKey, PublicKey& key) {
  // CurvePrivateKey ::= OCTET STRING, inside the PKCS #8 OCTET STRING.
  der::Reader whole(privateKey);
  const std::string_view seed = whole.Read(der::kOctetString).content;
  if (!whole.ok() || whole.More() || seed.size() != 32) return kMalformed;
  InitLibrary();
  EvpPkeyPtr pkey(EVP_PKEY_new_raw_private_key(
      EVP_PKEY_ED25519, nullptr,
      reinterpret_cast<const unsigned char*>(seed.data()), seed.size()));
  size_t length = 0;
  if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), nullptr, &length) != 1) {
    ERR_clear_error();
    return kMalformed;
  }
  key.point.resize(length);
  EVP_PKEY_get_raw_public_key(
      pkey.get(), reinterpret_cast<unsigned char*>(key.point.data()), &length);
  key.algorithm = KeyAlgorithm::kEd25519;
  return nullptr;
}

// A PrivateKeyInfo of another algorithm, as the library reads it: a key
// that parses, of no algorithm told apart here.
const char* ReadOtherPkcs8Key(std::string_view der) {
  InitLibrary();
  if (der.size() > static_cast<size_t>(LONG_MAX)) return "too large";
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Pkcs8InfoPtr info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  EvpPkeyPtr key(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
  ERR_clear_error();
  return key ? nullptr : "unsupported key algorithm";
}

// PrivateKeyInfo ::= SEQUENCE { version INTEGER, privateKeyAlgorithm
//   AlgorithmIdentifier, privateKey OCTET STRING, attributes [0] OPTIONAL,
//   publicKey [1] OPTIONAL }, the last of version 1 only.
const char* ReadPkcs8Key(std::string_view der, PublicKey& key) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  const std::string_view version = fields.SmallInteger();
  der::Reader identifier = fields.Enter(der::kSequence);
  const AlgorithmIdentifier algorithm = ReadAlgorithmIdentifier(identifier);
  const std::string_view privateKey = fields.Read(der::kOctetString).content;
  if (fields.NextIs(der::ContextConstructed(0))) {
    fields.Read(der::ContextConstructed(0));
  }
  const bool version2 = version == kVersion1;
  if (version2 && fields.NextIs(der::ContextPrimitive(1))) {
    fields.Read(der::ContextPrimitive(1));
  }
  fields.Finish();
  if (!whole.ok() || (version != kVersion0 && !version2)) {
    return kMalformed;
  }
  if (der::SameOid(algorithm.oid, kRsaEncryption)) {
    return ReadRsaKey(privateKey, key);
  }
  if (der::SameOid(algorithm.oid, kEcPublicKey)) {
    const NamedCurve* curve = CurveOfParameters(algorithm.parameters);
    if (curve == nullptr) return kMalformed;
    return ReadEcKey(privateKey, curve, key);
  }
  if (der::SameOid(algorithm.oid, kEd25519)) {
    return ReadEd25519Key(privateKey, key);
  }
  return ReadOtherPkcs8Key(der);
}

errors::Result<PrivateKey> Read(std::string_view der, KeyForm form,
                                const char* formName,
                                const char* (*read)(std::string_view,
                                                    PublicKey&)) {
  PublicKey key;
  const char* fault = ShapeFault(der, form);
  if (fault == nullptr) fault = read(der, key);
  if (fault != nullptr) return errors::Fail(Failure(formName, fault));
  return PrivateKey(std::move(key));
}

}  // namespace

errors::Result<PrivateKey> ParsePkcs1PrivateKeyDer(std::string_view der) {
  return Read(der, KeyForm::kPkcs1, "PKCS #1", ReadRsaKey);
}

errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(std::string_view der) {
  return Read(der, KeyForm::kPkcs8, "PKCS #8", ReadPkcs8Key);
}

errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der) {
  return Read(der, KeyForm::kSec1, "EC",
              [](std::string_view key, PublicKey& out) {
                return ReadEcKey(key, nullptr, out);
              });
}

}  // namespace platform::crypto
