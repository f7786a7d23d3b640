#include "platform/crypto/certificate_extensions.h"

#include <array>
#include <forward_list>
#include <set>
#include <string>

#include "platform/crypto/alternative_names.h"
#include "platform/crypto/der.h"
#include "platform/crypto/name_constraints.h"

namespace platform::crypto {
namespace {

using der::ContextPrimitive;

// Each value check reads the element its value begins with; what follows
// that element is never looked at.

// KeyUsage ::= BIT STRING
Refusal CheckKeyUsage(std::string_view value) {
  der::Reader whole(value);
  whole.Bits();
  return Invalid("invalid key usage", whole);
}

// SubjectKeyIdentifier ::= OCTET STRING, read only.
Refusal CheckSubjectKeyIdentifier(std::string_view value) {
  der::Reader whole(value);
  whole.Read(der::kOctetString);
  return Invalid("invalid subject key identifier", whole);
}

// ExtKeyUsageSyntax ::= SEQUENCE OF KeyPurposeId (an OID)
Refusal CheckExtendedKeyUsage(std::string_view value) {
  der::Reader whole(value);
  der::Reader purposes = whole.Enter(der::kSequence);
  while (purposes.More()) purposes.Oid();
  return Invalid("invalid extended key usage", whole);
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//   pathLenConstraint INTEGER OPTIONAL }: each looked at where it stands
// first, so a path length before the flag is the path length.
Refusal CheckBasicConstraints(std::string_view value) {
  der::Reader whole(value);
  der::Reader fields = whole.Enter(der::kSequence);
  if (fields.NextIs(der::kBoolean)) fields.Boolean();
  if (fields.NextIs(der::kInteger)) fields.SmallInteger();
  return Invalid("invalid basic constraints", whole);
}

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] OPTIONAL, ... }:
// the key identifier is read.
Refusal CheckAuthorityKeyIdentifier(std::string_view value) {
  der::Reader whole(value);
  der::Reader fields = whole.Enter(der::kSequence);
  if (fields.NextIs(ContextPrimitive(0))) fields.Read(ContextPrimitive(0));
  return Invalid("invalid authority key identifier", whole);
}

// CRLDistributionPoints ::= SEQUENCE OF DistributionPoint;
// DistributionPoint ::= SEQUENCE {
//   distributionPoint [0] DistributionPointName OPTIONAL, ... };
// DistributionPointName ::= CHOICE { fullName [0] GeneralNames,
//   nameRelativeToCRLIssuer [1] RelativeDistinguishedName }. Only the URIs
// that begin a full name are read.
Refusal CheckCrlDistributionPoints(std::string_view value) {
  constexpr const char* kInvalid = "invalid CRL distribution points";
  der::Reader whole(value);
  der::Reader points = whole.Enter(der::kSequence);
  while (points.More()) {
    der::Reader point = points.Enter(der::kSequence);
    if (!point.NextIs(der::ContextConstructed(0))) continue;
    der::Reader name = point.Enter(der::ContextConstructed(0));
    if (name.NextIs(der::ContextConstructed(1))) {
      return {{kInvalid, "distribution point named relative to its issuer"}};
    }
    der::Reader fullName = name.Enter(der::ContextConstructed(0));
    while (fullName.NextIs(ContextPrimitive(6))) {
      fullName.Read(ContextPrimitive(6));
    }
  }
  return Invalid(kInvalid, whole);
}

// CertificatePolicies ::= SEQUENCE OF PolicyInformation;
// PolicyInformation ::= SEQUENCE { policyIdentifier OID, ... }.
Refusal CheckCertificatePolicies(std::string_view value) {
  der::Reader whole(value);
  der::Reader policies = whole.Enter(der::kSequence);
  while (policies.More()) policies.Enter(der::kSequence).Oid();
  return Invalid("invalid certificate policies", whole);
}

// AuthorityInfoAccessSyntax ::= SEQUENCE OF AccessDescription;
// AccessDescription ::= SEQUENCE { accessMethod OID,
//   accessLocation GeneralName }: a location that is a URI is read.
Refusal CheckAuthorityInformationAccess(std::string_view value) {
  der::Reader whole(value);
  der::Reader descriptions = whole.Enter(der::kSequence);
  while (descriptions.More()) {
    der::Reader description = descriptions.Enter(der::kSequence);
    description.Oid();
    if (description.NextIs(ContextPrimitive(6))) {
      description.Read(ContextPrimitive(6));
    }
  }
  return Invalid("invalid authority information access", whole);
}

struct KnownExtension {
  std::string_view oid;  // the OBJECT IDENTIFIER's content, canonical
  Refusal (*check)(std::string_view value);
};

// Ordered by how often certificates carry them.
constexpr KnownExtension kKnownExtensions[] = {
    {"\x55\x1D\x11", CheckSubjectAlternativeNames},  // 2.5.29.17
    {"\x55\x1D\x0F", CheckKeyUsage},                 // 2.5.29.15
    {"\x55\x1D\x25", CheckExtendedKeyUsage},         // 2.5.29.37
    {"\x55\x1D\x13", CheckBasicConstraints},         // 2.5.29.19
    {"\x55\x1D\x0E", CheckSubjectKeyIdentifier},     // 2.5.29.14
    {"\x55\x1D\x23", CheckAuthorityKeyIdentifier},   // 2.5.29.35
    {"\x2B\x06\x01\x05\x05\x07\x01\x01",
     CheckAuthorityInformationAccess},             // 1.3.6.1.5.5.7.1.1
    {"\x55\x1D\x20", CheckCertificatePolicies},    // 2.5.29.32
    {"\x55\x1D\x1F", CheckCrlDistributionPoints},  // 2.5.29.31
    {"\x55\x1D\x1E", CheckNameConstraints},        // 2.5.29.30
};

// The extension OIDs seen so far, each in its canonical form
// (der::IsCanonicalOid), so that the same arcs are the same bytes.
// Certificates carry about ten, so a fixed array scanned in full is
// cheapest; a certificate with more than it holds continues in a set.
class SeenExtensions {
 public:
  // False when id was seen before; otherwise records it.
  bool Insert(std::string_view id) {
    for (size_t i = 0; i < count_; ++i) {
      if (first_[i] == id) return false;
    }
    if (count_ < first_.size()) {
      first_[count_++] = id;
      return true;
    }
    return more_.insert(id).second;
  }

