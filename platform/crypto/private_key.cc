/*
 * Turns DER bytes into an owned PrivateKey, or into an error that names the expected encoding and
 * a reason. The PKCS #1 and SEC 1 parsers share one path: a shape check on the outer SEQUENCE,
 * then an OpenSSL decoder limited to one key type. PKCS #8 has its own path through
 * PrivateKeyInfo. Both refuse bytes after the key. InitLibrary runs before the OpenSSL calls on
 * either path, and failure branches take or clear the thread's error queue.
 */
#include "platform/crypto/private_key.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <climits>
#include <optional>
#include <string>

#include "platform/crypto/library_init.h"
#include "platform/crypto/openssl_error.h"
#include "platform/crypto/openssl_handles.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;

// Encrypted keys are refused rather than asked about: no terminal prompt.
int RefusePassphrase(char*, size_t, size_t*, const OSSL_PARAM[], void*) {
  // Zero reports that no passphrase was obtained, so decoding an encrypted key fails.
  return 0;
}

// The tag of the element after the leading version INTEGER of a SEQUENCE:
// INTEGER in PKCS #1, SEQUENCE in PKCS #8, OCTET STRING in SEC 1.
std::optional<int> TagAfterVersion(std::string_view der) {
  // The cast to long below needs der.size() to be at most LONG_MAX; the caller tests that first.
  // For 30 06 02 01 00 04 01 AA the walk enters the SEQUENCE, steps over 02 01 00 and returns the
  // tag of 04, V_ASN1_OCTET_STRING.
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  long left = static_cast<long>(der.size());
  long length = 0;
  int tag = 0;
  int tagClass = 0;
  int header = ASN1_get_object(&cursor, &length, &tag, &tagClass, left);
  // ASN1_get_object flags a bad header with bit 0x80 in its result.
  if ((header & 0x80) != 0 || tag != V_ASN1_SEQUENCE ||
      tagClass != V_ASN1_UNIVERSAL) {
    return std::nullopt;
  }
  // The call has moved cursor past the header, so it now points at the content. Later reads are
  // bounded by contentEnd, not by the end of der.
  const auto* contentEnd = cursor + length;
  const auto* versionStart = cursor;
  header = ASN1_get_object(&cursor, &length, &tag, &tagClass,
                           contentEnd - versionStart);
  if ((header & 0x80) != 0 || tag != V_ASN1_INTEGER ||
      tagClass != V_ASN1_UNIVERSAL || length > contentEnd - cursor) {
    return std::nullopt;
  }
  // ASN1_get_object stops at the content, so the version's value has to be stepped over by hand.
  cursor += length;
  const auto* nextStart = cursor;
  header = ASN1_get_object(&cursor, &length, &tag, &tagClass,
                           contentEnd - nextStart);
  if ((header & 0x80) != 0 || tagClass != V_ASN1_UNIVERSAL) {
    return std::nullopt;
  }
  ERR_clear_error();
  return tag;
}

// One type-specific key of the given type that spans all of der. The
// decoders of OpenSSL 3.0 also take the PKCS #8 form whatever structure they
// are asked for, so the shape is checked first.
errors::Result<PrivateKey> DecodeTypeSpecificDer(std::string_view der,
                                                 const char* keyType,
                                                 int tagAfterVersion,
                                                 const std::string& failure) {
  InitLibrary();
  // The size test must come first, because TagAfterVersion narrows the size to long. An empty
  // optional differs from any tag, so unreadable input is refused here too.
  if (der.size() > static_cast<size_t>(LONG_MAX) ||
      TagAfterVersion(der) != tagAfterVersion) {
    ERR_clear_error();
    return errors::Fail(
        errors::New(failure + ": malformed or unsupported key"));
  }
  // The decoder context keeps this address and writes the key through it, so the variable has to
  // outlive the decoding call.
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
  // Ownership is taken before the result is tested, so a key that was set despite a failure is
  // still freed.
  EvpPkeyPtr key(decoded);
  if (decodedOk != 1 || !key) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("malformed or unsupported key")));
  }
  // OSSL_DECODER_from_data lowers left by what it consumed. The shape check looks only inside the
  // SEQUENCE, so one extra byte after a good key is caught here, with left at 1.
  if (left != 0) {
    return errors::Fail(errors::New(failure + ": trailing data"));
  }
  return PrivateKey(std::make_unique<KeyObject>(KeyObject{std::move(key)}));
}

}  // namespace

// The members are defined here, where KeyObject is complete; unique_ptr cannot delete the
// incomplete type the header declares.
PrivateKey::PrivateKey(std::unique_ptr<KeyObject> key) : key_(std::move(key)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

// A moved-from PrivateKey holds a null key_, so this must not be called on one.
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
  return DecodeTypeSpecificDer(der, "RSA", V_ASN1_INTEGER,
                               "x509: failed to parse PKCS #1 private key");
}

// The decoder of OpenSSL 3.0 also takes type-specific forms when asked for
// PrivateKeyInfo, so the structure is read with its own parser.
errors::Result<PrivateKey> ParsePkcs8PrivateKeyDer(std::string_view der) {
  InitLibrary();
  const std::string failure = "x509: failed to parse PKCS #8 private key";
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
  // On success d2i has advanced cursor past the structure; any other position than the end means
  // extra bytes followed it.
  if (cursor !=
      reinterpret_cast<const unsigned char*>(der.data() + der.size())) {
    return errors::Fail(errors::New(failure + ": trailing data"));
  }
  // The new key is separate from info, and each is freed by its own handle.
  EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
  if (!key) {
    return errors::Fail(errors::New(
        failure + ": " + TakeOpenSslReason("unsupported key algorithm")));
  }
  return PrivateKey(std::make_unique<KeyObject>(KeyObject{std::move(key)}));
}

errors::Result<PrivateKey> ParseEcPrivateKeyDer(std::string_view der) {
  return DecodeTypeSpecificDer(der, "EC", V_ASN1_OCTET_STRING,
                               "x509: failed to parse EC private key");
}

}  // namespace platform::crypto
