// The certificate reader: a DER X.509 certificate read as the loader of the
// v2 cluster reads it, which gives its validity period and its public key.
// It costs no allocation for a certificate it accepts.
#pragma once

#include <string_view>

#include "platform/crypto/certificate_time.h"
#include "platform/crypto/public_key.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

struct CertificateValidity {
  CertificateTime notBefore;
  CertificateTime notAfter;
};

// Checks that der is exactly one certificate, and gives its validity; when
// key is not null it also receives the public key, as decoded.
//
// Read, in order: the outer SEQUENCE with nothing after it ("x509:
// trailing data"), holding the TBS certificate SEQUENCE, the signature
// algorithm SEQUENCE and the signature BIT STRING; then the TBS certificate's
// fields: the version ("x509: invalid version" for other than v1 to v3),
// the serial number, the signature algorithm, which must be the outer one
// byte for byte ("x509: inner and outer signature algorithm identifiers
// don't match"), the issuer, the validity ("x509: malformed validity"), the
// subject, the subject public key info; for v2 and v3 the unique
// identifiers' headers; and for v3 the extensions. What follows the
// signature, and what follows the last field a version has, is never looked
// at. A fault of DER or of structure reads "x509: malformed certificate:
// <the part>: <the fault>"; the other messages are those of the parts'
// checks.
platform::errors::Result<CertificateValidity> CheckCertificate(
    std::string_view der, PublicKey* key = nullptr);

}  // namespace platform::crypto
