// The check that a PEM certificate chain and a PEM private key belong
// together, with the reasons a TLS server gives when they do not.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::crypto {

// Reads the first CERTIFICATE block of certPem (the leaf; blocks that are
// not well formed are passed over, as the certificate reader does) and the
// first block of keyPem whose type is "PRIVATE KEY" or ends in
// " PRIVATE KEY", other blocks being skipped. The key may be PKCS #1,
// PKCS #8 (RSA, EC or Ed25519) or SEC 1, whatever its label says. Succeeds
// when the leaf's public key, as the certificate reader decodes it, is the
// key's public half. When leafBlock is not null it receives the leaf's
// place among certPem's BEGIN lines, counted from 1 (0 when there is none),
// so that a leaf that is not the first block can be told.
platform::errors::Error CheckKeyPair(std::string_view certPem,
                                     std::string_view keyPem,
                                     size_t* leafBlock = nullptr);

}  // namespace platform::crypto
