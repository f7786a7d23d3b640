/*
 * Tests CheckCertificate by taking real certificates apart, spoiling or varying one place, and
 * putting them together again. A fixture is read from PEM, parsed into a tree of DER nodes, edited
 * in place through accessors that return references, and encoded to bytes, which go to the check.
 * The edits stand in tables of cases that carry the expected message, or none where the
 * certificate must pass. One test compares messages and expiries with the table; others give the
 * same bytes to OpenSSL's parser, to show that both agree on the expiry, or that both refuse.
 * Cases share no tree: the fixture is parsed anew for each, so their order is free.
 */
#include "platform/crypto/certificate_check.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crypto/openssl_handles.h"
#include "platform/crypto/pem.h"
#include "platform/testutil/der_tree.h"
#include "platform/testutil/files.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;
using platform::testutil::der::BitString;
using platform::testutil::der::Boolean;
using platform::testutil::der::Bytes;
using platform::testutil::der::Constructed;
using platform::testutil::der::Encode;
using platform::testutil::der::Extension;
using platform::testutil::der::Integer;
using platform::testutil::der::Node;
using platform::testutil::der::Null;
using platform::testutil::der::OctetString;
using platform::testutil::der::Oid;
using platform::testutil::der::Primitive;
using platform::testutil::der::Raw;
using platform::testutil::der::Sequence;
using platform::testutil::der::Set;
namespace tree = platform::testutil::der;

// Records a failure and gives an empty string when the fixture holds no PEM block, so the calling
// test goes on and fails under its own trace. EXPECT is used because gtest's ASSERT macros need a
// function that returns void.
std::string FixtureDer(const std::string& fixture) {
  std::optional<PemBlock> block = DecodePem(ReadFixture(fixture));
  EXPECT_TRUE(block) << fixture;
  return block ? block->bytes : "";
}

// The certificates that must pass, each with its expiry as `date` gave it
// when make.sh made them.
std::map<std::string, int64_t> ValidFixtures() {
  std::map<std::string, int64_t> fixtures;
  // The list is pairs of file name and Unix seconds, parted by white space. Reading ends at the
  // first pair that does not parse, so a spoilt line would shorten the map; the test of all key
  // kinds therefore asserts its size.
  std::istringstream lines(ReadFixture("certificates.notafter"));
  std::string name;
  int64_t notAfter;
  while (lines >> name >> notAfter) fixtures[name] = notAfter;
  return fixtures;
}

// The TBS fields of the fixtures, which are all v3 with extensions.
using platform::testutil::der::TbsField;
using enum platform::testutil::der::TbsField;

// The accessors from here on return references into the tree, so assigning through them changes
// what Encode later writes.
Node& Tbs(Node& certificate) { return certificate[0]; }
// Fields are found by position, counting the version as the first. An edit that removes or inserts
// a TBS child shifts those after it, so look up the other fields before such an edit.
Node& Field(Node& certificate, TbsField field) { return certificate[0][field]; }
// The extensions field is an explicit context tag around the list; the [0] steps through that
// wrapper to the SEQUENCE whose children are the extensions.
Node& ExtensionList(Node& certificate) {
  return Field(certificate, kExtensions)[0];
}
// The algorithm stands twice in a certificate, here and in the TBS at kSignature, and the two must
// be equal. A case that changes the inner one and wants no second fault must copy it here too.
Node& OuterAlgorithm(Node& certificate) { return certificate[1]; }
// The content of this BIT STRING begins with the count of unused bits, so content[0] is that count
// and the signature starts at content[1].
Node& SignatureValue(Node& certificate) { return certificate[2]; }
// Assigning to the content of a time keeps its tag, UTCTime (0x17) in the fixtures; a case that
// needs GeneralizedTime replaces the whole node with tag 0x18.
Node& NotBefore(Node& certificate) { return Field(certificate, kValidity)[0]; }
Node& NotAfter(Node& certificate) { return Field(certificate, kValidity)[1]; }
// The subjectPublicKey BIT STRING.
Node& KeyBits(Node& certificate) {
  // Child 0 is the key's algorithm with its parameters, child 1 the key bits. In an EC key
  // content[0] is the count of unused bits, content[1] the point's form byte, and the X coordinate
  // starts at content[2].
  return Field(certificate, kPublicKeyInfo)[1];
}
// The RSAPublicKey inside an RSA certificate's BIT STRING.
Node RsaKey(Node& certificate) {
  // Drops the byte that counts the unused bits, which leaves the DER of the key itself. The result
  // is a separate tree: changes to it reach the certificate through SetRsaKey.
  return tree::Parse(KeyBits(certificate).content.substr(1));
}
// The way back from RsaKey: encodes the key and puts it in a new BIT STRING, so the lengths around
// it fit the changed key.
void SetRsaKey(Node& certificate, const Node& key) {
  KeyBits(certificate) = BitString(Encode(key));
}

// The value is any node, not just a string, so that cases can put a wrong type where a name's
// string belongs.
Node Attribute(std::string_view oid, Node value) {
  return Sequence({Oid(oid), std::move(value)});
}
// A name of one attribute per RDN.
Node NameOf(std::vector<Node> attributes) {
  // Each attribute gets a SET of its own. With no attributes the result is an empty SEQUENCE,
  // which is a well-formed name of no parts.
  Node name = Sequence({});
  for (Node& attribute : attributes) {
    name.children.push_back(Set({std::move(attribute)}));
  }
  return name;
}
Node CommonName(Node value) { return NameOf({Attribute("2.5.4.3", value)}); }

// Appends, so the fixture's own extensions keep their places, which cases rely on: subject key
// identifier at 0, authority key identifier at 1, basic constraints at 2. To test the value of one
// of those, replace it in place; a second one would be reported as a repetition before its value
// is read.
void AddExtension(Node& certificate, Node extension) {
  ExtensionList(certificate).children.push_back(std::move(extension));
}
Node SubjectAltNames(std::vector<Node> names) {
  return Extension("2.5.29.17", Sequence(std::move(names)));
}
// General names carry implicit context tags: 0x80 is the context class, and the low bits are the
// kind, 1 for e-mail, 2 for DNS, 6 for URI and 7 for IP address. The text follows directly, with
// no string tag of its own.
Node Dns(std::string name) { return Primitive(0x82, std::move(name)); }
Node Email(std::string name) { return Primitive(0x81, std::move(name)); }
Node Uri(std::string name) { return Primitive(0x86, std::move(name)); }
// Takes the address as raw bytes, not text. Nothing here limits the length, so cases can give
// wrong ones, or the address with mask that name constraints use.
Node IpAddress(std::string bytes) { return Primitive(0x87, std::move(bytes)); }
// 0xA0 is the context class (0x80) with the constructed bit (0x20), so number 4 gives tag 0xA4.
// The number must stay below 31, since low bits of all ones announce a tag number in the bytes
// that follow.
Node Context(uint8_t number, std::vector<Node> children) {
  return Constructed(0xA0 | number, std::move(children));
}
// The content is what the replaced type would hold, without that type's tag and length. For a BIT
// STRING it starts with the unused bit count: {0x04, 0xF0} is four bits, 1111.
Node ContextPrimitive(uint8_t number, std::string content) {
  return Primitive(0x80 | number, std::move(content));
}

// An OCTET STRING inside this many SEQUENCEs, one in the other.
Node Nested(int levels) {
  // With 0 levels the bare OCTET STRING comes back. The cases use 5, which the check still accepts
  // inside a CHARACTER STRING, and 6, which is one level too many.
  Node node = OctetString("x");
  for (int i = 0; i < levels; ++i) node = Sequence({std::move(node)});
  return node;
}

// The key's algorithm an unknown one, with these parameters: only the
// parameters' own form is judged.
std::function<void(Node&)> UnknownKeyWith(Node parameters) {
  // Captures the node by value, because the returned function is stored in a table and runs long
  // after the argument is gone. The key's bits stay as they were, which passes since bits of an
  // unknown algorithm are not judged as a key.
  return [parameters](Node& c) {
    Field(c, kPublicKeyInfo)[0] = Sequence({Oid("1.2.3.4"), parameters});
  };
}

