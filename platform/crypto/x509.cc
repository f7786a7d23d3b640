#include "platform/crypto/x509.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <climits>
#include <ctime>

#include "platform/crypto/certificate_check.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"
#include "platform/text/civil.h"

namespace platform::crypto {

namespace errors = platform::errors;

Certificate::Certificate(std::unique_ptr<CertificateObject> certificate,
                         CertificateTime notAfter)
    : certificate_(std::move(certificate)), notAfter_(notAfter) {}
Certificate::Certificate(Certificate&&) noexcept = default;
Certificate& Certificate::operator=(Certificate&&) noexcept = default;
Certificate::~Certificate() = default;

errors::Result<Certificate> ParseCertificateDer(std::string_view der) {
  InitLibrary();
  auto validity = CheckCertificate(der);
  if (!validity) return errors::Fail(validity.error());
  if (der.size() > static_cast<size_t>(LONG_MAX)) {
    return errors::Fail(errors::New("x509: certificate too large"));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr x509(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (!x509) {
    return errors::Fail(errors::New("x509: malformed certificate: " +
                                    TakeOpenSslReason("invalid DER")));
  }
  if (cursor !=
      reinterpret_cast<const unsigned char*>(der.data() + der.size())) {
    return errors::Fail(errors::New("x509: trailing data"));
  }
  return Certificate(
      std::make_unique<CertificateObject>(CertificateObject{std::move(x509)}),
      validity->notAfter);
}

errors::Result<CertificateTime> ParseCertificateNotAfter(std::string_view der) {
  auto validity = CheckCertificate(der);
  if (!validity) return errors::Fail(validity.error());
  return validity->notAfter;
}

errors::Result<int64_t> ParseCertificateExpiry(std::string_view der) {
  auto notAfter = ParseCertificateNotAfter(der);
  if (!notAfter) return errors::Fail(notAfter.error());
  return notAfter->unixSeconds;
}

std::optional<int64_t> LibraryNotAfterUnix(const Certificate& certificate) {
  std::tm expiry{};
  const ASN1_TIME* notAfter =
      X509_get0_notAfter(certificate.Object().x509.get());
  if (notAfter == nullptr || ASN1_TIME_to_tm(notAfter, &expiry) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  const platform::text::CivilDate date{expiry.tm_year + int64_t{1900},
                                       expiry.tm_mon + 1, expiry.tm_mday};
  return platform::text::DaysFromCivil(date) * 86400 + expiry.tm_hour * 3600 +
         expiry.tm_min * 60 + expiry.tm_sec;
}

}  // namespace platform::crypto
