#include "platform/crypto/certificate_extensions.h"

#include <array>
#include <set>

#include "platform/crypto/certificate_names.h"
#include "platform/crypto/der.h"
#include "platform/crypto/general_names.h"

namespace platform::crypto {
namespace {

using der::ContextConstructed;
using der::ContextPrimitive;

// Reads the fields of one value; the first fault sticks and every later
// read gives an empty element, so a check reads a group and looks once.
class ValueReader {
 public:
  explicit ValueReader(std::string_view bytes) : reader_(bytes) {}

  der::Element Read(uint8_t tag) {
    der::Element element;
    if (ok_ && reader_.Read(tag, element) != der::Fault::kNone) ok_ = false;
    return element;
  }
  der::Element ReadAny() {
    der::Element element;
    if (ok_ && reader_.ReadAny(element) != der::Fault::kNone) ok_ = false;
    return element;
  }
  bool NextIs(uint8_t tag) const { return ok_ && reader_.NextIs(tag); }
  bool AtEnd() const { return !ok_ || reader_.AtEnd(); }
  // A check's own verdict on what it read.
  void Require(bool condition) { ok_ = ok_ && condition; }
  bool ok() const { return ok_; }
  // Every read succeeded and nothing is left over.
  bool Done() const { return ok_ && reader_.Finish() == der::Fault::kNone; }

