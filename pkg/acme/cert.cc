#include "pkg/acme/cert.h"

#include "platform/crypto/key_pair.h"

namespace acme {

namespace errors = platform::errors;

// The migration never validates a certificate, so none of these messages
// reaches an operator.
errors::Error Certificate::Validate() const {
  if (ResolverName.empty()) {
    return errors::New("resolver name is empty");
  }
  if (Domain.Main.empty() && Domain.SANs.empty()) {
    return errors::New("at least a domain or a SAN is required");
  }
  if (errors::Error err = platform::crypto::CheckKeyPair(Cert, Key)) {
    return errors::Wrap("certificate and key missmatch", err);
  }
  return {};
}

}  // namespace acme
