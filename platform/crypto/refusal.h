// Why the certificate reader refuses a certificate, as fixed texts: nothing
// is formatted until the walk is over, so a certificate that passes costs no
// string. Every check of the reader gives one.
#pragma once

#include <array>
#include <string>

#include "platform/crypto/der.h"

namespace platform::crypto {

struct [[nodiscard]] Refusal {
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

// The reader's fault, if it has one, as a fault of that part.
inline Refusal Malformed(const char* part, const der::Reader& reader) {
  return reader.ok() ? Refusal{} : Malformed(part, reader.fault());
}

// {invalid} when the reader has a fault: a value whose encoding is wrong is
// refused by its name alone.
inline Refusal Invalid(const char* invalid, const der::Reader& reader) {
  return reader.ok() ? Refusal{} : Refusal{{invalid}};
}

}  // namespace platform::crypto
