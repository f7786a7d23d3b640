// X.509 certificates: parsing DER into an owned certificate with its expiry.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::crypto {

// The library's certificate object; only the sources of this folder see
// inside it.
struct CertificateObject;

// A parsed certificate: never empty, so the expiry is always there. It is
// moved, not copied.
class Certificate {
 public:
  Certificate(std::unique_ptr<CertificateObject> certificate,
              int64_t notAfterUnix);
  Certificate(Certificate&&) noexcept;
  Certificate& operator=(Certificate&&) noexcept;
  ~Certificate();

  const CertificateObject& Object() const { return *certificate_; }
  // The expiry (notAfter), in seconds since the Unix epoch (UTC).
  int64_t NotAfterUnix() const { return notAfterUnix_; }

 private:
  std::unique_ptr<CertificateObject> certificate_;
  int64_t notAfterUnix_;
};

// Parses exactly one DER certificate; bytes after it are an error. Messages
// begin "x509: ", followed by the parser's reason.
platform::errors::Result<Certificate> ParseCertificateDer(std::string_view der);

// The expiry (notAfter, seconds since the Unix epoch) of exactly one DER
// certificate, which is parsed and checked as ParseCertificateDer does and
// fails with the same messages; only its public key is not decoded, so the
// result cannot serve a key check.
platform::errors::Result<int64_t> ParseCertificateExpiry(std::string_view der);

}  // namespace platform::crypto
