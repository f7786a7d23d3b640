// AlgorithmIdentifier ::= SEQUENCE { algorithm OID, parameters ANY OPTIONAL }
#pragma once

#include <string_view>

#include "platform/crypto/der.h"

namespace platform::crypto {

// The key algorithms' OBJECT IDENTIFIERs, as content bytes.
inline constexpr std::string_view kRsaEncryption =
    "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01";  // 1.2.840.113549.1.1.1
inline constexpr std::string_view kEcPublicKey =
    "\x2A\x86\x48\xCE\x3D\x02\x01";  // 1.2.840.10045.2.1
inline constexpr std::string_view kEd25519 = "\x2B\x65\x70";  // 1.3.101.112
inline constexpr std::string_view kDsa =
    "\x2A\x86\x48\xCE\x38\x04\x01";  // 1.2.840.10040.4.1

struct AlgorithmIdentifier {
  std::string_view oid;     // the OBJECT IDENTIFIER's content
  der::Element parameters;  // an empty encoding when there are none
};

// Reads the content of an AlgorithmIdentifier SEQUENCE: the OBJECT
// IDENTIFIER decoded, then the parameters, one element of any kind, read.
// Whatever follows them is never looked at.
inline AlgorithmIdentifier ReadAlgorithmIdentifier(der::Reader& fields) {
  AlgorithmIdentifier identifier;
  identifier.oid = fields.Oid();
  if (fields.More()) identifier.parameters = fields.ReadAny();
  return identifier;
}

}  // namespace platform::crypto
