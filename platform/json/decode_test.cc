/*
 * Exercises table-driven decoding from whole documents down to name matching. Small records with
 * constexpr field tables are decoded from literal JSON, then compared as a whole or member by
 * member, and failures are compared by their exact message. Sample covers the general field kinds,
 * while Blob and Pair cover byte strings that may stay views of the document. Tests that expect
 * views keep the document in a named string or a literal, because the decoded record points into
 * it.
 */
#include "platform/json/decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/base64.h"
#include "platform/json/fold.h"
#include "platform/testutil/views.h"

namespace platform::json {
namespace {

// Serves as the nested record in three roles: required, optional and list element. The defaulted
// comparison lets a test check a whole record at once.
struct Inner {
  std::string Name;
  bool Flag = false;
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Keeps the raw text it is handed, to show what reaches UnmarshalJSON.
struct RawHolder {
  std::string raw;
  Error UnmarshalJSON(std::string_view text) {
    // Copies the text into an owned string, so nothing here depends on the document afterwards.
    raw = text;
    return {};
  }
  friend bool operator==(const RawHolder&, const RawHolder&) = default;
};

// The member order matters: Filled and the expected values below are aggregate initializers that
// fill the members by position.
struct Sample {
  std::string Text;
  bool Truth = false;
  std::optional<std::string> Bytes;
  std::vector<std::string> List;
  std::string Raw;
  Inner Required;
  std::optional<Inner> Optional;
  std::vector<Inner> Records;
  RawHolder Custom;
  friend bool operator==(const Sample&, const Sample&) = default;
};

constexpr Field kInnerFields[] = {
    {"Name", TextField<&Inner::Name>},
    {"Flag", BoolField<&Inner::Flag>},
};
// Passed by reference as a template argument to the nested field readers below, which requires an
// object with static storage duration, as a constexpr variable at namespace scope has.
constexpr RecordType kInner = {"Inner", kInnerFields};

constexpr Field kSampleFields[] = {
    {"Text", TextField<&Sample::Text>},
    {"Truth", BoolField<&Sample::Truth>},
    {"Bytes", BytesField<&Sample::Bytes>},
    {"List", TextListField<&Sample::List>},
    {"Raw", RawField<&Sample::Raw>},
    {"Required", RecordField<&Sample::Required, kInner>},
    {"Optional", OptionalRecordField<&Sample::Optional, kInner>},
    {"Records", RecordListField<&Sample::Records, kInner>},
    {"Custom", UnmarshalerField<&Sample::Custom>},
};
constexpr RecordType kSample = {"Sample", kSampleFields};

// Gives each member of Sample a value other than its default, so a member that null leaves alone
// can be told from one that null resets.
Sample Filled() {
  return Sample{"t",
                true,
                "b",
                {"l"},
                "1",
                {"n", true},
                Inner{"o", true},
                {Inner{"r", false}},
                {"2"}};
}

TEST(Decode, ReadsEveryKind) {
  const std::string document = R"({
    "Text": "a\u003cb", "Truth": true, "Bytes": "AAE=", "List": ["x", null],
    "Raw": { "k" : [1, 2] }, "Required": {"Name": "r"},
    "Optional": {}, "Records": [{"Flag": true}, null], "Custom": "1s"
  })";
  auto got = Decode<Sample>(Document::Transient(document), kSample);
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  const Sample want{"a<b",
                    true,
                    std::string("\0\1", 2),
                    {"x", ""},
                    R"({ "k" : [1, 2] })",
                    {"r", false},
                    Inner{},
                    {Inner{"", true}, Inner{}},
                    {R"("1s")"}};
  EXPECT_EQ(want, *got);
}

TEST(Decode, NullRulesPerKind) {
  Sample sample = Filled();
  const std::string document = R"({"Text":null,"Truth":null,"Bytes":null,
      "List":null,"Raw":null,"Required":null,"Optional":null,"Records":null,
      "Custom":null})";
  ASSERT_FALSE(DecodeDocument(Document::Transient(document), &sample, kSample));
  // Begins from the same filled record and applies just the changes null makes, so Text, Truth and
  // Required are checked to be unchanged.
  Sample want = Filled();
  want.Bytes.reset();
  want.List.clear();
  want.Raw = "null";
  want.Optional.reset();
  want.Records.clear();
  want.Custom.raw = "null";
  EXPECT_EQ(want, sample);

  // A top-level null returns from the record read before any member is touched. The blanks around
  // it are allowed, also by the check for trailing data that follows.
  Sample untouched = Filled();
  ASSERT_FALSE(
      DecodeDocument(Document::Transient(" null "), &untouched, kSample));
  EXPECT_EQ(Filled(), untouched);
}

