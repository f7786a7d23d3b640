// X.509 certificates: parsing DER into an owned certificate with its expiry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/crypto/certificate_time.h"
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
              CertificateTime notAfter);
  Certificate(Certificate&&) noexcept;
  Certificate& operator=(Certificate&&) noexcept;
  ~Certificate();

  const CertificateObject& Object() const { return *certificate_; }
  // The expiry (notAfter), with the offset from UTC its text gives.
  CertificateTime NotAfter() const { return notAfter_; }
  // The expiry, in seconds since the Unix epoch (UTC).
  int64_t NotAfterUnix() const { return notAfter_.unixSeconds; }

 private:
  std::unique_ptr<CertificateObject> certificate_;
  CertificateTime notAfter_;
};

// Parses exactly one DER certificate; bytes after it are an error. The
// strict check (certificate_check.h) comes first and its message is the
// one reported; a certificate it accepts is then parsed into the library's
// object, whose own refusals keep their messages. Messages begin "x509: ".
platform::errors::Result<Certificate> ParseCertificateDer(std::string_view der);

// The expiry (notAfter) of exactly one DER certificate, with the offset its
// text gives, from the strict check alone: it accepts and refuses as that
// check does, with its messages, and makes no object of the certificate.
platform::errors::Result<CertificateTime> ParseCertificateNotAfter(
    std::string_view der);

// ParseCertificateNotAfter's instant alone, in seconds since the Unix epoch.
platform::errors::Result<int64_t> ParseCertificateExpiry(std::string_view der);

// The expiry as the library's own parser read it into the certificate's
// object, in seconds since the Unix epoch; nullopt when it cannot tell. For
// checks that the strict reading and the library's agree.
std::optional<int64_t> LibraryNotAfterUnix(const Certificate& certificate);

}  // namespace platform::crypto
