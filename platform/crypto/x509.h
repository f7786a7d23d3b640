// X.509 certificates: parsing DER into an owned certificate with its expiry.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/crypto/openssl_handles.h"
#include "platform/errors/errors.h"

namespace platform::crypto {

// A parsed certificate: never empty, so the expiry is always there.
class Certificate {
 public:
  Certificate(X509Ptr x509, int64_t notAfterUnix)
      : x509_(std::move(x509)), notAfterUnix_(notAfterUnix) {}

  X509* Handle() const { return x509_.get(); }
  // The expiry (notAfter), in seconds since the Unix epoch (UTC).
  int64_t NotAfterUnix() const { return notAfterUnix_; }

 private:
  X509Ptr x509_;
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
