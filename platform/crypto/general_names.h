// GeneralName and GeneralNames, as the extensions of a certificate hold
// them.
#pragma once

#include <string_view>

#include "platform/crypto/der.h"
#include "platform/crypto/refusal.h"

namespace platform::crypto {

enum class GeneralNameRules {
  // The ASN.1 definition alone.
  kDefinition,
  // Also the rules of subject alternative names: DNS names and e-mail
  // addresses of printable ASCII, IP addresses of 4 or 16 bytes, URIs that
  // are URI references.
  kSubjectAlternativeName,
};

// Checks one GeneralName element. A fault of its encoding gives
// {invalid}; a fault against the alternative names' rules gives
// {invalid, what is wrong[, why]}.
Refusal CheckGeneralName(const der::Element& name, const char* invalid,
                         GeneralNameRules rules);

// The same for every element of content (a GeneralNames SEQUENCE's content,
// or that of an implicitly tagged GeneralNames), in order.
Refusal CheckGeneralNames(std::string_view content, const char* invalid,
                          GeneralNameRules rules);

}  // namespace platform::crypto
