// Private keys from DER in their three common encodings, read for their
// algorithm and public half.
#pragma once

#include <string_view>

#include "platform/crypto/public_key.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

// A parsed private key: what a key pair check holds against a certificate.
class PrivateKey {
 public:
  explicit PrivateKey(PublicKey publicPart)
      : publicPart_(std::move(publicPart)) {}

  KeyAlgorithm Algorithm() const { return publicPart_.algorithm; }
  // Its public half, in the pieces a certificate's key is decoded into
  // (x509.h); of an algorithm outside KeyAlgorithm, the algorithm alone.
  const PublicKey& PublicPart() const { return publicPart_; }

 private:
  PublicKey publicPart_;
};

// A PKCS #1 RSAPrivateKey ("RSA PRIVATE KEY"): its nine INTEGERs (and the
// other primes of version 1), minimal DER, modulus and exponent positive.
platform::errors::Result<PrivateKey> ParsePkcs1PrivateKeyDer(
    std::string_view der);

// An unencrypted PKCS #8 PrivateKeyInfo ("PRIVATE KEY") of an RSA, EC or
// Ed25519 key, read as the key of its algorithm; a key of another
// algorithm is read by the library and parses as KeyAlgorithm::kOther.
platform::errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(
    std::string_view der);

// A SEC 1 ECPrivateKey ("EC PRIVATE KEY") naming its curve, one of those of
// curves.h; its public point, when it holds one, must lie on the curve, and
// is computed from the private scalar when it does not.
platform::errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der);

}  // namespace platform::crypto
