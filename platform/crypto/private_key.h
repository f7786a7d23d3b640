// Private keys from DER in their three common encodings.
#pragma once

#include <string_view>

#include "platform/crypto/openssl_handles.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

struct PrivateKey {
  EvpPkeyPtr pkey;  // never null in a parsed key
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
