// The extensions: their list, and each well-known extension's value.
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// A row that adds the extension of oid holding value (or puts it in place
// of the fixture's of that OID).
Row WithExtension(std::string name, std::string_view oid, Node value,
                  std::string message) {
  // The closure takes its own std::string copy of oid, because a captured string_view would depend
  // on the caller's characters outliving the row. The value is copied in too, while c is the node
  // handed to the edit and is changed in place. Going through PutExtension rather than
  // AddExtension matters for an OID the certificate already holds: adding a second one would end
  // in the duplicate error before the value was ever read.
  return {std::move(name), kEc, Edit([oid = std::string(oid), value](Node& c) {
            PutExtension(c, Extension(oid, value));
          }),
          std::move(message)};
}

// The same with the value's bytes as they are.
Row WithExtensionBytes(std::string name, std::string_view oid,
                       std::string bytes, std::string message) {
  // The extension is spelled out as an OID followed by an OCTET STRING, since the bytes need not
  // form one well-formed element and so can't be passed as a Node value. That makes room for
  // values such as 04 05 'k', which announces five bytes and holds one, or a good element with
  // stray bytes behind it.
  return {std::move(name), kEc, Edit([oid = std::string(oid), bytes](Node& c) {
            PutExtension(c, Sequence({Oid(oid), OctetString(bytes)}));
          }),
          std::move(message)};
}

// The rows work from the outside in: the list itself, then the parts of one extension, then
// repeated OIDs. Faults of structure give Malformed("extensions", ...), whereas the later sections
// expect a message of their own for a bad value. Throughout these sections, rows whose names end
// in kForbidden expect kAccepted.
Section ExtensionListSection() {
  // One message serves all repetitions, whether the OID is known or unknown, and it doesn't name
  // the OID.
  const std::string kDuplicate =
      "x509: certificate contains duplicate extensions";
  // The two reasons given to Malformed tell a wrong element from an absent one. Without its OID,
  // the extension starts with an OCTET STRING where an OID is due, hence "unexpected tag". Without
  // its value, the SEQUENCE ends after the OID, hence "missing element".
  return {
      "the extension list",
      {
          {"an empty list", kEc,
           Edit([](Node& c) { ExtensionList(c).children.clear(); }), kAccepted},
          {"the list not a SEQUENCE", kEc,
           Edit([](Node& c) { ExtensionList(c).tag = 0x31; }),
           Malformed("extensions", "unexpected tag")},
          {std::string("what follows the list is not looked at") + kForbidden,
           kEc, Edit([](Node& c) {
             // The byte goes into the field that wraps the list, behind the list and not inside
             // it. A lone 0xFF is no complete element, so the certificate is accepted only if
             // reading stops at the end of the list.
             Field(c, kExtensions).children.push_back(Raw("\xFF"));
           }),
           kAccepted},
          {"an extension that is not a SEQUENCE", kEc, Edit([](Node& c) {
             // The contents are those of a proper extension, so the SET tag is the only thing that
             // can cause the error.
             AddExtension(c, Set({Oid("1.2.3.4"), OctetString("")}));
           }),
           Malformed("extensions", "unexpected tag")},
          {"an extension without its OID", kEc,
           Edit([](Node& c) { AddExtension(c, Sequence({OctetString("")})); }),
           Malformed("extensions", "unexpected tag")},
          {"an extension without its value", kEc,
           Edit([](Node& c) { AddExtension(c, Sequence({Oid("1.2.3.4")})); }),
           Malformed("extensions", "missing element")},
          {"an extension's value not an OCTET STRING", kEc, Edit([](Node& c) {
             // The NULL stands exactly where the OCTET STRING is due, so an element is present and
             // the reason is its tag, not "missing element".
             AddExtension(c, Sequence({Oid("1.2.3.4"), Null()}));
           }),
           Malformed("extensions", "unexpected tag")},
          {std::string("what follows an extension's value is not looked at") +
               kForbidden,
           kEc, Edit([](Node& c) {
             // Here the stray byte is inside the extension's own SEQUENCE, after a complete OID
             // and value. It would fail if anything tried to decode it as a third element.
             AddExtension(
                 c, Sequence({Oid("1.2.3.4"), OctetString(""), Raw("\xFF")}));
           }),
           kAccepted},
          {"an unknown critical extension, not decoded", kEc, Edit([](Node& c) {
             // The last argument marks the extension critical. FF FF is no valid element, so
             // acceptance shows both that the value of an unknown OID is left undecoded and that
             // being critical doesn't get it refused at this stage.
             AddExtension(c, Extension("1.2.3.4", Raw("\xFF\xFF"), true));
           }),
           kAccepted},
          {"a known extension twice", kEc,
           Edit([](Node& c) { AddExtension(c, ExtensionList(c)[0]); }),
           kDuplicate},
          {"an unknown extension twice", kEc, Edit([](Node& c) {
             // The two extensions share an OID but hold different values, a NULL and an INTEGER,
             // so the repetition must be recognized by OID alone and not by comparing whole
             // extensions.
             AddExtension(c, Extension("1.2.3.4", Null()));
             AddExtension(c, Extension("1.2.3.4", Integer(1)));
           }),
           kDuplicate},
          {"two extensions whose OIDs differ in their last arc", kEc,
           Edit([](Node& c) {
             // The encoded OIDs are 2A 03 04 and 2A 03 05: equal in length and different only in
             // the last byte. A comparison that looked at length or at a prefix would wrongly
             // report a duplicate.
             AddExtension(c, Extension("1.2.3.4", Null()));
             AddExtension(c, Extension("1.2.3.5", Null()));
           }),
           kAccepted},
          // The first 64 identifiers are kept apart from the rest.
          {"an extension repeated after 64 others", kEc, Edit([](Node& c) {
             for (int i = 0; i < 70; ++i) {
               AddExtension(c, Extension("1.2.3." + std::to_string(i), Null()));
             }
             AddExtension(c, Extension("1.2.3.69", Null()));
           }),
           kDuplicate},
          {"70 extensions, none twice", kEc, Edit([](Node& c) {
             // The counterpart of the row above, with the same 70 OIDs and no repeat. It shows
             // that passing 64 is neither a limit on the number of extensions nor a cause of false
             // matches.
             for (int i = 0; i < 70; ++i) {
               AddExtension(c, Extension("1.2.3." + std::to_string(i), Null()));
             }
           }),
           kAccepted},
          {"the repetition is found before the value is read", kEc,
           Edit([](Node& c) {
             AddExtension(c, Extension("2.5.29.19", Null()));
           }),
           kDuplicate},
      },
  };
}

