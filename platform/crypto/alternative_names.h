// The subject alternative names extension's value.
#pragma once

#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

// SubjectAltName ::= GeneralNames, a SEQUENCE at the front of value; each
// name's header is read, and by its tag: an e-mail address and a DNS name of
// ASCII bytes, an IP address of 4 or 16 bytes, a URI of ASCII bytes that is
// accepted as a URI (platform/text/uri.h). Names of other kinds are not
// decoded, nor what follows the SEQUENCE.
Refusal CheckSubjectAlternativeNames(std::string_view value);

}  // namespace platform::crypto
