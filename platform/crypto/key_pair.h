// The check that a PEM certificate chain and a PEM private key belong
// together, with the reasons a TLS server gives when they do not.
#pragma once

#include <string_view>

#include "platform/errors/errors.h"

namespace platform::crypto {

// Reads every CERTIFICATE block of certPem (the first is the leaf) and the
// first block of keyPem whose type is "PRIVATE KEY" or ends in
// " PRIVATE KEY", other blocks being skipped. The key may be PKCS #1, PKCS #8
// (RSA, EC or Ed25519) or SEC 1, whatever its label says. Succeeds when the
// leaf's public key is the key's public half.
platform::errors::Error CheckKeyPair(std::string_view certPem,
                                     std::string_view keyPem);

}  // namespace platform::crypto