// The value is a BIT STRING, whose first content byte counts the unused low bits of the last byte.
// In 05 A0, five bits are unused and A0 is 1010 0000, so bits 0 and 2 are set and the unused ones
// are zero. In 07 81, only the top bit is in use, yet 81 is 1000 0001 and its lowest bit is set,
// which makes the value invalid.
Section KeyUsageSection() {
  const char* oid = "2.5.29.15";
  // The row with trailing bytes needs WithExtensionBytes: 03 02 05 A0 is the complete BIT STRING,
  // and the FF FF after it lies within the extension's value but outside that element.
  return {"key usage",
          {
              WithExtension("a key usage", oid,
                            Primitive(0x03, Bytes({0x05, 0xA0})), kAccepted),
              WithExtensionBytes(
                  std::string("bytes after the BIT STRING") + kForbidden, oid,
                  Bytes({0x03, 0x02, 0x05, 0xA0, 0xFF, 0xFF}), kAccepted),
              WithExtension("an INTEGER", oid, Integer(5),
                            "x509: invalid key usage"),
              WithExtension("a BIT STRING with a set unused bit", oid,
                            Primitive(0x03, Bytes({0x07, 0x81})),
                            "x509: invalid key usage"),
          }};
}

// Both fields are optional, so the empty SEQUENCE is accepted and the path length may come without
// a CA flag. The elements themselves are held to strict encoding: TRUE must be the byte FF, so 01
// is refused, and an INTEGER must be minimal, so 00 01 is refused as a padded 1.
Section BasicConstraintsSection() {
  const char* oid = "2.5.29.19";
  const std::string invalid = "x509: invalid basic constraints";
  // The path length that is not small is 01 followed by eight zero bytes, which is 2 to the power
  // 64 and one more than 64 unsigned bits can hold. Its zeros come from std::string(8, '\0')
  // because a plain literal converted from a char pointer would end at the first of them. The sign
  // is a separate matter: -1 is accepted.
  return {
      "basic constraints",
      {
          WithExtension("CA with a path length", oid,
                        Sequence({Boolean(true), Integer(2)}), kAccepted),
          WithExtension("empty", oid, Sequence({}), kAccepted),
          WithExtension(std::string("FALSE written out") + kForbidden, oid,
                        Sequence({Boolean(false), Integer(0)}), kAccepted),
          WithExtension(std::string("a negative path length") + kForbidden, oid,
                        Sequence({Boolean(true), Integer(-1)}), kAccepted),
          WithExtension(
              std::string("the path length before the CA flag") + kForbidden,
              oid, Sequence({Integer(1), Boolean(true)}), kAccepted),
          WithExtension(
              "a path length that is not small", oid,
              Sequence({Primitive(0x02, "\x01" + std::string(8, '\0'))}),
              invalid),
          WithExtension(
              "a path length padded", oid,
              Sequence({Boolean(true), Primitive(0x02, Bytes({0x00, 0x01}))}),
              invalid),
          WithExtension("a CA flag of 0x01", oid,
                        Sequence({Primitive(0x01, "\x01")}), invalid),
          WithExtension(
              std::string("what follows is not looked at") + kForbidden, oid,
              Sequence({Boolean(true), Integer(1), Raw("\xFF")}), kAccepted),
          WithExtension("not a SEQUENCE", oid, Set({}), invalid),
      },
  };
}

