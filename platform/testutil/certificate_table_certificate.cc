// The certificate's outer structure and the TBS certificate's fields.
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// An extension the reader refuses wherever it reads extensions.
void AddBrokenExtension(Node& certificate) {
  AddExtension(certificate, SubjectAltNames({IpAddress("\x01\x02\x03")}));
}
const std::string kBrokenExtension =
    "x509: invalid subject alternative names: IP address is not 4 or 16 "
    "bytes";

void SetVersion(Node& certificate, int64_t version) {
  Field(certificate, kVersion)[0] = Integer(version);
}

// The TBS certificate's element at index, counted from the start.
void InsertTbsField(Node& certificate, size_t index, Node field) {
  Tbs(certificate)
      .children.insert(Tbs(certificate).children.begin() + index,
                       std::move(field));
}

// The TBS certificate ending, after the key, with an element of this tag
// whose length runs past the end.
void EndWithCutShort(Node& certificate, uint8_t tag) {
  Tbs(certificate).children.resize(kExtensions);
  Tbs(certificate).children.push_back(Raw(Bytes({tag, 0x05, 0x00})));
}

// Both signature algorithm identifiers set to algorithm.
void SetSignatureAlgorithm(Node& certificate, const Node& algorithm) {
  Field(certificate, kSignature) = algorithm;
  OuterAlgorithm(certificate) = algorithm;
}

}  // namespace