 private:
  std::array<std::string_view, 64> first_;
  size_t count_ = 0;
  std::set<std::string_view> more_;
};

// The identifier in its canonical form: itself, or a copy kept in copies
// for the rest of the walk.
std::string_view Canonical(std::string_view id,
                           std::forward_list<std::string>& copies) {
  if (der::IsCanonicalOid(id)) return id;
  copies.push_front(der::CanonicalOid(id));
  return copies.front();
}

}  // namespace

Refusal CheckExtensions(std::string_view explicitContent) {
  constexpr const char* kPart = "extensions";
  der::Reader wrapper(explicitContent);
  der::Reader extensions = wrapper.Enter(der::kSequence);
  SeenExtensions seen;
  std::forward_list<std::string> canonicalCopies;
  while (extensions.More()) {
    // Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE,
    //   extnValue OCTET STRING }
    der::Reader fields = extensions.Enter(der::kSequence);
    const std::string_view written = fields.Oid();
    if (fields.NextIs(der::kBoolean)) fields.Boolean();
    const std::string_view value = fields.Read(der::kOctetString).content;
    if (Refusal refusal = Malformed(kPart, fields)) return refusal;

    const std::string_view id = Canonical(written, canonicalCopies);
    if (!seen.Insert(id)) {
      return {{"certificate contains duplicate extensions"}};
    }
    for (const KnownExtension& known : kKnownExtensions) {
      if (known.oid == id) {
        if (Refusal refusal = known.check(value)) return refusal;
        break;
      }
    }
  }
  return Malformed(kPart, wrapper);
}

}  // namespace platform::crypto