// Names are checked by kind. DNS names, e-mail addresses and URIs must be ASCII, a URI must also
// parse, and an IP address must have 4 or 16 bytes. ASCII here means no byte of 0x80 or above, so
// control bytes and DEL (7F) pass while C3 A9 fails. Other kinds are passed over undecoded, even
// with broken contents.
Section SubjectAltNamesSection() {
  const std::string invalid = "x509: invalid subject alternative names";
  // This helper uses AddExtension, not PutExtension, so its accepted rows hold only while the
  // fixture has no subject alternative names of its own. If it gained some, these rows would end
  // in the duplicate error.
  const auto names = [](std::string name, std::vector<Node> list,
                        std::string message) {
    // Row is named because a lambda can't deduce its return type from a bare braced list. The list
    // is captured by copy, so the edit doesn't depend on the helper's parameters, which are gone
    // once it returns.
    return Row{std::move(name), kEc, Edit([list](Node& c) {
                 AddExtension(c, SubjectAltNames(list));
               }),
               std::move(message)};
  };
  // The kind is told by the whole tag, so the constructed [2] among the undecoded names isn't
  // taken for a DNS name. In the cut-short name, 82 is the tag of a DNS name, 05 announces five
  // bytes and only "x" follows; no single name can be blamed, so the message has no detail. In the
  // last row both names are bad, a non-ASCII DNS name and a one-byte IP address, and the message
  // is that of the earlier one.
  return {
      "subject alternative names",
      {
          names("empty", {}, kAccepted),
          names("a name of each kind",
                {
                    Context(0, {Oid("1.3.6.1.4.1.311.20.2.3"),
                                Context(0, {Primitive(0x0C, "a@b")})}),
                    Email("ops@example.com"),
                    Dns("*.example.com"),
                    Context(3, {Raw("\x04\x01x")}),
                    Context(4, {NameOf({})}),
                    Context(5, {Raw("\x04\x01x")}),
                    Uri("https://example.com:8443/a?b#c"),
                    IpAddress(Bytes({192, 0, 2, 1})),
                    IpAddress(std::string(16, '\x01')),
                    ContextPrimitive(8, Oid("1.2.3.4").content),
                },
                kAccepted),
          names(std::string("a DNS name of control bytes and DEL") + kForbidden,
                {Dns("a\x01.example\x7F")}, kAccepted),
          names(std::string("an empty DNS name") + kForbidden, {Dns("")},
                kAccepted),
          names("a DNS name with a high byte", {Dns("caf\xC3\xA9.example")},
                invalid + ": DNS name is not ASCII"),
          names(std::string("an e-mail address with DEL") + kForbidden,
                {Email("ops\x7F@example.com")}, kAccepted),
          names("an e-mail address with a high byte",
                {Email("\xC3\xA9@example.com")},
                invalid + ": e-mail address is not ASCII"),
          names("an IP address of 5 bytes", {IpAddress("\x01\x02\x03\x04\x05")},
                invalid + ": IP address is not 4 or 16 bytes"),
          names("an IP address of 16 bytes, IPv6",
                {IpAddress(std::string(16, 'x'))}, kAccepted),
          names("a URI that is no URI", {Uri("http://exa mple.com/")},
                invalid + ": invalid URI: invalid character in host"),
          names("a URI with a high byte", {Uri("http://example.com/\xC3\xA9")},
                invalid + ": URI is not ASCII"),
          names(std::string("names of other kinds, not decoded") + kForbidden,
                {Context(2, {Raw("\xFF")}), ContextPrimitive(9, "x"),
                 Context(0, {Oid("1.2.3")}), Context(4, {Set({})}),
                 ContextPrimitive(8, "\x2A\x86")},
                kAccepted),
          names("a name cut short", {Raw("\x82\x05x")}, invalid),
          {"names not a SEQUENCE", kEc, Edit([](Node& c) {
             // The SET holds a name that is good in itself, which leaves the outer tag as the only
             // fault.
             AddExtension(c, Extension("2.5.29.17", Set({Dns("example.com")})));
           }),
           invalid},
          {std::string("what follows the names is not looked at") + kForbidden,
           kEc, Edit([](Node& c) {
             // Child 0 of the extension is its OID and child 1 its value, so the index below is
             // right only for an extension without a critical flag between them.
             Node extension = SubjectAltNames({Dns("example.com")});
             // The byte is appended to the value's content, so it lies inside the OCTET STRING but
             // after the SEQUENCE of names.
             extension[1].content += '\xFF';
             AddExtension(c, extension);
           }),
           kAccepted},
          names("the first bad name decides", {Dns("\xFF"), IpAddress("x")},
                invalid + ": DNS name is not ASCII"),
      },
  };
}

