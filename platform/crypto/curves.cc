#include "platform/crypto/curves.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <array>

#include "platform/crypto/der.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_handles.h"

namespace platform::crypto {
namespace {

using namespace std::string_view_literals;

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

size_t IndexOf(const NamedCurve& curve) { return &curve - kCurves.data(); }

// The groups of the four curves, made once for the process: making one
// costs far more than checking a point on it. Null when the library could
// not make it.
const EC_GROUP* CurveGroup(const NamedCurve& curve) {
  static const std::array<EcGroupPtr, kCurves.size()> groups = [] {
    InitLibrary();
    std::array<EcGroupPtr, kCurves.size()> made;
    for (size_t i = 0; i < kCurves.size(); ++i) {
      made[i].reset(EC_GROUP_new_by_curve_name(kCurves[i].nid));
    }
    ERR_clear_error();
    return made;
  }();
  return groups[IndexOf(curve)].get();
}

// A point of each curve and a big-number context that every check on this
// thread decodes into, so that a check allocates nothing once they exist.
struct PointScratch {
  BnCtxPtr context{BN_CTX_new()};
  std::array<EcPointPtr, kCurves.size()> points;
};

// This thread's point of the curve, decoded from encoded; null when the
// library cannot make it or encoded is no point of the curve.
EC_POINT* DecodedPoint(const NamedCurve& curve, std::string_view encoded,
                       BN_CTX*& context) {
  thread_local PointScratch scratch;
  const EC_GROUP* group = CurveGroup(curve);
  EcPointPtr& point = scratch.points[IndexOf(curve)];
  if (group != nullptr && !point) point.reset(EC_POINT_new(group));
  context = scratch.context.get();
  // Decoding checks that the coordinates lie in the field and on the curve.
  if (group == nullptr || !point || context == nullptr ||
      EC_POINT_oct2point(group, point.get(),
                         reinterpret_cast<const unsigned char*>(encoded.data()),
                         encoded.size(), context) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return point.get();
}

std::optional<std::string> Uncompressed(const EC_GROUP* group,
                                        const EC_POINT* point,
                                        BN_CTX* context) {
  std::string bytes(
      EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, nullptr,
                         0, context),
      '\0');
  if (bytes.empty() ||
      EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED,
                         reinterpret_cast<unsigned char*>(bytes.data()),
                         bytes.size(), context) != bytes.size()) {
    ERR_clear_error();
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

const NamedCurve* CurveOf(std::string_view oid) {
  for (const NamedCurve& curve : kCurves) {
    if (der::SameOid(oid, curve.oid)) return &curve;
  }
  return nullptr;
}

const NamedCurve* CurveOfParameters(const der::Element& parameters) {
  if (parameters.tag != der::kOid ||
      der::OidFault(parameters.content) != der::Fault::kNone) {
    return nullptr;
  }
  return CurveOf(parameters.content);
}

const char* PointFault(const NamedCurve& curve, std::string_view point) {
  if (point.empty() || point[0] != 0x04) {
    return "point is not in uncompressed form";
  }
  if (point.size() != 1 + 2 * curve.fieldBytes) {
    return "point has the wrong length for its curve";
  }
  BN_CTX* context = nullptr;
  if (DecodedPoint(curve, point, context) == nullptr) {
    return "point is not on the curve";
  }
  return nullptr;
}

std::optional<std::string> UncompressedPoint(const NamedCurve& curve,
                                             std::string_view point) {
  BN_CTX* context = nullptr;
  const EC_POINT* decoded = DecodedPoint(curve, point, context);
  if (decoded == nullptr) return std::nullopt;
  return Uncompressed(CurveGroup(curve), decoded, context);
}

std::optional<std::string> PublicPointOf(const NamedCurve& curve,
                                         std::string_view scalar) {
  const EC_GROUP* group = CurveGroup(curve);
  BignumPtr number(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(scalar.data()),
                static_cast<int>(scalar.size()), nullptr));
  EcPointPtr point(group != nullptr ? EC_POINT_new(group) : nullptr);
  BnCtxPtr context(BN_CTX_new());
  if (!number || !point || !context || BN_is_zero(number.get()) ||
      EC_POINT_mul(group, point.get(), number.get(), nullptr, nullptr,
                   context.get()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return Uncompressed(group, point.get(), context.get());
}

}  // namespace platform::crypto
