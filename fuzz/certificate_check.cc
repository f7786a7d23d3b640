// Fuzz target: the certificate reader on arbitrary bytes. The check, the
// expiry alone and the full parse accept and refuse alike, with the same
// message and the same expiry; and wherever the library's own parser reads
// the certificate and its expiry, that expiry is the same instant.
#include "platform/crypto/certificate_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/crypto/library_reading.h"
#include "platform/crypto/x509.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace crypto = platform::crypto;
  const std::string_view der(reinterpret_cast<const char*>(data), size);
  const auto validity = crypto::CheckCertificate(der);
  const auto notAfter = crypto::ParseCertificateNotAfter(der);
  const auto certificate = crypto::ParseCertificateDer(der);
  FUZZ_CHECK(validity.has_value() == notAfter.has_value(),
             "the expiry alone accepts what the check accepts");
  FUZZ_CHECK(validity.has_value() == certificate.has_value(),
             "the full parse accepts what the check accepts");
  if (!validity) {
    FUZZ_CHECK(validity.error().Message().starts_with("x509: "),
               "a refusal says x509");
    FUZZ_CHECK(notAfter.error().Message() == validity.error().Message(),
               "the expiry alone refuses with the check's message");
    FUZZ_CHECK(certificate.error().Message() == validity.error().Message(),
               "the full parse refuses with the check's message");
    return 0;
  }
  FUZZ_CHECK(*notAfter == validity->notAfter,
             "the expiry alone is the check's");
  FUZZ_CHECK(certificate->notAfter == validity->notAfter,
             "the full parse gives the check's expiry");
  if (const auto libraryNotAfter = crypto::LibraryNotAfter(der)) {
    FUZZ_CHECK(*libraryNotAfter == validity->notAfter.unixSeconds,
               "the library reads the same expiry");
  }
  return 0;
}
