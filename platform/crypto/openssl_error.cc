/*
 * Takes the oldest queued code before clearing the queue, then copies its reason, or fallback,
 * into an owned string.
 */
#include "platform/crypto/openssl_error.h"

#include <openssl/err.h>

namespace platform::crypto {

std::string TakeOpenSslReason(std::string_view fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return reason != nullptr ? std::string(reason) : std::string(fallback);
}

}  // namespace platform::crypto
