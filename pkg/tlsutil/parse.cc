#include "pkg/tlsutil/parse.h"

#include <optional>

#include "platform/crypto/pem.h"

namespace tlsutil {

namespace errors = platform::errors;

errors::Result<platform::crypto::Certificate> ParseCert(std::string_view data) {
  std::optional<platform::crypto::PemBlock> block =
      platform::crypto::DecodePem(data);
  if (!block) {
    return errors::Fail(errors::New("unable to decode certificate"));
  }
  if (block->type != "CERTIFICATE") {
    return errors::Fail(errors::New("invalid certificate"));
  }
  return platform::crypto::ParseCertificateDer(block->bytes);
}

}  // namespace tlsutil
