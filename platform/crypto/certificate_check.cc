/*
 * Reads a DER certificate from the outside in and stops at the first refusal.
 * CheckCertificateFields splits off the TBS certificate, the outer algorithm and the signature,
 * then CheckTbsCertificate walks the inner fields and hands names, key and extensions to their own
 * checks. Readers only move forward, so the order of the calls is the order of the fields, and it
 * also decides which message a certificate with several faults gets. The parts are views into the
 * caller's bytes, not copies.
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

// The encoded number is one less than the version's name: v3 is written as 2.
enum Version : int64_t { kV1 = 0, kV2 = 1, kV3 = 2 };

// version [0] EXPLICIT Version DEFAULT v1: the one INTEGER and nothing
// else. The default written out is accepted.
Refusal ReadVersion(der::Reader& fields, int64_t& version) {
  version = kV1;
  if (!fields.NextIs(der::ContextConstructed(0))) return {};
  der::Reader wrapper = fields.Enter(der::ContextConstructed(0));
  const std::string_view number = wrapper.Integer();
  wrapper.Finish();
  // A fault met inside the wrapper is reported through fields, and must be ruled out before number
  // is used.
  if (Refusal refusal = Malformed("version", fields)) return refusal;
  // A minimal INTEGER from 0 to 2 is one byte.
  if (number.size() != 1 || number[0] < kV1 || number[0] > kV3) {
    return {{"invalid version"}};
  }
  version = number[0];
  return {};
}

// Validity ::= SEQUENCE { notBefore Time, notAfter Time };
// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }
Refusal CheckValidity(std::string_view content, CertificateValidity& validity) {
  der::Reader fields(content);
  // Elements of a braced list are evaluated left to right, so the first read is notBefore and the
  // second notAfter.
  const der::Element times[] = {fields.ReadAny(), fields.ReadAny()};
  for (const der::Element& time : times) {
    if (time.tag != der::kUtcTime && time.tag != der::kGeneralizedTime) {
      // Recording the wrong tag on the reader lets Malformed report it in the same form as a
      // broken header.
      fields.Fail(der::Fault::kUnexpectedTag);
    }
  }
  if (Refusal refusal = Malformed("validity", fields)) return refusal;
  if (Refusal refusal = ReadCertificateTime(times[0].tag, times[0].content,
                                            validity.notBefore)) {
    return refusal;
  }
  return ReadCertificateTime(times[1].tag, times[1].content, validity.notAfter);
}

// The content of a part that is one SEQUENCE, or its fault.
Refusal ReadSequence(der::Reader& fields, const char* part,
                     std::string_view& content) {
  // On a refusal content must not be used; callers return before they look at it.
  content = fields.Read(der::kSequence).content;
  return Malformed(part, fields);
}

// An optional [n] IMPLICIT BIT STRING, whose header alone is read.
Refusal SkipUniqueIdentifier(der::Reader& fields, uint8_t tag,
                             const char* part) {
  if (fields.NextIs(tag)) fields.Read(tag);
  return Malformed(part, fields);
}

// TBSCertificate ::= SEQUENCE { version, serialNumber, signature, issuer,
//   validity, subject, subjectPublicKeyInfo, issuerUniqueID [1],
//   subjectUniqueID [2], extensions [3] }, its fields in that order.
Refusal CheckTbsCertificate(std::string_view content,
                            std::string_view outerAlgorithm,
                            CertificateValidity& validity, PublicKey* key) {
  der::Reader fields(content);
  int64_t version = kV1;
  if (Refusal refusal = ReadVersion(fields, version)) return refusal;
  // Any INTEGER: serial numbers of zero and below are in use.
  fields.Integer();
  if (Refusal refusal = Malformed("serial number", fields)) return refusal;

  constexpr const char* kAlgorithmPart = "TBS signature algorithm";
  std::string_view algorithm;
  if (Refusal refusal = ReadSequence(fields, kAlgorithmPart, algorithm)) {
    return refusal;
  }
  // This reader is built from the bytes, not entered from fields, so its faults are its own and it
  // has to be asked for them separately.
  der::Reader algorithmFields(algorithm);
  ReadAlgorithmIdentifier(algorithmFields);
  if (Refusal refusal = Malformed(kAlgorithmPart, algorithmFields)) {
    return refusal;
  }
  // The parameters are part of the comparison: a NULL (05 00) in one identifier and nothing in the
  // other is a mismatch. Since the bytes must be equal, the outer identifier needs no decoding of
  // its own.
  if (algorithm != outerAlgorithm) {
    return {{"inner and outer signature algorithm identifiers don't match"}};
  }

  std::string_view part;
  Refusal refusal;
  // Each || runs the next step only while refusal is empty. The steps share part, so a part has to
  // be checked before the next ReadSequence overwrites it.
  if ((refusal = ReadSequence(fields, "issuer", part)) ||
      (refusal = CheckName(part, kIssuerName)) ||
      (refusal = ReadSequence(fields, "validity", part)) ||
      (refusal = CheckValidity(part, validity)) ||
      (refusal = ReadSequence(fields, "subject", part)) ||
      (refusal = CheckName(part, kSubjectName)) ||
      (refusal = ReadSequence(fields, "subject public key info", part)) ||
      (refusal = CheckSubjectPublicKeyInfo(part, key))) {
    return refusal;
  }
  if (version == kV1) return {};
  if ((refusal = SkipUniqueIdentifier(fields, der::ContextPrimitive(1),
                                      "issuer unique ID")) ||
      (refusal = SkipUniqueIdentifier(fields, der::ContextPrimitive(2),
                                      "subject unique ID"))) {
    return refusal;
  }
  // Extensions belong to v3 alone and are optional there, so a v3 certificate without them is
  // accepted.
  if (version == kV2 || !fields.NextIs(der::ContextConstructed(3))) return {};
  const std::string_view extensions =
      fields.Read(der::ContextConstructed(3)).content;
  if ((refusal = Malformed("extensions", fields))) return refusal;
  // The [3] tag is EXPLICIT, so this content still begins with the header of the extensions'
  // SEQUENCE, which CheckExtensions enters.
  return CheckExtensions(extensions);
}

// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
//   signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }
Refusal CheckCertificateFields(std::string_view der,
                               CertificateValidity& validity, PublicKey* key) {
  der::Reader whole(der);
  const std::string_view certificate = whole.Read(der::kSequence).content;
  if (Refusal refusal = Malformed("certificate", whole)) return refusal;
  // One byte after the outer SEQUENCE is enough to refuse the input.
  if (whole.More()) return {{"trailing data"}};

  der::Reader fields(certificate);
  std::string_view tbs;
  std::string_view outerAlgorithm;
  Refusal refusal;
  if ((refusal = ReadSequence(fields, "TBS certificate", tbs)) ||
      (refusal = ReadSequence(fields, "signature algorithm", outerAlgorithm))) {
    return refusal;
  }
  // Read for its form only, and before the TBS fields, so a malformed signature value is reported
  // ahead of any fault inside them.
  fields.Bits();
  if ((refusal = Malformed("signature value", fields))) return refusal;
  return CheckTbsCertificate(tbs, outerAlgorithm, validity, key);
}

}  // namespace

errors::Result<CertificateValidity> CheckCertificate(std::string_view der,
                                                     PublicKey* key) {
  CertificateValidity validity{};
  // The key is passed to its check before the extensions are read, so after a failure the caller
  // can't rely on what it holds.
  if (Refusal refusal = CheckCertificateFields(der, validity, key)) {
    return errors::Fail(errors::New(refusal.Message()));
  }
  return validity;
}

}  // namespace platform::crypto