// A certificate made from a fixture, and what the check must say of it.
struct CertificateCase {
  const char* name;
  const char* fixture;
  // Turns the parsed fixture into the bytes to check. It gives bytes and not a tree so that a case
  // can also add, cut or rewrite bytes outside the outer SEQUENCE. More than one test may call it,
  // so it must give the same bytes each time.
  std::function<std::string(Node)> make;
  std::string message;                                     // empty: accepted
  std::optional<CertificateTime> notAfter = std::nullopt;  // else the
                                                           // fixture's
};

// Wraps an edit of the tree. The certificate comes by value, so the edit works on this call's own
// copy, and encoding afterwards sets the lengths around the changed node; a case that wants a
// wrong length must write the node's raw bytes itself.
std::function<std::string(Node)> Edit(std::function<void(Node&)> edit) {
  return [edit](Node certificate) {
    edit(certificate);
    return Encode(certificate);
  };
}
// Wraps a change of the finished bytes, for faults at the outermost level, such as a cut end or a
// byte after the certificate, which no edit of a node expresses.
std::function<std::string(Node)> Rewrite(
    std::function<std::string(std::string)> rewrite) {
  return [rewrite](Node certificate) { return rewrite(Encode(certificate)); };
}

// The EC fixture has a P-256 key, and its signature algorithm has no parameters.
constexpr const char* kEc = "ec.cert.pem";
// The RSA fixture's signature algorithm has a NULL as its parameters, so cases about algorithm
// parameters start from it.
constexpr const char* kRsa = "rsa.cert.pem";
constexpr const char* kEd25519 = "ed25519.cert.pem";

// Goes before faults of DER or of structure; the part and the fault follow, as in "serial number:
// empty INTEGER".
const std::string kMalformed = "x509: malformed certificate: ";
// Stands alone when a general name has the wrong structure or tag, and is followed by a colon and
// the reason when the name is well formed but its text, address or URI is refused.
const std::string kInvalidSan = "x509: invalid subject alternative names";

// EXTERNAL, EMBEDDED PDV and CHARACTER STRING as an algorithm's parameters:
// the library collects their content as the pieces of a string.
std::vector<CertificateCase> PieceCases() {
  // Kept apart from the main table because one test needs just these. The tags are the universal
  // numbers with the constructed bit 0x20: EXTERNAL 8 is 0x28, EMBEDDED PDV 11 is 0x2B and
  // CHARACTER STRING 29 is 0x3D. In the third case 0x2A is a constructed ENUMERATED, a type that
  // must be primitive, so its tag is refused. In the fourth, 0x04 0x05 'a' promises five bytes and
  // holds one.
  return {
      {"key parameters a CHARACTER STRING of pieces", kEc,
       Edit(UnknownKeyWith(Constructed(
           0x3D, {OctetString("a"), Primitive(0x13, "b"), Nested(5)}))),
       ""},
      {"key parameters an empty EXTERNAL", kEc,
       Edit(UnknownKeyWith(Constructed(0x28, {}))), ""},
      {"key parameters a CHARACTER STRING of no pieces", kEc,
       Edit(
           UnknownKeyWith(Constructed(0x3D, {Raw(Bytes({0x2A, 0x86, 0x48}))}))),
       kMalformed +
           "subject public key info: universal type in the wrong form"},
      {"key parameters an EMBEDDED PDV of a piece cut short", kEc,
       Edit(UnknownKeyWith(
           Constructed(0x2B, {Sequence({Raw(Bytes({0x04, 0x05, 'a'}))})}))),
       kMalformed + "subject public key info: truncated"},
      {"key parameters a CHARACTER STRING nested six deep", kEc,
       Edit(UnknownKeyWith(Constructed(0x3D, {Nested(6)}))),
       kMalformed + "subject public key info: elements nested too deep"},
      {"signature parameters an EXTERNAL of an end-of-contents piece", kRsa,
       Edit([](Node& c) {
         // Two zero bytes are the end-of-contents mark of indefinite lengths. Its tag number 0 is
         // reserved and has no place in DER, even with a well-formed length.
         Field(c, kSignature)[1] =
             Constructed(0x28, {Raw(Bytes({0x00, 0x00}))});
         // Keeps the outer algorithm equal to the inner, so the parameters are the one thing wrong
         // with the certificate.
         OuterAlgorithm(c) = Field(c, kSignature);
       }),
       kMalformed + "TBS signature algorithm: reserved tag"},
  };
}

