/*
 * Checks the reader against small literal documents, mostly through tables that pair an input with
 * its expected outcome. An Error tests true when something failed, so EXPECT_FALSE around
 * Validate, BeginObject or Finish asserts success. Besides accepted and refused grammar, the tests
 * pin down the exact message texts with their offsets, the decoding of escapes and bad UTF-8, and
 * whether a returned view points into the document.
 */
#include "platform/json/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testutil/views.h"

namespace platform::json {
namespace {

// The last document nests exactly kMaxDepth arrays, the deepest input allowed; the refusal table
// below holds the same case with one bracket more.
TEST(Validate, AcceptsDocuments) {
  const std::string documents[] = {
      "0",
      "-0.5e+10",
      "1E-2",
      " \t\r\n{\"a\" : [1, true, false, null, \"x\", {}, []]} \n",
      "\"\\u00e9\\/\"",
      std::string(10000, '[') + std::string(10000, ']'),
  };
  for (const std::string& document : documents) {
    EXPECT_FALSE(Validate(document)) << document;
  }
}

// Whole messages are compared, so a change of wording or of the place where the cursor stops shows
// up here. Input that merely ends too early gets the fixed message without an offset, even in the
// middle of a literal or an exponent. For 01 the complaint comes from Finish, since the number
// already ended after the zero.
TEST(Validate, RefusesWithPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end of JSON input"},
      {"  ", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"1e+", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value at offset 0"},
      {"'a'",
       "invalid character '\\'' looking for beginning of value at offset 0"},
      {"{} x", "invalid character 'x' after top-level value at offset 3"},
      {"01", "invalid character '1' after top-level value at offset 1"},
      {"[1,]",
       "invalid character ']' looking for beginning of value at "
       "offset 3"},
      {"{\"a\" 1}", "invalid character '1' after object key at offset 5"},
      {"{\"a\":1 \"b\":2}",
       "invalid character '\"' after object key:value pair at offset 7"},
      {"{\"a\":1,}",
       "invalid character '}' looking for beginning of object key string at "
       "offset 7"},
      {"{1:2}",
       "invalid character '1' looking for beginning of object key string at "
       "offset 1"},
      {"[1 2]", "invalid character '2' after array element at offset 3"},
      {"trux",
       "invalid character 'x' in literal true (expecting 'e') at offset 3"},
      {"nul", "unexpected end of JSON input"},
      {"-x", "invalid character 'x' in numeric literal at offset 1"},
      {"1.x",
       "invalid character 'x' after decimal point in numeric literal at "
       "offset 2"},
      {"1ex",
       "invalid character 'x' in exponent of numeric literal at offset 2"},
      {"\"a\nb\"", "invalid character '\\n' in string literal at offset 2"},
      {"\"\\x\"", "invalid character 'x' in string escape code at offset 2"},
      {"\"\\u12g4\"",
       "invalid character 'g' in \\u hexadecimal character escape at offset "
       "5"},
      {std::string(10001, '['), "exceeded max depth at offset 10000"},
  };
  for (const auto& [document, message] : cases) {
    Error err = Validate(document);
    ASSERT_TRUE(err) << document;
    EXPECT_EQ(message, err.Message()) << document;
  }
}

// The raw literals pass their backslashes on to the reader, while the ordinary ones let C++
// escapes produce the actual bytes. In the case with two high surrogates before a low one, the
// first becomes U+FFFD and the second still forms a pair.
TEST(ReadString, DecodesText) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("\u00e9\u20AC")", "\u00e9\u20ac"},
      {"\"\u00e9\U0001F600\"", "\u00e9\U0001F600"},
      {R"("\ud83d\ude00")", "\U0001F600"},
      // Lone surrogates stand for U+FFFD; a following escape keeps its own
      // meaning.
      {R"("\ud83d")", "\ufffd"},
      {R"("\ud83dx")", "\ufffdx"},
      {R"("\ud83d\u0041")", "\ufffdA"},
      {R"("\ude00\ud83d")", "\ufffd\ufffd"},
      {R"("\ud83d\ud83d\ude00")", "\ufffd\U0001F600"},
      // Each byte outside valid UTF-8 is one U+FFFD.
      {"\"a\xff"
       "b\"",
       "a\ufffdb"},
      {"\"\xe2\x82\"", "\ufffd\ufffd"},
      {"\"\xc0\xaf\"", "\ufffd\ufffd"},
      {"\"\xed\xa0\x80\"", "\ufffd\ufffd\ufffd"},
      {"\"\xf4\x90\x80\x80\"", "\ufffd\ufffd\ufffd\ufffd"},
  };
  for (const auto& [document, text] : cases) {
    Reader reader(document);
    auto got = reader.ReadString();
    ASSERT_TRUE(got.has_value()) << document << ": " << got.error().Message();
    EXPECT_EQ(text, *got) << document;
    // Success here shows that the read left the cursor behind the closing quote, with nothing
    // unread.
    EXPECT_FALSE(reader.Finish());
  }
}

