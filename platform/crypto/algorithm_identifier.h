// AlgorithmIdentifier ::= SEQUENCE { algorithm OID, parameters ANY OPTIONAL }
#pragma once

#include <string_view>

#include "platform/crypto/der.h"

namespace platform::crypto {

struct AlgorithmIdentifier {
  der::Element algorithm;
  der::Element parameters;  // an empty encoding when there are none
};

// Reads the content of an AlgorithmIdentifier SEQUENCE. Parameters of a
// type the library collects as the pieces of a string must be made of them
// (der::CheckPieces).
inline der::Fault ReadAlgorithmIdentifier(std::string_view content,
                                          AlgorithmIdentifier& identifier) {
  der::Reader fields(content);
  identifier = {};
  der::Fault fault = fields.Read(der::kOid, identifier.algorithm);
  if (fault == der::Fault::kNone && !fields.AtEnd()) {
    fault = fields.ReadAny(identifier.parameters);
    if (fault == der::Fault::kNone) {
      fault = der::CheckPieces(identifier.parameters);
    }
  }
  return fault == der::Fault::kNone ? fields.Finish() : fault;
}

}  // namespace platform::crypto
