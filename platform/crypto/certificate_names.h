// Distinguished names: Name ::= SEQUENCE OF SET OF SEQUENCE { type OID,
// value ANY }, with the string types and contents a certificate may use.
#pragma once

#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

// Which name of the certificate is read, for the messages.
struct NameRole {
  const char* part;     // "issuer": its structure faults
  const char* invalid;  // "invalid issuer": its attribute values
};
inline constexpr NameRole kIssuerName{"issuer", "invalid issuer"};
inline constexpr NameRole kSubjectName{"subject", "invalid subject"};

// Checks the content of a Name SEQUENCE: SETs, each of SEQUENCEs that begin
// with an attribute type and its value, which must be a PrintableString,
// UTF8String, IA5String, T61String, BMPString or NumericString whose bytes
// fit it. What follows a value in its SEQUENCE is never looked at.
Refusal CheckName(std::string_view content, const NameRole& role);

}  // namespace platform::crypto
