/*
 * Reads the JSON records of a v1 backup and derives the names the v2 archive uses. Constant field
 * tables tie JSON keys to struct members, and the three readers pass a root table to json::Decode,
 * which does the parsing and the error reporting. Tables are stacked bottom up, because a nested
 * record's table is a template argument of the field that holds it and so must be defined first.
 * Once a configuration is read, challengeTypeName reduces its ACME section to one word, and
 * resolverName joins that word to an account name.
 */
#include "v1.h"

#include "pkg/types/domains_json.h"
#include "platform/json/decode.h"

namespace migrate {

namespace json = platform::json;
using provider::acme::RegistrationBody;
using provider::acme::RegistrationRecord;

namespace {

// Field tables, in declared order; the keys are the field names except for
// the registration record, which keeps the ACME server's own member names.

constexpr json::Field kRegistrationBodyFields[] = {
    {"status", json::TextField<&RegistrationBody::Status>},
    {"contact", json::TextListField<&RegistrationBody::Contact>},
    {"termsOfServiceAgreed",
     json::BoolField<&RegistrationBody::TermsOfServiceAgreed>},
    {"orders", json::TextField<&RegistrationBody::Orders>},
    {"onlyReturnExisting",
     json::BoolField<&RegistrationBody::OnlyReturnExisting>},
    {"externalAccountBinding",
     json::RawField<&RegistrationBody::ExternalAccountBinding>},
};
// The quoted name and the keys above appear in error messages: a string given for contact is
// reported as "field RegistrationBody.contact". Renaming either changes text that the tests
// compare in full.
constexpr json::RecordType kRegistrationBody = {"RegistrationBody",
                                                kRegistrationBodyFields};

constexpr json::Field kRegistrationRecordFields[] = {
    {"body", json::RecordField<&RegistrationRecord::Body, kRegistrationBody>},
    {"uri", json::TextField<&RegistrationRecord::URI>},
};
constexpr json::RecordType kRegistrationRecord = {"RegistrationRecord",
                                                  kRegistrationRecordFields};

// DelayBeforeCheck is handed to parse::Duration's own reader, so it accepts "1m30s" as well as a
// bare number of nanoseconds. Unlike the challenge records, it does not take null as absent: null
// fails the read.
constexpr json::Field kDNSChallengeFields[] = {
    {"Provider", json::TextField<&dnsChallenge::Provider>},
    {"DelayBeforeCheck",
     json::UnmarshalerField<&dnsChallenge::DelayBeforeCheck>},
    {"Resolvers", json::TextListField<&dnsChallenge::Resolvers>},
    {"DisablePropagationCheck",
     json::BoolField<&dnsChallenge::DisablePropagationCheck>},
};
constexpr json::RecordType kDNSChallenge = {"dnsChallenge",
                                            kDNSChallengeFields};

constexpr json::Field kHTTPChallengeFields[] = {
    {"EntryPoint", json::TextField<&httpChallenge::EntryPoint>},
};
constexpr json::RecordType kHTTPChallenge = {"httpChallenge",
                                             kHTTPChallengeFields};

// Only its presence counts: every member is skipped.
constexpr json::RecordType kTLSChallenge = {"tlsChallenge", {}};

// The three challenges are optional records, so {} makes one present and null leaves it absent.
// challengeTypeName depends on that difference. A null inside Domains still counts as an element
// and yields an empty Domain.
constexpr json::Field kOldACMEFields[] = {
    {"Email", json::TextField<&oldACME::Email>},
    {"Domains", json::RecordListField<&oldACME::Domains, types::kDomainJSON>},
    {"Storage", json::TextField<&oldACME::Storage>},
    {"StorageFile", json::TextField<&oldACME::StorageFile>},
    {"OnDemand", json::BoolField<&oldACME::OnDemand>},
    {"OnHostRule", json::BoolField<&oldACME::OnHostRule>},
    {"CAServer", json::TextField<&oldACME::CAServer>},
    {"EntryPoint", json::TextField<&oldACME::EntryPoint>},
    {"KeyType", json::TextField<&oldACME::KeyType>},
    {"DNSChallenge",
     json::OptionalRecordField<&oldACME::DNSChallenge, kDNSChallenge>},
    {"HTTPChallenge",
     json::OptionalRecordField<&oldACME::HTTPChallenge, kHTTPChallenge>},
    {"TLSChallenge",
     json::OptionalRecordField<&oldACME::TLSChallenge, kTLSChallenge>},
    {"DNSProvider", json::TextField<&oldACME::DNSProvider>},
    {"DelayDontCheckDNS", json::UnmarshalerField<&oldACME::DelayDontCheckDNS>},
    {"ACMELogging", json::BoolField<&oldACME::ACMELogging>},
    {"OverrideCertificates", json::BoolField<&oldACME::OverrideCertificates>},
};
constexpr json::RecordType kOldACME = {"oldACME", kOldACMEFields};

// Other top-level members, such as "Global", are skipped, so a whole v1 configuration can be
// passed in. A null document gives an oldStatic without ACME.
constexpr json::Field kOldStaticFields[] = {
    {"ACME", json::OptionalRecordField<&oldStatic::ACME, kOldACME>},
};
constexpr json::RecordType kOldStatic = {"oldStatic", kOldStaticFields};

// PrivateKey is stored decoded, so "AQID" becomes the three bytes 1, 2, 3. An empty text gives a
// present but empty key, while null or no member gives none.
constexpr json::Field kOldAccountFields[] = {
    {"Email", json::TextField<&oldAccount::Email>},
    {"Registration",
     json::OptionalRecordField<&oldAccount::Registration, kRegistrationRecord>},
    {"PrivateKey", json::BytesField<&oldAccount::PrivateKey>},
    {"KeyType", json::TextField<&oldAccount::KeyType>},
    {"Name", json::TextField<&oldAccount::Name>},
    {"CAServer", json::TextField<&oldAccount::CAServer>},
    {"Current", json::BoolField<&oldAccount::Current>},
};
constexpr json::RecordType kOldAccount = {"oldAccount", kOldAccountFields};

// Certificate and Key use different field kinds on purpose: the certificate's bytes are also
// delivered through the string that readOldCertificate passes to Decode, the key's are not.
constexpr json::Field kOldCertificateFields[] = {
    {"Domain", json::RecordField<&oldCertificate::Domain, types::kDomainJSON>},
    {"Certificate", json::DecodedBase64Field<&oldCertificate::Certificate>},
    {"Key", json::Base64Field<&oldCertificate::Key>},
    {"AccountName", json::TextField<&oldCertificate::AccountName>},
};
constexpr json::RecordType kOldCertificate = {"oldCertificate",
                                              kOldCertificateFields};

}  // namespace

// Neither record has a field that could keep a view, so their documents are
// read as transient whatever they are.
platform::errors::Result<oldStatic> readOldStatic(std::string_view document) {
  return json::Decode<oldStatic>(json::Document::Transient(document),
                                 kOldStatic);
}

platform::errors::Result<oldAccount> readOldAccount(std::string_view document) {
  return json::Decode<oldAccount>(json::Document::Transient(document),
                                  kOldAccount);
}

// The caller chooses the lifetime through the Document. With a lasting one the record may point
// into the document's text, so that buffer has to outlive the record. Use certificatePem only
// after a read that succeeded.
platform::errors::Result<oldCertificate> readOldCertificate(
    json::Document document, std::string& certificatePem) {
  return json::Decode<oldCertificate>(document, kOldCertificate,
                                      &certificatePem);
}

// Presence alone decides, so an empty HTTPChallenge wins over a filled-in DNSChallenge. The order
// of these tests is the precedence. An empty result means that no challenge is configured and is
// not reported as an error.
std::string challengeTypeName(const oldACME& acme) {
  if (acme.HTTPChallenge) return "http";
  if (acme.TLSChallenge) return "tls-alpn";
  if (acme.DNSChallenge) return "dns";
  return "";
}

std::string resolverName(std::string_view accountName,
                         std::string_view challengeType) {
  // "prod" and "dns" give "prod-dns". The hyphen is added even when the challenge type is empty,
  // which gives "prod-".
  std::string name(accountName);
  name += '-';
  name += challengeType;
  return name;
}

}  // namespace migrate
