// The text rules, each text row in the one place of a certificate that
// holds that kind of text: a domain as a DNS name constraint, a mailbox as
// an e-mail constraint, a URI as an alternative name.
#include "platform/testutil/certificate_table_sections.h"
#include "platform/testutil/text_rows.h"

namespace platform::testutil::table {
namespace {

bool HoldsHighByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  }
  return false;
}

// The row's text in the extension that make gives.
Row TextInCertificate(const TextRow& text,
                      std::function<Node(std::string)> make,
                      std::string message) {
  return {std::string(text.name) + ": " + text.text, kEc,
          Edit([make, value = text.text](Node& c) {
            AddExtension(c, make(value));
          }),
          text.fault == nullptr ? kAccepted : std::move(message)};
}

}  // namespace

Section DomainSection() {
  Section section{"domains", {}};
  for (const TextRow& text : DomainRows()) {
    // The constraint may begin with one dot of its own, which the domain
    // rule then never sees: so each text gets one.
    section.rows.push_back(TextInCertificate(
        text,
        [](std::string domain) {
          return PermittedSubtrees({Dns("." + domain)});
        },
        "x509: invalid name constraints: DNS name is not a domain"));
  }
  return section;
}

Section MailboxSection() {
  Section section{"mailboxes", {}};
  for (const TextRow& text : MailboxRows()) {
    // A constraint without "@" is a domain, not a mailbox.
    if (text.text.find('@') == std::string::npos) continue;
    const std::string message =
        HoldsHighByte(text.text)
            ? "x509: invalid name constraints: e-mail address is not ASCII"
            : "x509: invalid name constraints: e-mail address is not a "
              "mailbox";
    section.rows.push_back(TextInCertificate(
        text,
        [](std::string mailbox) { return PermittedSubtrees({Email(mailbox)}); },
        message));
  }
  return section;
}

Section UriSection() {
  Section section{"URIs", {}};
  for (const TextRow& text : UriRows()) {
    // A URI of a high byte is refused before the URI is parsed.
    std::string message = "x509: invalid subject alternative names: ";
    message += HoldsHighByte(text.text)
                   ? "URI is not ASCII"
                   : std::string("invalid URI: ") +
                         (text.fault == nullptr ? "" : text.fault);
    Row row = TextInCertificate(
        text, [](std::string uri) { return SubjectAltNames({Uri(uri)}); },
        message);
    if (HoldsHighByte(text.text)) row.message = message;
    section.rows.push_back(std::move(row));
  }
  return section;
}

}  // namespace platform::testutil::table
