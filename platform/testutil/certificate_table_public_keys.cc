// The subject public key info, and the key by its algorithm.
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// This prefix and those for EC and DSA begin the faults found in a key or its parameters once the
// algorithm is known. Faults in the SEQUENCE around them go through Malformed with kSpki.
const std::string kRsaKey = "x509: invalid RSA public key: ";
const std::string kEcKey = "x509: invalid elliptic curve public key: ";
// A whole message, not a prefix: absent, NULL, explicit or damaged parameters and an unknown curve
// all give it alike.
const std::string kUnsupportedCurve = "x509: unsupported elliptic curve";
const std::string kDsaKey = "x509: invalid DSA public key: ";
const std::string kSpki = "subject public key info";

// For edits of the decoded key, where key[0] is the modulus and key[1] the exponent, so the row
// needs the kRsa fixture. Rows that damage the encoding itself change KeyBits directly.
Maker RsaKeyEdit(std::function<void(Node&)> edit) {
  return Edit([edit](Node& c) { EditRsaKey(c, edit); });
}

// The RSA key's BIT STRING as bits right-aligned in its bytes: the key with
// a zero byte after it (which the reader passes over), shifted left by
// shift bits, which are then the unused ones.
Maker RsaKeyWithUnusedBits(int shift, bool shifted) {
  return Edit([shift, shifted](Node& c) {
    // The content's first byte counts the unused bits and is left out while shifting. The added
    // zero byte makes the last bits zero in both variants, as DER wants of unused bits, so the
    // unshifted row fails for its key and not for its padding.
    std::string bytes = KeyBits(c).content.substr(1) + '\0';
    if (shifted) {
      // The loop must run upwards: each byte takes its low bits from the following one, which must
      // not have been shifted yet.
      for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended where char is
        // signed, which would fill the result with ones. Past the last byte, zeros move in.
        const unsigned next =
            i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
        // With a shift of 2, the leading 0x30 0x82 gives 0xC0 | 0x02 = 0xC2. The top bits of the
        // first byte are lost, which does no harm while they are zero: 0x30 is 00110000, so 2 is
        // the largest shift that keeps the key whole.
        bytes[i] = static_cast<char>(
            (static_cast<uint8_t>(bytes[i]) << shift | next >> (8 - shift)) &
            0xFF);
      }
    }
    // Puts the count back in front, now equal to the shift. Without the shift, a reader that moves
    // the bits right by 2 sees 0x30 become 0x0C, which is no SEQUENCE.
    KeyBits(c).content = static_cast<char>(shift) + bytes;
  });
}

// Puts the given node in place of whatever follows the algorithm's OID, and leaves the OID and the
// key as they were. A row can so pair a key with parameters that do not belong to it, such as a
// P-256 point with the OID of P-384.
Maker KeyParameters(Node parameters) {
  return Edit([parameters](Node& c) {
    // Without this the new node would land behind the old parameters, where the reader does not
    // look. An algorithm that has only its OID is unchanged by it.
    KeyAlgorithm(c).children.resize(1);
    KeyAlgorithm(c).children.push_back(parameters);
  });
}

// Leaves the OID alone in its SEQUENCE. That is not the same as a NULL: RSA needs the NULL, and
// Ed25519 refuses it.
Maker NoKeyParameters() {
  return Edit([](Node& c) { KeyAlgorithm(c).children.resize(1); });
}

// The EC point's bytes, after the unused-bits count.
Maker EcPointEdit(std::function<void(std::string&)> edit) {
  // For P-256 the edit sees 65 bytes: the form byte 0x04, then 32 of X and 32 of Y. It may change
  // the length, since the string is written back whole.
  return Edit([edit](Node& c) {
    std::string point = KeyBits(c).content.substr(1);
    edit(point);
    // '\0' is a char here, so this prepends one zero byte, the count of no unused bits.
    KeyBits(c).content = '\0' + point;
  });
}

// A DSA key, made by hand: parameters p, q, g and the key y. The reader
// decodes no more than their form.
Node DsaKeyInfo(std::vector<Node> parameters, std::string keyBytes,
                bool withParameters = true) {
  Node algorithm = Sequence({Oid("1.2.840.10040.4.1")});
  // Without parameters the SEQUENCE is left out altogether, not written empty, and the vector
  // passed in is ignored.
  if (withParameters) algorithm.children.push_back(Sequence(parameters));
  // The key comes already encoded, so that a row can pass something other than an INTEGER, or
  // bytes after it.
  return Sequence({algorithm, BitString(std::move(keyBytes))});
}
std::vector<Node> DsaParameters() {
  // Small, but a true group: 11 divides 23 - 1, and 4 to the 11th is 1 modulo 23. The key 8 below
  // belongs to it, being 4 to the 7th modulo 23.
  return {Integer(23), Integer(11), Integer(4)};
}
const std::string kDsaY = Encode(Integer(8));

