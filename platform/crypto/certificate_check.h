// The strict check of a DER X.509 certificate (RFC 5280 in strict DER),
// which gives its validity period. It refuses what a strict reader of
// certificates refuses, and costs no allocation for a certificate it
// accepts.
#pragma once

#include <string_view>

#include "platform/crypto/certificate_time.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

struct CertificateValidity {
  CertificateTime notBefore;
  CertificateTime notAfter;
};

// Checks that der is exactly one certificate, and gives its validity.
//
// The first fault found is reported, in this order:
//  1. the outer structure: a SEQUENCE of the TBS certificate SEQUENCE, the
//     signature algorithm SEQUENCE and the signature BIT STRING, and nothing
//     after it ("x509: trailing data");
//  2. the TBS certificate's fields in order: version ("x509: invalid
//     version" for other than v1 to v3), serial number, signature algorithm,
//     issuer (structure, then each attribute value), validity (structure,
//     then notBefore and notAfter: "x509: malformed validity"), subject,
//     subject public key info (structure, then the key), the unique
//     identifiers, and the extensions one by one (structure, repetition,
//     value); then nothing after them;
//  3. the outer signature algorithm: its structure, then that it is the
//     TBS's byte for byte ("x509: inner and outer signature algorithm
//     identifiers don't match");
//  4. the signature value BIT STRING.
// A fault of DER or of structure reads "x509: malformed certificate: <the
// part>: <the fault>"; the other messages are those of the parts' checks.
platform::errors::Result<CertificateValidity> CheckCertificate(
    std::string_view der);

}  // namespace platform::crypto
