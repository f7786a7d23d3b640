// The v1 backup's JSON records and the challenge type name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/parse.h"
#include "pkg/provider/acme/account.h"
#include "pkg/types/domains.h"
#include "platform/errors/errors.h"
#include "platform/json/base64.h"
#include "platform/json/decode.h"

namespace migrate {

// DNS challenge settings; also a record of the resolvers document.
struct dnsChallenge {
  std::string Provider;
  parse::Duration DelayBeforeCheck;
  std::vector<std::string> Resolvers;
  bool DisablePropagationCheck = false;
};

// HTTP challenge settings; also a record of the resolvers document.
struct httpChallenge {
  std::string EntryPoint;
};

// The TLS-ALPN challenge: only its presence counts.
struct tlsChallenge {};

// The ACME section of the v1 static configuration, fields in declared order.
struct oldACME {
  std::string Email;
  std::vector<types::Domain> Domains;
  std::string Storage;
  std::string StorageFile;
  bool OnDemand = false;
  bool OnHostRule = false;
  std::string CAServer;
  std::string EntryPoint;
  std::string KeyType;
  std::optional<dnsChallenge> DNSChallenge;
  std::optional<httpChallenge> HTTPChallenge;
  std::optional<tlsChallenge> TLSChallenge;
  std::string DNSProvider;
  parse::Duration DelayDontCheckDNS;
  bool ACMELogging = false;
  bool OverrideCertificates = false;
};

// The v1 static configuration: only its ACME section is read.
struct oldStatic {
  std::optional<oldACME> ACME;
};

// One v1 ACME account.
struct oldAccount {
  std::string Email;
  std::optional<provider::acme::RegistrationRecord> Registration;
  std::optional<std::string> PrivateKey;  // decoded Base64; absent vs empty
  std::string KeyType;
  std::string Name;
  std::string CAServer;
  bool Current = false;
};

// One v1 ACME certificate. Its PEM bytes are kept as their Base64 text
// when that is already the form the v2 record writes; the key's text is
// then only checked, the certificate's is decoded in the same pass for its
// expiry.
struct oldCertificate {
  types::Domain Domain;
  platform::json::Base64Bytes Certificate;
  platform::json::Base64Bytes Key;
  std::string AccountName;
};

// Each reads one whole JSON document; a failure carries the JSON reader's
// message. Configurations and accounts copy all they keep.
platform::errors::Result<oldStatic> readOldStatic(std::string_view document);
platform::errors::Result<oldAccount> readOldAccount(std::string_view document);
// A certificate keeps views of a lasting document (its canonical Base64
// texts), copies of a transient one. After a read that succeeds,
// certificatePem holds the certificate's PEM bytes (empty when it has
// none), whichever form the record keeps them in; its buffer is reused from
// one read to the next.
platform::errors::Result<oldCertificate> readOldCertificate(
    platform::json::Document document, std::string& certificatePem);

// "http", "tls-alpn", "dns" or empty, by that precedence.
std::string challengeTypeName(const oldACME& acme);

// The name an account is filed and declared under in v2: the account's
// name, a hyphen and the challenge type name.
std::string resolverName(std::string_view accountName,
                         std::string_view challengeType);

}  // namespace migrate