std::vector<CertificateCase> CertificateCases() {
  // Each message names the first fault in the check's order. Most cases have one fault; those with
  // "before", "after" or "last" in their names have two and pin down which is reported. An empty
  // message means the certificate must pass, and then the library must read the same expiry from
  // it, so a new accepted case is tested twice.
  std::vector<CertificateCase> cases = {
      // Outer structure and DER.
      {"empty input", kEc, Rewrite([](std::string) { return ""; }),
       kMalformed + "certificate: missing element"},
      {"not DER", kEc, Rewrite([](std::string) { return "hello"; }),
       kMalformed + "certificate: unexpected tag"},
      {"cut short", kEc,
       Rewrite([](std::string der) { return der.substr(0, der.size() - 1); }),
       kMalformed + "certificate: truncated"},
      {"trailing byte", kEc,
       Rewrite([](std::string der) { return der + '\0'; }),
       "x509: trailing data"},
      {"trailing data before a fault inside", kEc,
       [](Node c) {
         // A padded serial and a byte after the certificate together: the outer SEQUENCE's end is
         // checked before anything inside it is read, so the trailing byte is reported.
         Field(c, kSerial).content = Bytes({0x00, 0x01});
         return Encode(c) + "x";
       },
       "x509: trailing data"},
      {"outer length not minimal", kEc, Rewrite([](std::string der) {
         // The edit needs a two-byte length, 30 82 hi lo, and makes 30 83 00 hi lo of it: the same
         // length in three bytes, the first of them a needless zero. With a shorter fixture the
         // bytes would shift and another fault would show, hence the expectation.
         EXPECT_EQ(Bytes({0x30, 0x82}), der.substr(0, 2));
         return Bytes({0x30, 0x83, 0x00}) + der.substr(2);
       }),
       kMalformed + "certificate: length not in minimal form"},
      {"TBS of indefinite length", kEc, Edit([](Node& c) {
         // Replaces the four header bytes 30 82 hi lo with 30 80 and closes the content with 00
         // 00. That is well-formed BER, so the indefinite length is the one thing to refuse. The 4
         // holds while the TBS is 256 to 65535 bytes long.
         Tbs(c).raw = Bytes({0x30, 0x80}) + Encode(Tbs(c)).substr(4) +
                      Bytes({0x00, 0x00});
       }),
       kMalformed + "TBS certificate: indefinite length"},
      {"serial with a long-form length", kEc, Edit([](Node& c) {
         // The serial 1 with its length 1 in the long form 81 01; DER wants the short form, 02 01
         // 01.
         Field(c, kSerial).raw = Bytes({0x02, 0x81, 0x01, 0x01});
       }),
       kMalformed + "serial number: length not in minimal form"},
      {"high tag number in a name", kEc, Edit([](Node& c) {
         // The low five bits of 0x1F are all ones, so the tag number is in the next byte: 0x21 is
         // 33. The length 1 and the 'x' after it are in order.
         Field(c, kIssuer) = CommonName(Raw(Bytes({0x1F, 0x21, 0x01, 'x'})));
       }),
       kMalformed + "issuer: high tag number"},
      {"time running past its validity", kEc, Edit([](Node& c) {
         // Two UTCTimes of 2 + 13 bytes make the 30 (0x1E) of the SEQUENCE. The second claims 14
         // (0x0E) bytes where 13 are left. The subject's bytes follow in the certificate, so the
         // check must hold the time to the end of the validity and not to the end of the input.
         const std::string notBefore = Encode(NotBefore(c));
         const std::string notAfter = NotAfter(c).content;
         Field(c, kValidity).raw =
             Bytes({0x30, 0x1E}) + notBefore + Bytes({0x17, 0x0E}) + notAfter;
       }),
       kMalformed + "validity: truncated"},
      {"third time in validity", kEc, Edit([](Node& c) {
         Field(c, kValidity).children.push_back(NotAfter(c));
       }),
       kMalformed + "validity: content after the last element"},
      {"field after the extensions", kEc,
       Edit([](Node& c) { Tbs(c).children.push_back(Integer(1)); }),
       kMalformed + "TBS certificate: content after the last element"},
      {"fourth element in the certificate", kEc,
       Edit([](Node& c) { c.children.push_back(Null()); }),
       kMalformed + "certificate: content after the last element"},
      {"no signature value", kEc, Edit([](Node& c) { c.children.resize(2); }),
       kMalformed + "signature value: missing element"},
      {"serial padded", kEc, Edit([](Node& c) {
         // The value 1 needs the single byte 01; the zero before it is padding, as the next byte's
         // top bit is already clear.
         Field(c, kSerial).content = Bytes({0x00, 0x01});
       }),
       kMalformed + "serial number: INTEGER not in minimal form"},
      {"serial padded with ones", kEc, Edit([](Node& c) {
         // FF 80 is -128, which 80 alone says: a leading FF is padding when the next byte's top
         // bit is set.
         Field(c, kSerial).content = Bytes({0xFF, 0x80});
       }),
       kMalformed + "serial number: INTEGER not in minimal form"},
      {"serial empty", kEc,
       Edit([](Node& c) { Field(c, kSerial).content = ""; }),
       kMalformed + "serial number: empty INTEGER"},
      {"serial not an INTEGER", kEc,
       Edit([](Node& c) { Field(c, kSerial) = OctetString("\x01"); }),
       kMalformed + "serial number: unexpected tag"},
      {"key info and extensions missing", kEc,
       Edit([](Node& c) { Tbs(c).children.resize(kPublicKeyInfo); }),
       kMalformed + "subject public key info: missing element"},
      {"critical flag neither 0x00 nor 0xFF", kEc, Edit([](Node& c) {
         // The fixture's basic constraints are critical.
         Node& critical = ExtensionList(c)[2][1];
         // The flag is child 1 only where it is written out; in an extension without it child 1 is
         // the value. The expectation makes sure that a BOOLEAN is being changed.
         EXPECT_EQ(0x01, critical.tag);
         critical.content = "\x01";
       }),
       kMalformed + "extensions: BOOLEAN neither 0x00 nor 0xFF"},
      {"signature value with 8 unused bits", kEc,
       Edit([](Node& c) { SignatureValue(c).content[0] = 8; }),
       kMalformed + "signature value: invalid BIT STRING"},
      {"signature value with a set unused bit", kEc, Edit([](Node& c) {
         // Declares the lowest bit of the last byte unused, then sets that bit, whatever the
         // signature was. DER wants unused bits to be zero.
         SignatureValue(c).content[0] = 1;
         SignatureValue(c).content.back() |= 1;
       }),
       kMalformed + "signature value: invalid BIT STRING"},
      {"empty signature value with unused bits", kEc,
       Edit([](Node& c) { SignatureValue(c).content = "\x01"; }),
       kMalformed + "signature value: invalid BIT STRING"},
      {"algorithm OID with a 0x80 lead byte", kEc, Edit([](Node& c) {
         // An OID's numbers are in base 128 with the top bit as "more follows", so a leading 0x80
         // is a padding zero. The outer algorithm can stay as it was, since the TBS is judged
         // first.
         Field(c, kSignature)[0].content.insert(0, 1, '\x80');
       }),
       kMalformed + "TBS signature algorithm: invalid OBJECT IDENTIFIER"},
      {"attribute OID whose last byte continues", kEc,
       Edit([](Node& c) { Field(c, kIssuer)[0][0][0].content += '\x86'; }),
       kMalformed + "issuer: invalid OBJECT IDENTIFIER"},
      {"empty extension OID", kEc,
       Edit([](Node& c) { ExtensionList(c)[0][0].content = ""; }),
       kMalformed + "extensions: invalid OBJECT IDENTIFIER"},
      {"algorithm parameters NULL with content", kRsa, Edit([](Node& c) {
         // Gives the NULL one byte of content; a NULL must have length 0.
         Field(c, kSignature)[1].content = std::string(1, '\0');
         OuterAlgorithm(c) = Field(c, kSignature);
       }),
       kMalformed + "TBS signature algorithm: NULL with content"},
      {"algorithm parameters a constructed NULL", kRsa, Edit([](Node& c) {
         // 0x25 is NULL (0x05) with the constructed bit.
         Field(c, kSignature)[1].tag = 0x25;
         OuterAlgorithm(c) = Field(c, kSignature);
       }),
       kMalformed +
           "TBS signature algorithm: universal type in the wrong form"},
      {"key parameters a constructed ENUMERATED", kEc, Edit([](Node& c) {
         // Replaces the curve's OID. The form of the parameters is judged before their meaning, so
         // this reads as a fault of DER and not as an unsupported curve.
         Field(c, kPublicKeyInfo)[0][1] = Constructed(0x2A, {});
       }),
       kMalformed +
           "subject public key info: universal type in the wrong form"},
      {"algorithm with two parameters", kRsa, Edit([](Node& c) {
         // The RSA algorithm already has its NULL, so this one is a third element, where the
         // identifier allows an OID and one parameter at most.
         Field(c, kSignature).children.push_back(Null());
         OuterAlgorithm(c) = Field(c, kSignature);
       }),
       kMalformed + "TBS signature algorithm: content after the last element"},
      {"extensions not a SEQUENCE", kEc,
       Edit([](Node& c) { Field(c, kExtensions)[0] = Set({}); }),
       kMalformed + "extensions: unexpected tag"},
      {"extension without its value", kEc,
       Edit([](Node& c) { ExtensionList(c)[0].children.resize(1); }),
       kMalformed + "extensions: missing element"},
      {"extension with a field after its value", kEc,
       Edit([](Node& c) { ExtensionList(c)[0].children.push_back(Null()); }),
       kMalformed + "extensions: content after the last element"},
      {"attribute with a third element", kEc, Edit([](Node& c) {
         // The indexes go from the name to its first SET and from there to the first attribute,
         // whose children are the OID and the value.
         Field(c, kSubject)[0][0].children.push_back(Null());
       }),
       kMalformed + "subject: content after the last element"},
      {"relative name not a SET", kEc,
       Edit([](Node& c) { Field(c, kSubject)[0].tag = 0x30; }),
       kMalformed + "subject: unexpected tag"},
      {"attribute without its value", kEc,
       Edit([](Node& c) { Field(c, kSubject)[0][0].children.resize(1); }),
       kMalformed + "subject: missing element"},

      // Version.
      {"version 4", kEc,
       Edit([](Node& c) { Field(c, kVersion)[0] = Integer(3); }),
       "x509: invalid version"},
      {"version -1", kEc,
       Edit([](Node& c) { Field(c, kVersion)[0] = Integer(-1); }),
       "x509: invalid version"},
      {"version 256", kEc,
       Edit([](Node& c) { Field(c, kVersion)[0] = Integer(256); }),
       "x509: invalid version"},
      {"version padded", kEc, Edit([](Node& c) {
         // The number written is one less than the version: 2 is v3, so 3 in the case above is
         // version 4. Here the value is a valid 2 with a padding zero, and the fault is one of
         // DER, not of the version. The 256 above catches a reader that takes the last byte alone,
         // which would be 0, or v1.
         Field(c, kVersion)[0].content = Bytes({0x00, 0x02});
       }),
       kMalformed + "version: INTEGER not in minimal form"},
      {"version twice", kEc,
       Edit([](Node& c) { Field(c, kVersion).children.push_back(Integer(2)); }),
       kMalformed + "version: content after the last element"},
      {"v1 written out, with extensions", kEc,
       Edit([](Node& c) { Field(c, kVersion)[0] = Integer(0); }), ""},
      {"v1 by default, with extensions", kEc,
       Edit([](Node& c) { Tbs(c).children.erase(Tbs(c).children.begin()); }),
       ""},
      {"v2 with extensions", kEc,
       Edit([](Node& c) { Field(c, kVersion)[0] = Integer(1); }), ""},
      {"unique identifiers", kEc, Edit([](Node& c) {
         // The identifiers go before the extensions, issuer's [1] and then subject's [2].
         // Inserting may move the elements, so the iterator is taken again from what insert
         // returns. The contents are a byte with no unused bits and, as 04 F0, a byte whose four
         // unused bits are zero.
         auto at = Tbs(c).children.begin() + kExtensions;
         at = Tbs(c).children.insert(at, ContextPrimitive(1, Bytes({0x00, 1})));
         Tbs(c).children.insert(at + 1,
                                ContextPrimitive(2, Bytes({0x04, 0xF0})));
       }),
       ""},
      {"issuer unique ID with 8 unused bits", kEc, Edit([](Node& c) {
         // The count of unused bits runs from 0 to 7, so 8 is refused although the byte after it
         // is zero.
         Tbs(c).children.insert(Tbs(c).children.begin() + kExtensions,
                                ContextPrimitive(1, Bytes({0x08, 0x00})));
       }),
       kMalformed + "issuer unique ID: invalid BIT STRING"},
      {"subject unique ID with a set unused bit", kEc, Edit([](Node& c) {
         // One unused bit, and 0x01 has it set.
         Tbs(c).children.insert(Tbs(c).children.begin() + kExtensions,
                                ContextPrimitive(2, Bytes({0x01, 0x01})));
       }),
       kMalformed + "subject unique ID: invalid BIT STRING"},
      {"unique identifier after the extensions", kEc, Edit([](Node& c) {
         // The identifier itself is well formed; its place is wrong. The fields are read in a
         // fixed order and nothing may follow the extensions, so it counts as surplus content.
         Tbs(c).children.push_back(ContextPrimitive(1, Bytes({0x00})));
       }),
       kMalformed + "TBS certificate: content after the last element"},
      {"zero serial", kEc,
       Edit([](Node& c) { Field(c, kSerial) = Integer(0); }), ""},
      {"negative serial", kEc,
       Edit([](Node& c) { Field(c, kSerial) = Integer(-5000); }), ""},

      // The two signature algorithm identifiers.
      {"outer algorithm with parameters", kEc,
       Edit([](Node& c) { OuterAlgorithm(c).children.push_back(Null()); }),
       "x509: inner and outer signature algorithm identifiers don't match"},
      {"outer RSA algorithm without its NULL", kRsa,
       Edit([](Node& c) { OuterAlgorithm(c).children.resize(1); }),
       "x509: inner and outer signature algorithm identifiers don't match"},
      {"outer algorithm another", kEc,
       Edit([](Node& c) { OuterAlgorithm(c)[0] = Oid("1.2.840.10045.4.3.3"); }),
       "x509: inner and outer signature algorithm identifiers don't match"},
      {"outer algorithm malformed", kEc,
       Edit([](Node& c) { OuterAlgorithm(c)[0].content.insert(0, 1, '\x80'); }),
       kMalformed + "signature algorithm: invalid OBJECT IDENTIFIER"},
      {"a fault in the TBS comes before the outer algorithm", kEc,
       Edit([](Node& c) {
         // Two faults, one in the TBS and one in the outer algorithm, to show that the whole TBS
         // is judged first.
         Field(c, kSerial).content = Bytes({0x00, 0x01});
         OuterAlgorithm(c).children.push_back(Null());
       }),
       kMalformed + "serial number: INTEGER not in minimal form"},
      {"the outer algorithm comes before the signature value", kEc,
       Edit([](Node& c) {
         // Two faults outside the TBS: the comparison of the algorithms comes before the form of
         // the signature value.
         OuterAlgorithm(c).children.push_back(Null());
         SignatureValue(c).content[0] = 8;
       }),
       "x509: inner and outer signature algorithm identifiers don't match"},
      {"the signature value comes last", kEc, Edit([](Node& c) {
         // The edits are written in the opposite order to the check: the serial is reported
         // although the signature value is spoilt too.
         SignatureValue(c).content[0] = 8;
         Field(c, kSerial).content = "";
       }),
       kMalformed + "serial number: empty INTEGER"},

      // Validity.
      {"expiry with an offset", kEc,
       Edit([](Node& c) { NotAfter(c).content = "361201000000+0100"; }), "",
       CertificateTime{2111698800, 3600}},
      {"expiry without seconds", kEc,
       Edit([](Node& c) { NotAfter(c).content = "3612010000Z"; }), "",
       CertificateTime{2111702400, 0}},
      {"expiry in 2050", kEc,
       Edit([](Node& c) { NotAfter(c) = Primitive(0x18, "20500101000000Z"); }),
       "", CertificateTime{2524608000, 0}},
      {"expiry in month 13", kEc,
       Edit([](Node& c) { NotAfter(c).content = "361301000000Z"; }),
       "x509: malformed validity"},
      {"expiry at +0000", kEc,
       Edit([](Node& c) { NotAfter(c).content = "361201000000+0000"; }),
       "x509: malformed validity"},
      {"expiry with a fraction", kEc, Edit([](Node& c) {
         // The fraction is well formed as a GeneralizedTime, but certificates take whole seconds
         // ending in Z.
         NotAfter(c) = Primitive(0x18, "20361201000000.5Z");
       }),
       "x509: malformed validity"},
      {"generalized expiry without seconds", kEc,
       Edit([](Node& c) { NotAfter(c) = Primitive(0x18, "203612010000Z"); }),
       "x509: malformed validity"},
      {"start on 29 February 2021", kEc,
       Edit([](Node& c) { NotBefore(c).content = "210229000000Z"; }),
       "x509: malformed validity"},
      {"expiry as an OCTET STRING", kEc,
       Edit([](Node& c) { NotAfter(c) = OctetString("361201000000Z"); }),
       kMalformed + "validity: unexpected tag"},
      {"one time only", kEc,
       Edit([](Node& c) { Field(c, kValidity).children.resize(1); }),
       kMalformed + "validity: missing element"},
      {"validity before the subject's fault", kEc, Edit([](Node& c) {
         // Month 13 and a character that PrintableString lacks: the times are judged before the
         // subject is read.
         NotAfter(c).content = "361301000000Z";
         Field(c, kSubject) = CommonName(Primitive(0x13, "a_b"));
       }),
       "x509: malformed validity"},

      // RSA keys.
      {"RSA modulus zero", kRsa, Edit([](Node& c) {
         // The RSA cases all work this way: copy the key out, change it, put it back. Child 0 is
         // the modulus and child 1 the exponent.
         Node key = RsaKey(c);
         key[0] = Integer(0);
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: modulus is not positive"},
      {"RSA modulus negative", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         key[0].content.erase(0, 1);  // drops the 0x00 that kept it positive
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: modulus is not positive"},
      {"RSA exponent zero", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         key[1] = Integer(0);
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: exponent is not positive"},
      {"RSA exponent negative", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         key[1] = Integer(-65537);
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: exponent is not positive"},
      {"RSA key of three INTEGERs", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         // The key is exactly two INTEGERs; a third is refused even though it is well formed.
         key.children.push_back(Integer(1));
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: more than modulus and exponent"},
      {"RSA key without its exponent", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         // A missing exponent gets the same message as one that is not an INTEGER, since in both
         // cases no INTEGER can be read there.
         key.children.resize(1);
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: exponent is not a DER INTEGER"},
      {"RSA modulus padded", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         // A positive INTEGER in DER starts with a clear top bit, so one more zero in front is
         // padding whatever the value; the exponent's case below relies on the same.
         key[0].content.insert(0, 1, '\0');
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: modulus is not a DER INTEGER"},
      {"RSA exponent padded", kRsa, Edit([](Node& c) {
         Node key = RsaKey(c);
         key[1].content.insert(0, 1, '\0');
         SetRsaKey(c, key);
       }),
       "x509: invalid RSA public key: exponent is not a DER INTEGER"},
      {"RSA key followed by a byte", kRsa,
       Edit([](Node& c) { KeyBits(c).content += '\0'; }),
       "x509: invalid RSA public key: not one DER SEQUENCE"},
      {"RSA key with unused bits", kRsa, Edit([](Node& c) {
         // The added zero byte keeps the unused bit zero, so the BIT STRING is valid DER and the
         // refusal comes from the key's check, which wants whole bytes.
         KeyBits(c).content[0] = 1;
         KeyBits(c).content += '\0';
       }),
       "x509: invalid RSA public key: unused bits"},

      // Elliptic curve keys.
      {"EC key without parameters", kEc,
       Edit([](Node& c) { Field(c, kPublicKeyInfo)[0].children.resize(1); }),
       "x509: unsupported elliptic curve"},
      {"EC key with NULL parameters", kEc,
       Edit([](Node& c) { Field(c, kPublicKeyInfo)[0][1] = Null(); }),
       "x509: unsupported elliptic curve"},
      {"EC key on secp256k1", kEc, Edit([](Node& c) {
         // 1.3.132.0.10 is secp256k1: a well-formed OID of a known curve, but not one that the
         // check takes.
         Field(c, kPublicKeyInfo)[0][1] = Oid("1.3.132.0.10");
       }),
       "x509: unsupported elliptic curve"},
      {"EC key with explicit parameters", kEc, Edit([](Node& c) {
         // A SEQUENCE here stands for a curve described by its numbers; a curve is accepted by its
         // OID alone, so the content is of no matter.
         Field(c, kPublicKeyInfo)[0][1] = Sequence({Integer(1)});
       }),
       "x509: unsupported elliptic curve"},
      {"EC point compressed", kEc, Edit([](Node& c) {
         // Keeps the count of unused bits, puts 0x02 in place of the form byte, and keeps the 32
         // bytes of X while dropping Y. The length is right for a compressed point, so it is the
         // form that is refused.
         std::string& bits = KeyBits(c).content;
         bits = std::string(1, '\0') + '\x02' + bits.substr(2, 32);
       }),
       "x509: invalid elliptic curve public key: point is not in "
       "uncompressed form"},
      {"EC point a byte short", kEc,
       Edit([](Node& c) { KeyBits(c).content.pop_back(); }),
       "x509: invalid elliptic curve public key: point has the wrong length "
       "for its curve"},
      {"P-256 point declared on P-384", kEc, Edit([](Node& c) {
         // An uncompressed point is 1 + 2 × 32 = 65 bytes on P-256 and 1 + 2 × 48 = 97 on P-384,
         // which is what the OID now asks for.
         Field(c, kPublicKeyInfo)[0][1] = Oid("1.3.132.0.34");
       }),
       "x509: invalid elliptic curve public key: point has the wrong length "
       "for its curve"},
      {"EC point a byte long", kEc,
       Edit([](Node& c) { KeyBits(c).content += '\x01'; }),
       "x509: invalid elliptic curve public key: point has the wrong length "
       "for its curve"},
      {"P-384 point declared on P-256", "secp384r1.cert.pem", Edit([](Node& c) {
         // The other way round: 97 bytes where P-256 asks for 65.
         Field(c, kPublicKeyInfo)[0][1] = Oid("1.2.840.10045.3.1.7");
       }),
       "x509: invalid elliptic curve public key: point has the wrong length "
       "for its curve"},
      {"EC point off the curve", kEc,
       Edit([](Node& c) { KeyBits(c).content.back() ^= 1; }),
       "x509: invalid elliptic curve public key: point is not on the curve"},
      {"EC point beyond the field", kEc, Edit([](Node& c) {
         // Sets X to 2^256 - 1, which is above the prime of P-256 and so no element of its field.
         // The length and form stay right, and the message is the one for a point off the curve.
         std::string& bits = KeyBits(c).content;
         bits.replace(2, 32, std::string(32, '\xFF'));
       }),
       "x509: invalid elliptic curve public key: point is not on the curve"},
      {"EC key with unused bits", kEc, Edit([](Node& c) {
         // As with RSA, the added zero byte keeps the BIT STRING itself valid, so the key's own
         // check has to refuse the unused bit.
         KeyBits(c).content[0] = 1;
         KeyBits(c).content += '\0';
       }),
       "x509: invalid elliptic curve public key: unused bits"},
      {"key of an unknown algorithm", kEc, Edit([](Node& c) {
         // No parameters and bits that are no key: for an algorithm the check does not know, the
         // structure suffices.
         Field(c, kPublicKeyInfo)[0] = Sequence({Oid("1.2.3.4")});
         KeyBits(c) = BitString("anything");
       }),
       ""},
      {"Ed25519 key of 31 bytes", kEd25519,
       Edit([](Node& c) { KeyBits(c).content.pop_back(); }),
       "x509: invalid Ed25519 public key"},
      {"Ed25519 key of 33 bytes", kEd25519,
       Edit([](Node& c) { KeyBits(c).content += 'x'; }),
       "x509: invalid Ed25519 public key"},
      {"key info without its BIT STRING", kEc,
       Edit([](Node& c) { Field(c, kPublicKeyInfo).children.resize(1); }),
       kMalformed + "subject public key info: missing element"},
      {"key BIT STRING with a set unused bit", kEc, Edit([](Node& c) {
         // Unlike the cases of unused bits above, the unused bit is set here, so the BIT STRING is
         // invalid as DER and the key is never judged.
         KeyBits(c).content[0] = 1;
         KeyBits(c).content.back() |= 1;
       }),
       kMalformed + "subject public key info: invalid BIT STRING"},

      // Extensions.
      {"extension twice", kEc,
       Edit([](Node& c) { AddExtension(c, ExtensionList(c)[0]); }),
       "x509: certificate contains duplicate extensions"},
      {"unknown extension twice", kEc, Edit([](Node& c) {
         // The two values differ, so the case shows that the identifier alone makes a repetition.
         AddExtension(c, Extension("1.2.3.4", Null()));
         AddExtension(c, Extension("1.2.3.4", Integer(1)));
       }),
       "x509: certificate contains duplicate extensions"},
      // The first 64 identifiers are kept apart from the rest.
      {"extension repeated after 64 others", kEc, Edit([](Node& c) {
         for (int i = 0; i < 70; ++i) {
           AddExtension(c, Extension("1.2.3." + std::to_string(i), Null()));
         }
         AddExtension(c, Extension("1.2.3.69", Null()));
       }),
       "x509: certificate contains duplicate extensions"},
      {"repetition comes before the value", kEc,
       Edit([](Node& c) { AddExtension(c, Extension("2.5.29.19", Null())); }),
       "x509: certificate contains duplicate extensions"},
      {"unknown critical extension", kEc, Edit([](Node& c) {
         // The value is not DER, yet it passes: values of unknown extensions are not read. Nor
         // does the critical flag lead to a refusal, since this check judges form and not whether
         // the extension is understood.
         AddExtension(c, Extension("1.2.3.4", Raw("\xFF\xFF"), true));
       }),
       ""},
      {"critical written out as FALSE", kEc, Edit([](Node& c) {
         // The flag belongs between the OID and the value, hence begin() + 1. FALSE is the
         // default, which DER leaves out; writing it is accepted all the same.
         Node extension = Extension("1.2.3.4", Null());
         extension.children.insert(extension.children.begin() + 1,
                                   Boolean(false));
         AddExtension(c, extension);
       }),
       ""},
      {"empty extension list", kEc,
       Edit([](Node& c) { ExtensionList(c).children.clear(); }), ""},
      {"empty alternative names", kEc,
       Edit([](Node& c) { AddExtension(c, SubjectAltNames({})); }), ""},
      {"every kind of alternative name", kEc, Edit([](Node& c) {
         // Goes through the tags 0 to 8 of a general name. A directory name (4) is wrapped and not
         // retagged, because a name is a choice of types, so its SEQUENCE stays visible inside.
         // The registered ID (8) is retagged, so just the content of the OID is given.
         AddExtension(
             c, SubjectAltNames({
                    Context(0, {Oid("1.3.6.1.4.1.311.20.2.3"),
                                Context(0, {Primitive(0x0C, "a@b")})}),
                    Email("ops@example.com"),
                    Dns("*.example.com"),
                    Context(3, {Raw("\x04\x01x")}),
                    // Names inside general names are read for structure
                    // only: an INTEGER value passes.
                    Context(4, {NameOf({Attribute("2.5.4.3", Integer(7))})}),
                    Context(5, {Raw("\x04\x01x")}),
                    Uri("https://example.com:8443/a?b#c"),
                    IpAddress(Bytes({192, 0, 2, 1})),
                    IpAddress(std::string(16, '\x01')),
                    ContextPrimitive(8, Oid("1.2.3.4").content),
                }));
       }),
       ""},
      {"alternative DNS name with a control byte", kEc, Edit([](Node& c) {
         // 0x01 is ASCII but not printable, so a test for bytes below 0x80 would not be enough.
         AddExtension(c, SubjectAltNames({Dns("a\x01.example")}));
       }),
       kInvalidSan + ": DNS name is not printable ASCII"},
      {"alternative DNS name in UTF-8", kEc, Edit([](Node& c) {
         AddExtension(c, SubjectAltNames({Dns("caf\xC3\xA9.example")}));
       }),
       kInvalidSan + ": DNS name is not printable ASCII"},
      {"alternative e-mail address with DEL", kEc, Edit([](Node& c) {
         // DEL (0x7F) is the upper edge of ASCII and is not printable. An IA5String in a subject
         // may hold it, as the case of every string type shows.
         AddExtension(c, SubjectAltNames({Email("ops\x7F@example.com")}));
       }),
       kInvalidSan + ": e-mail address is not printable ASCII"},
      {"alternative IP address of 5 bytes", kEc, Edit([](Node& c) {
         AddExtension(c, SubjectAltNames({IpAddress("\x01\x02\x03\x04\x05")}));
       }),
       kInvalidSan + ": IP address is not 4 or 16 bytes"},
      {"alternative URI with a space", kEc, Edit([](Node& c) {
         AddExtension(c, SubjectAltNames({Uri("http://exa mple.com/")}));
       }),
       kInvalidSan + ": invalid URI: invalid host"},
      {"alternative URI with a bad escape", kEc, Edit([](Node& c) {
         // 'G' is not a hexadecimal digit.
         AddExtension(c, SubjectAltNames({Uri("http://example.com/%G1")}));
       }),
       kInvalidSan + ": invalid URI: invalid percent-escape"},
      {"alternative name of tag 9", kEc, Edit([](Node& c) {
         // The kinds of general name end at 8. An unknown tag is a fault of structure, so no
         // reason follows the message.
         AddExtension(c, SubjectAltNames({ContextPrimitive(9, "x")}));
       }),
       kInvalidSan},
      {"alternative DNS name constructed", kEc, Edit([](Node& c) {
         // Gives tag 0xA2 where a DNS name must be 0x82: the number is right, but a string must be
         // primitive.
         AddExtension(c, SubjectAltNames({Context(2, {Dns("example.com")})}));
       }),
       kInvalidSan},
      {"alternative other name without its value", kEc, Edit([](Node& c) {
         // The other name needs an OID and then a value in its own [0]; here the value is missing.
         AddExtension(c, SubjectAltNames({Context(0, {Oid("1.2.3")})}));
       }),
       kInvalidSan},
      {"alternative directory name not a name", kEc, Edit([](Node& c) {
         // A name must be a SEQUENCE.
         AddExtension(c, SubjectAltNames({Context(4, {Set({})})}));
       }),
       kInvalidSan},
      {"alternative directory name of no relative names", kEc,
       Edit([](Node& c) {
         // The name is a SEQUENCE this time, but its member is an INTEGER where a SET belongs, so
         // the check has to look one level further in.
         AddExtension(c,
                      SubjectAltNames({Context(4, {Sequence({Integer(1)})})}));
       }),
       kInvalidSan},
      {"alternative registered ID not an OID", kEc, Edit([](Node& c) {
         // The top bit of 0x86 says that another byte follows, and none does.
         AddExtension(c, SubjectAltNames({ContextPrimitive(8, "\x2A\x86")}));
       }),
       kInvalidSan},
      {"alternative names not a SEQUENCE", kEc, Edit([](Node& c) {
         AddExtension(c, Extension("2.5.29.17", Set({Dns("example.com")})));
       }),
       kInvalidSan},
      {"alternative names followed by a byte", kEc, Edit([](Node& c) {
         // SubjectAltNames writes no critical flag, so child 1 is the value. The added byte lies
         // inside that OCTET STRING, after the SEQUENCE, where the outer lengths still fit.
         Node extension = SubjectAltNames({Dns("example.com")});
         extension[1].content += '\0';
         AddExtension(c, extension);
       }),
       kInvalidSan},
      {"structure fault after an alternative name fault", kEc,
       Edit([](Node& c) {
         // The first name has bad text and the second a bad tag. Names are judged fully one by
         // one, so the first is reported; a pass over the structure of all names beforehand would
         // change the message.
         AddExtension(
             c, SubjectAltNames({Dns("a b\x01"), ContextPrimitive(9, "x")}));
       }),
       kInvalidSan + ": DNS name is not printable ASCII"},
      {"key usage an INTEGER", kEc, Edit([](Node& c) {
         AddExtension(c, Extension("2.5.29.15", Integer(5)));
       }),
       "x509: invalid key usage"},
      {"key usage with a set unused bit", kEc, Edit([](Node& c) {
         // Seven unused bits leave the top bit alone in use; 0x81 is 1000 0001, so an unused bit
         // is set.
         AddExtension(
             c, Extension("2.5.29.15", Primitive(0x03, Bytes({0x07, 0x81}))));
       }),
       "x509: invalid key usage"},
      {"extended key usage of an INTEGER", kEc, Edit([](Node& c) {
         AddExtension(c, Extension("2.5.29.37", Sequence({Integer(1)})));
       }),
       "x509: invalid extended key usage"},
      {"extended key usage with a bad OID", kEc, Edit([](Node& c) {
         // 0x80 both pads a number and promises a further byte that is missing.
         AddExtension(c, Extension("2.5.29.37",
                                   Sequence({Primitive(0x06, "\x2B\x80")})));
       }),
       "x509: invalid extended key usage"},
      {"basic constraints in the wrong order", kEc, Edit([](Node& c) {
         // The CA flag must come before the path length. The fixture's own extension is replaced,
         // since a second one would be refused as a repetition.
         ExtensionList(c)[2] =
             Extension("2.5.29.19", Sequence({Integer(1), Boolean(true)}));
       }),
       "x509: invalid basic constraints"},
      {"basic constraints with FALSE written out", kEc, Edit([](Node& c) {
         // As with the critical flag, a written FALSE is accepted though it is the default. The
         // path length beside a FALSE passes too: the check does not weigh the fields against each
         // other.
         ExtensionList(c)[2] =
             Extension("2.5.29.19", Sequence({Boolean(false), Integer(0)}));
       }),
       ""},
      {"name constraints empty", kEc, Edit([](Node& c) {
         // At least one of the permitted and excluded lists must be there. A list that is there
         // but empty is accepted, as the case with minimum and maximum shows.
         AddExtension(c, Extension("2.5.29.30", Sequence({})));
       }),
       "x509: invalid name constraints"},
      {"name constraints with a bad base", kEc, Edit([](Node& c) {
         // The nesting is the permitted list [0], one subtree SEQUENCE, and in it the base, a
         // general name whose tag 9 does not exist.
         AddExtension(
             c, Extension("2.5.29.30",
                          Sequence({Context(0, {Sequence({
                                                   ContextPrimitive(9, "x"),
                                               })})})));
       }),
       "x509: invalid name constraints"},
      {"name constraints with a padded minimum", kEc, Edit([](Node& c) {
         // The same nesting in the excluded list [1]. The base is in order; the minimum is an
         // INTEGER under tag 0, and 00 01 is a padded 1.
         AddExtension(
             c, Extension(
                    "2.5.29.30",
                    Sequence({Context(1, {Sequence({
                                             Dns("example.com"),
                                             ContextPrimitive(0, Bytes({0, 1})),
                                         })})})));
       }),
       "x509: invalid name constraints"},
      {"name constraints with minimum and maximum", kEc, Edit([](Node& c) {
         // The minimum is 0, its default, and written out all the same. The address has 8 bytes, a
         // base being an IPv4 address and its mask, so the rule of 4 or 16 bytes for alternative
         // names must not be applied here.
         AddExtension(
             c, Extension(
                    "2.5.29.30",
                    Sequence({
                        Context(
                            0, {Sequence({Dns("example.com"),
                                          ContextPrimitive(0, Bytes({0})),
                                          ContextPrimitive(1, "\x05")}),
                                Sequence({IpAddress(std::string(8, '\x01'))})}),
                        Context(1, {}),
                    })));
       }),
       ""},
      {"authority key identifier with a field twice", kEc, Edit([](Node& c) {
         // Each field may come once and in the order of the tags, so after one key identifier [0]
         // a second cannot be read.
         ExtensionList(c)[1] = Extension(
             "2.5.29.35",
             Sequence({ContextPrimitive(0, "a"), ContextPrimitive(0, "b")}));
       }),
       "x509: invalid authority key identifier"},
      {"authority key identifier with a padded serial", kEc, Edit([](Node& c) {
         ExtensionList(c)[1] = Extension(
             "2.5.29.35", Sequence({ContextPrimitive(2, Bytes({0, 1}))}));
       }),
       "x509: invalid authority key identifier"},
      {"authority key identifier of every part", kEc, Edit([](Node& c) {
         // The serial 0x80 is -128 in minimal form: negative but well formed, so it passes. The
         // issuer [1] holds one directory name, which is empty.
         ExtensionList(c)[1] = Extension(
             "2.5.29.35", Sequence({ContextPrimitive(0, "key id"),
                                    Context(1, {Context(4, {NameOf({})})}),
                                    ContextPrimitive(2, Bytes({0x80}))}));
       }),
       ""},
      {"subject key identifier a NULL", kEc, Edit([](Node& c) {
         ExtensionList(c)[0] = Extension("2.5.29.14", Null());
       }),
       "x509: invalid subject key identifier"},
      {"subject key identifier followed by a byte", kEc,
       Edit([](Node& c) { ExtensionList(c)[0][1].content += '\0'; }),
       "x509: invalid subject key identifier"},
      {"distribution point named by tag 2", kEc, Edit([](Node& c) {
         // The name of a distribution point is either a list of full names [0] or a relative name
         // [1]; there is no [2].
         AddExtension(
             c,
             Extension("2.5.29.31",
                       Sequence({Sequence({Context(
                           0, {Context(2, {Uri("http://crl.example")})})})})));
       }),
       "x509: invalid CRL distribution points"},
      {"distribution point reasons with 8 unused bits", kEc, Edit([](Node& c) {
         AddExtension(
             c, Extension("2.5.29.31", Sequence({Sequence({ContextPrimitive(
                                           1, Bytes({0x08, 0x00}))})})));
       }),
       "x509: invalid CRL distribution points"},
      {"distribution point of every part", kEc, Edit([](Node& c) {
         // The reasons 01 86 have one unused bit, and 0x86 (1000 0110) has it clear. The second
         // point has a relative name whose value is an INTEGER, which passes because names inside
         // extensions are read for structure. The third has no fields at all, as each is optional.
         AddExtension(
             c,
             Extension(
                 "2.5.29.31",
                 Sequence({
                     Sequence({Context(0, {Context(0, {Uri("http://a")})}),
                               ContextPrimitive(1, Bytes({0x01, 0x86})),
                               Context(2, {Dns("crl.example")})}),
                     Sequence({Context(
                         0, {Context(1, {Attribute("2.5.4.3", Integer(1))})})}),
                     Sequence({}),
                 })));
       }),
       ""},
      {"policy of an INTEGER", kEc, Edit([](Node& c) {
         AddExtension(
             c, Extension("2.5.29.32", Sequence({Sequence({Integer(1)})})));
       }),
       "x509: invalid certificate policies"},
      {"policy qualifier without its value", kEc, Edit([](Node& c) {
         // The qualifier has its OID but not the value that must follow it; the policy around it
         // is in order.
         AddExtension(
             c, Extension(
                    "2.5.29.32",
                    Sequence({Sequence(
                        {Oid("2.23.140.1.2.1"),
                         Sequence({Sequence({Oid("1.3.6.1.5.5.7.2.1")})})})})));
       }),
       "x509: invalid certificate policies"},
      {"access location of tag 9", kEc, Edit([](Node& c) {
         // The method's OID is valid, so the refusal is due to the location, which is judged as a
         // general name like those in the alternative names.
         AddExtension(
             c, Extension("1.3.6.1.5.5.7.1.1",
                          Sequence({Sequence({Oid("1.3.6.1.5.5.7.48.1"),
                                              ContextPrimitive(9, "x")})})));
       }),
       "x509: invalid authority information access"},
      {"access description without its location", kEc, Edit([](Node& c) {
         AddExtension(
             c, Extension("1.3.6.1.5.5.7.1.1",
                          Sequence({Sequence({Oid("1.3.6.1.5.5.7.48.1")})})));
       }),
       "x509: invalid authority information access"},

      // Names.
      {"issuer value an INTEGER", kEc,
       Edit([](Node& c) { Field(c, kIssuer) = CommonName(Integer(1)); }),
       "x509: invalid issuer: unsupported string type"},
      {"subject value a UniversalString", kEc, Edit([](Node& c) {
         // Four bytes are the length of one character in this string type, so it is the type that
         // is refused and not its length.
         Field(c, kSubject) = CommonName(Primitive(0x1C, std::string(4, 'a')));
       }),
       "x509: invalid subject: unsupported string type"},
      {"PrintableString with an underscore", kEc, Edit([](Node& c) {
         Field(c, kSubject) = CommonName(Primitive(0x13, "a_b"));
       }),
       "x509: invalid subject: invalid PrintableString"},
      {"PrintableString with an at sign", kEc, Edit([](Node& c) {
         Field(c, kIssuer) = CommonName(Primitive(0x13, "a@b"));
       }),
       "x509: invalid issuer: invalid PrintableString"},
      {"IA5String with a high byte", kEc, Edit([](Node& c) {
         // An IA5String holds ASCII, bytes up to 0x7F; 0x80 is the first one outside.
         Field(c, kSubject) = CommonName(Primitive(0x16, "a\x80"));
       }),
       "x509: invalid subject: invalid IA5String"},
      {"NumericString with a letter", kEc, Edit([](Node& c) {
         // A NumericString takes digits and the space, as "123 456" in the case of every string
         // type.
         Field(c, kSubject) = CommonName(Primitive(0x12, "12a"));
       }),
       "x509: invalid subject: invalid NumericString"},
      {"UTF8String overlong", kEc, Edit([](Node& c) {
         // C0 80 is the number 0 in two bytes where one would do, which UTF-8 forbids.
         Field(c, kSubject) = CommonName(Primitive(0x0C, "a\xC0\x80"));
       }),
       "x509: invalid subject: invalid UTF8String"},
      {"UTF8String with a surrogate", kEc, Edit([](Node& c) {
         // ED A0 80 has the right shape for three bytes but gives U+D800, a surrogate, which is
         // not a character.
         Field(c, kSubject) = CommonName(Primitive(0x0C, "\xED\xA0\x80"));
       }),
       "x509: invalid subject: invalid UTF8String"},
      {"UTF8String above U+10FFFF", kEc, Edit([](Node& c) {
         // F4 90 80 80 gives U+110000, one above the last code point.
         Field(c, kSubject) = CommonName(Primitive(0x0C, "\xF4\x90\x80\x80"));
       }),
       "x509: invalid subject: invalid UTF8String"},
      {"UTF8String cut short", kEc, Edit([](Node& c) {
         // E2 announces three bytes, and the string ends after two.
         Field(c, kSubject) = CommonName(Primitive(0x0C, "\xE2\x82"));
       }),
       "x509: invalid subject: invalid UTF8String"},
      {"BMPString of odd length", kEc, Edit([](Node& c) {
         // Characters take two bytes each, so three bytes cannot be whole.
         Field(c, kSubject) = CommonName(Primitive(0x1E, std::string(3, 'a')));
       }),
       "x509: invalid subject: invalid BMPString"},
      {"BMPString with a high surrogate alone", kEc, Edit([](Node& c) {
         // DB FF is the last of the high surrogates, with nothing after it.
         Field(c, kSubject) =
             CommonName(Primitive(0x1E, Bytes({0x00, 0x41, 0xDB, 0xFF})));
       }),
       "x509: invalid subject: invalid BMPString"},
      {"BMPString with a low surrogate alone", kEc, Edit([](Node& c) {
         // DC 00 is the first of the low surrogates. Together with the case before, this tests
         // both ends of the middle of the surrogate range.
         Field(c, kIssuer) =
             CommonName(Primitive(0x1E, Bytes({0xDC, 0x00, 0x00, 0x41})));
       }),
       "x509: invalid issuer: invalid BMPString"},
      {"BMPString with a surrogate pair", kEc, Edit([](Node& c) {
         // D8 3D DE 00 is a correct UTF-16 pair for U+1F600. It is refused because a BMPString has
         // no pairs: each two bytes must be a character by themselves, so do not decode it as
         // UTF-16.
         Field(c, kSubject) =
             CommonName(Primitive(0x1E, Bytes({0xD8, 0x3D, 0xDE, 0x00})));
       }),
       "x509: invalid subject: invalid BMPString"},
      {"BMPString around the surrogates", kEc, Edit([](Node& c) {
         // D7 FF and E0 00 are the neighbours just below and just above the surrogates D8 00 to DF
         // FF, and must stay allowed.
         Field(c, kSubject) = CommonName(
             Primitive(0x1E, Bytes({0xD7, 0xFF, 0xE0, 0x00, 0xFF, 0xFD})));
       }),
       ""},
      {"the issuer before the subject", kEc, Edit([](Node& c) {
         // The subject is spoilt first and the issuer second, but the issuer comes first in the
         // certificate and so in the report.
         Field(c, kSubject) = CommonName(Primitive(0x13, "a_b"));
         Field(c, kIssuer) = CommonName(Primitive(0x16, "a\x80"));
       }),
       "x509: invalid issuer: invalid IA5String"},
      {"every string type", kEc, Edit([](Node& c) {
         // Also shows where the check is wider than the letter of the types: '*' and '&' pass in a
         // PrintableString, though '@' and '_' do not. The string with tag 0x14 takes any bytes,
         // such as FF 00 C8.
         Field(c, kSubject) = NameOf({
             Attribute("2.5.4.6", Primitive(0x13, "DE")),
             Attribute("2.5.4.10",
                       Primitive(0x13, "A & B (Sons) Ltd., 'Q'+-./:=?")),
             Attribute("2.5.4.3", Primitive(0x13, "*.example.com")),
             Attribute("2.5.4.7",
                       Primitive(0x0C, "Z\xC3\xBCrich \xF0\x9F\x94\x92")),
             Attribute("1.2.840.113549.1.9.1",
                       Primitive(0x16, "ops@example.com\x7F")),
             Attribute("2.5.4.5", Primitive(0x12, "123 456")),
             Attribute("2.5.4.11", Primitive(0x14, Bytes({0xFF, 0x00, 0xC8}))),
             Attribute("2.5.4.12",
                       Primitive(0x1E, Bytes({0x00, 0x41, 0x4E, 0x2D}))),
         });
       }),
       ""},
      {"empty names", kEc, Edit([](Node& c) {
         // A name without parts passes for the issuer as well as for the subject.
         Field(c, kSubject) = NameOf({});
         Field(c, kIssuer) = NameOf({});
       }),
       ""},
  };
  // Joins the cases about pieces, so they get the same tests as the rest. The list is a temporary
  // that lives until the loop ends, so its cases can be moved out.
  for (CertificateCase& c : PieceCases()) cases.push_back(std::move(c));
  return cases;
}

TEST(CheckCertificateTest, AcceptsAndRefusesExactly) {
  for (const CertificateCase& c : CertificateCases()) {
    SCOPED_TRACE(c.name);
    // The fixture is read and parsed for each case, so no edit can reach another case.
    const std::string der = c.make(tree::Parse(FixtureDer(c.fixture)));
    auto validity = CheckCertificate(der);
    if (!c.message.empty()) {
      EXPECT_FALSE(validity);
      if (!validity) {
        // The whole text is compared, not a part of it, so rewording a message in the check means
        // changing it here too.
        EXPECT_EQ(c.message, validity.error().Message());
      }
      continue;
    }
    if (!validity) {
      ADD_FAILURE() << validity.error().Message();
      continue;
    }
    // A case without an expiry of its own must keep the fixture's, which ends in Z and so has
    // offset 0. The argument of value_or is worked out in either case, and at() throws for a name
    // not in the list, so the fixture of an accepted case must be listed even when the case gives
    // its own expiry.
    const CertificateTime expected =
        c.notAfter.value_or(CertificateTime{ValidFixtures().at(c.fixture), 0});
    EXPECT_EQ(expected.unixSeconds, validity->notAfter.unixSeconds);
    // The offset is kept beside the instant: 2036-12-01 00:00 is 2111702400 in UTC, and written at
    // +0100 it is an hour earlier, 2111698800, with offset 3600.
    EXPECT_EQ(expected.offsetSeconds, validity->notAfter.offsetSeconds);
  }
}

TEST(CheckCertificateTest, AcceptsEveryKeyKindAndSizeInUse) {
  const std::map<std::string, int64_t> fixtures = ValidFixtures();
  // Guards against a list that is missing or cut short, with which the loop would pass without
  // testing much. Adding a fixture to the list means raising this number.
  ASSERT_EQ(10u, fixtures.size());
  for (const auto& [fixture, notAfter] : fixtures) {
    SCOPED_TRACE(fixture);
    auto validity = CheckCertificate(FixtureDer(fixture));
    if (!validity) {
      ADD_FAILURE() << validity.error().Message();
      continue;
    }
    EXPECT_EQ(notAfter, validity->notAfter.unixSeconds);
    EXPECT_EQ(0, validity->notAfter.offsetSeconds);
    // The list has no start times, so the start is merely held to lie before the expiry.
    EXPECT_LT(validity->notBefore.unixSeconds, notAfter);
  }
}

// The library's parser reads the same certificate and the same expiry.
std::optional<int64_t> LibraryNotAfter(const std::string& der) {
  // d2i_X509 moves this pointer past what it has read, so it must be a copy and not the string's
  // own pointer.
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr x509(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  std::tm expiry{};
  // The order matters: the expiry may be asked for only once there is a certificate. A cursor
  // short of the end means bytes after the certificate, which the library's parser leaves unread
  // without failing, so they are treated here as a refusal.
  if (!x509 ||
      cursor !=
          reinterpret_cast<const unsigned char*>(der.data() + der.size()) ||
      ASN1_TIME_to_tm(X509_get0_notAfter(x509.get()), &expiry) != 1) {
    // A failed parse leaves entries in OpenSSL's error queue for this thread; they are removed so
    // that they do not show up in a later call.
    ERR_clear_error();
    return std::nullopt;
  }
  // ASN1_TIME_to_tm gives the time in UTC, with an offset already applied. timegm reads it as UTC,
  // where mktime would take the machine's time zone.
  return timegm(&expiry);
}

// Parameters whose pieces the check refuses are refused by the library too,
// so the expiry alone never gives what the full parse cannot read; those it
// accepts the library reads (WhatItAcceptsTheLibraryReadsAlike).
TEST(CheckCertificateTest, TheLibraryRefusesParametersOfNoPieces) {
  // Counts the cases that were really tried, since accepted ones are skipped.
  size_t refused = 0;
  for (const CertificateCase& c : PieceCases()) {
    if (c.message.empty()) continue;
    SCOPED_TRACE(c.name);
    ++refused;
    EXPECT_EQ(std::nullopt,
              LibraryNotAfter(c.make(tree::Parse(FixtureDer(c.fixture)))));
  }
  // Four of the six cases are refused. Without this the test would pass even if the table had no
  // refused case left; change it together with PieceCases.
  EXPECT_EQ(4u, refused);
}

TEST(CheckCertificateTest, WhatItAcceptsTheLibraryReadsAlike) {
  // Pairs of a name for the trace and the bytes: first the fixtures as they are, then the edited
  // certificates that must pass.
  std::vector<std::pair<std::string, std::string>> accepted;
  for (const auto& [fixture, notAfter] : ValidFixtures()) {
    accepted.emplace_back(fixture, FixtureDer(fixture));
  }
  for (const CertificateCase& c : CertificateCases()) {
    if (c.message.empty()) {
      accepted.emplace_back(c.name, c.make(tree::Parse(FixtureDer(c.fixture))));
    }
  }
  // Stops a table that lost its accepted cases from passing unnoticed; the ten fixtures alone are
  // not enough.
  ASSERT_GT(accepted.size(), 30u);
  for (const auto& [name, der] : accepted) {
    SCOPED_TRACE(name);
    auto validity = CheckCertificate(der);
    const std::optional<int64_t> libraryNotAfter = LibraryNotAfter(der);
    // Either side may refuse, and the message tells which: the check's own text, or that the
    // library refuses what the check took.
    if (!validity || !libraryNotAfter) {
      ADD_FAILURE() << (validity ? "the library refuses it"
                                 : validity.error().Message());
      continue;
    }
    // Just the instant is compared, because the library's result carries no offset.
    EXPECT_EQ(*libraryNotAfter, validity->notAfter.unixSeconds);
  }
}

}  // namespace
}  // namespace platform::crypto
