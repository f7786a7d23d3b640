// The extensions of a certificate: their list, and the values of the
// well-known ones, each read as far as the certificate loader reads it.
#pragma once

#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

// Checks the content of the extensions field ([3] EXPLICIT SEQUENCE OF
// Extension); what follows the SEQUENCE is never looked at. Each extension
// in turn: its structure, then that its OID was not seen before
// ("certificate contains duplicate extensions"), then its value when the
// extension is one of the well known ("invalid key usage"). Unknown
// extensions, critical or not, are not decoded.
Refusal CheckExtensions(std::string_view explicitContent);

}  // namespace platform::crypto