// NameConstraints with these fields in its SEQUENCE.
Row Constraints(std::string name, std::vector<Node> fields,
                std::string message) {
  // The fields are placed in the SEQUENCE exactly in the order given and without any check. That
  // is what lets rows put [1] before [0], leave both out or add a stray NULL.
  return {std::move(name), kEc, Edit([fields](Node& c) {
            AddExtension(c, Extension("2.5.29.30", Sequence(fields)));
          }),
          std::move(message)};
}
// NameConstraints permitting a subtree of this one base.
Row ConstraintOn(std::string name, Node base, std::string message) {
  // The base is wrapped twice: in the SEQUENCE of one subtree, then in [0], the permitted list.
  // Since this frame is well formed, a rejection can only come from the base itself.
  return Constraints(std::move(name), {Context(0, {Sequence({base})})},
                     std::move(message));
}

// This extension is read more strictly than the others here: bytes after its SEQUENCE and
// unexpected fields inside it are errors. Within a subtree only the base counts, and what follows
// it is passed over.
Section NameConstraintsSection() {
  const std::string invalid = "x509: invalid name constraints";
  // Kept apart from the invalid message: the encoding is sound but constrains nothing. It applies
  // when both lists are absent or both are empty. One list with content is enough, so an empty [0]
  // beside a filled [1] is accepted.
  const std::string empty = "x509: empty name constraints";
  // Once a zero bit appears in the mask, no one may follow. A last byte of E0 (1110 0000) is fine,
  // and so is a mask of zeros only, but F7 (1111 0111) has a hole. The IPv6 row has seven FF
  // bytes, eight zero bytes and a final 01, so the offending bit is the very last one.
  const std::string ipMask =
      invalid + ": IP mask is not ones followed by zeros";
  // Address and mask stand back to back: 4 + 4 bytes for IPv4, 16 + 16 for IPv6. The 4 bytes that
  // make a good IP address in subject alternative names are therefore an error here.
  const std::string ipSize =
      invalid + ": IP address and mask are not 8 or 32 bytes";
  return {
      "name constraints",
      {
          // The structure: exactly one SEQUENCE, [0] then [1], one with
          // content.
          Constraints("permitted and excluded subtrees",
                      {Context(0, {Sequence({Dns("example.com")})}),
                       Context(1, {Sequence({Dns("bad.example.com")})})},
                      kAccepted),
          Constraints("excluded subtrees alone",
                      {Context(1, {Sequence({Dns("example.com")})})},
                      kAccepted),
          Constraints(
              "an empty [0] beside a [1] with content",
              {Context(0, {}), Context(1, {Sequence({Dns("example.com")})})},
              kAccepted),
          Constraints("no subtrees", {}, empty),
          Constraints("both lists empty", {Context(0, {}), Context(1, {})},
                      empty),
          Constraints("[1] before [0]",
                      {Context(1, {Sequence({Dns("example.com")})}),
                       Context(0, {Sequence({Dns("example.com")})})},
                      invalid),
          Constraints("another field after them",
                      {Context(0, {Sequence({Dns("example.com")})}), Null()},
                      invalid),
          {"bytes after the SEQUENCE", kEc, Edit([](Node& c) {
             // PermittedSubtrees gives a valid extension to start from, so the byte appended to
             // its value is the only fault.
             Node extension = PermittedSubtrees({Dns("example.com")});
             // The zero byte follows the SEQUENCE inside the value. Unlike the stray byte after
             // the subject alternative names, which is ignored, this one must be refused.
             extension[1].content += '\0';
             AddExtension(c, extension);
           }),
           invalid},
          Constraints("an empty subtree", {Context(0, {Sequence({})})},
                      invalid),
          Constraints("a subtree that is not a SEQUENCE",
                      {Context(0, {Set({Dns("example.com")})})}, invalid),
          Constraints(
              std::string("minimum and maximum, not looked at") + kForbidden,
              {Context(0, {Sequence({Dns("example.com"),
                                     ContextPrimitive(0, Bytes({0x00, 0x01})),
                                     Raw("\xFF")})})},
              kAccepted),
          ConstraintOn(
              std::string("a base of another kind, not decoded") + kForbidden,
              Context(4, {Raw("\xFF")}), kAccepted),
          ConstraintOn("a base cut short", Raw("\x82\x05x"), invalid),

          // DNS names: ASCII, and a domain after one leading ".".
          ConstraintOn("a DNS domain", Dns("example.com"), kAccepted),
          ConstraintOn("a DNS domain with a leading dot", Dns(".example.com"),
                       kAccepted),
          ConstraintOn("a DNS name of two leading dots", Dns("..example.com"),
                       invalid + ": DNS name is not a domain"),
          ConstraintOn("a DNS name with an empty label", Dns("a..example"),
                       invalid + ": DNS name is not a domain"),
          ConstraintOn("a DNS name with a high byte", Dns("caf\xC3\xA9"),
                       invalid + ": DNS name is not a domain"),

          // IP addresses: 8 or 32 bytes, a mask of ones then zeros.
          ConstraintOn("an IPv4 subnet",
                       IpAddress(Bytes({192, 0, 2, 0, 255, 255, 255, 0})),
                       kAccepted),
          ConstraintOn("an IPv4 mask of a bit inside a byte",
                       IpAddress(Bytes({192, 0, 2, 0, 255, 255, 255, 0xE0})),
                       kAccepted),
          ConstraintOn("an IPv4 mask of nothing",
                       IpAddress(Bytes({0, 0, 0, 0, 0, 0, 0, 0})), kAccepted),
          ConstraintOn("an IPv6 subnet",
                       IpAddress(std::string(16, '\x20') +
                                 std::string(8, '\xFF') + std::string(8, '\0')),
                       kAccepted),
          ConstraintOn("an IPv4 mask with a hole",
                       IpAddress(Bytes({192, 0, 2, 0, 255, 0, 255, 0})),
                       ipMask),
          ConstraintOn("an IPv4 mask with a hole inside a byte",
                       IpAddress(Bytes({192, 0, 2, 0, 255, 255, 0xF7, 0})),
                       ipMask),
          ConstraintOn("an IPv6 mask with a hole",
                       IpAddress(std::string(16, '\x20') +
                                 std::string(7, '\xFF') + std::string(1, '\0') +
                                 std::string(7, '\0') + std::string(1, '\x01')),
                       ipMask),
          ConstraintOn("an IP address of 4 bytes, without a mask",
                       IpAddress(Bytes({192, 0, 2, 0})), ipSize),

          // E-mail addresses: a mailbox when it holds "@", else a domain.
          ConstraintOn("a mailbox", Email("ops@example.com"), kAccepted),
          ConstraintOn("a domain of mailboxes", Email(".example.com"),
                       kAccepted),
          ConstraintOn("a host of mailboxes", Email("example.com"), kAccepted),
          ConstraintOn("a mailbox with an empty local part",
                       Email("@example.com"),
                       invalid + ": e-mail address is not a mailbox"),
          ConstraintOn("an e-mail domain with an empty label",
                       Email("a..example.com"),
                       invalid + ": e-mail domain is not a domain"),
          ConstraintOn("an e-mail address with a high byte",
                       Email("\xC3\xA9@example.com"),
                       invalid + ": e-mail address is not ASCII"),

          // URIs: a domain, not an IP address.
          ConstraintOn("a URI domain", Uri("example.com"), kAccepted),
          ConstraintOn("a URI domain with a leading dot", Uri(".example.com"),
                       kAccepted),
          ConstraintOn("a URI domain of an IPv4 address", Uri("192.0.2.1"),
                       invalid + ": URI domain is an IP address"),
          ConstraintOn("a URI domain of an IPv6 address", Uri("2001:db8::1"),
                       invalid + ": URI domain is an IP address"),
          ConstraintOn("a dotted quad with a leading zero is no IP address",
                       Uri("192.0.2.01"), kAccepted),
          ConstraintOn("a URI domain with a trailing dot", Uri("example.com."),
                       invalid + ": URI domain is not a domain"),
          ConstraintOn("a URI domain with a high byte", Uri("caf\xC3\xA9"),
                       invalid + ": URI domain is not ASCII"),
      },
  };
}