 private:
  der::Reader reader_;
  bool ok_ = true;
};

// The content of the one SEQUENCE that makes up a whole value; ok() false
// when the value is anything else.
std::string_view SoleSequence(ValueReader& value) {
  const der::Element sequence = value.Read(der::kSequence);
  value.Require(value.Done());
  return sequence.content;
}

bool IsGeneralNamesContent(std::string_view content) {
  return !CheckGeneralNames(content, "", GeneralNameRules::kDefinition);
}

bool IsImplicitInteger(const der::Element& element) {
  return der::CheckContent(der::kInteger, element.content) == der::Fault::kNone;
}

// KeyUsage ::= BIT STRING
bool IsKeyUsage(std::string_view bytes) {
  ValueReader value(bytes);
  value.Read(der::kBitString);
  return value.Done();
}

// SubjectKeyIdentifier ::= OCTET STRING
bool IsSubjectKeyIdentifier(std::string_view bytes) {
  ValueReader value(bytes);
  value.Read(der::kOctetString);
  return value.Done();
}

// ExtKeyUsageSyntax ::= SEQUENCE OF KeyPurposeId (an OID)
bool IsExtendedKeyUsage(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader purposes(SoleSequence(value));
  while (value.ok() && !purposes.AtEnd()) purposes.Read(der::kOid);
  return value.ok() && purposes.ok();
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//   pathLenConstraint INTEGER OPTIONAL }
bool IsBasicConstraints(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader fields(SoleSequence(value));
  if (fields.NextIs(der::kBoolean)) fields.Read(der::kBoolean);
  if (fields.NextIs(der::kInteger)) fields.Read(der::kInteger);
  return value.ok() && fields.Done();
}

// GeneralSubtrees ::= SEQUENCE OF GeneralSubtree, here under an implicit
// tag; GeneralSubtree ::= SEQUENCE { base GeneralName,
//   minimum [0] INTEGER DEFAULT 0, maximum [1] INTEGER OPTIONAL }
bool IsGeneralSubtreesContent(std::string_view content) {
  ValueReader subtrees(content);
  while (!subtrees.AtEnd()) {
    ValueReader fields(subtrees.Read(der::kSequence).content);
    const der::Element base = fields.ReadAny();
    fields.Require(fields.ok() && IsGeneralNamesContent(base.encoding));
    if (fields.NextIs(ContextPrimitive(0))) {
      fields.Require(IsImplicitInteger(fields.Read(ContextPrimitive(0))));
    }
    if (fields.NextIs(ContextPrimitive(1))) {
      fields.Require(IsImplicitInteger(fields.Read(ContextPrimitive(1))));
    }
    subtrees.Require(fields.Done());
  }
  return subtrees.ok();
}

// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees
//   OPTIONAL, excludedSubtrees [1] GeneralSubtrees OPTIONAL }, not both
// left out.
bool IsNameConstraints(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader fields(SoleSequence(value));
  bool any = false;
  for (uint8_t number : {0, 1}) {
    if (fields.NextIs(ContextConstructed(number))) {
      any = true;
      fields.Require(IsGeneralSubtreesContent(
          fields.Read(ContextConstructed(number)).content));
    }
  }
  return value.ok() && fields.Done() && any;
}

// AuthorityKeyIdentifier ::= SEQUENCE {
//   keyIdentifier [0] KeyIdentifier OPTIONAL,
//   authorityCertIssuer [1] GeneralNames OPTIONAL,
//   authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }
bool IsAuthorityKeyIdentifier(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader fields(SoleSequence(value));
  if (fields.NextIs(ContextPrimitive(0))) fields.Read(ContextPrimitive(0));
  if (fields.NextIs(ContextConstructed(1))) {
    fields.Require(
        IsGeneralNamesContent(fields.Read(ContextConstructed(1)).content));
  }
  if (fields.NextIs(ContextPrimitive(2))) {
    fields.Require(IsImplicitInteger(fields.Read(ContextPrimitive(2))));
  }
  return value.ok() && fields.Done();
}

// DistributionPointName ::= CHOICE { fullName [0] GeneralNames,
//   nameRelativeToCRLIssuer [1] RelativeDistinguishedName }, under the
// explicit tag [0] of its field.
bool IsDistributionPointName(std::string_view content) {
  ValueReader choice(content);
  const der::Element name = choice.ReadAny();
  if (!choice.Done()) return false;
  if (name.tag == ContextConstructed(0)) {
    return IsGeneralNamesContent(name.content);
  }
  return name.tag == ContextConstructed(1) &&
         CheckAttributesStructure(name.content) == der::Fault::kNone;
}

// CRLDistributionPoints ::= SEQUENCE OF DistributionPoint;
// DistributionPoint ::= SEQUENCE {
//   distributionPoint [0] DistributionPointName OPTIONAL,
//   reasons [1] ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames OPTIONAL }
bool IsCrlDistributionPoints(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader points(SoleSequence(value));
  while (value.ok() && !points.AtEnd()) {
    ValueReader fields(points.Read(der::kSequence).content);
    if (fields.NextIs(ContextConstructed(0))) {
      fields.Require(
          IsDistributionPointName(fields.Read(ContextConstructed(0)).content));
    }
    if (fields.NextIs(ContextPrimitive(1))) {
      fields.Require(
          der::CheckContent(der::kBitString,
                            fields.Read(ContextPrimitive(1)).content) ==
          der::Fault::kNone);
    }
    if (fields.NextIs(ContextConstructed(2))) {
      fields.Require(
          IsGeneralNamesContent(fields.Read(ContextConstructed(2)).content));
    }
    points.Require(fields.Done());
  }
  return value.ok() && points.ok();
}

// CertificatePolicies ::= SEQUENCE OF PolicyInformation;
// PolicyInformation ::= SEQUENCE { policyIdentifier OID,
//   policyQualifiers SEQUENCE OF PolicyQualifierInfo OPTIONAL };
// PolicyQualifierInfo ::= SEQUENCE { policyQualifierId OID, qualifier ANY }
bool IsCertificatePolicies(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader policies(SoleSequence(value));
  while (value.ok() && !policies.AtEnd()) {
    ValueReader fields(policies.Read(der::kSequence).content);
    fields.Read(der::kOid);
    if (fields.NextIs(der::kSequence)) {
      ValueReader qualifiers(fields.Read(der::kSequence).content);
      while (!qualifiers.AtEnd()) {
        ValueReader qualifier(qualifiers.Read(der::kSequence).content);
        qualifier.Read(der::kOid);
        qualifier.ReadAny();
        qualifiers.Require(qualifier.Done());
      }
      fields.Require(qualifiers.ok());
    }
    policies.Require(fields.Done());
  }
  return value.ok() && policies.ok();
}

// AuthorityInfoAccessSyntax ::= SEQUENCE OF AccessDescription;
// AccessDescription ::= SEQUENCE { accessMethod OID,
//   accessLocation GeneralName }
bool IsAuthorityInformationAccess(std::string_view bytes) {
  ValueReader value(bytes);
  ValueReader descriptions(SoleSequence(value));
  while (value.ok() && !descriptions.AtEnd()) {
    ValueReader fields(descriptions.Read(der::kSequence).content);
    fields.Read(der::kOid);
    const der::Element location = fields.ReadAny();
    fields.Require(fields.ok() && IsGeneralNamesContent(location.encoding));
    descriptions.Require(fields.Done());
  }
  return value.ok() && descriptions.ok();
}

// SubjectAltName ::= GeneralNames, with the alternative names' own rules.
Refusal CheckSubjectAlternativeNames(std::string_view bytes,
                                     const char* invalid) {
  ValueReader value(bytes);
  const std::string_view names = SoleSequence(value);
  if (!value.ok()) return {{invalid}};
  return CheckGeneralNames(names, invalid,
                           GeneralNameRules::kSubjectAlternativeName);
}

template <bool (*IsValid)(std::string_view)>
Refusal CheckBy(std::string_view bytes, const char* invalid) {
  return IsValid(bytes) ? Refusal{} : Refusal{{invalid}};
}

struct KnownExtension {
  std::string_view oid;  // the OBJECT IDENTIFIER's content bytes
  const char* invalid;
  Refusal (*check)(std::string_view value, const char* invalid);
};

// Ordered by how often certificates carry them.
constexpr KnownExtension kKnownExtensions[] = {
    {"\x55\x1D\x11", "invalid subject alternative names",
     CheckSubjectAlternativeNames},                              // 2.5.29.17
    {"\x55\x1D\x0F", "invalid key usage", CheckBy<IsKeyUsage>},  // 2.5.29.15
    {"\x55\x1D\x25", "invalid extended key usage",
     CheckBy<IsExtendedKeyUsage>},  // 2.5.29.37
    {"\x55\x1D\x13", "invalid basic constraints",
     CheckBy<IsBasicConstraints>},  // 2.5.29.19
    {"\x55\x1D\x0E", "invalid subject key identifier",
     CheckBy<IsSubjectKeyIdentifier>},  // 2.5.29.14
    {"\x55\x1D\x23", "invalid authority key identifier",
     CheckBy<IsAuthorityKeyIdentifier>},  // 2.5.29.35
    {"\x2B\x06\x01\x05\x05\x07\x01\x01", "invalid authority information access",
     CheckBy<IsAuthorityInformationAccess>},  // 1.3.6.1.5.5.7.1.1
    {"\x55\x1D\x20", "invalid certificate policies",
     CheckBy<IsCertificatePolicies>},  // 2.5.29.32
    {"\x55\x1D\x1F", "invalid CRL distribution points",
     CheckBy<IsCrlDistributionPoints>},  // 2.5.29.31
    {"\x55\x1D\x1E", "invalid name constraints",
     CheckBy<IsNameConstraints>},  // 2.5.29.30
};

// The extension OIDs seen so far. Certificates carry about ten, so a fixed
// array scanned in full is cheapest; a certificate with more than it holds
// continues in a set.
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

}  // namespace

Refusal CheckExtensions(std::string_view explicitContent) {
  constexpr const char* kPart = "extensions";
  der::Reader wrapper(explicitContent);
  der::Element list;
  der::Fault fault = wrapper.Read(der::kSequence, list);
  if (fault == der::Fault::kNone) fault = wrapper.Finish();
  if (fault != der::Fault::kNone) return Malformed(kPart, fault);

  SeenExtensions seen;
  der::Reader extensions(list.content);
  while (!extensions.AtEnd()) {
    // Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE,
    //   extnValue OCTET STRING }
    der::Element extension;
    der::Element id;
    der::Element critical;
    der::Element value;
    fault = extensions.Read(der::kSequence, extension);
    der::Reader fields(extension.content);
    if (fault == der::Fault::kNone) fault = fields.Read(der::kOid, id);
    if (fault == der::Fault::kNone && fields.NextIs(der::kBoolean)) {
      fault = fields.Read(der::kBoolean, critical);
    }
    if (fault == der::Fault::kNone) {
      fault = fields.Read(der::kOctetString, value);
    }
    if (fault == der::Fault::kNone) fault = fields.Finish();
    if (fault != der::Fault::kNone) return Malformed(kPart, fault);

    if (!seen.Insert(id.content)) {
      return {{"certificate contains duplicate extensions"}};
    }
    for (const KnownExtension& known : kKnownExtensions) {
      if (known.oid == id.content) {
        if (Refusal refusal = known.check(value.content, known.invalid)) {
          return refusal;
        }
        break;
      }
    }
  }
  return {};
}

}  // namespace platform::crypto
