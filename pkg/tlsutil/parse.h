// ParseCert: the first PEM block of a byte string as an X.509 certificate;
// ParseCertExpiry: its expiry alone.
#pragma once

#include <string_view>

#include "platform/crypto/certificate_time.h"
#include "platform/crypto/x509.h"
#include "platform/errors/errors.h"

namespace tlsutil {

// Only the first PEM block is looked at, so of a certificate followed by its
// chain only the leaf is parsed.
platform::errors::Result<platform::crypto::Certificate> ParseCert(
    std::string_view data);

// The expiry (notAfter) of the certificate ParseCert parses, with the offset
// from UTC its text gives, or ParseCert's failure with its message: "unable
// to decode certificate" when data holds no PEM block, "invalid certificate"
// when the first is no CERTIFICATE, else the certificate reader's "x509:
// ...". The PEM blocks after the first are never decoded, and the key is not
// copied.
platform::errors::Result<platform::crypto::CertificateTime> ParseCertExpiry(
    std::string_view data);

}  // namespace tlsutil
