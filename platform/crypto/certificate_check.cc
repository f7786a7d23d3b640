/*
 * Checks the structure of a DER certificate field by field and returns its validity times, or the
 * first refusal as an error. CheckCertificateFields splits the outer SEQUENCE into its three
 * parts, and CheckTbsCertificate then takes the fields of the first part in order from one reader.
 * A Refusal is true when it holds a message, so the chains of || stop at the first problem. The
 * order of the steps thus decides which message a certificate with several defects gets. The
 * signature is checked for form only, not verified.
 */
#include "platform/crypto/certificate_check.h"

#include "platform/crypto/algorithm_identifier.h"
#include "platform/crypto/certificate_extensions.h"
#include "platform/crypto/certificate_names.h"
#include "platform/crypto/der.h"
#include "platform/crypto/public_key_check.h"
#include "platform/crypto/refusal.h"

namespace platform::crypto {
namespace {

namespace errors = platform::errors;
using der::Fault;

// Reads the next element with this tag into element, or says which part of
// the certificate it should have been.
Refusal ReadPart(der::Reader& fields, uint8_t tag, const char* part,
                 der::Element& element) {
  const Fault fault = fields.Read(tag, element);
  return fault == Fault::kNone ? Refusal{} : Malformed(part, fault);
}

// version [0] EXPLICIT Version DEFAULT v1; Version ::= INTEGER { v1(0),
// v2(1), v3(2) }. The default written out is accepted.
Refusal CheckVersion(std::string_view explicitContent) {
  // The [0] tag is EXPLICIT, so its content must be one complete INTEGER with nothing after it.
  der::Reader wrapper(explicitContent);
  der::Element version;
  if (Refusal refusal = ReadPart(wrapper, der::kInteger, "version", version)) {
    return refusal;
  }
  if (const Fault fault = wrapper.Finish(); fault != Fault::kNone) {
    return Malformed("version", fault);
  }
  // A minimal INTEGER from 0 to 2 is one byte.
  if (version.content.size() != 1 || version.content[0] < 0 ||
      version.content[0] > 2) {
    // Version v3 is the byte 2. A byte such as 0x80 is refused whether char is signed, where it is
    // below 0, or unsigned, where it is above 2.
    return {{"invalid version"}};
  }
  return {};
}

// Validity ::= SEQUENCE { notBefore Time, notAfter Time };
// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }
Refusal CheckValidity(std::string_view content, CertificateValidity& validity) {
  der::Reader fields(content);
  der::Element times[2];
  for (der::Element& time : times) {
    // The type is chosen for each time separately, so the two may differ. An element of neither
    // type is read as GeneralizedTime and refused for its tag.
    const uint8_t tag =
        fields.NextIs(der::kUtcTime) ? der::kUtcTime : der::kGeneralizedTime;
    if (Refusal refusal = ReadPart(fields, tag, "validity", time)) {
      return refusal;
    }
  }
  // The end is checked before either text is parsed, so a stray third element is reported ahead of
  // a bad date.
  if (const Fault fault = fields.Finish(); fault != Fault::kNone) {
    return Malformed("validity", fault);
  }
  CertificateTime* const results[] = {&validity.notBefore, &validity.notAfter};
  for (size_t i = 0; i < 2; ++i) {
    // The tag goes along because the same text is read differently under the two types, starting
    // with the width of the year.
    const auto time = ReadCertificateTime(times[i].tag, times[i].content);
    if (!time) return {{"malformed validity"}};
    *results[i] = *time;
  }
  return {};
}

// An optional [n] IMPLICIT BIT STRING.
Refusal CheckUniqueIdentifier(der::Reader& fields, uint8_t tag,
                              const char* part) {
  // Absence counts as success and consumes nothing, so the caller can go on to the next optional
  // field.
  if (!fields.NextIs(tag)) return {};
  der::Element identifier;
  if (Refusal refusal = ReadPart(fields, tag, part, identifier)) {
    return refusal;
  }
  // IMPLICIT tagging puts the context tag in place of the BIT STRING tag, so the content has to be
  // checked as that type explicitly.
  const Fault fault = der::CheckContent(der::kBitString, identifier.content);
  return fault == Fault::kNone ? Refusal{} : Malformed(part, fault);
}

// TBSCertificate ::= SEQUENCE { version, serialNumber, signature, issuer,
//   validity, subject, subjectPublicKeyInfo, issuerUniqueID [1],
//   subjectUniqueID [2], extensions [3] }, its fields in that order.
// innerAlgorithm receives the encoding of the signature field.
Refusal CheckTbsCertificate(std::string_view content,
                            std::string_view& innerAlgorithm,
                            CertificateValidity& validity) {
  der::Reader fields(content);
  der::Element field;
  Refusal refusal;
  // Without this field the version is v1 by default, and the reader is already at the serial
  // number.
  if (fields.NextIs(der::ContextConstructed(0))) {
    if ((refusal =
             ReadPart(fields, der::ContextConstructed(0), "version", field)) ||
        (refusal = CheckVersion(field.content))) {
      return refusal;
    }
  }
  // Any INTEGER: serial numbers of zero and below are in use.
  if ((refusal = ReadPart(fields, der::kInteger, "serial number", field))) {
    return refusal;
  }

  constexpr const char* kAlgorithmPart = "TBS signature algorithm";
  if ((refusal = ReadPart(fields, der::kSequence, kAlgorithmPart, field))) {
    return refusal;
  }
  // The parsed identifier isn't used afterwards; reading it is the check.
  AlgorithmIdentifier algorithm;
  if (const Fault fault = ReadAlgorithmIdentifier(field.content, algorithm);
      fault != Fault::kNone) {
    return Malformed(kAlgorithmPart, fault);
  }
  // Saved now because the next read overwrites field. The caller compares it with the outer
  // identifier once the remaining fields have passed.
  innerAlgorithm = field.encoding;

  // The steps follow the order of the SEQUENCE and can't be rearranged, as the reader only moves
  // forward. Each part is judged before the next is read, so a bad issuer name is reported ahead
  // of a missing validity.
  if ((refusal = ReadPart(fields, der::kSequence, "issuer", field)) ||
      (refusal = CheckName(field.content, kIssuerName)) ||
      (refusal = ReadPart(fields, der::kSequence, "validity", field)) ||
      (refusal = CheckValidity(field.content, validity)) ||
      (refusal = ReadPart(fields, der::kSequence, "subject", field)) ||
      (refusal = CheckName(field.content, kSubjectName)) ||
      (refusal = ReadPart(fields, der::kSequence, "subject public key info",
                          field)) ||
      (refusal = CheckSubjectPublicKeyInfo(field.content)) ||
      (refusal = CheckUniqueIdentifier(fields, der::ContextPrimitive(1),
                                       "issuer unique ID")) ||
      (refusal = CheckUniqueIdentifier(fields, der::ContextPrimitive(2),
                                       "subject unique ID"))) {
    return refusal;
  }
  // Extensions are accepted in certificates of every version.
  if (fields.NextIs(der::ContextConstructed(3))) {
    if ((refusal = ReadPart(fields, der::ContextConstructed(3), "extensions",
                            field)) ||
        (refusal = CheckExtensions(field.content))) {
      return refusal;
    }
  }
  // This also refuses optional fields in the wrong order: with [2] before [1], the [1] is still
  // unread here.
  if (const Fault fault = fields.Finish(); fault != Fault::kNone) {
    return Malformed("TBS certificate", fault);
  }
  return {};
}

// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
//   signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }
Refusal CheckCertificateFields(std::string_view der,
                               CertificateValidity& validity) {
  der::Reader whole(der);
  der::Element certificate;
  Refusal refusal;
  if ((refusal = ReadPart(whole, der::kSequence, "certificate", certificate))) {
    return refusal;
  }
  // Bytes after the outer SEQUENCE are refused before anything inside it is looked at.
  if (!whole.AtEnd()) return {{"trailing data"}};

  der::Reader fields(certificate.content);
  der::Element tbs;
  der::Element outerAlgorithm;
  der::Element signature;
  // The algorithm is taken out here to reach the signature, but its content is judged only after
  // the TBS fields.
  if ((refusal = ReadPart(fields, der::kSequence, "TBS certificate", tbs)) ||
      (refusal = ReadPart(fields, der::kSequence, "signature algorithm",
                          outerAlgorithm))) {
    return refusal;
  }
  // Only framed here: the signature's content is judged last.
  if (const Fault fault = fields.Frame(der::kBitString, signature);
      fault != Fault::kNone) {
    return Malformed("signature value", fault);
  }
  if (const Fault fault = fields.Finish(); fault != Fault::kNone) {
    return Malformed("certificate", fault);
  }

  std::string_view innerAlgorithm;
  if ((refusal = CheckTbsCertificate(tbs.content, innerAlgorithm, validity))) {
    return refusal;
  }
  AlgorithmIdentifier algorithm;
  if (const Fault fault =
          ReadAlgorithmIdentifier(outerAlgorithm.content, algorithm);
      fault != Fault::kNone) {
    return Malformed("signature algorithm", fault);
  }
  // Full encodings are compared, so the same OID with NULL parameters on one side and none on the
  // other doesn't match.
  if (outerAlgorithm.encoding != innerAlgorithm) {
    return {{"inner and outer signature algorithm identifiers don't match"}};
  }
  // Frame left this content unchecked. Judging it up there would report a bad signature value
  // ahead of any fault in the TBS fields.
  if (const Fault fault = der::CheckContent(der::kBitString, signature.content);
      fault != Fault::kNone) {
    return Malformed("signature value", fault);
  }
  return {};
}

}  // namespace

errors::Result<CertificateValidity> CheckCertificate(std::string_view der) {
  // Filled while the check runs, but returned only if the whole certificate passes; a later
  // refusal discards times already read.
  CertificateValidity validity{};
  if (Refusal refusal = CheckCertificateFields(der, validity)) {
    return errors::Fail(errors::New(refusal.Message()));
  }
  return validity;
}

}  // namespace platform::crypto
