/*
 * Has libcrypto parse one DER certificate and works out its notAfter as epoch seconds by calendar
 * arithmetic, so the host's time zone plays no part.
 */
#include "platform/crypto/library_reading.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <climits>
#include <ctime>

#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_handles.h"
#include "platform/text/civil.h"

namespace platform::crypto {

std::optional<int64_t> LibraryNotAfter(std::string_view der) {
  InitLibrary();
  if (der.size() > static_cast<size_t>(LONG_MAX)) return std::nullopt;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  const X509Ptr x509(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  std::tm expiry{};
  // d2i_X509 moves cursor past what it read, so a cursor short of the end means bytes follow the
  // certificate.
  if (!x509 ||
      cursor !=
          reinterpret_cast<const unsigned char*>(der.data() + der.size()) ||
      ASN1_TIME_to_tm(X509_get0_notAfter(x509.get()), &expiry) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  // std::tm counts years from 1900 and months from 0: March 2025 is tm_year 125, tm_mon 2.
  const platform::text::CivilDate date{expiry.tm_year + int64_t{1900},
                                       expiry.tm_mon + 1, expiry.tm_mday};
  return platform::text::DaysFromCivil(date) * 86400 + expiry.tm_hour * 3600 +
         expiry.tm_min * 60 + expiry.tm_sec;
}

}  // namespace platform::crypto
