#include "platform/crypto/certificate_names.h"

#include "platform/text/utf8.h"

namespace platform::crypto {
namespace {

bool IsPrintableStringChar(char c) {
  // '*' and '&' lie outside the type's alphabet, but real certificates put
  // them in PrintableStrings ("*.example.com", "A & B Ltd") and readers
  // accept them.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') ||
         std::string_view(" '()+,-./:=?*&").find(c) != std::string_view::npos;
}

// A BMPString holds characters of the Basic Multilingual Plane, two bytes
// each, big-endian. Surrogates are no characters: a reader converting the
// text refuses one, even one of a well-formed pair.
bool IsValidBmpString(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += 2) {
    if ((static_cast<unsigned char>(bytes[at]) & 0xF8) == 0xD8) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const platform::text::Rune rune = platform::text::DecodeRune(text, at);
    if (rune.size == 0) return false;
    at += rune.size;
  }
  return true;
}

// nullptr when the value is a supported string type and its bytes fit it.
const char* StringValueFault(const der::Element& value) {
  const std::string_view bytes = value.content;
  switch (value.tag) {
    case der::kPrintableString:
      for (char c : bytes) {
        if (!IsPrintableStringChar(c)) return "invalid PrintableString";
      }
      return nullptr;
    case der::kUtf8String:
      return IsValidUtf8(bytes) ? nullptr : "invalid UTF8String";
    case der::kIa5String:
      for (char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) return "invalid IA5String";
      }
      return nullptr;
    case der::kNumericString:
      for (char c : bytes) {
        if ((c < '0' || c > '9') && c != ' ') return "invalid NumericString";
      }
      return nullptr;
    case der::kBmpString:
      return IsValidBmpString(bytes) ? nullptr : "invalid BMPString";
    case der::kT61String:
      // Its character sets are many and seldom honoured: any byte goes.
      return nullptr;
    default:
      return "unsupported string type";
  }
}

struct NameFault {
  der::Fault structure = der::Fault::kNone;
  const char* value = nullptr;  // with checkValues only
};

NameFault WalkAttributes(std::string_view content, bool checkValues) {
  der::Reader attributes(content);
  while (!attributes.AtEnd()) {
    der::Element attribute;
    der::Element type;
    der::Element value;
    if (der::Fault f = attributes.Read(der::kSequence, attribute);
        f != der::Fault::kNone) {
      return {f};
    }
    der::Reader fields(attribute.content);
    der::Fault f = fields.Read(der::kOid, type);
    if (f == der::Fault::kNone) f = fields.ReadAny(value);
    if (f == der::Fault::kNone) f = fields.Finish();
    if (f != der::Fault::kNone) return {f};
    if (checkValues) {
      if (const char* fault = StringValueFault(value)) {
        return {der::Fault::kNone, fault};
      }
    }
  }
  return {};
}

NameFault WalkName(std::string_view content, bool checkValues) {
  der::Reader relativeNames(content);
  while (!relativeNames.AtEnd()) {
    der::Element relativeName;
    if (der::Fault f = relativeNames.Read(der::kSet, relativeName);
        f != der::Fault::kNone) {
      return {f};
    }
    const NameFault fault = WalkAttributes(relativeName.content, checkValues);
    if (fault.structure != der::Fault::kNone || fault.value != nullptr) {
      return fault;
    }
  }
  return {};
}

}  // namespace

Refusal CheckName(std::string_view content, const NameRole& role) {
  const NameFault fault = WalkName(content, /*checkValues=*/true);
  if (fault.structure != der::Fault::kNone) {
    return Malformed(role.part, fault.structure);
  }
  if (fault.value != nullptr) return {{role.invalid, fault.value}};
  return {};
}

der::Fault CheckNameStructure(std::string_view content) {
  return WalkName(content, /*checkValues=*/false).structure;
}

der::Fault CheckAttributesStructure(std::string_view content) {
  return WalkAttributes(content, /*checkValues=*/false).structure;
}

}  // namespace platform::crypto
