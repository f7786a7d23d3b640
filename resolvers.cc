/*
 * Builds one certificate resolver per account and writes them all as a single YAML or TOML
 * document. Data passes through three shapes: newCertResolvers fills plain structs, DocumentTree
 * turns those into an ordered tree of keys, and the emitter of the chosen form prints the tree.
 * The two forms share the tree code and differ through FormRules and the order of resolver names.
 * generateCertResolvers puts the document into a file through commitOutput and maps the step that
 * failed to an error message.
 */
#include "resolvers.h"

#include <algorithm>
#include <utility>

#include "messages.h"
#include "platform/document/tree.h"
#include "platform/toml/emit.h"
#include "platform/yaml/emit.h"
#include "platform/yaml/natural_order.h"

namespace migrate {
namespace {

namespace document = platform::document;
using platform::document::Entry;
using platform::document::Mapping;
using platform::errors::Error;

// Selects the FormRules for a tree; calling the matching emitter is left to certResolversYAML and
// certResolversTOML.
enum class Form { kYAML, kTOML };

// The keys and omissions where the two forms differ.
struct FormRules {
  std::string_view entryPointKey;
  bool writesZeroDelay;
};

FormRules RulesOf(Form form) {
  return form == Form::kYAML ? FormRules{"entrypoint", false}
                             : FormRules{"EntryPoint", true};
}

// Empty text adds no key, so an unset value and an empty one look alike in the output. Keys keep
// the order of the calls.
void AddText(Mapping& m, std::string_view key, const std::string& text) {
  if (!text.empty()) m.push_back({std::string(key), document::Text(text)});
}

Mapping DNSChallengeTable(const dnsChallenge& dns, const FormRules& rules) {
  Mapping m;
  AddText(m, "provider", dns.Provider);
  const int64_t delay = dns.DelayBeforeCheck.Nanoseconds();
  // A delay of 0 gives no key in YAML but an explicit 0 in TOML; 5 seconds gives 5000000000 in
  // both.
  if (delay != 0 || rules.writesZeroDelay) {
    m.push_back({"delayBeforeCheck", document::Integer(delay)});
  }
  if (!dns.Resolvers.empty()) {
    m.push_back({"resolvers", document::List(dns.Resolvers)});
  }
  if (dns.DisablePropagationCheck) {
    m.push_back({"disablePropagationCheck", document::Flag(true)});
  }
  return m;
}

Mapping ACMETable(const acmeResolver& acme, const FormRules& rules) {
  Mapping m;
  AddText(m, "email", acme.Email);
  AddText(m, "caServer", acme.CAServer);
  AddText(m, "storage", acme.Storage);
  AddText(m, "keyType", acme.KeyType);
  if (acme.DNSChallenge) {
    m.push_back({"dnsChallenge",
                 document::Map(DNSChallengeTable(*acme.DNSChallenge, rules))});
  }
  // The entry point goes in even when it is empty, as this does not pass through AddText.
  if (acme.HTTPChallenge) {
    m.push_back(
        {"httpChallenge",
         document::Map({{std::string(rules.entryPointKey),
                         document::Text(acme.HTTPChallenge->EntryPoint)}})});
  }
  // The challenge has no settings here, so the presence of the empty mapping is what turns it on.
  if (acme.TLSChallenge) m.push_back({"tlsChallenge", document::Map({})});
  return m;
}

// The tree of one form, resolvers in byte order of their names.
Mapping DocumentTree(const certResolvers& resolvers, Form form) {
  const FormRules rules = RulesOf(form);
  Mapping byName;
  for (const auto& [name, resolver] : resolvers.CertificatesResolvers) {
    Mapping entry;
    if (resolver.ACME) {
      entry.push_back(
          {"acme", document::Map(ACMETable(*resolver.ACME, rules))});
    }
    byName.push_back({name, document::Map(std::move(entry))});
  }
  // Without resolvers the tree has no root key at all; certResolversYAML tests for this before it
  // takes the front entry.
  if (byName.empty()) return {};
  return {{"certificatesResolvers", document::Map(std::move(byName))}};
}

// The match is exact and case-sensitive: any other value, "YAML" included, selects TOML.
bool writesYAML(std::string_view staticConfType) {
  return staticConfType == "yaml" || staticConfType == "yml";
}

// A failed write of the document, as the encoder of its form reports it.
Error encodeFailure(bool asYAML, const Error& err) {
  // The YAML encoder reports a failed write as its own error text, so the
  // file system's error is not reachable through it.
  const Error cause =
      asYAML ? platform::errors::Describe<Msg::kYAMLWrite>(err) : err;
  return platform::errors::Wrap<Msg::kEncodeConfiguration>(cause);
}

}  // namespace

certResolvers newCertResolvers(const oldACME& acme,
                               const std::vector<oldAccount>& accounts,
                               std::string_view challengeType) {
  certResolvers resolvers;
  for (const oldAccount& account : accounts) {
    acmeResolver resolver;
    resolver.Email = account.Email;
    resolver.CAServer = account.CAServer;
    resolver.KeyType = account.KeyType;
    if (acme.HTTPChallenge) resolver.HTTPChallenge = *acme.HTTPChallenge;
    if (acme.TLSChallenge) resolver.TLSChallenge = tlsChallenge{};
    if (acme.DNSChallenge) resolver.DNSChallenge = *acme.DNSChallenge;
    // Accounts that yield the same resolver name share one key, and the last in the list replaces
    // the earlier ones.
    resolvers.CertificatesResolvers[resolverName(account.Name, challengeType)] =
        certResolver{.ACME = std::move(resolver)};
  }
  return resolvers;
}

std::string certResolversYAML(const certResolvers& resolvers) {
  Mapping tree = DocumentTree(resolvers, Form::kYAML);
  if (!tree.empty()) {
    // The root key's value must be a Mapping, as DocumentTree makes it, or std::get throws. Only
    // resolver names are reordered; the keys inside each resolver stay as added.
    auto& byName = std::get<Mapping>(tree.front().value.value);
    // Stable, so that the byte order decides between names the natural
    // order finds equal.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const Entry& a, const Entry& b) {
                       return platform::yaml::NaturalLess(a.key, b.key);
                     });
  }
  return platform::yaml::Emit(tree);
}

