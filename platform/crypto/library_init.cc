#include "platform/crypto/library_init.h"

#include <openssl/crypto.h>

namespace platform::crypto {

void InitLibrary() {
  // The first initialization decides: once libcrypto is initialized without
  // its configuration, later implicit initializations never load it either.
  // On failure libcrypto initializes itself on first use as before, so the
  // result is not needed here.
  [[maybe_unused]] static const bool initialized =
      OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
}

}  // namespace platform::crypto
