#include "platform/crypto/x509.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <climits>
#include <ctime>

#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"
#include "platform/text/civil.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// The expiry of a parsed certificate in seconds since the Unix epoch.
errors::Result<int64_t> NotAfterUnix(const X509* x509) {
  std::tm expiry{};
  const ASN1_TIME* notAfter = X509_get0_notAfter(x509);
  if (notAfter == nullptr || ASN1_TIME_to_tm(notAfter, &expiry) != 1) {
    ERR_clear_error();
    return errors::Fail(errors::New("x509: malformed validity"));
  }
  const platform::text::CivilDate date{expiry.tm_year + int64_t{1900},
                                       expiry.tm_mon + 1, expiry.tm_mday};
  return platform::text::DaysFromCivil(date) * 86400 + expiry.tm_hour * 3600 +
         expiry.tm_min * 60 + expiry.tm_sec;
}

// A library context with only the null provider, so nothing can be fetched
// from it. OpenSSL decodes a certificate's public key opportunistically
// while parsing, through the provider decoders of the certificate's
// context, and ignores a key that does not decode. In this context that
// attempt finds no decoder at once, which makes a parse about ten times
// cheaper, while every other part of the certificate is parsed and checked
// by the same code as before. nullptr when the context cannot be made.
OSSL_LIB_CTX* KeylessContext() {
  struct Context {
    OSSL_LIB_CTX* libctx = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* provider =
        libctx == nullptr ? nullptr : OSSL_PROVIDER_load(libctx, "null");
    ~Context() {
      if (provider != nullptr) OSSL_PROVIDER_unload(provider);
      OSSL_LIB_CTX_free(libctx);
    }
  };
  static const Context context;
  return context.provider == nullptr ? nullptr : context.libctx;
}

}  // namespace

Certificate::Certificate(std::unique_ptr<CertificateObject> certificate,
                         int64_t notAfterUnix)
    : certificate_(std::move(certificate)), notAfterUnix_(notAfterUnix) {}
Certificate::Certificate(Certificate&&) noexcept = default;
Certificate& Certificate::operator=(Certificate&&) noexcept = default;
Certificate::~Certificate() = default;

errors::Result<Certificate> ParseCertificateDer(std::string_view der) {
  InitLibrary();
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
  auto notAfterUnix = NotAfterUnix(x509.get());
  if (!notAfterUnix) return errors::Fail(notAfterUnix.error());
  return Certificate(
      std::make_unique<CertificateObject>(CertificateObject{std::move(x509)}),
      *notAfterUnix);
}

errors::Result<int64_t> ParseCertificateExpiry(std::string_view der) {
  InitLibrary();
  OSSL_LIB_CTX* keyless = KeylessContext();
  if (keyless != nullptr && der.size() <= static_cast<size_t>(LONG_MAX)) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    X509* fresh = X509_new_ex(keyless, nullptr);
    // On failure d2i_X509 frees fresh itself.
    X509Ptr x509(fresh == nullptr ? nullptr
                                  : d2i_X509(&fresh, &cursor,
                                             static_cast<long>(der.size())));
    if (x509 && cursor == reinterpret_cast<const unsigned char*>(der.data() +
                                                                 der.size())) {
      if (auto notAfterUnix = NotAfterUnix(x509.get())) return notAfterUnix;
    }
    ERR_clear_error();
  }
  // Any failure is reported exactly as the full parse reports it.
  auto certificate = ParseCertificateDer(der);
  if (!certificate) return errors::Fail(certificate.error());
  return certificate->NotAfterUnix();
}

}  // namespace platform::crypto
