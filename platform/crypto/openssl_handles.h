// Owning handles for the OpenSSL objects made here, each declared by its
// free function. Only sources include it: the public headers name our own
// types.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace platform::crypto {

// Frees a handle with the library's own function for its type.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

template <typename T, auto Free>
using Handle = std::unique_ptr<T, FreeWith<Free>>;

using BnCtxPtr = Handle<BN_CTX, BN_CTX_free>;
using EcGroupPtr = Handle<EC_GROUP, EC_GROUP_free>;
using EcPointPtr = Handle<EC_POINT, EC_POINT_free>;
using EvpPkeyPtr = Handle<EVP_PKEY, EVP_PKEY_free>;
using Pkcs8InfoPtr = Handle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
using X509Ptr = Handle<X509, X509_free>;

// The legacy key objects that private keys are read into (private_key.cc
// says why): their free functions are deprecated, not gone, so they are
// called where the warning is silenced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct EcKeyFree {
  void operator()(EC_KEY* key) const { EC_KEY_free(key); }
};
struct RsaFree {
  void operator()(RSA* rsa) const { RSA_free(rsa); }
};
#pragma GCC diagnostic pop
using EcKeyPtr = std::unique_ptr<EC_KEY, EcKeyFree>;
using RsaPtr = std::unique_ptr<RSA, RsaFree>;

// The object behind PrivateKey.
struct KeyObject {
  EvpPkeyPtr pkey;  // never null
};

}  // namespace platform::crypto
