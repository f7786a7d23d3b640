/*
 * Turns PEM text into a certificate or into its expiry alone. Both entry points decode the first
 * block and pass it through CertificateDer, so a missing or wrongly typed block fails with the
 * same message in each.
 */
#include "pkg/tlsutil/parse.h"

#include <optional>

#include "pkg/tlsutil/messages.h"
#include "platform/crypto/pem.h"

namespace tlsutil {

namespace errors = platform::errors;

namespace {

// The DER of the first PEM block, which must be a certificate.
errors::Result<std::string> CertificateDer(
    std::optional<platform::crypto::PemBlock> block) {
  if (!block) {
    return errors::Fail(errors::New<Msg::kNoPemBlock>());
  }
  if (block->type != "CERTIFICATE") {
    return errors::Fail(errors::New<Msg::kNotACertificate>());
  }
  // The block is this function's own parameter, so its bytes are moved out instead of copied.
  return std::move(block->bytes);
}

}  // namespace

errors::Result<platform::crypto::Certificate> ParseCert(std::string_view data) {
  auto der = CertificateDer(platform::crypto::DecodePem(data));
  if (!der) return errors::Fail(der.error());
  return platform::crypto::ParseCertificateDer(*der);
}

errors::Result<platform::crypto::CertificateTime> ParseCertExpiry(
    std::string_view data) {
  auto der = CertificateDer(platform::crypto::DecodePem(data));
  if (!der) return errors::Fail(der.error());
  return platform::crypto::ParseCertificateNotAfter(*der);
}

}  // namespace tlsutil
