// The issuer and the subject: their structure, and the string types of
// their values.
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// The subject's one common name as a value of this tag and content.
Maker SubjectValue(uint8_t tag, std::string content) {
  // Tag and content are set apart from each other and nothing here matches one to the other, so a
  // row can put under a tag the very bytes it forbids. A string literal ends at its first zero
  // byte when it becomes a std::string, so content that holds one must come through Bytes, as the
  // T61String and BMPString rows do.
  return Edit([tag, content](Node& c) {
    Field(c, kSubject) = CommonName(Primitive(tag, content));
  });
}

// Begins the message for a value refused for its string type or its characters. A fault in the
// structure around the value is worded by Malformed("subject", ...) instead, so the expected text
// also says how far the reader got.
const std::string kInvalidSubject = "x509: invalid subject: ";

}  // namespace

// Each row names an edit of the kEc fixture and the message the reader must give. Apart from the
// row on the order of the names, a refused row carries one fault, so that its message can come
// from one check only; keep to that when adding rows.
Section NameSection() {
  return {
      "names",
      {
          // A SEQUENCE of SETs of SEQUENCEs, each an OID and a value.
          {"empty names", kEc, Edit([](Node& c) {
             // Both names are emptied in one row, so neither the issuer nor the subject may be
             // required to hold an attribute.
             Field(c, kIssuer) = NameOf({});
             Field(c, kSubject) = NameOf({});
           }),
           kAccepted},
          {std::string("an empty SET") + kForbidden, kEc,
           Edit([](Node& c) { Field(c, kSubject) = Sequence({Set({})}); }),
           kAccepted},
          {"several attributes in one SET", kEc, Edit([](Node& c) {
             // The two values have different string types, each judged by its own tag. They stand
             // in the order DER wants in a SET OF: their encodings first differ in the last byte
             // of the OID, 0x03 before 0x0A.
             Field(c, kSubject) = Sequence({Set({
                 Attribute("2.5.4.3", Primitive(0x0C, "a")),
                 Attribute("2.5.4.10", Primitive(0x13, "B")),
             })});
           }),
           kAccepted},
          {"a relative name that is not a SET", kEc,
           Edit([](Node& c) { Field(c, kSubject)[0].tag = 0x30; }),
           Malformed("subject", "unexpected tag")},
          {"an attribute that is not a SEQUENCE", kEc, Edit([](Node& c) {
             // The OID stands directly in the SET, so the reader meets tag 0x06 where it needs the
             // 0x30 of an attribute.
             Field(c, kSubject) = Sequence({Set({Oid("2.5.4.3")})});
           }),
           Malformed("subject", "unexpected tag")},
          {"an attribute type that is not an OID", kEc, Edit([](Node& c) {
             // The value after the INTEGER is a good UTF8String, which leaves the type's tag, 0x02
             // for 0x06, as the one fault.
             Field(c, kSubject) = Sequence(
                 {Set({Sequence({Integer(3), Primitive(0x0C, "a")})})});
           }),
           Malformed("subject", "unexpected tag")},
          {"an attribute type cut short", kEc, Edit([](Node& c) {
             // 0x55 is 85, or 2 * 40 + 5, the arcs 2.5. The high bit of 0x84 promises another byte
             // of the next arc, and none comes. The element itself is whole, so the fault is the
             // OID's and not "truncated".
             Field(c, kIssuer) = Sequence({Set({Sequence(
                 {Primitive(0x06, "\x55\x84"), Primitive(0x0C, "a")})})});
           }),
           Malformed("issuer", "invalid OBJECT IDENTIFIER")},
          {"an attribute without its value", kEc,
           Edit([](Node& c) { Field(c, kSubject)[0][0].children.resize(1); }),
           Malformed("subject", "missing element")},
          {"an attribute's value cut short", kEc, Edit([](Node& c) {
             // Raw is needed because the header must lie: it claims five bytes of content and only
             // 'a' follows, so the value runs past the end of its attribute.
             Field(c, kSubject) = CommonName(Raw(Bytes({0x0C, 0x05, 'a'})));
           }),
           Malformed("subject", "truncated")},
          {std::string("what follows an attribute's value is not looked at") +
               kForbidden,
           kEc, Edit([](Node& c) {
             // The bytes go inside the attribute, behind its value. 0xFF opens a tag number of
             // several bytes and the second 0xFF leaves it unfinished, so they cannot be read as
             // an element: accepting them means not reading them.
             Field(c, kSubject)[0][0].children.push_back(Raw("\xFF\xFF"));
           }),
           kAccepted},
          {"the issuer is checked as the subject is", kEc, Edit([](Node& c) {
             // The underscore is outside PrintableString's alphabet. The subject has a row with
             // the same value further down, and only the name in the message differs.
             Field(c, kIssuer) = CommonName(Primitive(0x13, "a_b"));
           }),
           "x509: invalid issuer: invalid PrintableString"},
          {"the issuer before the subject", kEc, Edit([](Node& c) {
             // Both names are bad, each in its own way, so the message shows which one was read
             // first. The order of these two assignments has no bearing on it.
             Field(c, kSubject) = CommonName(Primitive(0x13, "a_b"));
             Field(c, kIssuer) = CommonName(Primitive(0x16, "a\x80"));
           }),
           "x509: invalid issuer: invalid IA5String"},

          // T61String: any bytes.
          {"T61String of any bytes", kEc,
           SubjectValue(0x14, Bytes({0xFF, 0x00, 0xC8, 0x1B})), kAccepted},
          // PrintableString.
          {"PrintableString of its whole alphabet", kEc,
           SubjectValue(0x13, "AZaz09 '()+,-./:=?"), kAccepted},
          {std::string("PrintableString with * and &") + kForbidden, kEc,
           SubjectValue(0x13, "*.example.com & Sons"), kAccepted},
          {"PrintableString with an underscore", kEc, SubjectValue(0x13, "a_b"),
           kInvalidSubject + "invalid PrintableString"},
          {"PrintableString with an at sign", kEc, SubjectValue(0x13, "a@b"),
           kInvalidSubject + "invalid PrintableString"},
          {"PrintableString with a high byte", kEc,
           SubjectValue(0x13, "caf\xC3\xA9"),
           kInvalidSubject + "invalid PrintableString"},
          // UTF8String.
          {"UTF8String of one to four bytes a character", kEc,
           SubjectValue(
               0x0C, "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x94\x92\xF4\x8F\xBF\xBF"),
           kAccepted},
          {"UTF8String in an overlong form", kEc,
           SubjectValue(0x0C, "a\xC0\x80"),
           kInvalidSubject + "invalid UTF8String"},
          {"UTF8String with an encoded surrogate", kEc,
           SubjectValue(0x0C, "\xED\xA0\x80"),
           kInvalidSubject + "invalid UTF8String"},
          {"UTF8String above U+10FFFF", kEc,
           SubjectValue(0x0C, "\xF4\x90\x80\x80"),
           kInvalidSubject + "invalid UTF8String"},
          {"UTF8String cut short", kEc, SubjectValue(0x0C, "\xE2\x82"),
           kInvalidSubject + "invalid UTF8String"},
          // BMPString.
          {"BMPString of an even number of bytes", kEc,
           SubjectValue(0x1E, Bytes({0x00, 0x41, 0x4E, 0x2D})), kAccepted},
          {std::string("BMPString with a surrogate pair") + kForbidden, kEc,
           SubjectValue(0x1E, Bytes({0xD8, 0x3D, 0xDE, 0x00})), kAccepted},
          {std::string("BMPString with a surrogate alone") + kForbidden, kEc,
           SubjectValue(0x1E, Bytes({0x00, 0x41, 0xDB, 0xFF})), kAccepted},
          {"BMPString of an odd number of bytes", kEc,
           SubjectValue(0x1E, std::string(3, 'a')),
           kInvalidSubject + "invalid BMPString"},
          // IA5String.
          {"IA5String of bytes below 0x80, control bytes and DEL too", kEc,
           SubjectValue(0x16, "ops@example.com\x01\x7F"), kAccepted},
          {"IA5String with a byte of 0x80", kEc, SubjectValue(0x16, "a\x80"),
           kInvalidSubject + "invalid IA5String"},
          // NumericString.
          {"NumericString of digits and spaces", kEc,
           SubjectValue(0x12, "0123 456789"), kAccepted},
          {"NumericString with a letter", kEc, SubjectValue(0x12, "12a"),
           kInvalidSubject + "invalid NumericString"},
          // Every other tag.
          {"a UniversalString", kEc, SubjectValue(0x1C, std::string(4, 'a')),
           kInvalidSubject + "unsupported string type"},
          {"a VisibleString", kEc, SubjectValue(0x1A, "a"),
           kInvalidSubject + "unsupported string type"},
          {"a UTF8String in the constructed form", kEc, Edit([](Node& c) {
             // 0x2C is UTF8String's 0x0C with the constructed bit, 0x20, set. The whole tag byte
             // counts: the good string inside does not help, and the fault is the type's, not the
             // characters'.
             Field(c, kSubject) =
                 CommonName(Constructed(0x2C, {Primitive(0x0C, "a")}));
           }),
           kInvalidSubject + "unsupported string type"},
          {"an INTEGER", kEc,
           Edit([](Node& c) { Field(c, kSubject) = CommonName(Integer(1)); }),
           kInvalidSubject + "unsupported string type"},
      },
  };
}

}  // namespace platform::testutil::table