// Separates present but empty from absent: "" gives an empty string inside the optional and {} a
// default Inner, while a document without members leaves both optionals unset.
TEST(Decode, EmptyValuesArePresent) {
  auto got = Decode<Sample>(
      Document::Transient(R"({"Bytes":"","Optional":{}})"), kSample);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::optional<std::string>(""), got->Bytes);
  EXPECT_EQ(std::optional<Inner>(Inner{}), got->Optional);
  auto missing = Decode<Sample>(Document::Transient("{}"), kSample);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(Sample{}, *missing);
}

// Only the named constructors make a document: neither a plain view nor a
// flag can stand for one that lasts.
static_assert(std::is_constructible_v<Decoder, Document>);
static_assert(!std::is_convertible_v<std::string_view, Document>);
static_assert(!std::is_constructible_v<Document, std::string_view>);
static_assert(!std::is_constructible_v<Document, std::string_view, bool>);
static_assert(!std::is_constructible_v<Decoder, std::string_view>);
static_assert(!std::is_constructible_v<Decoder, std::string_view, bool>);

struct Blob {
  Base64Bytes Data;
};
constexpr Field kBlobFields[] = {{"Data", Base64Field<&Blob::Data>}};
constexpr RecordType kBlob = {"Blob", kBlobFields};

