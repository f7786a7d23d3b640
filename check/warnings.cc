/*
 * Judges whether a certificate or an account can be used with its key, turning the crypto
 * library's verdicts into warnings from the checker's message table. The two functions are
 * independent and keep no state.
 */
#include "check/warnings.h"

#include <string>

#include "check/messages.h"
#include "platform/crypto/key_pair.h"
#include "platform/crypto/private_key.h"

namespace check {

namespace errors = platform::errors;
using platform::crypto::KeyPairFault;

std::vector<errors::Error> certificateWarnings(std::string_view certificatePem,
                                               std::string_view keyPem) {
  std::vector<errors::Error> warnings;
  const platform::crypto::KeyPairVerdict verdict =
      platform::crypto::JudgeKeyPair(certificatePem, keyPem);
  // The tool's expiry and the pair check read the same first certificate:
  // when blocks come before it, they are damaged ones it passed over.
  const std::string leaf = std::to_string(verdict.leafBlock);
  // Blocks count from 1: a leafBlock of 3 means two were passed over, and the warning names block
  // 3.
  if (verdict.leafBlock > 1) {
    warnings.push_back(errors::New<Msg::kFirstBlockPassedOver>(leaf));
  }
  // Adds at most one warning, after the passed-over one, so the result holds zero to two.
  switch (verdict.fault) {
    case KeyPairFault::kNone:
      break;
    case KeyPairFault::kKey:
      warnings.push_back(errors::Wrap<Msg::kKeyDoesNotParse>(verdict.reason));
      break;
    case KeyPairFault::kMismatch:
      warnings.push_back(
          errors::Wrap<Msg::kKeyDoesNotPair>(verdict.reason, leaf));
      break;
    case KeyPairFault::kCertificate:
      warnings.push_back(
          errors::Wrap<Msg::kCertificateUnreadable>(verdict.reason));
      break;
  }
  return warnings;
}

std::optional<errors::Error> accountWarning(
    const migrate::oldAccount& account) {
  // Tested first because the key is dereferenced below; a missing key gets its own message, not a
  // parse error.
  if (!account.PrivateKey) {
    return errors::New<Msg::kAccountHasNoKey>();
  }
  auto key = platform::crypto::ParsePkcs1PrivateKeyDer(*account.PrivateKey);
  if (key) return std::nullopt;
  return errors::Wrap<Msg::kAccountKeyDoesNotParse>(key.error());
}

}  // namespace check
