// What the v2 cluster will not serve of what acme-migrate migrates: a
// certificate whose key it cannot pair with the certificate, an account
// whose key it cannot read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "v1.h"

namespace check {

// The warnings of a certificate the tool migrates, given its PEM texts:
// that its first PEM block is passed over (so its expiry is another
// certificate's), and that its key does not parse or is not the key of the
// certificate the cluster pairs it with. Each key is parsed once.
std::vector<platform::errors::Error> certificateWarnings(
    std::string_view certificatePem, std::string_view keyPem);

// The warning of an account whose private key the cluster cannot read (a
// PKCS #1 key, as GetPrivateKey reads it); none when it can.
std::optional<platform::errors::Error> accountWarning(
    const migrate::oldAccount& account);

}  // namespace check
