#include "platform/crypto/x509.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <climits>
#include <ctime>

#include "platform/crypto/openssl_error.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// Days from 1970-01-01 to a proleptic Gregorian date, without the process's
// time zone getting involved.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

errors::Result<Certificate> ParseCertificateDer(std::string_view der) {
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
  std::tm expiry{};
  const ASN1_TIME* notAfter = X509_get0_notAfter(x509.get());
  if (notAfter == nullptr || ASN1_TIME_to_tm(notAfter, &expiry) != 1) {
    ERR_clear_error();
    return errors::Fail(errors::New("x509: malformed validity"));
  }
  int64_t notAfterUnix = DaysFromCivil(expiry.tm_year + int64_t{1900},
                                       expiry.tm_mon + 1, expiry.tm_mday) *
                             86400 +
                         expiry.tm_hour * 3600 + expiry.tm_min * 60 +
                         expiry.tm_sec;
  return Certificate(std::move(x509), notAfterUnix);
}

}  // namespace platform::crypto
