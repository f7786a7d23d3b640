// The four named curves that certificates and keys may use, and the
// library's work on their points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/der.h"

namespace platform::crypto {

struct NamedCurve {
  std::string_view oid;  // the OBJECT IDENTIFIER's content, canonical
  int nid;               // the library's number of the curve
  const char* name;      // the library's name of the curve
  size_t fieldBytes;     // the size of a coordinate
};

// The curve that a well-formed OBJECT IDENTIFIER names, compared by its
// arcs; nullptr for any other.
const NamedCurve* CurveOf(std::string_view oid);

// The curve that an EC key's algorithm parameters name: an OBJECT
// IDENTIFIER of one of the curves; nullptr for anything else (none, NULL,
// explicit parameters, another curve).
const NamedCurve* CurveOfParameters(const der::Element& parameters);

// Why point is not an uncompressed point of the curve: 04, then X and Y of
// the curve's size, both in its field, on the curve; nullptr when it is.
// The check allocates nothing once this thread has checked a point of the
// curve.
const char* PointFault(const NamedCurve& curve, std::string_view point);

// A point in any encoding the library reads (compressed, uncompressed or
// hybrid), uncompressed; nullopt when it is no point of the curve.
std::optional<std::string> UncompressedPoint(const NamedCurve& curve,
                                             std::string_view point);

// The public point, uncompressed, of a private scalar (big-endian);
// nullopt when it gives none.
std::optional<std::string> PublicPointOf(const NamedCurve& curve,
                                         std::string_view scalar);

}  // namespace platform::crypto
