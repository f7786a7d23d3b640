#include "pkg/tlsutil/parse.h"

#include <optional>

#include "platform/crypto/pem.h"

namespace tlsutil {

namespace errors = platform::errors;

namespace {

// The DER of the first PEM block, which must be a certificate.
errors::Result<std::string> CertificateDer(
    std::optional<platform::crypto::PemBlock> block) {
  if (!block) {
    return errors::Fail(errors::New("unable to decode certificate"));
  }
  if (block->type != "CERTIFICATE") {
    return errors::Fail(errors::New("invalid certificate"));
  }
  return std::move(block->bytes);
}

}  // namespace

errors::Result<platform::crypto::Certificate> ParseCert(std::string_view data) {
  auto der = CertificateDer(platform::crypto::DecodePem(data));
  if (!der) return errors::Fail(der.error());
  return platform::crypto::ParseCertificateDer(*der);
}

errors::Result<int64_t> ParseCertExpiry(std::string_view data) {
  return *ParseCertExpiryOfStart(data, /*whole=*/true);
}

std::optional<errors::Result<int64_t>> ParseCertExpiryOfStart(
    std::string_view start, bool whole) {
  bool settled = false;
  auto block = platform::crypto::DecodeFirstPem(start, whole, settled);
  if (!settled) return std::nullopt;
  auto der = CertificateDer(std::move(block));
  if (!der) return errors::Result<int64_t>(errors::Fail(der.error()));
  return platform::crypto::ParseCertificateExpiry(*der);
}

}  // namespace tlsutil
