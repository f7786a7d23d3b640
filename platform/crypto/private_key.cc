#include "platform/crypto/private_key.h"

#include <openssl/err.h>

#include <climits>
#include <string>

#include "platform/crypto/der.h"
#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// Encrypted keys are refused rather than asked about: no terminal prompt.
int RefusePassphrase(char*, size_t, size_t*, const OSSL_PARAM[], void*) {
  return 0;
}

// The three encodings are told apart by the element after the leading
// version INTEGER of their SEQUENCE.
enum class KeyForm : uint8_t {
  kPkcs1 = der::kInteger,
  kPkcs8 = der::kSequence,
  kSec1 = der::kOctetString,
};

// What reading der as the given form finds wrong before its content is
// decoded: nullptr when der is one SEQUENCE of that form, with nothing
// after it.
const char* ShapeFault(std::string_view der, KeyForm form) {
  der::Reader whole(der);
  der::Reader fields = whole.Enter(der::kSequence);
  fields.Read(der::kInteger);
  const der::Element next = fields.ReadAny();
  if (!whole.ok() || next.tag != static_cast<uint8_t>(form)) {
    return "malformed or unsupported key";
  }
  return whole.More() ? "trailing data" : nullptr;
}

// One type-specific key of the given type. The decoders of OpenSSL 3.0 also
// take the PKCS #8 form whatever structure they are asked for, so the shape
// is checked first.
errors::Result<PrivateKey> DecodeTypeSpecificDer(std::string_view der,
                                                 KeyForm form,
                                                 const char* keyType,
                                                 const std::string& failure) {
  InitLibrary();
  if (const char* fault = ShapeFault(der, form)) {
    return errors::Fail(errors::New(failure + ": " + fault));
  }
  EVP_PKEY* decoded = nullptr;
  DecoderCtxPtr ctx(
      OSSL_DECODER_CTX_new_for_pkey(&decoded, "DER", "type-specific", keyType,
                                    EVP_PKEY_PRIVATE_KEY, nullptr, nullptr));
  if (!ctx || OSSL_DECODER_CTX_set_passphrase_cb(ctx.get(), RefusePassphrase,
                                                 nullptr) != 1) {
    return errors::Fail(
        errors::New(failure + ": " + TakeOpenSslReason("no decoder")));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  size_t left = der.size();
  int decodedOk = OSSL_DECODER_from_data(ctx.get(), &cursor, &left);
  EvpPkeyPtr key(decoded);
  if (decodedOk != 1 || !key) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed or unsupported key")));
  }
  return PrivateKey(std::make_unique<KeyObject>(KeyObject{std::move(key)}));
}

}  // namespace

PrivateKey::PrivateKey(std::unique_ptr<KeyObject> key) : key_(std::move(key)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

KeyAlgorithm PrivateKey::Algorithm() const {
  switch (EVP_PKEY_get_base_id(key_->pkey.get())) {
    case EVP_PKEY_RSA:
      return KeyAlgorithm::kRsa;
    case EVP_PKEY_EC:
      return KeyAlgorithm::kEc;
    case EVP_PKEY_ED25519:
      return KeyAlgorithm::kEd25519;
    default:
      return KeyAlgorithm::kOther;
  }
}

errors::Result<PrivateKey> ParsePkcs1PrivateKeyDer(std::string_view der) {
  return DecodeTypeSpecificDer(der, KeyForm::kPkcs1, "RSA",
                               "x509: failed to parse PKCS #1 private key");
}

// The decoder of OpenSSL 3.0 also takes type-specific forms when asked for
// PrivateKeyInfo, so the structure is the library's PKCS #8 parser's, once
// the shape is known to be PKCS #8.
errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(std::string_view der) {
  InitLibrary();
  const std::string failure = "x509: failed to parse PKCS #8 private key";
  if (const char* fault = ShapeFault(der, KeyForm::kPkcs8)) {
    return errors::Fail(errors::New(failure + ": " + fault));
  }
  if (der.size() > static_cast<size_t>(LONG_MAX)) {
    return errors::Fail(errors::New(failure + ": too large"));
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Pkcs8InfoPtr info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  if (!info) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed PrivateKeyInfo")));
  }
  EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
  if (!key) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("unsupported key algorithm")));
  }
  return PrivateKey(std::make_unique<KeyObject>(KeyObject{std::move(key)}));
}

errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der) {
  return DecodeTypeSpecificDer(der, KeyForm::kSec1, "EC",
                               "x509: failed to parse EC private key");
}

}  // namespace platform::crypto