// The reader says whether the text is the document's own bytes, and is
// right about it.
TEST(ReadString, PlainTextIsAViewOfTheDocument) {
  const std::string document = R"(  "abc\u00e9")";
  Reader reader(document);
  // Starts with the opposite of the expected answer, so the check fails unless the reader writes
  // the flag. The second read likewise starts from the false left by the first.
  bool inDocument = true;
  auto escaped = reader.ReadString(&inDocument);
  ASSERT_TRUE(escaped.has_value());
  EXPECT_FALSE(inDocument);
  EXPECT_FALSE(platform::testutil::ViewsInto(*escaped, document));

  const std::string plain = "\"abc\u00e9\"";
  Reader plainReader(plain);
  auto view = plainReader.ReadString(&inDocument);
  ASSERT_TRUE(view.has_value());
  EXPECT_TRUE(inDocument);
  // The same address, one past the opening quote, proves that no copy was made; equal text alone
  // would not.
  EXPECT_EQ(plain.data() + 1, view->data());
}

TEST(Reader, WalksMembersAndSkipsValuesByTheirText) {
  // The escaped name has to come out as ab, while skipped values keep their inner spacing but lose
  // the white space around them.
  const std::string document =
      R"({"a\u0062":1, "list" : [ true ,{"x":[ ]} ], "n":null})";
  Reader reader(document);
  ASSERT_FALSE(reader.BeginObject());
  std::vector<std::pair<std::string, std::string>> members;
  while (true) {
    std::string_view name;
    auto more = reader.NextMember(name);
    ASSERT_TRUE(more.has_value()) << more.error().Message();
    if (!*more) break;
    // The name is copied because the next NextMember may reuse the buffer it points into.
    std::string key(name);
    auto raw = reader.Skip();
    ASSERT_TRUE(raw.has_value()) << raw.error().Message();
    members.emplace_back(key, std::string(*raw));
  }
  // The object has closed by now, so only the end of the document may remain.
  EXPECT_FALSE(reader.Finish());
  const std::vector<std::pair<std::string, std::string>> want = {
      {"ab", "1"}, {"list", R"([ true ,{"x":[ ]} ])"}, {"n", "null"}};
  EXPECT_EQ(want, members);
}

// A lone opening bracket or brace is enough, because Peek judges by the first byte and does not
// check the rest of the value. The space before null shows that white space is passed over first.
TEST(Reader, PeekGivesKinds) {
  const std::pair<std::string, Kind> cases[] = {
      {" null", Kind::kNull},  {"false", Kind::kBool}, {"-1", Kind::kNumber},
      {"\"\"", Kind::kString}, {"[", Kind::kArray},    {"{", Kind::kObject},
  };
  for (const auto& [document, kind] : cases) {
    Reader reader(document);
    auto got = reader.Peek();
    ASSERT_TRUE(got.has_value()) << document;
    EXPECT_EQ(kind, *got) << document;
  }
}

}  // namespace
}  // namespace platform::json