// CRLDistributionPoints of these DistributionPoint contents.
Row DistributionPoints(std::string name, std::vector<Node> points,
                       std::string message) {
  // Each point is passed as a whole node and not wrapped here, which lets a row supply an INTEGER
  // in place of a point. As the extension is added, the fixture must not already hold 2.5.29.31.
  return {std::move(name), kEc, Edit([points](Node& c) {
            AddExtension(c, Extension("2.5.29.31", Sequence(points)));
          }),
          std::move(message)};
}

// In a point, the outer [0] is its name, and inside that [0] is a full name and [1] a name
// relative to the issuer. Only the full name is supported; the relative form has a message of its
// own. A point with no name at all is accepted, but one whose name is present and empty is
// invalid.
Section CrlDistributionPointsSection() {
  const std::string invalid = "x509: invalid CRL distribution points";
  // URIs are taken from the front of a full name until the first name of another kind. That is why
  // the cut-short URI 86 05 'x' is an error when it stands alone and goes unnoticed behind a DNS
  // name. The text of a URI isn't parsed: "exa mple:%" is accepted, whereas a URI with a space in
  // its host is refused in subject alternative names.
  return {
      "CRL distribution points",
      {
          DistributionPoints(
              "a full name of URIs",
              {Sequence({Context(0, {Context(0, {Uri("http://crl.example/a"),
                                                 Uri("http://b")})})})},
              kAccepted),
          DistributionPoints(
              std::string("a URI that is no URI, not decoded") + kForbidden,
              {Sequence({Context(0, {Context(0, {Uri("exa mple:%")})})})},
              kAccepted),
          DistributionPoints(
              "names after the first that is no URI, not looked at",
              {Sequence({Context(
                  0, {Context(0, {Dns("crl.example"), Raw("\x86\x05x")})})})},
              kAccepted),
          DistributionPoints(
              "a URI cut short",
              {Sequence({Context(0, {Context(0, {Raw("\x86\x05x")})})})},
              invalid),
          DistributionPoints(
              "a point named relative to its issuer",
              {Sequence({Context(
                  0, {Context(
                         1, {Attribute("2.5.4.3", Primitive(0x0C, "a"))})})})},
              invalid + ": distribution point named relative to its issuer"),
          DistributionPoints(
              "a point's name of another kind",
              {Sequence({Context(0, {Context(2, {Uri("http://a")})})})},
              invalid),
          DistributionPoints("a point's name empty",
                             {Sequence({Context(0, {})})}, invalid),
          DistributionPoints(
              std::string("a point without a name, not looked at") + kForbidden,
              {Sequence(
                   {ContextPrimitive(1, Bytes({0x08, 0x00})), Raw("\xFF")}),
               Sequence({})},
              kAccepted),
          DistributionPoints(
              std::string("reasons and the CRL issuer, not looked at") +
                  kForbidden,
              {Sequence({Context(0, {Context(0, {Uri("http://a")})}),
                         ContextPrimitive(1, Bytes({0x08, 0x00})),
                         Raw("\xFF")})},
              kAccepted),
          DistributionPoints("a point that is not a SEQUENCE", {Integer(1)},
                             invalid),
          {"points not a SEQUENCE", kEc, Edit([](Node& c) {
             // DistributionPoints always wraps its points in a SEQUENCE, so the wrong outer tag
             // has to be built by hand.
             AddExtension(c, Extension("2.5.29.31", Set({})));
           }),
           invalid},
      },
  };
}

