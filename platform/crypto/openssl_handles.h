// Owning handles for the OpenSSL objects made here, each declared by its
// free function. Only sources include it: the public headers name our own
// types.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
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

using BignumPtr = Handle<BIGNUM, BN_free>;
using BnCtxPtr = Handle<BN_CTX, BN_CTX_free>;
using EcGroupPtr = Handle<EC_GROUP, EC_GROUP_free>;
using EcPointPtr = Handle<EC_POINT, EC_POINT_free>;
using EvpPkeyPtr = Handle<EVP_PKEY, EVP_PKEY_free>;
using Pkcs8InfoPtr = Handle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
using X509Ptr = Handle<X509, X509_free>;

}  // namespace platform::crypto
