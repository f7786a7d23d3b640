// The rules of every element: tags, lengths, and the content of INTEGER,
// BOOLEAN, BIT STRING and OBJECT IDENTIFIER, each shown where the reader
// meets it.
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// An unknown extension whose value's OCTET STRING is written as encoding.
Node ExtensionOfValue(std::string encoding) {
  return Sequence({Oid("1.2.3.4"), Raw(std::move(encoding))});
}

// An extension whose OBJECT IDENTIFIER has these content bytes.
Node ExtensionOfOid(std::string oid, const Node& value) {
  return Sequence(
      {Primitive(0x06, std::move(oid)), OctetString(Encode(value))});
}

Node BasicConstraints(std::vector<Node> fields) {
  return Extension("2.5.29.19", Sequence(std::move(fields)));
}

Node KeyUsage(std::string bitString) {
  return Extension("2.5.29.15", Primitive(0x03, std::move(bitString)));
}

// An extension with its critical flag of these content bytes.
Node CriticalAs(std::string flag) {
  return Sequence(
      {Oid("1.2.3.4"), Primitive(0x01, std::move(flag)), OctetString("")});
}

const std::string kShortExtension = Malformed("extensions", "truncated");

}  // namespace

Section ElementSection() {
  const std::string kInvalidOid =
      Malformed("extensions", "invalid OBJECT IDENTIFIER");
  const std::string kInvalidBoolean =
      Malformed("extensions", "BOOLEAN neither 0x00 nor 0xFF");
  return {
      "elements",
      {
          // Tags: one byte, never the high tag number form where read.
          {"a high tag number in a name's value, which is read", kEc,
           Edit([](Node& c) {
             Field(c, kIssuer) =
                 CommonName(Raw(Bytes({0x1F, 0x21, 0x01, 'x'})));
           }),
           Malformed("issuer", "high tag number")},
          {"a high tag number among alternative names, which are read", kEc,
           Edit([](Node& c) {
             AddExtension(
                 c, SubjectAltNames({Raw(Bytes({0x9F, 0x20, 0x01, 'x'}))}));
           }),
           "x509: invalid subject alternative names"},
          {"a high tag number where no element is read", kEc, Edit([](Node& c) {
             PutExtension(
                 c, BasicConstraints({Raw(Bytes({0x1F, 0x21, 0x01, 'x'}))}));
           }),
           kAccepted},
          {std::string("tag 0 read like any other") + kForbidden, kEc,
           Edit([](Node& c) {
             AddExtension(c, SubjectAltNames({Raw(Bytes({0x00, 0x00}))}));
           }),
           kAccepted},
          {std::string("a constructed NULL, read only") + kForbidden, kEc,
           Edit([](Node& c) {
             AddExtension(c, SubjectAltNames({Constructed(0x25, {})}));
           }),
           kAccepted},

          // Lengths.
          {"the short form, up to 127", kEc, Edit([](Node& c) {
             AddExtension(
                 c, Extension("1.2.3.4", OctetString(std::string(125, 'x'))));
           }),
           kAccepted},
          {"the long form, from 128", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes({0x04, 0x81, 0x80}) +
                                              std::string(128, 'x')));
           }),
           kAccepted},
          {"the long form for a length below 128", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes({0x04, 0x81, 0x7F}) +
                                              std::string(127, 'x')));
           }),
           Malformed("extensions", "length not in minimal form")},
          {"the long form with a leading zero byte", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes({0x04, 0x82, 0x00, 0x80}) +
                                              std::string(128, 'x')));
           }),
           Malformed("extensions", "length not in minimal form")},
          {"a length of three bytes", kEc, Edit([](Node& c) {
             AddExtension(
                 c, ExtensionOfValue(Bytes({0x04, 0x83, 0x01, 0x00, 0x00}) +
                                     std::string(65536, 'x')));
           }),
           kAccepted},
          {"a length of five bytes", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes(
                                 {0x04, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00})));
           }),
           Malformed("extensions", "length of more than 4 bytes")},
          {"the indefinite form", kEc, Edit([](Node& c) {
             AddExtension(
                 c, ExtensionOfValue(Bytes({0x04, 0x80, 'x', 0x00, 0x00})));
           }),
           Malformed("extensions", "indefinite length")},
          {"a length past the end", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes({0x04, 0x05, 'a', 'b'})));
           }),
           kShortExtension},
          {"no length", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfValue(Bytes({0x04})));
           }),
           kShortExtension},

          // INTEGER: minimal, of one byte or more; small ones of 8 at most.
          {"an empty INTEGER", kEc,
           Edit([](Node& c) { Field(c, kSerial).content = ""; }),
           Malformed("serial number", "empty INTEGER")},
          {"an INTEGER padded with a zero byte", kEc, Edit([](Node& c) {
             Field(c, kSerial).content = Bytes({0x00, 0x7F});
           }),
           Malformed("serial number", "INTEGER not in minimal form")},
          {"an INTEGER padded with a ones byte", kEc, Edit([](Node& c) {
             Field(c, kSerial).content = Bytes({0xFF, 0x80});
           }),
           Malformed("serial number", "INTEGER not in minimal form")},
          {"a zero byte that keeps an INTEGER positive", kEc, Edit([](Node& c) {
             Field(c, kSerial).content = Bytes({0x00, 0x80});
           }),
           kAccepted},
          {"a ones byte that keeps an INTEGER negative", kEc, Edit([](Node& c) {
             Field(c, kSerial).content = Bytes({0xFF, 0x7F});
           }),
           kAccepted},
          {"a small INTEGER of 8 bytes", kEc, Edit([](Node& c) {
             PutExtension(
                 c, BasicConstraints(
                        {Boolean(true),
                         Primitive(0x02, "\x7F" + std::string(7, '\xFF'))}));
           }),
           kAccepted},
          {"a small INTEGER of 9 bytes", kEc, Edit([](Node& c) {
             PutExtension(
                 c, BasicConstraints(
                        {Boolean(true),
                         Primitive(0x02, "\x01" + std::string(8, '\0'))}));
           }),
           "x509: invalid basic constraints"},

          // BOOLEAN: one byte, 0x00 or 0xFF.
          {std::string("BOOLEAN FALSE written out") + kForbidden, kEc,
           Edit([](Node& c) { AddExtension(c, CriticalAs(Bytes({0x00}))); }),
           kAccepted},
          {"BOOLEAN TRUE", kEc,
           Edit([](Node& c) { AddExtension(c, CriticalAs(Bytes({0xFF}))); }),
           kAccepted},
          {"BOOLEAN 0x01", kEc,
           Edit([](Node& c) { AddExtension(c, CriticalAs(Bytes({0x01}))); }),
           kInvalidBoolean},
          {"BOOLEAN of two bytes", kEc, Edit([](Node& c) {
             AddExtension(c, CriticalAs(Bytes({0xFF, 0xFF})));
           }),
           kInvalidBoolean},
          {"BOOLEAN empty", kEc,
           Edit([](Node& c) { AddExtension(c, CriticalAs("")); }),
           kInvalidBoolean},

          // BIT STRING: the count of unused bits, 0 to 7, 0 without bits,
          // and those bits zero.
          {"a BIT STRING of no bits", kEc,
           Edit([](Node& c) { AddExtension(c, KeyUsage(Bytes({0x00}))); }),
           kAccepted},
          {"a BIT STRING whose 7 unused bits are zero", kEc, Edit([](Node& c) {
             AddExtension(c, KeyUsage(Bytes({0x07, 0x80})));
           }),
           kAccepted},
          {"a BIT STRING with an unused bit set", kEc, Edit([](Node& c) {
             AddExtension(c, KeyUsage(Bytes({0x07, 0x81})));
           }),
           "x509: invalid key usage"},
          {"a BIT STRING with 8 unused bits", kEc, Edit([](Node& c) {
             AddExtension(c, KeyUsage(Bytes({0x08, 0x00})));
           }),
           "x509: invalid key usage"},
          {"a BIT STRING of no bytes", kEc,
           Edit([](Node& c) { AddExtension(c, KeyUsage("")); }),
           "x509: invalid key usage"},
          {"a BIT STRING of no bits but unused ones", kEc,
           Edit([](Node& c) { AddExtension(c, KeyUsage(Bytes({0x01}))); }),
           "x509: invalid key usage"},

          // OBJECT IDENTIFIER: arcs of at most 5 bytes below 2^31, whole.
          {"an arc of 5 bytes, 2^31 - 1", kEc, Edit([](Node& c) {
             AddExtension(
                 c, ExtensionOfOid(Bytes({0x2A, 0x87, 0xFF, 0xFF, 0xFF, 0x7F}),
                                   Null()));
           }),
           kAccepted},
          {"an arc of 2^31", kEc, Edit([](Node& c) {
             AddExtension(
                 c, ExtensionOfOid(Bytes({0x2A, 0x88, 0x80, 0x80, 0x80, 0x00}),
                                   Null()));
           }),
           kInvalidOid},
          {std::string("an arc padded with a leading 0x80 byte") + kForbidden,
           kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfOid(Bytes({0x2A, 0x80, 0x03}), Null()));
           }),
           kAccepted},
          {"an arc of 6 bytes, however small", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfOid(Bytes({0x2A, 0x80, 0x80, 0x80, 0x80,
                                                   0x80, 0x03}),
                                            Null()));
           }),
           kInvalidOid},
          {"an empty OID", kEc,
           Edit([](Node& c) { AddExtension(c, ExtensionOfOid("", Null())); }),
           kInvalidOid},
          {"an OID whose last arc goes on", kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfOid(Bytes({0x2A, 0x86}), Null()));
           }),
           kInvalidOid},
          {"OIDs are the same by their arcs: a padded 2.5.29.17 holds "
           "alternative names",
           kEc, Edit([](Node& c) {
             AddExtension(c, ExtensionOfOid(Bytes({0x55, 0x1D, 0x80, 0x11}),
                                            Sequence({IpAddress("\x01")})));
           }),
           "x509: invalid subject alternative names: IP address is not 4 or "
           "16 bytes"},
          {"OIDs are the same by their arcs: a padded repeat is a duplicate",
           kEc, Edit([](Node& c) {
             // The fixture's subject key identifier, 2.5.29.14.
             AddExtension(
                 c, ExtensionOfOid(Bytes({0x55, 0x80, 0x1D, 0x0E}), Null()));
           }),
           "x509: certificate contains duplicate extensions"},
      },
  };
}

}  // namespace platform::testutil::table
