// The check that a PEM certificate chain and a PEM private key belong
// together, with the reasons a TLS server gives when they do not.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::crypto {

// Which part kept a certificate and a key from being a pair.
enum class KeyPairFault {
  kNone,
  kCertificate,  // no certificate block, or the leaf does not parse
  kKey,          // no key block, or the key does not parse
  kMismatch,     // the key is not the leaf's
};

struct KeyPairVerdict {
  KeyPairFault fault = KeyPairFault::kNone;
  platform::errors::Error reason;  // a TLS server's words; empty for a pair
  // The leaf's place among the BEGIN lines of the certificate text,
  // counted from 1; 0 when there is none. It tells a leaf that is not the
  // first block.
  size_t leafBlock = 0;
};

// Reads the first CERTIFICATE block of certPem (the leaf; blocks that are
// not well formed are passed over, as the certificate reader does) and the
// first block of keyPem whose type is "PRIVATE KEY" or ends in
// " PRIVATE KEY", other blocks being skipped. The key may be PKCS #1,
// PKCS #8 (RSA, EC or Ed25519) or SEC 1, whatever its label says. A pair
// when the leaf's public key, as the certificate reader decodes it, is the
// key's public half.
KeyPairVerdict JudgeKeyPair(std::string_view certPem, std::string_view keyPem);

// JudgeKeyPair's reason alone.
platform::errors::Error CheckKeyPair(std::string_view certPem,
                                     std::string_view keyPem);

}  // namespace platform::crypto
