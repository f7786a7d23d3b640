// The partial v2 static configuration: one certificate resolver per v1 ACME
// account, written as YAML or TOML.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "v1.h"

namespace migrate {

// The ACME settings of one resolver; the challenge records are copies of the
// v1 configuration's.
struct acmeResolver {
  std::string Email;
  std::string CAServer;
  std::string Storage;  // never set by the migration
  std::string KeyType;
  std::optional<dnsChallenge> DNSChallenge;
  std::optional<httpChallenge> HTTPChallenge;
  std::optional<tlsChallenge> TLSChallenge;
};

struct certResolver {
  std::optional<acmeResolver> ACME;
};

// The document root: resolvers by resolver name (account name, "-",
// challenge type name).
struct certResolvers {
  std::map<std::string, certResolver> CertificatesResolvers;
};

// One resolver per account; of accounts with the same resolver name the last
// one wins.
certResolvers newCertResolvers(const oldACME& acme,
                               const std::vector<oldAccount>& accounts,
                               std::string_view challengeType);

// The two document forms, complete, each line ended by a line feed.
std::string certResolversYAML(const certResolvers& resolvers);
std::string certResolversTOML(const certResolvers& resolvers);

// Writes the document into out: YAML when staticConfType is exactly "yaml"
// or "yml", TOML otherwise.
platform::errors::Error writeCertResolvers(
    platform::io::Writer& out, const oldACME& acme,
    const std::vector<oldAccount>& accounts, std::string_view challengeType,
    std::string_view staticConfType);

// Writes "partial-static-conf." + staticConfType into the output folder:
// YAML when the type is exactly "yaml" or "yml", TOML otherwise. A file of
// that name is replaced only once the new one is written whole.
platform::errors::Error generateCertResolvers(
    const outputFolder& output, const oldACME& acme,
    const std::vector<oldAccount>& accounts, std::string_view challengeType,
    std::string_view staticConfType);

}  // namespace migrate