// Replaces algorithm and key together, so the kEc fixture lends these rows only the rest of the
// certificate.
Maker WithKeyInfo(Node keyInfo) {
  return Edit([keyInfo](Node& c) { Field(c, kPublicKeyInfo) = keyInfo; });
}

}  // namespace

// An edit relies on the key its fixture holds: RsaKeyEdit goes with kRsa, and EcPointEdit with
// kEc. Rows for algorithms without a fixture start from kEc and replace both the algorithm and the
// key.
Section PublicKeySection() {
  return {
      "public keys",
      {
          // The subject public key info.
          {"key info not a SEQUENCE", kEc,
           Edit([](Node& c) { Field(c, kPublicKeyInfo).tag = 0x31; }),
           Malformed(kSpki, "unexpected tag")},
          {"an algorithm that is not a SEQUENCE", kEc,
           Edit([](Node& c) { KeyAlgorithm(c).tag = 0x31; }),
           Malformed(kSpki, "unexpected tag")},
          {"an algorithm OID cut short", kEc, Edit([](Node& c) {
             // 0x2A is 1 * 40 + 2, the arcs 1.2. 0x86 has its high bit set and nothing after it,
             // so the third arc never ends.
             KeyAlgorithm(c)[0] = Primitive(0x06, "\x2A\x86");
           }),
           Malformed(kSpki, "invalid OBJECT IDENTIFIER")},
          {"no key BIT STRING", kEc,
           Edit([](Node& c) { Field(c, kPublicKeyInfo).children.resize(1); }),
           Malformed(kSpki, "missing element")},
          {"a key BIT STRING with 8 unused bits", kEc,
           Edit([](Node& c) { KeyBits(c).content[0] = 8; }),
           Malformed(kSpki, "invalid BIT STRING")},
          {std::string("elements after the key, not looked at") + kForbidden,
           kEc, Edit([](Node& c) {
             Field(c, kPublicKeyInfo).children.push_back(Raw("\xFF"));
           }),
           kAccepted},

          // RSA.
          {"RSA 2048, the fixture's", kRsa, Edit([](Node&) {}), kAccepted},
          {"RSA parameters absent", kRsa, NoKeyParameters(),
           kRsaKey + "parameters are not NULL"},
          {"RSA parameters an OID", kRsa, KeyParameters(Oid("1.2.3")),
           kRsaKey + "parameters are not NULL"},
          {"RSA parameters a NULL with content", kRsa,
           KeyParameters(Primitive(0x05, Bytes({0x00}))),
           kRsaKey + "parameters are not NULL"},
          {"what follows RSA's NULL is not looked at", kRsa, Edit([](Node& c) {
             // The NULL stays at index 1 and the stray byte comes behind it.
             KeyAlgorithm(c).children.push_back(Raw("\xFF"));
           }),
           kAccepted},
          {"the RSA algorithm OID with a padded arc", kRsa, Edit([](Node& c) {
             // 0x80 adds seven zero bits in front of the arc 840, so 2A 86 48 becomes 2A 80 86 48
             // and the value is unchanged, though DER does not allow the padding.
             KeyAlgorithm(c)[0].content.insert(1, 1, '\x80');
             // Dropping the NULL is what makes the row tell: the RSA message can only come if the
             // padded OID was still taken for RSA. Under an unknown algorithm the key would not be
             // decoded and the certificate would be accepted.
             KeyAlgorithm(c).children.resize(1);
           }),
           kRsaKey + "parameters are not NULL"},
          {"an RSA key that is not a SEQUENCE", kRsa,
           Edit([](Node& c) { KeyBits(c) = BitString(Encode(Integer(3))); }),
           kRsaKey + "not a DER SEQUENCE"},
          {"an RSA key cut short", kRsa,
           Edit([](Node& c) { KeyBits(c).content.pop_back(); }),
           kRsaKey + "not a DER SEQUENCE"},
          {std::string("bytes after the RSA key's SEQUENCE") + kForbidden, kRsa,
           Edit([](Node& c) { KeyBits(c).content += "\xFF\xFF"; }), kAccepted},
          {"an RSA modulus that is not an INTEGER", kRsa,
           RsaKeyEdit([](Node& key) { key[0] = OctetString("\x05"); }),
           kRsaKey + "modulus is not a DER INTEGER"},
          {"an RSA modulus padded", kRsa,
           RsaKeyEdit([](Node& key) { key[0].content.insert(0, 1, '\0'); }),
           kRsaKey + "modulus is not a DER INTEGER"},
          {"an RSA key without its exponent", kRsa,
           RsaKeyEdit([](Node& key) { key.children.resize(1); }),
           kRsaKey + "exponent is not a DER INTEGER"},
          {std::string("an RSA key of three INTEGERs") + kForbidden, kRsa,
           RsaKeyEdit([](Node& key) { key.children.push_back(Integer(1)); }),
           kAccepted},
          {"an RSA modulus of one byte", kRsa,
           RsaKeyEdit([](Node& key) { key[0] = Integer(77); }), kAccepted},
          {"an RSA exponent of 8 bytes", kRsa, RsaKeyEdit([](Node& key) {
             // 0x7F leaves the sign bit clear, so this is positive and still fits in a signed
             // 64-bit integer.
             key[1] = Primitive(0x02, "\x7F" + std::string(6, '\0') + "\x01");
           }),
           kAccepted},
          {"an RSA exponent of 9 bytes", kRsa, RsaKeyEdit([](Node& key) {
             // This is 2^64 + 1 in its shortest encoding, so its size is the only fault.
             key[1] = Primitive(0x02, "\x01" + std::string(7, '\0') + "\x01");
           }),
           kRsaKey + "exponent is too large"},
          {"an RSA modulus of zero", kRsa,
           RsaKeyEdit([](Node& key) { key[0] = Integer(0); }),
           kRsaKey + "modulus is not positive"},
          {"an RSA modulus below zero", kRsa, RsaKeyEdit([](Node& key) {
             // The expected message is about the sign: what remains must still pass as a DER
             // INTEGER, unlike the padded modulus above.
             key[0].content.erase(0,
                                  1);  // drops the 0x00 that kept it positive
           }),
           kRsaKey + "modulus is not positive"},
          {"an RSA exponent of zero", kRsa,
           RsaKeyEdit([](Node& key) { key[1] = Integer(0); }),
           kRsaKey + "exponent is not positive"},
          {"an RSA exponent below zero", kRsa,
           RsaKeyEdit([](Node& key) { key[1] = Integer(-65537); }),
           kRsaKey + "exponent is not positive"},
          {"a key's bits right-aligned in their bytes", kRsa,
           RsaKeyWithUnusedBits(2, true), kAccepted},
          {"a key's bytes taken with unused bits but not shifted", kRsa,
           RsaKeyWithUnusedBits(2, false), kRsaKey + "not a DER SEQUENCE"},

          // EC: the four curves, named; an uncompressed point on the curve.
          {"P-256, the fixture's", kEc, Edit([](Node&) {}), kAccepted},
          {"P-224", Fixture::kP224, Edit([](Node&) {}), kAccepted},
          {"P-384", Fixture::kP384, Edit([](Node&) {}), kAccepted},
          {"P-521", Fixture::kP521, Edit([](Node&) {}), kAccepted},
          {"the curve's OID with a padded arc", kEc, Edit([](Node& c) {
             // Accepted, so the curve is matched by the values of its arcs and not byte for byte.
             // A 0x80 at the end, as in a later row, is different: it starts an arc that never
             // ends.
             KeyAlgorithm(c)[1].content.insert(1, 1, '\x80');
           }),
           kAccepted},
          {"EC parameters absent", kEc, NoKeyParameters(), kUnsupportedCurve},
          {"EC parameters NULL", kEc, KeyParameters(Null()), kUnsupportedCurve},
          {"EC on secp256k1", kEc, KeyParameters(Oid("1.3.132.0.10")),
           kUnsupportedCurve},
          {"EC parameters given explicitly", kEc,
           KeyParameters(Sequence({Integer(1)})), kUnsupportedCurve},
          {"EC parameters an OCTET STRING holding the curve's OID", kEc,
           Edit([](Node& c) { KeyAlgorithm(c)[1].tag = 0x04; }),
           kUnsupportedCurve},
          {"EC parameters an OID cut short", kEc,
           KeyParameters(Primitive(0x06, "\x2A\x86\x48\xCE\x3D\x03\x01\x87")),
           kUnsupportedCurve},
          {"EC parameters a curve's OID and a lone 0x80 byte", kEc,
           Edit([](Node& c) { KeyAlgorithm(c)[1].content += '\x80'; }),
           kUnsupportedCurve},
          {"an EC point compressed", kEc, EcPointEdit([](std::string& point) {
             // Leaves 33 bytes, the form byte 0x02 and X. That is also the wrong length for an
             // uncompressed point, so the message shows that the form is checked before the
             // length.
             point = '\x02' + point.substr(1, 32);
           }),
           kEcKey + "point is not in uncompressed form"},
          {"an EC point a byte short", kEc,
           EcPointEdit([](std::string& point) { point.pop_back(); }),
           kEcKey + "point has the wrong length for its curve"},
          {"an EC point a byte long", kEc,
           EcPointEdit([](std::string& point) { point += '\x01'; }),
           kEcKey + "point has the wrong length for its curve"},
          {"a P-256 point named as on P-384", kEc,
           KeyParameters(Oid("1.3.132.0.34")),
           kEcKey + "point has the wrong length for its curve"},
          {"an EC point off the curve", kEc,
           EcPointEdit([](std::string& point) { point.back() ^= 1; }),
           kEcKey + "point is not on the curve"},
          {"an EC point beyond the field", kEc,
           EcPointEdit([](std::string& point) {
             // X becomes 2^256 - 1, above the prime of P-256. The point keeps its 65 bytes and its
             // form byte, so it gets past the checks on both.
             point.replace(1, 32, std::string(32, '\xFF'));
           }),
           kEcKey + "point is not on the curve"},

          // Ed25519: no parameters, 32 bytes.
          {"Ed25519, the fixture's", kEd25519, Edit([](Node&) {}), kAccepted},
          {"Ed25519 with NULL parameters", kEd25519, KeyParameters(Null()),
           "x509: invalid Ed25519 public key: parameters present"},
          {"an Ed25519 key of 31 bytes", kEd25519,
           Edit([](Node& c) { KeyBits(c).content.pop_back(); }),
           "x509: invalid Ed25519 public key: not 32 bytes"},
          {"an Ed25519 key of 33 bytes", kEd25519,
           Edit([](Node& c) { KeyBits(c).content += 'x'; }),
           "x509: invalid Ed25519 public key: not 32 bytes"},

          // DSA: parameters of p, q and g, a key y, all positive.
          {"DSA", kEc, WithKeyInfo(DsaKeyInfo(DsaParameters(), kDsaY)),
           kAccepted},
          {"DSA without parameters", kEc,
           WithKeyInfo(DsaKeyInfo({}, kDsaY, false)),
           kDsaKey + "parameters are not p, q and g"},
          {"DSA parameters of two INTEGERs", kEc,
           WithKeyInfo(DsaKeyInfo({Integer(23), Integer(11)}, kDsaY)),
           kDsaKey + "parameters are not p, q and g"},
          {"what follows g is not looked at", kEc,
           WithKeyInfo(DsaKeyInfo(
               {Integer(23), Integer(11), Integer(4), Raw("\xFF")}, kDsaY)),
           kAccepted},
          {"a DSA p of zero", kEc,
           WithKeyInfo(
               DsaKeyInfo({Integer(0), Integer(11), Integer(4)}, kDsaY)),
           kDsaKey + "parameter is not positive"},
          {"a DSA g below zero", kEc,
           WithKeyInfo(
               DsaKeyInfo({Integer(23), Integer(11), Integer(-4)}, kDsaY)),
           kDsaKey + "parameter is not positive"},
          {"a DSA key that is not an INTEGER", kEc,
           WithKeyInfo(DsaKeyInfo(DsaParameters(), Encode(OctetString("y")))),
           kDsaKey + "key is not a DER INTEGER"},
          {"a DSA key of zero", kEc,
           WithKeyInfo(DsaKeyInfo(DsaParameters(), Encode(Integer(0)))),
           kDsaKey + "key is not positive"},
          {"what follows the DSA key is not looked at", kEc,
           WithKeyInfo(DsaKeyInfo(DsaParameters(), kDsaY + "\xFF")), kAccepted},

          // Any other algorithm: the key is not decoded.
          {"an X25519 key of any bytes", kEc, Edit([](Node& c) {
             KeyAlgorithm(c) = Sequence({Oid("1.3.101.110")});
             // Eight bytes, where an X25519 key has 32: a reader that decoded the key would have
             // to refuse it.
             KeyBits(c) = BitString("anything");
           }),
           kAccepted},
          {"an RSASSA-PSS key of any bytes", kEc, Edit([](Node& c) {
             // The parameters are a SEQUENCE, which an RSA key under its usual OID may not have,
             // so this OID must not be handled as that one.
             KeyAlgorithm(c) =
                 Sequence({Oid("1.2.840.113549.1.1.10"), Sequence({})});
             KeyBits(c) = BitString("anything");
           }),
           kAccepted},
      },
  };
}

}  // namespace platform::testutil::table
