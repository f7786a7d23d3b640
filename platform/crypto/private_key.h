// Private keys from DER in their three common encodings.
#pragma once

#include <memory>
#include <string_view>

#include "platform/crypto/public_key.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

// The library's key object; only the sources of this folder see inside it.
struct KeyObject;

// A parsed private key. It is moved, not copied.
class PrivateKey {
 public:
  PrivateKey(std::unique_ptr<KeyObject> key, PublicKey publicPart);
  PrivateKey(PrivateKey&&) noexcept;
  PrivateKey& operator=(PrivateKey&&) noexcept;
  ~PrivateKey();

  KeyAlgorithm Algorithm() const { return publicPart_.algorithm; }
  // Its public half, in the pieces a certificate's key is decoded into
  // (x509.h); of an algorithm outside KeyAlgorithm, the algorithm alone.
  const PublicKey& PublicPart() const { return publicPart_; }
  const KeyObject& Object() const { return *key_; }

 private:
  std::unique_ptr<KeyObject> key_;  // never null in a parsed key
  PublicKey publicPart_;
};

// A PKCS #1 RSAPrivateKey ("RSA PRIVATE KEY").
platform::errors::Result<PrivateKey> ParsePkcs1PrivateKeyDer(
    std::string_view der);

// An unencrypted PKCS #8 PrivateKeyInfo ("PRIVATE KEY"), of any algorithm.
platform::errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(
    std::string_view der);

// A SEC 1 ECPrivateKey ("EC PRIVATE KEY") naming its curve.
platform::errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der);

}  // namespace platform::crypto
