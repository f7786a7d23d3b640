// AlgorithmIdentifier ::= SEQUENCE { algorithm OID, parameters ANY OPTIONAL }
#pragma once

#include "platform/crypto/der.h"

namespace platform::crypto {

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
