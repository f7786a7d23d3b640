#include "platform/crypto/general_names.h"

#include "platform/crypto/certificate_names.h"
#include "platform/crypto/uri.h"

namespace platform::crypto {
namespace {

// GeneralName ::= CHOICE, each alternative implicitly tagged [0] to [8].
constexpr uint8_t kOtherName = der::ContextConstructed(0);
constexpr uint8_t kRfc822Name = der::ContextPrimitive(1);
constexpr uint8_t kDnsName = der::ContextPrimitive(2);
constexpr uint8_t kX400Address = der::ContextConstructed(3);
constexpr uint8_t kDirectoryName = der::ContextConstructed(4);
constexpr uint8_t kEdiPartyName = der::ContextConstructed(5);
constexpr uint8_t kUri = der::ContextPrimitive(6);
constexpr uint8_t kIpAddress = der::ContextPrimitive(7);
constexpr uint8_t kRegisteredId = der::ContextPrimitive(8);

bool IsIa5(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

bool IsPrintableAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// OtherName ::= SEQUENCE { type-id OID, value [0] EXPLICIT ANY }, its
// SEQUENCE replaced by the implicit tag.
bool IsOtherName(std::string_view content) {
  der::Reader fields(content);
  der::Element type;
  der::Element explicitValue;
  der::Element value;
  if (fields.Read(der::kOid, type) != der::Fault::kNone ||
      fields.Read(der::ContextConstructed(0), explicitValue) !=
          der::Fault::kNone ||
      fields.Finish() != der::Fault::kNone) {
    return false;
  }
  der::Reader inner(explicitValue.content);
  return inner.ReadAny(value) == der::Fault::kNone &&
         inner.Finish() == der::Fault::kNone;
}

// [4] EXPLICIT Name: a CHOICE cannot be tagged implicitly.
bool IsDirectoryName(std::string_view content) {
  der::Reader inner(content);
  der::Element name;
  return inner.Read(der::kSequence, name) == der::Fault::kNone &&
         inner.Finish() == der::Fault::kNone &&
         CheckNameStructure(name.content) == der::Fault::kNone;
}

}  // namespace

Refusal CheckGeneralName(const der::Element& name, const char* invalid,
                         GeneralNameRules rules) {
  const bool alternativeName =
      rules == GeneralNameRules::kSubjectAlternativeName;
  const Refusal malformed{{invalid}};
  const std::string_view bytes = name.content;
  switch (name.tag) {
    case kOtherName:
      return IsOtherName(bytes) ? Refusal{} : malformed;
    case kRfc822Name:
    case kDnsName:
      if (alternativeName) {
        if (IsPrintableAscii(bytes)) return {};
        return {{invalid, name.tag == kDnsName
                              ? "DNS name is not printable ASCII"
                              : "e-mail address is not printable ASCII"}};
      }
      return IsIa5(bytes) ? Refusal{} : malformed;
    case kX400Address:
    case kEdiPartyName:
      // Not decoded further: nothing here reads them.
      return {};
    case kDirectoryName:
      return IsDirectoryName(bytes) ? Refusal{} : malformed;
    case kUri:
      if (alternativeName) {
        // The reference syntax allows only ASCII, so this covers IA5 too.
        if (const char* fault = UriReferenceFault(bytes)) {
          return {{invalid, "invalid URI", fault}};
        }
        return {};
      }
      return IsIa5(bytes) ? Refusal{} : malformed;
    case kIpAddress:
      if (alternativeName && bytes.size() != 4 && bytes.size() != 16) {
        return {{invalid, "IP address is not 4 or 16 bytes"}};
      }
      return {};
    case kRegisteredId:
      return der::CheckContent(der::kOid, bytes) == der::Fault::kNone
                 ? Refusal{}
                 : malformed;
    default:
      return malformed;
  }
}

Refusal CheckGeneralNames(std::string_view content, const char* invalid,
                          GeneralNameRules rules) {
  der::Reader names(content);
  while (!names.AtEnd()) {
    der::Element name;
    if (names.ReadAny(name) != der::Fault::kNone) return {{invalid}};
    if (Refusal refusal = CheckGeneralName(name, invalid, rules)) {
      return refusal;
    }
  }
  return {};
}

}  // namespace platform::crypto
