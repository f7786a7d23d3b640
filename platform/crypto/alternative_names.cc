/*
 * Checks the names in a subject alternative names value one after the other and stops at the first
 * it refuses. An empty Refusal means accepted, for a single name as for the whole value.
 */
#include "platform/crypto/alternative_names.h"

#include "platform/crypto/general_name_tags.h"
#include "platform/text/ascii.h"
#include "platform/text/uri.h"

namespace platform::crypto {
namespace {

using platform::text::IsAscii;

constexpr const char* kInvalidNames = "invalid subject alternative names";

Refusal CheckAlternativeName(const der::Element& name) {
  switch (name.tag) {
    case kRfc822Name:
      if (IsAscii(name.content)) return {};
      return {{kInvalidNames, "e-mail address is not ASCII"}};
    case kDnsName:
      if (IsAscii(name.content)) return {};
      return {{kInvalidNames, "DNS name is not ASCII"}};
    case kIpAddress:
      // An IPv4 or an IPv6 address; an address followed by its mask, 8 or 32 bytes, is refused.
      if (name.content.size() == 4 || name.content.size() == 16) return {};
      return {{kInvalidNames, "IP address is not 4 or 16 bytes"}};
    case kUri:
      if (!IsAscii(name.content)) return {{kInvalidNames, "URI is not ASCII"}};
      if (const char* fault = platform::text::UriFault(name.content)) {
        return {{kInvalidNames, "invalid URI", fault}};
      }
      return {};
    default:
      return {};
  }
}

}  // namespace

Refusal CheckSubjectAlternativeNames(std::string_view value) {
  der::Reader whole(value);
  der::Reader names = whole.Enter(der::kSequence);
  while (names.More()) {
    const der::Element name = names.ReadAny();
    // After a failed read name holds nothing to judge, so the loop ends and the DER fault is
    // reported through whole below.
    if (!names.ok()) break;
    if (Refusal refusal = CheckAlternativeName(name)) return refusal;
  }
  return Invalid(kInvalidNames, whole);
}

}  // namespace platform::crypto
