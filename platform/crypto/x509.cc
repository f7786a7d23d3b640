#include "platform/crypto/x509.h"

#include "platform/crypto/certificate_check.h"

namespace platform::crypto {

namespace errors = platform::errors;

errors::Result<Certificate> ParseCertificateDer(std::string_view der) {
  Certificate certificate{};
  auto validity = CheckCertificate(der, &certificate.publicKey);
  if (!validity) return errors::Fail(validity.error());
  certificate.notAfter = validity->notAfter;
  return certificate;
}

errors::Result<CertificateTime> ParseCertificateNotAfter(std::string_view der) {
  auto validity = CheckCertificate(der);
  if (!validity) return errors::Fail(validity.error());
  return validity->notAfter;
}

}  // namespace platform::crypto
