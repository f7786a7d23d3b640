// The subject public key info of a certificate, with its key decoded by
// the rules of its algorithm.
#pragma once

#include <string_view>

#include "platform/crypto/public_key.h"
#include "platform/crypto/refusal.h"

namespace platform::crypto {

// Checks the content of a SubjectPublicKeyInfo SEQUENCE: an algorithm
// identifier and a BIT STRING, then the key by its algorithm. RSA needs NULL
// parameters and a SEQUENCE of a positive modulus and a positive exponent
// of at most 8 bytes; EC a named curve of P-224, P-256, P-384 or P-521 and
// an uncompressed point on it; Ed25519 no parameters and 32 bytes; DSA
// parameters beginning with positive p, q and g, and a positive y. Any other
// algorithm's key is not decoded. Elements after those are never looked at.
// When key is not null, it receives the key of an accepted certificate.
Refusal CheckSubjectPublicKeyInfo(std::string_view content, PublicKey* key);

}  // namespace platform::crypto
