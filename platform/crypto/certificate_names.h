// Distinguished names: Name ::= SEQUENCE OF SET OF SEQUENCE { type OID,
// value ANY }, with the string types and contents a certificate may use.
#pragma once

#include <string_view>

#include "platform/crypto/der.h"
#include "platform/crypto/refusal.h"

namespace platform::crypto {

// Which name of the certificate is read, for the messages.
struct NameRole {
  const char* part;     // "issuer": its structure faults
  const char* invalid;  // "invalid issuer": its attribute values
};
inline constexpr NameRole kIssuerName{"issuer", "invalid issuer"};
inline constexpr NameRole kSubjectName{"subject", "invalid subject"};

// Checks the content of a Name SEQUENCE: its structure first, then each
// attribute value in order, which must be a PrintableString, UTF8String,
// IA5String, T61String, BMPString or NumericString whose bytes fit it.
Refusal CheckName(std::string_view content, const NameRole& role);

// The structure of a Name SEQUENCE's content alone, whatever its values:
// the form a directory name takes inside a general name.
der::Fault CheckNameStructure(std::string_view content);

// The structure of the content of one RelativeDistinguishedName (the
// elements of a SET OF AttributeTypeAndValue).
der::Fault CheckAttributesStructure(std::string_view content);

}  // namespace platform::crypto
