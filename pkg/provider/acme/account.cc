/*
 * Turns an account's stored DER into a usable key, and logs the parser's message when that fails.
 */
#include "pkg/provider/acme/account.h"

#include "pkg/log/log.h"

namespace provider::acme {

std::optional<platform::crypto::PrivateKey> Account::GetPrivateKey() const {
  // An absent key is parsed as empty input, so it takes the same logged failure path as a
  // malformed one.
  auto key = platform::crypto::ParsePkcs1PrivateKeyDer(
      PrivateKey ? std::string_view(*PrivateKey) : std::string_view());
  if (!key) {
    logger::Error("Cannot unmarshal private key: " + key.error().Message(),
                  {{"providerName", "acme"}});
    return std::nullopt;
  }
  return std::move(*key);
}

}  // namespace provider::acme
