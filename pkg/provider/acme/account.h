// The ACME provider's account and certificate records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pkg/types/domains.h"
#include "platform/crypto/private_key.h"

namespace provider::acme {

// The ACME account object as the server returned it, limited to the members
// the proxy keeps.
struct RegistrationBody {
  std::string Status;                 // "status"
  std::vector<std::string> Contact;   // "contact"
  bool TermsOfServiceAgreed = false;  // "termsOfServiceAgreed"
  std::string Orders;                 // "orders"
  bool OnlyReturnExisting = false;    // "onlyReturnExisting"
  // "externalAccountBinding": the exact JSON text of the value as read;
  // empty when the member was missing.
  std::string ExternalAccountBinding;

  friend bool operator==(const RegistrationBody&,
                         const RegistrationBody&) = default;
};

// An account's registration at the ACME server.
struct RegistrationRecord {
  RegistrationBody Body;  // "body"
  std::string URI;        // "uri"

  friend bool operator==(const RegistrationRecord&,
                         const RegistrationRecord&) = default;
};

// Byte strings are carried in std::string: any bytes, NUL included.
struct Account {
  std::string Email;
  std::optional<RegistrationRecord> Registration;
  // DER of a PKCS #1 RSA private key; absent and empty are written apart.
  std::optional<std::string> PrivateKey;
  std::string KeyType;

  const std::string& GetEmail() const { return Email; }
  // nullptr when the account has no registration.
  const RegistrationRecord* GetRegistration() const {
    return Registration ? &*Registration : nullptr;
  }
  // The account key, or nothing when it is absent or unreadable; the reason
  // goes to the log at error level, never the key's bytes.
  std::optional<platform::crypto::PrivateKey> GetPrivateKey() const;
};

// A certificate as the provider stores it. The PEM field cannot carry the
// record's own name in C++, hence Cert.
struct Certificate {
  types::Domain Domain;  // "domain"
  std::string Cert;      // "certificate": PEM text, chain may follow
  std::string Key;       // "key": PEM text
};

}  // namespace provider::acme
