#include "platform/crypto/public_key_check.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <array>
#include <string>

#include "platform/crypto/algorithm_identifier.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_handles.h"

namespace platform::crypto {
namespace {

using namespace std::string_view_literals;

// Algorithm OIDs, as content bytes.
constexpr std::string_view kRsaEncryption =
    "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01"sv;  // 1.2.840.113549.1.1.1
constexpr std::string_view kEcPublicKey =
    "\x2A\x86\x48\xCE\x3D\x02\x01"sv;                    // 1.2.840.10045.2.1
constexpr std::string_view kEd25519 = "\x2B\x65\x70"sv;  // 1.3.101.112
constexpr std::string_view kDsa =
    "\x2A\x86\x48\xCE\x38\x04\x01"sv;  // 1.2.840.10040.4.1

struct NamedCurve {
  std::string_view oid;
  int nid;
  const char* name;  // the library's name of the curve
  size_t fieldBytes;
};
constexpr std::array<NamedCurve, 4> kCurves = {{
    {"\x2B\x81\x04\x00\x21"sv, NID_secp224r1, SN_secp224r1,
     28},  // 1.3.132.0.33
    {"\x2A\x86\x48\xCE\x3D\x03\x01\x07"sv, NID_X9_62_prime256v1,
     SN_X9_62_prime256v1, 32},  // 1.2.840.10045.3.1.7
    {"\x2B\x81\x04\x00\x22"sv, NID_secp384r1, SN_secp384r1,
     48},  // 1.3.132.0.34
    {"\x2B\x81\x04\x00\x23"sv, NID_secp521r1, SN_secp521r1,
     66},  // 1.3.132.0.35
}};

// The groups of the four curves, made once for the process: making one
// costs far more than checking a point on it. Null when the library could
// not make it.
const EC_GROUP* CurveGroup(size_t curve) {
  static const std::array<EcGroupPtr, kCurves.size()> groups = [] {
    InitLibrary();
    std::array<EcGroupPtr, kCurves.size()> made;
    for (size_t i = 0; i < kCurves.size(); ++i) {
      made[i].reset(EC_GROUP_new_by_curve_name(kCurves[i].nid));
    }
    ERR_clear_error();
    return made;
  }();
  return groups[curve].get();
}

// A point of each curve and a big-number context that every check on this
// thread decodes into, so that a check allocates nothing once they exist.
struct PointScratch {
  BnCtxPtr context{BN_CTX_new()};
  std::array<EcPointPtr, kCurves.size()> points;
};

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

Refusal CheckEcPoint(size_t curve, std::string_view point) {
  if (point.empty() || point[0] != 0x04) {
    return InvalidEcKey("point is not in uncompressed form");
  }
  if (point.size() != 1 + 2 * kCurves[curve].fieldBytes) {
    return InvalidEcKey("point has the wrong length for its curve");
  }
  const EC_GROUP* group = CurveGroup(curve);
  thread_local PointScratch scratch;
  EcPointPtr& decoded = scratch.points[curve];
  if (group != nullptr && !decoded) decoded.reset(EC_POINT_new(group));
  if (group == nullptr || !decoded || !scratch.context) {
    ERR_clear_error();
    return InvalidEcKey("curve not available");
  }
  // Decoding checks that the coordinates lie in the field and on the curve.
  if (EC_POINT_oct2point(group, decoded.get(),
                         reinterpret_cast<const unsigned char*>(point.data()),
                         point.size(), scratch.context.get()) != 1) {
    ERR_clear_error();
    return InvalidEcKey("point is not on the curve");
  }
  return {};
}

Refusal CheckEcKey(const AlgorithmIdentifier& algorithm, std::string_view key,
                   PublicKey* out) {
  const der::Element& parameters = algorithm.parameters;
  if (parameters.tag == der::kOid &&
      der::OidFault(parameters.content) == der::Fault::kNone) {
    for (size_t curve = 0; curve < kCurves.size(); ++curve) {
      if (!der::SameOid(parameters.content, kCurves[curve].oid)) continue;
      if (Refusal refusal = CheckEcPoint(curve, key)) return refusal;
      if (out != nullptr) {
        out->algorithm = KeyAlgorithm::kEc;
        out->curve = kCurves[curve].name;
        out->point = key;
      }
      return {};
    }
  }
  // Absent, NULL, explicit curve parameters or another named curve.
  return {{"unsupported elliptic curve"}};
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
