#include "platform/crypto/certificate_names.h"

#include "platform/text/ascii.h"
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

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const platform::text::Rune rune = platform::text::DecodeRune(text, at);
    if (rune.size == 0) return false;
    at += rune.size;
  }
  return true;
}

// An attribute's value: of a type a name may use, with bytes that fit it.
Refusal CheckValue(const der::Element& value, const char* invalid) {
  const std::string_view bytes = value.content;
  switch (value.tag) {
    case der::kPrintableString:
      for (char c : bytes) {
        if (!IsPrintableStringChar(c)) {
          return {{invalid, "invalid PrintableString"}};
        }
      }
      return {};
    case der::kUtf8String:
      if (IsValidUtf8(bytes)) return {};
      return {{invalid, "invalid UTF8String"}};
    case der::kIa5String:
      if (platform::text::IsAscii(bytes)) return {};
      return {{invalid, "invalid IA5String"}};
    case der::kNumericString:
      for (char c : bytes) {
        if ((c < '0' || c > '9') && c != ' ') {
          return {{invalid, "invalid NumericString"}};
        }
      }
      return {};
    case der::kBmpString:
      // Units of two bytes, taken as they are: a surrogate, paired or not,
      // is one more unit.
      if (bytes.size() % 2 == 0) return {};
      return {{invalid, "invalid BMPString"}};
    case der::kT61String:
      // Its character sets are many and seldom honoured: any byte goes.
      return {};
    default:
      return {{invalid, "unsupported string type"}};
  }
}

}  // namespace

Refusal CheckName(std::string_view content, const NameRole& role) {
  der::Reader relativeNames(content);
  while (relativeNames.More()) {
    der::Reader attributes = relativeNames.Enter(der::kSet);
    while (attributes.More()) {
      der::Reader attribute = attributes.Enter(der::kSequence);
      attribute.Oid();
      const der::Element value = attribute.ReadAny();
      if (Refusal refusal = Malformed(role.part, attribute)) return refusal;
      if (Refusal refusal = CheckValue(value, role.invalid)) return refusal;
    }
  }
  return Malformed(role.part, relativeNames);
}

}  // namespace platform::crypto
