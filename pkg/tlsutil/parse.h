// ParseCert: the first PEM block of a byte string as an X.509 certificate.
#pragma once

#include <optional>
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

// ParseCertExpiry of data of which only the start is at hand (all of it when
// whole), so that a caller need not make the chain after the first block:
// nullopt when the rest of the data could change the outcome, otherwise
// exactly what ParseCertExpiry gives for the whole data.
std::optional<platform::errors::Result<int64_t>> ParseCertExpiryOfStart(
    std::string_view start, bool whole);

}  // namespace tlsutil
