/*
 * Walks a DER name constraints value and returns the first fault it meets, or an empty refusal
 * when there is none. CheckNameConstraints opens the outer SEQUENCE and takes list [0], then list
 * [1]; CheckSubtrees steps through a list and hands each base to CheckBase, which judges the
 * content by its tag. The readers are nested, and a structural fault in an inner one is picked up
 * by asking the outer one.
 */
#include "platform/crypto/name_constraints.h"

#include "platform/crypto/general_name_tags.h"
#include "platform/text/ascii.h"
#include "platform/text/domain.h"

namespace platform::crypto {
namespace {

using platform::text::IsAscii;

constexpr const char* kInvalidConstraints = "invalid name constraints";

// A constraint on the names under a domain is written with a leading ".".
bool IsConstraintDomain(std::string_view text) {
  // Only one dot is dropped: ".example.com" is judged as "example.com", but "..example.com" as
  // ".example.com".
  if (text.starts_with('.')) text.remove_prefix(1);
  return platform::text::IsDomain(text);
}

// The mask, the second half of the bytes: ones, then zeros.
bool IsMask(std::string_view mask) {
  bool zeros = false;
  for (char c : mask) {
    const auto byte = static_cast<uint8_t>(c);
    if (zeros && byte != 0) return false;
    if (byte == 0xFF) continue;
    // Within the byte where the ones end, the zeros start and run to its end.
    const uint8_t inverted = static_cast<uint8_t>(~byte);
    // Ones then zeros invert to zeros then ones, which share no bit with the next number: 0xF0
    // gives 0x0F & 0x10 = 0, while 0xF5 gives 0x0A & 0x0B = 0x0A and is refused. 0x00 passes too,
    // since the sum is an int: 0xFF & 0x100 = 0.
    if ((inverted & (inverted + 1)) != 0) return false;
    zeros = true;
  }
  return true;
}

Refusal CheckBase(const der::Element& base) {
  const std::string_view text = base.content;
  switch (base.tag) {
    case kDnsName:
      if (IsAscii(text) && IsConstraintDomain(text)) return {};
      return {{kInvalidConstraints, "DNS name is not a domain"}};
    case kIpAddress:
      // Address and mask have equal length: 4 + 4 bytes for IPv4, 16 + 16 for IPv6.
      if (text.size() != 8 && text.size() != 32) {
        return {
            {kInvalidConstraints, "IP address and mask are not 8 or 32 bytes"}};
      }
      if (!IsMask(text.substr(text.size() / 2))) {
        return {{kInvalidConstraints, "IP mask is not ones followed by zeros"}};
      }
      return {};
    case kRfc822Name:
      if (!IsAscii(text))
        return {{kInvalidConstraints, "e-mail address is not ASCII"}};
      if (text.find('@') != std::string_view::npos) {
        if (platform::text::IsMailbox(text)) return {};
        return {{kInvalidConstraints, "e-mail address is not a mailbox"}};
      }
      if (IsConstraintDomain(text)) return {};
      return {{kInvalidConstraints, "e-mail domain is not a domain"}};
    case kUri:
      if (!IsAscii(text))
        return {{kInvalidConstraints, "URI domain is not ASCII"}};
      if (platform::text::IsIpAddressText(text)) {
        return {{kInvalidConstraints, "URI domain is an IP address"}};
      }
      if (IsConstraintDomain(text)) return {};
      return {{kInvalidConstraints, "URI domain is not a domain"}};
    default:
      return {};
  }
}

// GeneralSubtrees ::= SEQUENCE OF GeneralSubtree, under an implicit tag;
// GeneralSubtree ::= SEQUENCE { base GeneralName, ... }, never empty.
Refusal CheckSubtrees(der::Reader& subtrees) {
  while (subtrees.More()) {
    der::Reader subtree = subtrees.Enter(der::kSequence);
    const der::Element base = subtree.ReadAny();
    // Checked before the base is used, since an empty subtree has none to read. The subtree is not
    // finished, so fields after the base are left unread.
    if (!subtree.ok()) return {{kInvalidConstraints}};
    if (Refusal refusal = CheckBase(base)) return refusal;
  }
  return Invalid(kInvalidConstraints, subtrees);
}

}  // namespace

Refusal CheckNameConstraints(std::string_view value) {
  der::Reader whole(value);
  der::Reader fields = whole.Enter(der::kSequence);
  whole.Finish();
  bool anySubtree = false;
  // The order is fixed: if [1] comes before [0], the [0] list is still unread when fields.Finish()
  // runs, and the value is refused.
  for (const uint8_t tag :
       {der::ContextConstructed(0), der::ContextConstructed(1)}) {
    if (!fields.NextIs(tag)) continue;
    der::Reader subtrees = fields.Enter(tag);
    // Asked before CheckSubtrees reads the list to its end. A list that is present but empty does
    // not count.
    anySubtree = anySubtree || subtrees.More();
    if (Refusal refusal = CheckSubtrees(subtrees)) return refusal;
  }
  fields.Finish();
  if (Refusal refusal = Invalid(kInvalidConstraints, whole)) return refusal;
  if (!anySubtree) return {{"empty name constraints"}};
  return {};
}

}  // namespace platform::crypto