// Only a leading [0], the key identifier, is read. Anything after it is ignored, even a second [0]
// or a stray FF, and a SEQUENCE starting with another field counts as having no key identifier.
// Once the tag 80 is there, its length must hold: 80 05 'x' promises five bytes and has one.
Section AuthorityKeyIdentifierSection() {
  const char* oid = "2.5.29.35";
  const std::string invalid = "x509: invalid authority key identifier";
  return {
      "authority key identifier",
      {
          WithExtension("a key identifier", oid,
                        Sequence({ContextPrimitive(0, "key id")}), kAccepted),
          WithExtension(std::string("what follows the key identifier, not "
                                    "looked at") +
                            kForbidden,
                        oid,
                        Sequence({ContextPrimitive(0, "a"),
                                  ContextPrimitive(0, "b"), Raw("\xFF")}),
                        kAccepted),
          WithExtension(std::string("no key identifier, the rest not looked "
                                    "at") +
                            kForbidden,
                        oid,
                        Sequence({ContextPrimitive(2, Bytes({0x00, 0x01}))}),
                        kAccepted),
          WithExtension("a key identifier cut short", oid,
                        Sequence({Raw("\x80\x05x")}), invalid),
          WithExtension("not a SEQUENCE", oid, OctetString("key id"), invalid),
      },
  };
}