Section CertificateStructureSection() {
  const std::string versionFault = "x509: invalid version";
  return {
      "the certificate",
      {
          // One SEQUENCE of three, nothing after it.
          {"the fixture as it is", kEc, Edit([](Node&) {}), kAccepted},
          {"a byte after the certificate", kEc,
           Rewrite([](std::string der) { return der + '\0'; }),
           "x509: trailing data"},
          {"a certificate that is not a SEQUENCE", kEc,
           Edit([](Node& c) { c.tag = 0x31; }),
           Malformed("certificate", "unexpected tag")},
          {"a TBS certificate that is not a SEQUENCE", kEc,
           Edit([](Node& c) { Tbs(c).tag = 0x31; }),
           Malformed("TBS certificate", "unexpected tag")},
          {"a signature algorithm that is not a SEQUENCE", kEc,
           Edit([](Node& c) { OuterAlgorithm(c).tag = 0x31; }),
           Malformed("signature algorithm", "unexpected tag")},
          {"no signature", kEc, Edit([](Node& c) { c.children.resize(2); }),
           Malformed("signature value", "missing element")},
          {"a signature with 8 unused bits", kEc,
           Edit([](Node& c) { SignatureValue(c).content[0] = 8; }),
           Malformed("signature value", "invalid BIT STRING")},
          {std::string("an element after the signature") + kForbidden, kEc,
           Edit([](Node& c) { c.children.push_back(Integer(1)); }), kAccepted},
          {std::string("bytes after the signature that are no element") +
               kForbidden,
           kEc, Edit([](Node& c) { c.children.push_back(Raw("\x1F\xFF")); }),
           kAccepted},

          // The version.
          {"version 2 (v3), the fixture's", kEc, Edit([](Node& c) {
             SetVersion(c, 2);
             AddBrokenExtension(c);
           }),
           kBrokenExtension},
          {"version 1 (v2)", kEc, Edit([](Node& c) { SetVersion(c, 1); }),
           kAccepted},
          {std::string("version 0 (v1) written out") + kForbidden, kEc,
           Edit([](Node& c) { SetVersion(c, 0); }), kAccepted},
          {"version 3", kEc, Edit([](Node& c) { SetVersion(c, 3); }),
           versionFault},
          {"version -1", kEc, Edit([](Node& c) { SetVersion(c, -1); }),
           versionFault},
          {"version of 9 bytes", kEc, Edit([](Node& c) {
             Field(c, kVersion)[0] =
                 Primitive(0x02, "\x01" + std::string(8, '\0'));
           }),
           versionFault},
          {"version padded", kEc, Edit([](Node& c) {
             Field(c, kVersion)[0].content = Bytes({0x00, 0x02});
           }),
           Malformed("version", "INTEGER not in minimal form")},
          {"version followed by another INTEGER", kEc, Edit([](Node& c) {
             Field(c, kVersion).children.push_back(Integer(2));
           }),
           Malformed("version", "content after the last element")},
          {"version an OCTET STRING", kEc,
           Edit([](Node& c) { Field(c, kVersion)[0] = OctetString("\x02"); }),
           Malformed("version", "unexpected tag")},
          {"version's [0] empty", kEc,
           Edit([](Node& c) { Field(c, kVersion).children.clear(); }),
           Malformed("version", "missing element")},
          {"no version: v1", kEc, Edit([](Node& c) {
             Tbs(c).children.erase(Tbs(c).children.begin());
           }),
           kAccepted},

          // What each version reads after the key.
          {"v1 reads no extensions, broken or not", kEc, Edit([](Node& c) {
             AddBrokenExtension(c);
             SetVersion(c, 0);
           }),
           kAccepted},
          {"v1 without its version reads no extensions", kEc, Edit([](Node& c) {
             AddBrokenExtension(c);
             Tbs(c).children.erase(Tbs(c).children.begin());
           }),
           kAccepted},
          {"v1 reads no unique identifiers", kEc, Edit([](Node& c) {
             SetVersion(c, 0);
             EndWithCutShort(c, 0x81);
           }),
           kAccepted},
          {"v2 reads the unique identifiers' headers", kEc, Edit([](Node& c) {
             SetVersion(c, 1);
             EndWithCutShort(c, 0x81);
           }),
           Malformed("issuer unique ID", "truncated")},
          {"v2 reads no extensions", kEc, Edit([](Node& c) {
             AddBrokenExtension(c);
             SetVersion(c, 1);
           }),
           kAccepted},
          {"unique identifiers, then the extensions", kEc, Edit([](Node& c) {
             AddBrokenExtension(c);
             InsertTbsField(c, kExtensions,
                            ContextPrimitive(2, Bytes({0x04, 0xF0})));
             InsertTbsField(c, kExtensions,
                            ContextPrimitive(1, Bytes({0x00, 0x01})));
           }),
           kBrokenExtension},
          {std::string("a unique identifier's BIT STRING is not decoded") +
               kForbidden,
           kEc, Edit([](Node& c) {
             InsertTbsField(c, kExtensions,
                            ContextPrimitive(1, Bytes({0x08, 0xFF})));
           }),
           kAccepted},
          {"a subject unique ID cut short", kEc,
           Edit([](Node& c) { EndWithCutShort(c, 0x82); }),
           Malformed("subject unique ID", "truncated")},
          {"an issuer unique ID after the subject's ends the fields", kEc,
           Edit([](Node& c) {
             AddBrokenExtension(c);
             InsertTbsField(c, kExtensions,
                            ContextPrimitive(1, Bytes({0x00, 0x01})));
             InsertTbsField(c, kExtensions,
                            ContextPrimitive(2, Bytes({0x00, 0x01})));
           }),
           kAccepted},
          {"v3: another element after the key ends the fields", kEc,
           Edit([](Node& c) {
             AddBrokenExtension(c);
             InsertTbsField(c, kExtensions, Integer(1));
           }),
           kAccepted},
          {std::string("elements after the extensions are not looked at") +
               kForbidden,
           kEc, Edit([](Node& c) { Tbs(c).children.push_back(Raw("\xFF")); }),
           kAccepted},
          {"extensions' [3] cut short", kEc,
           Edit([](Node& c) { Field(c, kExtensions) = Raw("\xA3\x05\x30"); }),
           Malformed("extensions", "truncated")},

          // The serial number.
          {"serial zero", kEc,
           Edit([](Node& c) { Field(c, kSerial) = Integer(0); }), kAccepted},
          {"serial negative", kEc,
           Edit([](Node& c) { Field(c, kSerial) = Integer(-5000); }),
           kAccepted},
          {std::string("serial of 21 bytes") + kForbidden, kEc,
           Edit([](Node& c) {
             Field(c, kSerial) = Primitive(0x02, std::string(21, '\x01'));
           }),
           kAccepted},
          {"serial padded", kEc, Edit([](Node& c) {
             Field(c, kSerial).content = Bytes({0x00, 0x01});
           }),
           Malformed("serial number", "INTEGER not in minimal form")},
          {"serial an OCTET STRING", kEc,
           Edit([](Node& c) { Field(c, kSerial) = OctetString("\x01"); }),
           Malformed("serial number", "unexpected tag")},

          // The two signature algorithm identifiers.
          {"an unknown signature algorithm, alike in both places", kEc,
           Edit([](Node& c) {
             SetSignatureAlgorithm(c, Sequence({Oid("1.2.3.4")}));
           }),
           kAccepted},
          {std::string("signature algorithm parameters of tag 0, read only") +
               kForbidden,
           kEc, Edit([](Node& c) {
             SetSignatureAlgorithm(c, Sequence({Oid("1.2.840.10045.4.3.2"),
                                                Raw(Bytes({0x00, 0x00}))}));
           }),
           kAccepted},
          {"what follows the parameters is not looked at", kEc,
           Edit([](Node& c) {
             SetSignatureAlgorithm(c, Sequence({Oid("1.2.840.10045.4.3.2"),
                                                Null(), Raw("\xFF")}));
           }),
           kAccepted},
          {"signature algorithm parameters cut short", kEc, Edit([](Node& c) {
             SetSignatureAlgorithm(
                 c, Sequence({Oid("1.2.840.10045.4.3.2"), Raw("\x05\x05")}));
           }),
           Malformed("TBS signature algorithm", "truncated")},
          {"signature algorithm OID cut short", kEc, Edit([](Node& c) {
             SetSignatureAlgorithm(c, Sequence({Primitive(0x06, "\x2A\x86")}));
           }),
           Malformed("TBS signature algorithm", "invalid OBJECT IDENTIFIER")},
          {"the outer algorithm another", kEc, Edit([](Node& c) {
             OuterAlgorithm(c)[0] = Oid("1.2.840.10045.4.3.3");
           }),
           "x509: inner and outer signature algorithm identifiers don't "
           "match"},
          {"the outer algorithm with parameters the inner lacks", kEc,
           Edit([](Node& c) { OuterAlgorithm(c).children.push_back(Null()); }),
           "x509: inner and outer signature algorithm identifiers don't "
           "match"},
          {"the algorithms compare as written, not by their arcs", kEc,
           Edit([](Node& c) {
             // 1.2.840.10045.4.3.2 with its last arc padded.
             OuterAlgorithm(c)[0].content.insert(7, 1, '\x80');
           }),
           "x509: inner and outer signature algorithm identifiers don't "
           "match"},

          // The fields in their order.
          {"the issuer left out", kEc, Edit([](Node& c) {
             Tbs(c).children.erase(Tbs(c).children.begin() + kIssuer);
           }),
           Malformed("issuer", "unexpected tag")},
          {"validity not a SEQUENCE", kEc,
           Edit([](Node& c) { Field(c, kValidity).tag = 0x31; }),
           Malformed("validity", "unexpected tag")},
          {"the key and what follows it left out", kEc,
           Edit([](Node& c) { Tbs(c).children.resize(kPublicKeyInfo); }),
           Malformed("subject public key info", "missing element")},
      },
  };
}

}  // namespace platform::testutil::table
