// X.509 certificates read from DER: their expiry and their public key.
#pragma once

#include <string_view>

#include "platform/crypto/certificate_time.h"
#include "platform/crypto/public_key.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

// A certificate the reader accepted (certificate_check.h).
struct Certificate {
  CertificateTime notAfter;  // with the offset from UTC its text gives
  PublicKey publicKey;
};

// Reads exactly one DER certificate; bytes after it are an error. Messages
// begin "x509: ".
platform::errors::Result<Certificate> ParseCertificateDer(std::string_view der);

// The expiry (notAfter) alone, accepted and refused as ParseCertificateDer
// does, with its messages, and without a copy of the key.
platform::errors::Result<CertificateTime> ParseCertificateNotAfter(
    std::string_view der);

}  // namespace platform::crypto