// The identifier is an OCTET STRING inside the OCTET STRING that every extension value has, so
// OctetString("key id") here is the inner one. In 04 01 'k' FF the inner string ends after 'k' and
// the last byte is ignored; in 04 05 'k' it runs past the end and is refused.
Section SubjectKeyIdentifierSection() {
  const char* oid = "2.5.29.14";
  const std::string invalid = "x509: invalid subject key identifier";
  return {
      "subject key identifier",
      {
          WithExtension("an OCTET STRING", oid, OctetString("key id"),
                        kAccepted),
          WithExtensionBytes(
              std::string("bytes after the OCTET STRING") + kForbidden, oid,
              Bytes({0x04, 0x01, 'k', 0xFF}), kAccepted),
          WithExtension("a NULL", oid, Null(), invalid),
          WithExtensionBytes("an OCTET STRING cut short", oid,
                             Bytes({0x04, 0x05, 'k'}), invalid),
      },
  };
}

Section ExtendedKeyUsageSection() {
  const char* oid = "2.5.29.37";
  const std::string invalid = "x509: invalid extended key usage";
  return {
      "extended key usage",
      {
          WithExtension(
              "two purposes", oid,
              Sequence({Oid("1.3.6.1.5.5.7.3.1"), Oid("1.3.6.1.5.5.7.3.2")}),
              kAccepted),
          WithExtension(std::string("no purpose") + kForbidden, oid,
                        Sequence({}), kAccepted),
          WithExtension("a purpose that is an INTEGER", oid,
                        Sequence({Oid("1.3.6.1.5.5.7.3.1"), Integer(1)}),
                        invalid),
          WithExtension("a purpose cut short", oid,
                        Sequence({Primitive(0x06, "\x2B\x86")}), invalid),
          WithExtension("not a SEQUENCE", oid, Oid("1.3.6.1.5.5.7.3.1"),
                        invalid),
      },
  };
}

