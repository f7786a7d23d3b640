#include "pkg/provider/acme/account_json.h"

#include "platform/json/writer.h"

namespace provider::acme {

namespace json = platform::json;
namespace errors = platform::errors;

namespace {

// Writes the separator before every member but the first of an object.
struct MemberSeparator {
  std::string& out;
  bool first = true;
  // Call this once for each member, before its value. The key text is appended unescaped, so it
  // must come quoted and with its colon.
  void Key(std::string_view quotedKeyAndColon) {
    if (!first) out += ',';
    first = false;
    out += quotedKeyAndColon;
  }
};

}  // namespace

errors::Error AppendRegistrationRecordJSON(
    std::string& out, const RegistrationRecord& registration) {
  const RegistrationBody& body = registration.Body;
  out += "{\"body\":{";
  MemberSeparator members{out};
  if (!body.Status.empty()) {
    members.Key("\"status\":");
    json::AppendString(out, body.Status);
  }
  if (!body.Contact.empty()) {
    members.Key("\"contact\":[");
    for (size_t i = 0; i < body.Contact.size(); ++i) {
      if (i > 0) out += ',';
      json::AppendString(out, body.Contact[i]);
    }
    out += ']';
  }
  if (body.TermsOfServiceAgreed) members.Key("\"termsOfServiceAgreed\":true");
  if (!body.Orders.empty()) {
    members.Key("\"orders\":");
    json::AppendString(out, body.Orders);
  }
  if (body.OnlyReturnExisting) members.Key("\"onlyReturnExisting\":true");
  if (!body.ExternalAccountBinding.empty()) {
    members.Key("\"externalAccountBinding\":");
    if (errors::Error err =
            json::AppendCompact(out, body.ExternalAccountBinding)) {
      // Never shown: the binding is raw JSON the reader already accepted.
      return errors::Wrap("invalid externalAccountBinding", err);
    }
  }
  out += '}';
  if (!registration.URI.empty()) {
    out += ",\"uri\":";
    json::AppendString(out, registration.URI);
  }
  out += '}';
  return {};
}

errors::Result<std::string> EncodeAccountJSON(const Account& account) {
  std::string out;
  // Only a size hint: Base64 turns 3 bytes into 4 characters, so a key of 1200 bytes adds 1600.
  // The string still grows if this falls short.
  out.reserve(256 + account.Email.size() +
              (account.PrivateKey ? account.PrivateKey->size() * 4 / 3 : 0));
  out += "{\"Email\":";
  json::AppendString(out, account.Email);
  out += ",\"Registration\":";
  if (account.Registration) {
    if (errors::Error err =
            AppendRegistrationRecordJSON(out, *account.Registration)) {
      return errors::Fail(err);
    }
  } else {
    out += "null";
  }
  out += ",\"PrivateKey\":";
  // A present but empty key becomes an empty JSON string, which keeps it distinct from null.
  if (account.PrivateKey) {
    json::AppendBase64String(out, *account.PrivateKey);
  } else {
    out += "null";
  }
  out += ",\"KeyType\":";
  json::AppendString(out, account.KeyType);
  out += '}';
  return out;
}

}  // namespace provider::acme
