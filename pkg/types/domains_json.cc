/*
 * Reads a Domain through a field table given to the generic decoder, but writes it by hand. A new
 * member therefore has to be added to both kDomainFields and AppendDomainJSON.
 */
#include "pkg/types/domains_json.h"

#include "platform/json/writer.h"

namespace types {

namespace json = platform::json;

namespace {

constexpr json::Field kDomainFields[] = {
    {"main", json::TextField<&Domain::Main>},
    {"sans", json::TextListField<&Domain::SANs>},
};

}  // namespace

// The name given here appears in decoding errors, as in Domain.main.
const json::RecordType kDomainJSON = {"Domain", kDomainFields};

platform::errors::Result<Domain> DomainFromJSON(std::string_view document) {
  return json::Decode<Domain>(json::Document::Transient(document), kDomainJSON);
}

void AppendDomainJSON(std::string& out, const Domain& domain) {
  out += '{';
  if (!domain.Main.empty()) {
    out += "\"main\":";
    json::AppendString(out, domain.Main);
  }
  if (!domain.SANs.empty()) {
    // Without a main name no comma is due: the SANs a and b alone give {"sans":["a","b"]}.
    if (!domain.Main.empty()) out += ',';
    out += "\"sans\":[";
    for (size_t i = 0; i < domain.SANs.size(); ++i) {
      if (i > 0) out += ',';
      json::AppendString(out, domain.SANs[i]);
    }
    out += ']';
  }
  out += '}';
}

}  // namespace types