std::string certResolversTOML(const certResolvers& resolvers) {
  return platform::toml::Emit(DocumentTree(resolvers, Form::kTOML));
}

Error writeCertResolvers(platform::io::Writer& out, const oldACME& acme,
                         const std::vector<oldAccount>& accounts,
                         std::string_view challengeType,
                         std::string_view staticConfType) {
  const bool asYAML = writesYAML(staticConfType);
  const certResolvers resolvers =
      newCertResolvers(acme, accounts, challengeType);
  const std::string document =
      asYAML ? certResolversYAML(resolvers) : certResolversTOML(resolvers);
  if (Error err = out.Write(document)) return encodeFailure(asYAML, err);
  return {};
}

Error generateCertResolvers(const outputFolder& output, const oldACME& acme,
                            const std::vector<oldAccount>& accounts,
                            std::string_view challengeType,
                            std::string_view staticConfType) {
  // The type doubles as the extension, unchanged: "yml" gives partial-static-conf.yml.
  const std::string fileName =
      "partial-static-conf." + std::string(staticConfType);
  // No secret here: the usual mode of a new file.
  const outputFailure failure =
      commitOutput(output, fileName, 0666, [&](platform::io::Writer& out) {
        return writeCertResolvers(out, acme, accounts, challengeType,
                                  staticConfType);
      });
  if (!failure) return {};
  switch (failure.step) {
    case outputStep::kFill:
      // writeCertResolvers has already wrapped its error through encodeFailure; wrapping it here
      // would repeat the message.
      return failure.cause;
    case outputStep::kFlush:
      // The document was written in one piece: whether the buffer or the
      // file refused it, it is the same failed write.
      return encodeFailure(writesYAML(staticConfType), failure.cause);
    case outputStep::kCreate:
    case outputStep::kCommit:
      return platform::errors::Wrap<Msg::kCreateConfigurationFile>(
          failure.cause);
  }
  // Reached only if step holds none of the values handled above.
  return failure.cause;
}

}  // namespace migrate