// Each policy must be a SEQUENCE that starts with an OID, and nothing after that OID is decoded.
// So a qualifier may lack its value and a stray FF may follow, while a bare OID in place of the
// SEQUENCE, or a SEQUENCE without an OID, is invalid.
Section CertificatePoliciesSection() {
  const char* oid = "2.5.29.32";
  const std::string invalid = "x509: invalid certificate policies";
  return {
      "certificate policies",
      {
          WithExtension(
              "a policy with a qualifier", oid,
              Sequence({Sequence(
                  {Oid("2.23.140.1.2.1"),
                   Sequence({Sequence({Oid("1.3.6.1.5.5.7.2.1"),
                                       Primitive(0x16, "http://cps")})})})}),
              kAccepted),
          WithExtension(
              std::string("a qualifier without its value, not looked at") +
                  kForbidden,
              oid,
              Sequence(
                  {Sequence({Oid("2.23.140.1.2.1"),
                             Sequence({Sequence({Oid("1.3.6.1.5.5.7.2.1")})}),
                             Raw("\xFF")})}),
              kAccepted),
          WithExtension("a policy that is an INTEGER", oid,
                        Sequence({Sequence({Integer(1)})}), invalid),
          WithExtension("a policy that is not a SEQUENCE", oid,
                        Sequence({Oid("2.23.140.1.2.1")}), invalid),
          WithExtension("a policy of no identifier", oid,
                        Sequence({Sequence({})}), invalid),
          WithExtension("not a SEQUENCE", oid, Set({}), invalid),
      },
  };
}

// Each description needs an OID as its method, but its location is optional and is read only when
// it is a URI. Then its length must hold, so 86 05 'x' is refused, but its text isn't parsed and
// "exa mple:%" passes. A location of another kind is skipped together with whatever follows it.
Section AuthorityInformationAccessSection() {
  const char* oid = "1.3.6.1.5.5.7.1.1";
  const std::string invalid = "x509: invalid authority information access";
  return {
      "authority information access",
      {
          WithExtension("OCSP and issuer locations", oid,
                        Sequence({Sequence({Oid("1.3.6.1.5.5.7.48.1"),
                                            Uri("http://ocsp.example")}),
                                  Sequence({Oid("1.3.6.1.5.5.7.48.2"),
                                            Uri("exa mple:%")})}),
                        kAccepted),
          WithExtension(
              std::string("a description without its location") + kForbidden,
              oid, Sequence({Sequence({Oid("1.3.6.1.5.5.7.48.1")})}),
              kAccepted),
          WithExtension(
              std::string("a location of another kind, not looked at") +
                  kForbidden,
              oid,
              Sequence({Sequence({Oid("1.3.6.1.5.5.7.48.1"),
                                  ContextPrimitive(9, "x"), Raw("\xFF")})}),
              kAccepted),
          WithExtension("a URI location cut short", oid,
                        Sequence({Sequence(
                            {Oid("1.3.6.1.5.5.7.48.1"), Raw("\x86\x05x")})}),
                        invalid),
          WithExtension("a method that is not an OID", oid,
                        Sequence({Sequence({Integer(1), Uri("http://a")})}),
                        invalid),
          WithExtension("a description that is not a SEQUENCE", oid,
                        Sequence({Oid("1.3.6.1.5.5.7.48.1")}), invalid),
          WithExtension("not a SEQUENCE", oid, Set({}), invalid),
      },
  };
}

}  // namespace

// The section builders have internal linkage, so this list is the only way out of the file for
// their rows: a new builder does nothing until it is called here. The sections share no state, and
// their order here is the order in which the caller receives them.
std::vector<Section> ExtensionSections() {
  return {
      ExtensionListSection(),
      KeyUsageSection(),
      BasicConstraintsSection(),
      SubjectAltNamesSection(),
      NameConstraintsSection(),
      CrlDistributionPointsSection(),
      AuthorityKeyIdentifierSection(),
      SubjectKeyIdentifierSection(),
      ExtendedKeyUsageSection(),
      CertificatePoliciesSection(),
      AuthorityInformationAccessSection(),
  };
}

}  // namespace platform::testutil::table
