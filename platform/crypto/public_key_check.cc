#include "platform/crypto/public_key_check.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <array>
#include <memory>

#include "platform/crypto/algorithm_identifier.h"
#include "platform/crypto/library_init.h"

namespace platform::crypto {
namespace {

using namespace std::string_view_literals;

// Algorithm OIDs, as content bytes.
constexpr std::string_view kRsaEncryption =
    "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01"sv;  // 1.2.840.113549.1.1.1
constexpr std::string_view kEcPublicKey =
    "\x2A\x86\x48\xCE\x3D\x02\x01"sv;                    // 1.2.840.10045.2.1
constexpr std::string_view kEd25519 = "\x2B\x65\x70"sv;  // 1.3.101.112

struct NamedCurve {
  std::string_view oid;
  int nid;
  size_t fieldBytes;
};
constexpr std::array<NamedCurve, 4> kCurves = {{
    {"\x2B\x81\x04\x00\x21"sv, NID_secp224r1, 28},  // 1.3.132.0.33
    {"\x2A\x86\x48\xCE\x3D\x03\x01\x07"sv, NID_X9_62_prime256v1,
     32},                                           // 1.2.840.10045.3.1.7
    {"\x2B\x81\x04\x00\x22"sv, NID_secp384r1, 48},  // 1.3.132.0.34
    {"\x2B\x81\x04\x00\x23"sv, NID_secp521r1, 66},  // 1.3.132.0.35
}};

struct EcGroupFree {
  void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
struct EcPointFree {
  void operator()(EC_POINT* point) const { EC_POINT_free(point); }
};
struct BnCtxFree {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using EcGroupPtr = std::unique_ptr<EC_GROUP, EcGroupFree>;
using EcPointPtr = std::unique_ptr<EC_POINT, EcPointFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;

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

// bits: the BIT STRING's content, its unused-bits count first. Every key
// form here is made of whole bytes.
Refusal CheckEcKey(const der::Element& parameters, std::string_view bits) {
  for (size_t curve = 0; curve < kCurves.size(); ++curve) {
    if (parameters.tag == der::kOid &&
        parameters.content == kCurves[curve].oid) {
      if (bits[0] != 0) return InvalidEcKey("unused bits");
      return CheckEcPoint(curve, bits.substr(1));
    }
  }
  // Absent, NULL, explicit curve parameters or another named curve.
  return {{"unsupported elliptic curve"}};
}

Refusal InvalidRsaKey(const char* detail) {
  return {{"invalid RSA public key", detail}};
}

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
Refusal CheckRsaKey(std::string_view bits) {
  if (bits[0] != 0) return InvalidRsaKey("unused bits");
  der::Reader whole(bits.substr(1));
  der::Element sequence;
  if (whole.Read(der::kSequence, sequence) != der::Fault::kNone ||
      whole.Finish() != der::Fault::kNone) {
    return InvalidRsaKey("not one DER SEQUENCE");
  }
  der::Reader fields(sequence.content);
  der::Element modulus;
  der::Element exponent;
  if (fields.Read(der::kInteger, modulus) != der::Fault::kNone) {
    return InvalidRsaKey("modulus is not a DER INTEGER");
  }
  if (fields.Read(der::kInteger, exponent) != der::Fault::kNone) {
    return InvalidRsaKey("exponent is not a DER INTEGER");
  }
  if (fields.Finish() != der::Fault::kNone) {
    return InvalidRsaKey("more than modulus and exponent");
  }
  if (!der::IntegerIsPositive(modulus.content)) {
    return InvalidRsaKey("modulus is not positive");
  }
  if (!der::IntegerIsPositive(exponent.content)) {
    return InvalidRsaKey("exponent is not positive");
  }
  return {};
}

Refusal CheckEd25519Key(std::string_view bits) {
  if (bits[0] != 0 || bits.size() != 1 + 32) {
    return {{"invalid Ed25519 public key"}};
  }
  return {};
}

}  // namespace

Refusal CheckSubjectPublicKeyInfo(std::string_view content) {
  constexpr const char* kPart = "subject public key info";
  der::Reader fields(content);
  der::Element algorithmSequence;
  der::Element keyBits;
  AlgorithmIdentifier algorithm;
  der::Fault fault = fields.Read(der::kSequence, algorithmSequence);
  if (fault == der::Fault::kNone) {
    fault = ReadAlgorithmIdentifier(algorithmSequence.content, algorithm);
  }
  if (fault == der::Fault::kNone) fault = fields.Read(der::kBitString, keyBits);
  if (fault == der::Fault::kNone) fault = fields.Finish();
  if (fault != der::Fault::kNone) return Malformed(kPart, fault);

  // The reader has made sure the BIT STRING holds its unused-bits count.
  const std::string_view oid = algorithm.algorithm.content;
  if (oid == kRsaEncryption) return CheckRsaKey(keyBits.content);
  if (oid == kEcPublicKey) {
    return CheckEcKey(algorithm.parameters, keyBits.content);
  }
  if (oid == kEd25519) return CheckEd25519Key(keyBits.content);
  return {};
}

}  // namespace platform::crypto
