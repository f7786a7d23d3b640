#include "platform/crypto/public_key_check.h"

#include <string>

#include "platform/crypto/algorithm_identifier.h"
#include "platform/crypto/curves.h"

namespace platform::crypto {
namespace {

using namespace std::string_view_literals;

// The key's bytes: the BIT STRING's bits, right-aligned. Keys are made of
// whole bytes, so only an odd encoder leaves unused bits, which shift the
// bits into shifted.
std::string_view KeyBytes(const der::BitString& bits, std::string& shifted) {
  if (bits.unusedBits == 0) return bits.bytes;
  shifted.assign(bits.bytes.size(), '\0');
  unsigned carry = 0;
  for (size_t i = 0; i < bits.bytes.size(); ++i) {
    const unsigned byte = static_cast<uint8_t>(bits.bytes[i]);
    shifted[i] = static_cast<char>(((carry << 8 | byte) >> bits.unusedBits));
    carry = byte;
  }
  return shifted;
}

Refusal InvalidRsaKey(const char* detail) {
  return {{"invalid RSA public key", detail}};
}

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }, the
// parameters NULL.
Refusal CheckRsaKey(const AlgorithmIdentifier& algorithm, std::string_view key,
                    PublicKey* out) {
  if (algorithm.parameters.encoding != "\x05\x00"sv) {
    return InvalidRsaKey("parameters are not NULL");
  }
  der::Reader whole(key);
  der::Reader numbers = whole.Enter(der::kSequence);
  if (!whole.ok()) return InvalidRsaKey("not a DER SEQUENCE");
  const std::string_view modulus = numbers.Integer();
  if (!numbers.ok()) return InvalidRsaKey("modulus is not a DER INTEGER");
  const std::string_view exponent = numbers.Integer();
  if (!numbers.ok()) return InvalidRsaKey("exponent is not a DER INTEGER");
  if (!der::IntegerIsPositive(modulus)) {
    return InvalidRsaKey("modulus is not positive");
  }
  if (!der::IntegerIsPositive(exponent)) {
    return InvalidRsaKey("exponent is not positive");
  }
  if (exponent.size() > 8) return InvalidRsaKey("exponent is too large");
  if (out != nullptr) {
    out->algorithm = KeyAlgorithm::kRsa;
    out->modulus = modulus;
    out->exponent = exponent;
  }
  return {};
}

Refusal InvalidEcKey(const char* detail) {
  return {{"invalid elliptic curve public key", detail}};
}

Refusal CheckEcKey(const AlgorithmIdentifier& algorithm, std::string_view key,
                   PublicKey* out) {
  const NamedCurve* curve = CurveOfParameters(algorithm.parameters);
  if (curve == nullptr) return {{"unsupported elliptic curve"}};
  if (const char* fault = PointFault(*curve, key)) return InvalidEcKey(fault);
  if (out != nullptr) {
    out->algorithm = KeyAlgorithm::kEc;
    out->curve = curve->name;
    out->point = key;
  }
  return {};
}

Refusal CheckEd25519Key(const AlgorithmIdentifier& algorithm,
                        std::string_view key, PublicKey* out) {
  if (!algorithm.parameters.encoding.empty()) {
    return {{"invalid Ed25519 public key", "parameters present"}};
  }
  if (key.size() != 32) return {{"invalid Ed25519 public key", "not 32 bytes"}};
  if (out != nullptr) {
    out->algorithm = KeyAlgorithm::kEd25519;
    out->point = key;
  }
  return {};
}

Refusal InvalidDsaKey(const char* detail) {
  return {{"invalid DSA public key", detail}};
}

// Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER } as the
// parameters, and DSAPublicKey ::= INTEGER (y).
Refusal CheckDsaKey(const AlgorithmIdentifier& algorithm,
                    std::string_view key) {
  der::Reader parameters(algorithm.parameters.encoding);
  der::Reader numbers = parameters.Enter(der::kSequence);
  const std::string_view domain[] = {numbers.Integer(), numbers.Integer(),
                                     numbers.Integer()};
  if (!parameters.ok()) return InvalidDsaKey("parameters are not p, q and g");
  for (std::string_view number : domain) {
    if (!der::IntegerIsPositive(number)) {
      return InvalidDsaKey("parameter is not positive");
    }
  }
  der::Reader whole(key);
  const std::string_view y = whole.Integer();
  if (!whole.ok()) return InvalidDsaKey("key is not a DER INTEGER");
  if (!der::IntegerIsPositive(y)) return InvalidDsaKey("key is not positive");
  return {};
}

}  // namespace

Refusal CheckSubjectPublicKeyInfo(std::string_view content, PublicKey* key) {
  der::Reader fields(content);
  der::Reader identifier = fields.Enter(der::kSequence);
  const AlgorithmIdentifier algorithm = ReadAlgorithmIdentifier(identifier);
  const der::BitString bits = fields.Bits();
  if (Refusal refusal = Malformed("subject public key info", fields)) {
    return refusal;
  }
  std::string shifted;
  const std::string_view bytes = KeyBytes(bits, shifted);
  if (der::SameOid(algorithm.oid, kRsaEncryption)) {
    return CheckRsaKey(algorithm, bytes, key);
  }
  if (der::SameOid(algorithm.oid, kEcPublicKey)) {
    return CheckEcKey(algorithm, bytes, key);
  }
  if (der::SameOid(algorithm.oid, kEd25519)) {
    return CheckEd25519Key(algorithm, bytes, key);
  }
  if (der::SameOid(algorithm.oid, kDsa)) return CheckDsaKey(algorithm, bytes);
  return {};
}

}  // namespace platform::crypto
