// acme-migrate-check against acme-migrate, through the built binaries: for
// each kind of entry that stops a migration, the tool stops with a message
// and the checker lists that entry with the same message; neither leaves a
// file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/testutil/archives.h"
#include "platform/testutil/command.h"
#include "platform/testutil/der_tree.h"
#include "platform/testutil/files.h"
#include "platform/testutil/pem.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::FolderNames;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFile;
using platform::testutil::ReadFixture;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::base64;
using testing_harness::fatalMessage;
using testing_harness::runChecker;
using testing_harness::RunResult;
using testing_harness::runTool;

// Enables ACME with one challenge, which is what a migration needs here. It has to stay within 512
// bytes, one tar block, because a case below cuts the archive at an offset counted from it.
const std::string kConfig =
    R"({"ACME":{"Email":"admin@example.com","HTTPChallenge":{"EntryPoint":"web"}}})";

// The private key goes in as Base64 of plain DER, whereas certificates are Base64 of PEM text. The
// name is pasted in unescaped, so it must hold no quote or backslash.
std::string accountJSON(const std::string& name) {
  return R"({"Email":"admin@example.com","PrivateKey":")" +
         base64(ReadFixture("account.der")) + R"(","KeyType":"4096","Name":")" +
         name + R"("})";
}

// A certificate record holding the PEM text pem.
std::string certificateJSON(const std::string& pem, const std::string& owner) {
  // The same key goes with every certificate. The two in cleanEntries share it and still migrate,
  // so no test here depends on a key matching its certificate. The owner is pasted in unescaped.
  return R"({"Domain":{"Main":"www.example.com"},"Certificate":")" +
         base64(pem) + R"(","Key":")" + base64(ReadFixture("ec.key")) +
         R"(","AccountName":")" + owner + R"("})";
}

// A v1 backup that migrates: one account, prod, with two certificates.
Entries cleanEntries() {
  // The order counts: version and config.json come first, each with one header and one block in
  // the tar, so that the account's content starts at byte 5 * 512.
  return {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/ec.json",
       certificateJSON(ReadFixture("ec.crt"), "prod")},
      {"acme/prod/certificates/rsa.json",
       certificateJSON(ReadFixture("rsa.crt"), "prod")},
  };
}

// What an earlier migration left in the folder, which a failed one must
// leave as it was.
const std::string kEarlierArchive = "the archive of an earlier run";
// Differs from the archive's text, so outputs written to each other's names would be noticed.
const std::string kEarlierConfiguration = "the configuration of an earlier run";

// A folder holding the archive and an earlier run's outputs.
struct Scene {
  // Owns the folder that both programs run in, so the Scene has to stay in scope until the last
  // check of its files.
  TempDir dir;
  std::string archive;
  Scene(const std::string& name, const std::string& bytes) : archive(name) {
    // Empty bytes mean that no archive file is made at all, which is how the missing archive case
    // is set up.
    if (!bytes.empty()) WriteFile(dir.file(name), bytes);
    // These are the names the tool gives its own outputs in the working folder, so a run that
    // wrote too early would overwrite them.
    WriteFile(dir.file("backup-v2.tar"), kEarlierArchive);
    WriteFile(dir.file("partial-static-conf.yaml"), kEarlierConfiguration);
  }
  // Catches files that were added or removed. A file overwritten in place keeps its name, which is
  // why expectEarlierOutputs compares contents as well.
  std::vector<std::string> names() const { return FolderNames(dir.path()); }
  // The earlier outputs are as they were.
  void expectEarlierOutputs() const {
    EXPECT_EQ(kEarlierArchive, ReadFile(dir.file("backup-v2.tar")));
    EXPECT_EQ(kEarlierConfiguration,
              ReadFile(dir.file("partial-static-conf.yaml")));
  }
};

// A backup that fails: the tool's message, and the entry the checker names.
struct FailingCase {
  // For a failure of the archive as a whole, entry is the archive's own name, since no single
  // entry can be blamed.
  std::string name;
  std::string archiveName;
  std::string bytes;
  std::string entry;
  std::string message;
};

