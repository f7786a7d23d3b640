// The subject public key of a certificate, checked by its algorithm: RSA,
// elliptic curve (P-224, P-256, P-384, P-521) and Ed25519 keys must be
// well formed; keys of other algorithms are not decoded.
#pragma once

#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

// Checks the content of a SubjectPublicKeyInfo SEQUENCE ({ algorithm
// AlgorithmIdentifier, subjectPublicKey BIT STRING }): its structure, then
// the key.
Refusal CheckSubjectPublicKeyInfo(std::string_view content);

}  // namespace platform::crypto