// A byte string keeps a view of its text only when the document lasts and
// the text is its own canonical Base64; otherwise it holds the decoded
// bytes. Either way it stands for the same bytes and the same canonical text.
TEST(Decode, OnlyALastingDocumentLendsItsBase64Text) {
  const struct {
    std::string name;
    Document (*document)(std::string_view);
    std::string member;  // the value of Data
    bool view;           // kept as a view of the document
    std::string bytes, encoded;
  } cases[] = {
      {"canonical, lasting", Document::Lasting, R"("QUJD")", true, "ABC",
       "QUJD"},
      {"canonical, transient", Document::Transient, R"("QUJD")", false, "ABC",
       "QUJD"},
      {"unused bits set, lasting", Document::Lasting, R"("QUJ=")", false, "AB",
       "QUI="},
      {"an escape, lasting", Document::Lasting, R"("QUJ\u0044")", false, "ABC",
       "QUJD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must outlive got: in the lasting case the value is a view into this string.
    const std::string document = R"({"Data":)" + c.member + "}";
    auto got = Decode<Blob>(c.document(document), kBlob);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    ASSERT_TRUE(got->Data.has_value());
    EXPECT_EQ(c.view, got->Data.IsText());
    std::string scratch;
    // Both calls can share scratch, because whichever form the value holds, only one of them
    // writes to it: Encoded for bytes, Decoded for text.
    const std::string_view encoded = got->Data.Encoded(scratch);
    EXPECT_EQ(c.encoded, encoded);
    EXPECT_EQ(c.view, platform::testutil::ViewsInto(encoded, document));
    EXPECT_EQ(c.bytes, got->Data.Decoded(scratch));
  }
}

struct Pair {
  Base64Bytes Decoded;  // decoded as it is read
  Base64Bytes Checked;  // only checked where it may stay text
};
constexpr Field kPairFields[] = {
    {"Decoded", DecodedBase64Field<&Pair::Decoded>},
    {"Checked", Base64Field<&Pair::Checked>},
};
constexpr RecordType kPair = {"Pair", kPairFields};

// A byte string decoded as it is read is kept in the same form as one that
// is only checked, and leaves its bytes in the caller's buffer: those of the
// member that stands, whatever the form, and none for null. The buffer is
// emptied first, so nothing of an earlier read stays.
TEST(Decode, ADecodedByteStringLeavesItsBytesInTheBuffer) {
  // The keys decoded and DECODED fold to Decoded, so those cases read one member twice and the
  // later value decides both the form and the buffer. The \n in the raw literals is a JSON escape
  // that becomes a line feed, which Base64 skips but which makes the text non-canonical. In the
  // last case Checked is kept as a view without being decoded, so the buffer still holds ABC from
  // Decoded.
  const struct {
    std::string name;
    Document (*document)(std::string_view);
    std::string members;
    bool present;  // Decoded is present
    bool view;     // and kept as a view of the document
    std::string bytes;
  } cases[] = {
      {"canonical, lasting", Document::Lasting, R"("Decoded":"QUJD")", true,
       true, "ABC"},
      {"canonical, transient", Document::Transient, R"("Decoded":"QUJD")", true,
       false, "ABC"},
      {"unused bits set, lasting", Document::Lasting, R"("Decoded":"QUJ=")",
       true, false, "AB"},
      {"an escaped line break, lasting", Document::Lasting,
       R"("Decoded":"QU\nJD")", true, false, "ABC"},
      {"an escape, lasting", Document::Lasting, R"("Decoded":"QUJ\u0044")",
       true, false, "ABC"},
      {"absent", Document::Lasting, R"("Checked":"QUJD")", false, false, ""},
      {"null", Document::Lasting, R"("Decoded":null)", false, false, ""},
      {"null after text", Document::Lasting,
       R"("Decoded":"QUJD","decoded":null)", false, false, ""},
      {"text after bytes", Document::Lasting,
       R"("Decoded":"QQ\n==","DECODED":"QUJD")", true, true, "ABC"},
      {"bytes after text", Document::Lasting,
       R"("Decoded":"QUJD","decoded":"QQ\n==")", true, false, "A"},
      {"a checked member after it", Document::Lasting,
       R"("Decoded":"QUJD","Checked":"QUI=")", true, true, "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = "{" + c.members + "}";
    // Old content, so a case that expects an empty buffer fails unless the decoder clears it.
    std::string decoded = "from an earlier read";
    auto got = Decode<Pair>(c.document(document), kPair, &decoded);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(c.bytes, decoded);
    ASSERT_EQ(c.present, got->Decoded.has_value());
    // Null and missing members end here, as an absent value has neither a form nor bytes to
    // compare.
    if (!c.present) continue;
    EXPECT_EQ(c.view, got->Decoded.IsText());
    std::string scratch;
    EXPECT_EQ(c.view, platform::testutil::ViewsInto(
                          got->Decoded.Encoded(scratch), document));
    EXPECT_EQ(c.bytes, got->Decoded.Decoded(scratch));
  }
}

// Its failures are those of any byte string, at the same point of the
// document: a member before it fails first, a syntax error anywhere wins.
TEST(Decode, ADecodedByteStringFailsAsAnyOther) {
  // With two bad members the first in document order is reported: Checked fails at byte 3 before
  // Decoded is read. The last document breaks off after its comma, so although the Base64 error
  // comes up first, the syntax error replaces it.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Decoded":"QQ="})", "illegal base64 data at input byte 3"},
      {R"({"Decoded":"QU JD"})", "illegal base64 data at input byte 2"},
      {R"({"Decoded":[]})",
       "json: cannot unmarshal array into field Pair.Decoded of type []byte"},
      {R"({"Checked":"QQ=","Decoded":"QU JD"})",
       "illegal base64 data at input byte 3"},
      {R"({"Checked":1,"Decoded":"QU JD"})",
       "json: cannot unmarshal number into field Pair.Checked of type []byte"},
      {R"({"Decoded":"QU JD",)", "unexpected end of JSON input"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    // Both lifetimes must give the same message, although Checked takes different paths: a lasting
    // document has its text tested for canonical form before it is decoded, a transient one goes
    // straight to the decode.
    for (auto* make : {Document::Transient, Document::Lasting}) {
      std::string decoded;
      auto got = Decode<Pair>(make(document), kPair, &decoded);
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(message, got.error().Message());
    }
  }
  // Without a buffer of the caller's, the decoder uses its own.
  auto got = Decode<Pair>(Document::Lasting(R"({"Decoded":"QUJD"})"), kPair);
  ASSERT_TRUE(got.has_value());
  // The view stays valid because the document is a string literal, which lasts for the whole
  // program.
  EXPECT_TRUE(got->Decoded.IsText());
}

TEST(Decode, NamesMatchExactlyFirstThenByFolding) {
  // Hides the Pair declared above for the rest of this test, as the local kPair does with the
  // outer table.
  struct Pair {
    std::string lower;
    std::string upper;
  };
  // Static, because the constexpr RecordType below holds a span of this array, and a constant
  // expression may only point to objects with static storage duration.
  static constexpr Field kFields[] = {
      {"key", TextField<&Pair::lower>},
      {"KEY", TextField<&Pair::upper>},
  };
  static constexpr RecordType kPair = {"Pair", kFields};
  // KEY takes the second field although the first would fold to it, since exact matches are tried
  // over the whole table first. The Kelvin sign folds to k, so that name finds key. An accented e
  // does not fold to a plain one, so that member is skipped as unknown. The last name carries a
  // JSON escape for y, which is resolved before the lookup.
  const struct {
    std::string document;
    std::string lower;
    std::string upper;
  } cases[] = {
      {R"({"KEY":"u"})", "", "u"},
      {R"({"key":"l"})", "l", ""},
      {R"({"Key":"f"})", "f", ""},  // first field that folds
      {"{\"\u212Aey\":\"kelvin\"}", "kelvin", ""},
      {"{\"k\u00e9y\":\"no\"}", "", ""},
      {R"({"ke\u0079":"escaped"})", "escaped", ""},
  };
  for (const auto& c : cases) {
    auto got = Decode<Pair>(Document::Transient(c.document), kPair);
    ASSERT_TRUE(got.has_value()) << c.document;
    EXPECT_EQ(c.lower, got->lower) << c.document;
    EXPECT_EQ(c.upper, got->upper) << c.document;
  }
}

TEST(EqualFold, SimpleCaseFolding) {
  // Some equal pairs differ in UTF-8 length: k is one byte and the Kelvin sign three, so unequal
  // sizes alone cannot rule out a match. The bytes \xff and \xfe are not valid UTF-8 and match
  // just themselves. '[' and '{' differ by 0x20, as ASCII upper and lower case do, so a fold that
  // merely flips that bit would wrongly join them.
  const struct {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"CAServer", "caserver", true},
      {"k", "\u212A", true},       // KELVIN SIGN
      {"S", "\u017F", true},       // LONG S
      {"\u00e9", "\u00c9", true},  // Latin-1
      {"\u03c3", "\u03c2", true},  // sigma and final sigma
      {"\u0436", "\u0416", true},  // Cyrillic zhe
      {"\u0101", "\u0100", true},  // Latin Extended-A
      {"\xff", "\xff", true},
      {"\xff", "\xfe", false},
      {"\u00e9", "e", false},
      {"ab", "a", false},
      {"[", "{", false},  // only letters fold
  };
  for (const auto& c : cases) {
    // Compared in both orders, since the result must not depend on which side holds the key.
    EXPECT_EQ(c.equal, EqualFold(c.a, c.b)) << c.a << " " << c.b;
    EXPECT_EQ(c.equal, EqualFold(c.b, c.a)) << c.b << " " << c.a;
  }
}

// The second optional object sets only Flag, and Name survives from the first, because an optional
// record that is already present is read into again, not rebuilt. The list is cleared before its
// new elements are read, so 1 and 2 are gone.
TEST(Decode, RepeatedMembersApplyInOrder) {
  auto got = Decode<Sample>(
      Document::Transient(
          R"({"text":"a","TEXT":"b","List":["1","2"],"list":["3"],
          "Optional":{"Name":"n"},"optional":{"Flag":true},
          "Bytes":"QQ==","Bytes":null,"Truth":true,"Truth":false})"),
      kSample);
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ("b", got->Text);
  EXPECT_EQ(std::vector<std::string>{"3"}, got->List);  // a list is replaced
  EXPECT_EQ(std::optional<Inner>(Inner{"n", true}), got->Optional);  // merged
  EXPECT_EQ(std::nullopt, got->Bytes);
  EXPECT_FALSE(got->Truth);
}

