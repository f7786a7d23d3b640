// Why the certificate check refuses a certificate, as fixed texts: nothing
// is formatted until the walk is over, so a certificate that passes costs no
// string.
#pragma once

#include <array>
#include <string>

#include "platform/crypto/der.h"

namespace platform::crypto {

struct Refusal {
  // Up to three texts, joined by ": " after "x509: "; none when reasons[0]
  // is null.
  std::array<const char*, 3> reasons{};

  explicit operator bool() const { return reasons[0] != nullptr; }

  std::string Message() const {
    std::string message = "x509: ";
    for (size_t i = 0; i < reasons.size() && reasons[i] != nullptr; ++i) {
      if (i > 0) message += ": ";
      message += reasons[i];
    }
    return message;
  }
};

// "x509: malformed certificate: <part>: <fault>".
inline Refusal Malformed(const char* part, der::Fault fault) {
  return {{"malformed certificate", part, der::FaultText(fault)}};
}

}  // namespace platform::crypto