// The tool stops with the message and writes nothing; the checker lists the
// entry with that very message first and writes nothing either.
void expectBothStop(const FailingCase& c) {
  SCOPED_TRACE(c.name);
  Scene scene(c.archiveName, c.bytes);
  // Taken after the Scene has written its files, so it includes the earlier outputs, and the
  // archive where there is one. Both programs are measured against it.
  const std::vector<std::string> before = scene.names();

  // The archive is given by its bare name and found through the working folder, so that messages
  // hold none.tar and not a temporary path that changes with each run.
  const RunResult tool =
      runTool({"--archive", c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, tool.status);
  EXPECT_EQ(c.message, fatalMessage(tool.err)) << tool.err;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();

  // The checker takes the archive as a plain argument, without the tool's flag. It runs in the
  // same folder, which the tool must have left unchanged.
  const RunResult checker = runChecker({c.archiveName}, scene.dir.path());
  EXPECT_EQ(1, checker.status) << checker.err;
  // The tool's first failure is the checker's first line.
  const std::string line = c.entry + ": " + c.message + "\n";
  // Cuts out the first line with its line break. With no line break in the output, find gives npos
  // and adding 1 wraps to 0, so the piece is empty and the comparison fails with the output shown.
  EXPECT_EQ(line, checker.out.substr(0, checker.out.find('\n') + 1))
      << checker.out;
  EXPECT_EQ(before, scene.names());
  scene.expectEarlierOutputs();
}

// Works on its own copy, so cleanEntries or an earlier variant can be passed on. An entry that
// exists keeps its place, which keeps the order of the failures; a new name goes to the end.
Entries with(Entries entries, const std::string& name,
             const std::string& content) {
  for (auto& [entryName, entryContent] : entries) {
    if (entryName == name) {
      entryContent = content;
      return entries;
    }
  }
  entries.emplace_back(name, content);
  return entries;
}

// The rows go through the stages of a run: opening the file, the version, the configuration, then
// the scan. The type comes from the file name, so backup.tgz is refused although its bytes are a
// valid tar. In the last row the archive is blamed and not the account, because it is the reading
// that failed.
TEST(CheckTest, TheCheckerNamesWhatStopsTheTool) {
  std::vector<FailingCase> cases = {
      {"missing archive", "none.tar", "", "none.tar",
       "unable to open backup: open none.tar: no such file or directory"},
      {"unknown type", "backup.tgz", MakeArchive("tar", cleanEntries()),
       "backup.tgz",
       "unable to get archive version: unable to create reader: unknown "
       "archive type \"tgz\""},
      {"version 2", "backup.tar",
       MakeArchive("tar", with(cleanEntries(), "version", "2")), "version",
       "this tool only accepts v1 backup archives"},
      {"no ACME section", "backup.zip",
       MakeArchive("zip", with(cleanEntries(), "config.json", "{}")),
       "config.json", "ACME not enabled"},
      {"account cut short", "backup.zip",
       MakeArchive("zip", with(cleanEntries(), "acme/prod/account.json",
                               R"({"Email":"admin@exa)")),
       "acme/prod/account.json",
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME account: unexpected end of JSON input"},
      {"certificate of the wrong type", "backup.tar",
       MakeArchive("tar", with(cleanEntries(), "acme/prod/certificates/ec.json",
                               R"({"Domain":"www.example.com"})")),
       "acme/prod/certificates/ec.json",
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME certificate: json: cannot unmarshal string into field "
       "oldCertificate.Domain of type Domain"},
      {"archive cut short", "backup.tar",
       // Inside the account's content, after the version and the
       // configuration (a header and a block of content each).
       MakeArchive("tar", cleanEntries()).substr(0, 5 * 512 + 100),
       "backup.tar",
       "unable to read ACME resources from archive: unable to read next file "
       "in archive: acme/prod/account.json: unable to read compressed file: "
       "unexpected EOF"},
  };
  for (const FailingCase& c : cases) expectBothStop(c);
}

// Where the tool stops at the first, the checker lists every one: here a
// bad account and two refused certificates, each with the message the tool
// gives once the failures before it are repaired.
TEST(CheckTest, EveryFailureIsListedWhereTheToolStopsAtTheFirst) {
  // Valid JSON and valid Base64 whose text has no PEM block. The scan accepts such a record
  // without an expiry, so the failure comes later, when the v2 archive is made.
  const std::string undecodable = certificateJSON("no PEM block", "prod");
  Entries twoBad = cleanEntries();
  twoBad.emplace_back("acme/prod/certificates/a.json", undecodable);
  // Valid JSON of the wrong kind, so the account fails in the scan. It stands between the two
  // certificates in the archive, which lets the expected order below show what decides the order
  // of the list.
  twoBad.emplace_back("acme/staging/account.json", "[]");
  twoBad.emplace_back("acme/prod/certificates/z.json", undecodable);
  const std::string certificateFailure =
      "unable to generate new archive: unable to parse old ACME certificate: "
      "unable to decode certificate";
  const std::string accountFailure =
      "unable to read ACME resources from archive: unable to unmarshal old "
      "ACME account: json: cannot unmarshal array into value of type "
      "oldAccount";
  Scene scene("backup.tar", MakeArchive("tar", twoBad));
  // One run lists all three. The account comes first although a.json precedes it in the archive,
  // because failures of the scan come before those of making the new archive.
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(1, checker.status);
  EXPECT_EQ("acme/staging/account.json: " + accountFailure + "\n" +
                "acme/prod/certificates/a.json: " + certificateFailure + "\n" +
                "acme/prod/certificates/z.json: " + certificateFailure + "\n",
            checker.out);
  EXPECT_EQ(
      "3 entries would stop the migration; 0 certificates would not be "
      "migrated\n",
      checker.err);

  // The tool gives each message in turn, as each failure before it is
  // repaired: first the account, then the first certificate, then the last.
  const Entries accountRepaired =
      with(twoBad, "acme/staging/account.json", "{}");
  // Each run repairs one failure more. The second and third expect the same text, as the tool's
  // message does not say which certificate failed; the checker's list does.
  const std::vector<std::pair<Entries, std::string>> runs = {
      {twoBad, accountFailure},
      {accountRepaired, certificateFailure},
      {with(accountRepaired, "acme/prod/certificates/a.json",
            certificateJSON(ReadFixture("ec.crt"), "prod")),
       certificateFailure},
  };
  for (const auto& [runEntries, message] : runs) {
    // A new folder for each run, so nothing of the run before can affect it.
    Scene run("backup.tar", MakeArchive("tar", runEntries));
    const RunResult tool = runTool({"--archive", "backup.tar"}, run.dir.path());
    EXPECT_EQ(1, tool.status);
    EXPECT_EQ(message, fatalMessage(tool.err));
  }
}

// Certificates the tool refuses, made from the valid fixtures by editing
// their DER.
namespace der = platform::testutil::der;
using der::Node;

// The fields of a fixture's TBS certificate, which are all v3 with
// extensions.
using der::TbsField;
using enum der::TbsField;

// The first child of a certificate is its TBS part, and the enumerator is the index of the field
// in it. The indices hold only while version and extensions are both present. The result refers
// into the tree, so assigning to it edits the certificate.
Node& Field(Node& certificate, TbsField field) { return certificate[0][field]; }
// A public key info holds the algorithm at 0 and the key's BIT STRING at 1. That string's content
// starts with the count of unused bits, so the key itself begins at its second byte.
Node& KeyBits(Node& certificate) {
  return Field(certificate, kPublicKeyInfo)[1];
}

// Puts extension in place of the one of its OID, or after the others.
void PutExtension(Node& certificate, Node extension) {
  // The extensions field is a tagged wrapper around one SEQUENCE, and the list is that inner node.
  Node& extensions = Field(certificate, kExtensions)[0];
  for (Node& present : extensions.children) {
    // An extension begins with its OID, so equal first contents mean the same kind. Replacing it
    // avoids a second extension of one OID, which would be refused as a duplicate before the fault
    // under test is reached.
    if (present[0].content == extension[0].content) {
      present = std::move(extension);
      return;
    }
  }
  extensions.children.push_back(std::move(extension));
}

// A whole distinguished name with a single attribute, the common name. The value may be any node,
// so a case can choose the string type or use something that is no string.
Node CommonName(Node value) {
  return der::Sequence(
      {der::Set({der::Sequence({der::Oid("2.5.4.3"), std::move(value)})})});
}

// The names come with their context tags: 0x81 for an e-mail address, 0x82 for a DNS name, 0x86
// for a URI and 0x87 for an IP address.
Node SubjectAltNames(std::vector<Node> names) {
  return der::Extension("2.5.29.17", der::Sequence(std::move(names)));
}

// The RSA key inside the fixture's key BIT STRING, replaced by edit's.
void EditRsaKey(Node& certificate, const std::function<void(Node&)>& edit) {
  // Drops the leading unused-bits byte; what remains is a DER SEQUENCE of its own, with the
  // modulus at 0 and the exponent at 1.
  Node key = der::Parse(KeyBits(certificate).content.substr(1));
  edit(key);
  // The key was parsed into a separate tree, so the edit reaches the certificate only when it is
  // encoded and put back here.
  KeyBits(certificate) = der::BitString(der::Encode(key));
}

// The certificate reaches make as a parsed tree of the fixture and leaves it as DER, so a case can
// also change the bytes after encoding, as the one with trailing data does.
struct CertificateCase {
  const char* name;
  const char* fixture;
  std::function<std::string(Node)> make;  // the refused certificate's DER
  std::string reason;                     // the strict reader's message
};

// Turns an edit made in place into the function a case needs. The edit is captured by copy because
// the returned function outlives this call.
std::function<std::string(Node)> Edit(std::function<void(Node&)> edit) {
  return [edit](Node certificate) {
    edit(certificate);
    return der::Encode(certificate);
  };
}

// The edits start from fixtures that pass and change one thing each, so the reason names that
// change. Edited trees are encoded again, which keeps the outer lengths right; a fault of
// structure does not get in the way of the one under test. The signature no longer fits in these
// cases, and none of the reasons is about it.
std::vector<CertificateCase> RefusedCertificates() {
  const std::string kInvalidSan = "x509: invalid subject alternative names";
  return {
      {"RSA modulus zero", "rsa.crt", Edit([](Node& c) {
         EditRsaKey(c, [](Node& key) { key[0] = der::Integer(0); });
       }),
       "x509: invalid RSA public key: modulus is not positive"},
      {"RSA key of three numbers", "rsa.crt", Edit([](Node& c) {
         // An RSA public key is exactly modulus and exponent. Both stay valid here, and only the
         // extra INTEGER is wrong.
         EditRsaKey(c,
                    [](Node& key) { key.children.push_back(der::Integer(1)); });
       }),
       "x509: invalid RSA public key: more than modulus and exponent"},
      {"EC key on secp256k1", "ec.crt", Edit([](Node& c) {
         // Replaces the curve parameter beside the algorithm's OID. The point is left alone, as
         // the curve is refused before it matters.
         Field(c, kPublicKeyInfo)[0][1] = der::Oid("1.3.132.0.10");
       }),
       "x509: unsupported elliptic curve"},
      {"EC point off the curve", "ec.crt",
       Edit([](Node& c) { KeyBits(c).content.back() ^= 1; }),
       "x509: invalid elliptic curve public key: point is not on the curve"},
      {"EC point compressed", "ec.crt", Edit([](Node& c) {
         std::string& bits = KeyBits(c).content;
         // The unused-bits byte, the marker 0x02 for a compressed point, then the 32 bytes of X,
         // which follow the old marker at index 1. Y is dropped, making 34 bytes.
         bits = std::string(1, '\0') + '\x02' + bits.substr(2, 32);
       }),
       "x509: invalid elliptic curve public key: point is not in "
       "uncompressed form"},
      {"Ed25519 key of 31 bytes", "ed25519.crt",
       Edit([](Node& c) { KeyBits(c).content.pop_back(); }),
       "x509: invalid Ed25519 public key"},
      {"extension twice", "ec.crt", Edit([](Node& c) {
         Node& extensions = Field(c, kExtensions)[0];
         // Added directly to the list, since PutExtension would replace the extension with its own
         // copy and leave no duplicate.
         extensions.children.push_back(extensions[0]);
       }),
       "x509: certificate contains duplicate extensions"},
      {"key usage an INTEGER", "ec.crt", Edit([](Node& c) {
         // Key usage is a BIT STRING of flags, so an INTEGER has the wrong type whatever its
         // value.
         PutExtension(c, der::Extension("2.5.29.15", der::Integer(5)));
       }),
       "x509: invalid key usage"},
      {"extended key usage of an INTEGER", "ec.crt", Edit([](Node& c) {
         PutExtension(
             c, der::Extension("2.5.29.37", der::Sequence({der::Integer(1)})));
       }),
       "x509: invalid extended key usage"},
      {"basic constraints in the wrong order", "rsa.crt", Edit([](Node& c) {
         // The CA flag has to come before the path length. Both elements are valid on their own,
         // and only their order is wrong.
         PutExtension(c, der::Extension("2.5.29.19",
                                        der::Sequence({der::Integer(1),
                                                       der::Boolean(true)})));
       }),
       "x509: invalid basic constraints"},
      {"name constraints empty", "ec.crt", Edit([](Node& c) {
         // Name constraints must permit or exclude something, so the SEQUENCE is well formed but
         // may not be empty.
         PutExtension(c, der::Extension("2.5.29.30", der::Sequence({})));
       }),
       "x509: invalid name constraints"},
      {"subject key identifier a NULL", "rsa.crt", Edit([](Node& c) {
         PutExtension(c, der::Extension("2.5.29.14", der::Null()));
       }),
       "x509: invalid subject key identifier"},
      {"authority key identifier with a field twice", "rsa.crt",
       Edit([](Node& c) {
         // Tag 0x80 is the key identifier, which may appear once at most. A reader that stopped
         // after the first would miss the second.
         PutExtension(
             c, der::Extension("2.5.29.35",
                               der::Sequence({der::Primitive(0x80, "a"),
                                              der::Primitive(0x80, "b")})));
       }),
       "x509: invalid authority key identifier"},
      {"CRL distribution point of an INTEGER", "ec.crt", Edit([](Node& c) {
         PutExtension(
             c, der::Extension("2.5.29.31", der::Sequence({der::Integer(1)})));
       }),
       "x509: invalid CRL distribution points"},
      {"policy of an INTEGER", "ec.crt", Edit([](Node& c) {
         // The inner SEQUENCE is there as it should be, but a policy has to begin with an OID.
         PutExtension(
             c,
             der::Extension("2.5.29.32",
                            der::Sequence({der::Sequence({der::Integer(1)})})));
       }),
       "x509: invalid certificate policies"},
      {"access description without its location", "ec.crt", Edit([](Node& c) {
         // An access description is a method followed by a location. Here the method, OCSP, stands
         // alone.
         PutExtension(c, der::Extension("1.3.6.1.5.5.7.1.1",
                                        der::Sequence({der::Sequence({der::Oid(
                                            "1.3.6.1.5.5.7.48.1")})})));
       }),
       "x509: invalid authority information access"},
      {"alternative names not a SEQUENCE", "ec.crt", Edit([](Node& c) {
         // The DNS name inside is a good one and only the outer tag is wrong, so the reason is the
         // general text without a detail about a name.
         PutExtension(c, der::Extension(
                             "2.5.29.17",
                             der::Set({der::Primitive(0x82, "example.com")})));
       }),
       kInvalidSan},
      {"alternative DNS name with a control byte", "ec.crt", Edit([](Node& c) {
         PutExtension(c,
                      SubjectAltNames({der::Primitive(0x82, "a\x01.example")}));
       }),
       kInvalidSan + ": DNS name is not printable ASCII"},
      {"alternative e-mail address with DEL", "ec.crt", Edit([](Node& c) {
         // DEL is 0x7F, which is within ASCII but not printable, so a check for the high bit alone
         // would let it through.
         PutExtension(
             c, SubjectAltNames({der::Primitive(0x81, "ops\x7F@example.com")}));
       }),
       kInvalidSan + ": e-mail address is not printable ASCII"},
      {"alternative IP address of 5 bytes", "ed25519.crt", Edit([](Node& c) {
         // Five bytes are neither an IPv4 address of 4 nor an IPv6 address of 16.
         PutExtension(c, SubjectAltNames(
                             {der::Primitive(0x87, "\x01\x02\x03\x04\x05")}));
       }),
       kInvalidSan + ": IP address is not 4 or 16 bytes"},
      {"alternative URI with a space", "ec.crt", Edit([](Node& c) {
         PutExtension(c, SubjectAltNames(
                             {der::Primitive(0x86, "http://exa mple.com/")}));
       }),
       kInvalidSan + ": invalid URI: invalid host"},
      {"issuer value an INTEGER", "ec.crt",
       Edit([](Node& c) { Field(c, kIssuer) = CommonName(der::Integer(1)); }),
       "x509: invalid issuer: unsupported string type"},
      {"subject value a UniversalString", "rsa.crt", Edit([](Node& c) {
         // A UniversalString takes four bytes for each character, so the length is right and the
         // type alone is the reason.
         Field(c, kSubject) =
             CommonName(der::Primitive(0x1C, std::string(4, 'a')));
       }),
       "x509: invalid subject: unsupported string type"},
      {"PrintableString with an underscore", "ec.crt", Edit([](Node& c) {
         // PrintableString has a small set of characters, and the underscore is not in it although
         // it prints.
         Field(c, kSubject) = CommonName(der::Primitive(0x13, "a_b"));
       }),
       "x509: invalid subject: invalid PrintableString"},
      {"IA5String with a high byte", "ec.crt", Edit([](Node& c) {
         Field(c, kIssuer) = CommonName(der::Primitive(0x16, "a\x80"));
       }),
       "x509: invalid issuer: invalid IA5String"},
      {"NumericString with a letter", "ed25519.crt", Edit([](Node& c) {
         Field(c, kSubject) = CommonName(der::Primitive(0x12, "12a"));
       }),
       "x509: invalid subject: invalid NumericString"},
      {"UTF8String overlong", "rsa.crt", Edit([](Node& c) {
         // The bytes C0 80 spell U+0000 in two bytes where one is enough, a form that UTF-8
         // forbids.
         Field(c, kSubject) = CommonName(der::Primitive(0x0C, "a\xC0\x80"));
       }),
       "x509: invalid subject: invalid UTF8String"},
      {"BMPString of odd length", "ec.crt", Edit([](Node& c) {
         // A BMPString takes two bytes for each character, so three bytes leave half a character
         // over.
         Field(c, kSubject) =
             CommonName(der::Primitive(0x1E, std::string(3, 'a')));
       }),
       "x509: invalid subject: invalid BMPString"},
      {"BMPString with a surrogate pair", "ed25519.crt", Edit([](Node& c) {
         // D83D DE00 is the UTF-16 pair for U+1F600, beyond what a BMPString can hold. Its length
         // is even, so this differs from the case before. The bytes are given as a list because
         // one is zero and would end a string literal.
         Field(c, kSubject) = CommonName(
             der::Primitive(0x1E, der::Bytes({0xD8, 0x3D, 0xDE, 0x00})));
       }),
       "x509: invalid subject: invalid BMPString"},
      {"alternative name of an undefined kind", "rsa.crt", Edit([](Node& c) {
         // The kinds of alternative name are numbered 0 to 8, and 0x89 is number 9.
         PutExtension(c, SubjectAltNames({der::Primitive(0x89, "x")}));
       }),
       kInvalidSan},
      {"version 4", "rsa.crt",
       Edit([](Node& c) { Field(c, kVersion)[0] = der::Integer(3); }),
       "x509: invalid version"},
      {"signature algorithms that differ", "ec.crt",
       Edit([](Node& c) { c[1][0] = der::Oid("1.2.840.10045.4.3.3"); }),
       "x509: inner and outer signature algorithm identifiers don't match"},
      {"trailing data", "ed25519.crt",
       [](Node c) { return der::Encode(c) + '\0'; }, "x509: trailing data"},
      {"expiry in month 13", "ec.crt",
       Edit([](Node& c) { Field(c, kValidity)[1].content = "361301000000Z"; }),
       "x509: malformed validity"},
      {"start on 29 February 2021", "rsa.crt",
       Edit([](Node& c) { Field(c, kValidity)[0].content = "210229000000Z"; }),
       "x509: malformed validity"},
  };
}

// Each refused certificate, among good ones, stops the tool with the strict
// reader's message; the checker names its entry with the same message.
TEST(CheckTest, EachClassOfRefusedCertificate) {
  for (const CertificateCase& c : RefusedCertificates()) {
    // From the fixture's PEM to DER to a tree, through the case's change, and back to DER.
    // PemBlock below wraps the result again, as a record holds PEM.
    const std::string der = c.make(
        der::Parse(platform::testutil::PemBlockDer(ReadFixture(c.fixture))));
    Entries entries = cleanEntries();
    // The refused certificate comes after the good ones of cleanEntries, so the tool has accepted
    // entries at hand when it stops and still must not write an output.
    entries.emplace_back(
        "acme/prod/certificates/refused.json",
        certificateJSON(platform::testutil::PemBlock("CERTIFICATE", der),
                        "prod"));
    expectBothStop({c.name, "backup.tar", MakeArchive("tar", entries),
                    "acme/prod/certificates/refused.json",
                    "unable to generate new archive: unable to parse old ACME "
                    "certificate: " +
                        c.reason});
  }
}

// The fixtures as they are pass, so each case above fails by its edit alone.
TEST(CheckTest, TheFixturesThemselvesMigrate) {
  for (const char* fixture : {"rsa.crt", "ec.crt", "ed25519.crt"}) {
    // The fixture takes the same way through Parse, Encode and PemBlock as the refused ones, only
    // without an edit. That rules out the helpers as the cause of a refusal.
    const std::string pem = platform::testutil::PemBlock(
        "CERTIFICATE", der::Encode(der::Parse(platform::testutil::PemBlockDer(
                           ReadFixture(fixture)))));
    Entries entries = cleanEntries();
    entries.emplace_back("acme/prod/certificates/fixture.json",
                         certificateJSON(pem, "prod"));
    Scene scene("backup.zip", MakeArchive("zip", entries));
    // The tool must leave the archive itself as it was, since the checker reads the same file
    // next.
    EXPECT_EQ(0, runTool({"--archive", "backup.zip"}, scene.dir.path()).status)
        << fixture;
    const RunResult checker = runChecker({"backup.zip"}, scene.dir.path());
    EXPECT_EQ(0, checker.status) << fixture;
    EXPECT_EQ("", checker.out) << fixture;
  }
}

TEST(CheckTest, ACleanArchiveListsNothingAndExitsZero) {
  for (std::string type : {"tar", "zip"}) {
    Scene scene("backup." + type, MakeArchive(type, cleanEntries()));
    // The checker runs before the tool, while the folder is as Scene made it. The tool's run
    // further down succeeds and so replaces the earlier outputs, which is why they are not
    // compared after it.
    const std::vector<std::string> before = scene.names();
    const RunResult checker = runChecker({"backup." + type}, scene.dir.path());
    EXPECT_EQ(0, checker.status) << type;
    EXPECT_EQ("", checker.out) << type;
    // The summary goes to standard error even when there is nothing to list, so standard output
    // stays empty for a clean archive.
    EXPECT_EQ(
        "0 entries would stop the migration; 0 certificates would not be "
        "migrated\n",
        checker.err);
    EXPECT_EQ(before, scene.names());
    // The tool agrees: it migrates the archive.
    const RunResult tool =
        runTool({"--archive", "backup." + type}, scene.dir.path());
    EXPECT_EQ(0, tool.status) << tool.err;
  }
}

TEST(CheckTest, ACertificateOfNoAccountIsANoteAndExitsZero) {
  Entries entries = cleanEntries();
  // Neither the directory nor the owner old belongs to an account in cleanEntries. The certificate
  // itself is valid, so only the missing account keeps it from being migrated.
  entries.emplace_back("acme/old/certificates/x7k9.json",
                       certificateJSON(ReadFixture("ec.crt"), "old"));
  Scene scene("backup.tar", MakeArchive("tar", entries));
  const RunResult checker = runChecker({"backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status);
  EXPECT_EQ(
      "acme/old/certificates/x7k9.json: note: not migrated: no account is "
      "named \"old\"\n",
      checker.out);
  // The note is counted apart from the entries that stop a migration, so the status stays 0. The
  // count of one also takes the singular form.
  EXPECT_EQ(
      "0 entries would stop the migration; 1 certificate would not be "
      "migrated\n",
      checker.err);
}

TEST(CheckTest, CommandLineErrorsPrintTheUsageAndExitTwo) {
  // The checker stands beside the tool under the same path with -check added. ACME_MIGRATE_BIN
  // must be set, as a string cannot be made from a null pointer.
  const std::string binary =
      std::string(std::getenv("ACME_MIGRATE_BIN")) + "-check";
  const std::string usage =
      "Usage of " + binary + ":\n  " + binary + " ARCHIVE\n";
  // Flags end at the first plain argument, so -x after a.tar is one argument too many, while -x
  // before it is an unknown flag. Asking for help gives no message of its own, but still prints
  // the usage to standard error with status 2.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "missing archive argument\n"},
      {{"a.tar", "b.tar"}, "unexpected argument: b.tar\n"},
      {{"a.tar", "-x"}, "unexpected argument: -x\n"},
      {{"-x", "a.tar"}, "flag provided but not defined: -x\n"},
      {{"---x"}, "bad flag syntax: ---x\n"},
      {{"-h"}, ""},
      {{"--help", "a.tar"}, ""},
  };
  // Left empty: none of the archives named exists, so the expected messages also show that the
  // command line is judged before a file is opened.
  TempDir dir;
  for (const Case& c : cases) {
    const RunResult checker = runChecker(c.args, dir.path());
    EXPECT_EQ(2, checker.status) << c.message;
    EXPECT_EQ(c.message + usage, checker.err);
    EXPECT_EQ("", checker.out);
  }
  EXPECT_TRUE(FolderNames(dir.path()).empty());
}

// A list that cannot be written whole must not pass for a short one.
TEST(CheckTest, AListThatCannotBeWrittenIsAFailure) {
  // A version 2 archive gives the checker a line to write. A clean one would list nothing, and
  // there would be no write to fail.
  Scene scene("backup.tar",
              MakeArchive("tar", with(cleanEntries(), "version", "2")));
  const std::string checker =
      std::string(std::getenv("ACME_MIGRATE_BIN")) + "-check";
  // Writes to /dev/full fail for lack of space. The checker's standard error goes to a file, so
  // the command's own output is just the status from echo. The paths stand in single quotes and
  // must not contain one.
  const platform::testutil::CommandResult run = platform::testutil::RunCommand(
      "cd '" + scene.dir.path() + "' && '" + checker +
      "' backup.tar >/dev/full 2>'" + scene.dir.file("stderr") + "'; echo $?");
  EXPECT_EQ("1\n", run.output);
  // The status would be 1 for the listed entry alone, so this message is what proves that the
  // failed write was noticed. It is all that standard error holds; no summary follows a list that
  // was lost.
  EXPECT_EQ("unable to write the list to standard output\n",
            ReadFile(scene.dir.file("stderr")));
}

TEST(CheckTest, AnArchiveNamedWithADashFollowsTheEndOfFlags) {
  Scene scene("-backup.tar", MakeArchive("tar", cleanEntries()));
  // Without the two dashes the name would be taken for a flag and refused, as -x is above.
  const RunResult checker = runChecker({"--", "-backup.tar"}, scene.dir.path());
  EXPECT_EQ(0, checker.status) << checker.err;
  EXPECT_EQ("", checker.out);
}

}  // namespace
