// ParseCert: the first PEM block of a byte string as an X.509 certificate.
#pragma once

#include <string_view>

#include "platform/crypto/x509.h"
#include "platform/errors/errors.h"

namespace tlsutil {

// Only the first PEM block is looked at, so of a certificate followed by its
// chain only the leaf is parsed.
platform::errors::Result<platform::crypto::Certificate> ParseCert(
    std::string_view data);

// ParseCert's checks and messages, giving only the expiry (notAfter) in
// seconds since the Unix epoch; much cheaper when no key is needed.
platform::errors::Result<int64_t> ParseCertExpiry(std::string_view data);

}  // namespace tlsutil