TEST(Decode, UnknownMembersAreSkippedButChecked) {
  auto got = Decode<Sample>(
      Document::Transient(
          R"({"Unknown":{"deep":[1,{"x":null}]},"Text":"kept","Other":[]})"),
      kSample);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ("kept", got->Text);

  // The skipped member still has to be valid JSON. The '[' is byte 11 and tru fills 12 to 14, so
  // the ']' found in place of the missing e is byte 15.
  auto bad = Decode<Sample>(
      Document::Transient(R"({"Unknown":[tru],"Text":"x"})"), kSample);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(
      "invalid character ']' in literal true (expecting 'e') at offset 15",
      bad.error().Message());
}

TEST(Decode, WrongTypesFail) {
  // A wrong list element is reported under the list's own field but with the element's type,
  // string instead of []string. A wrong member of a nested record is named by that record, so the
  // bad Flag is Inner.Flag, not Sample.Records. At the top level there is no field to name yet.
  // The last case has the right JSON type and fails in the Base64 decode.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Text":1})",
       "json: cannot unmarshal number into field Sample.Text of type string"},
      {R"({"Truth":"true"})",
       "json: cannot unmarshal string into field Sample.Truth of type bool"},
      {R"({"Bytes":[]})",
       "json: cannot unmarshal array into field Sample.Bytes of type []byte"},
      {R"({"List":"a"})",
       "json: cannot unmarshal string into field Sample.List of type "
       "[]string"},
      {R"({"List":[1]})",
       "json: cannot unmarshal number into field Sample.List of type string"},
      {R"({"Required":[]})",
       "json: cannot unmarshal array into field Sample.Required of type "
       "Inner"},
      {R"({"Optional":true})",
       "json: cannot unmarshal bool into field Sample.Optional of type Inner"},
      {R"({"Records":{}})",
       "json: cannot unmarshal object into field Sample.Records of type "
       "[]Inner"},
      {R"({"Records":[{"Flag":0}]})",
       "json: cannot unmarshal number into field Inner.Flag of type bool"},
      {R"([])", "json: cannot unmarshal array into value of type Sample"},
      {R"("x")", "json: cannot unmarshal string into value of type Sample"},
      {R"({"Bytes":"QQ="})", "illegal base64 data at input byte 3"},
  };
  for (const auto& [document, message] : cases) {
    auto got = Decode<Sample>(Document::Transient(document), kSample);
    ASSERT_FALSE(got.has_value()) << document;
    EXPECT_EQ(message, got.error().Message()) << document;
  }
}

TEST(Decode, SyntaxErrorsWinAndTrailingDataFails) {
  // The first two documents also hold a number where text belongs, and the syntax error must win
  // over it. In the third the record itself reads well, and the failure comes from the check for
  // trailing data: the object fills bytes 0 to 11, so the second '{' is at offset 12. An empty
  // document fails at the first look for a value.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Text":1,)", "unexpected end of JSON input"},
      {R"({"Text":1} x)",
       "invalid character 'x' after top-level value at offset 11"},
      {R"({"Text":"a"}{})",
       "invalid character '{' after top-level value at offset 12"},
      {"", "unexpected end of JSON input"},
  };
  for (const auto& [document, message] : cases) {
    auto got = Decode<Sample>(Document::Transient(document), kSample);
    ASSERT_FALSE(got.has_value()) << document;
    EXPECT_EQ(message, got.error().Message()) << document;
  }
}

}  // namespace
}  // namespace platform::json
