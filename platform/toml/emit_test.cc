/*
 * Checks Emit in two ways: against exact expected text for layout, escapes and key quoting, and by
 * parsing its output with toml++ and comparing what comes back. The table kTexts serves both,
 * first as values with their written form, then as keys, values and header parts.
 */
#include "platform/toml/emit.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <string>

namespace platform::toml {
namespace {

using platform::document::Flag;
using platform::document::Integer;
using platform::document::List;
using platform::document::Map;
using platform::document::Text;

TEST(TomlEmitTest, Layout) {
  // tlsChallenge comes first in its mapping but must be written last, after the key lines, and
  // even an empty mapping gets its header.
  Mapping document{
      {"top", Text("root key first")},
      {"certificatesResolvers",
       Map({{"a.b-http",
             Map({{"acme", Map({{"tlsChallenge", Map({})},
                                {"email", Text("m@example.org")},
                                {"list", List({"192.0.2.1:53", "x"})},
                                {"empty", List({})},
                                {"delay", Integer(0)},
                                {"on", Flag(true)}})}})}})},
  };
  EXPECT_EQ(
      "top = \"root key first\"\n"
      "[certificatesResolvers]\n"
      "  [certificatesResolvers.\"a.b-http\"]\n"
      "    [certificatesResolvers.\"a.b-http\".acme]\n"
      "      email = \"m@example.org\"\n"
      "      list = [\"192.0.2.1:53\", \"x\"]\n"
      "      empty = []\n"
      "      delay = 0\n"
      "      on = true\n"
      "      [certificatesResolvers.\"a.b-http\".acme.tlsChallenge]\n",
      Emit(document));
  EXPECT_EQ("", Emit({}));
}

struct TextCase {
  std::string text;
  std::string written;
};

// The length of 6 keeps the NUL and the two bytes after it. The text with invalid UTF-8 must stay
// last, since the loops of the read-back test stop one entry short.
const TextCase kTexts[] = {
    {"plain", "\"plain\""},
    {"", "\"\""},
    {"q\"b\\s", "\"q\\\"b\\\\s\""},
    {"t\tn\nr\r", "\"t\\tn\\nr\\r\""},
    {std::string("nul\0\x1F\x7F", 6), "\"nul\\u0000\\u001F\\u007F\""},
    {"h\xC3\xA9\xF0\x9F\x98\x80", "\"h\xC3\xA9\xF0\x9F\x98\x80\""},
    {"bad\xFF", "\"bad\\u00FF\""},
};

TEST(TomlEmitTest, EscapesTexts) {
  for (const TextCase& c : kTexts) {
    EXPECT_EQ("v = " + c.written + "\n", Emit({{"v", Text(c.text)}}));
  }
  // Only the last key is bare; a space, a quote or an empty key forces quoting.
  EXPECT_EQ("\"a b\" = 1\n\"\" = 2\n\"q\\\"\" = 3\nA-z_0 = 4\n",
            Emit({{"a b", Integer(1)},
                  {"", Integer(2)},
                  {"q\"", Integer(3)},
                  {"A-z_0", Integer(4)}}));
}

// Texts, keys and header paths come back unchanged through toml++.
TEST(TomlEmitTest, ReadsBackWithTomlPlusPlus) {
  Mapping values, tables;
  for (size_t i = 0; i + 1 < std::size(kTexts); ++i) {  // all but invalid UTF-8
    values.push_back({kTexts[i].text, Text(kTexts[i].text)});
    tables.push_back({kTexts[i].text, Map({{"n", Integer(i)}})});
  }
  Mapping document{{"values", Map(values)},
                   {"tables", Map(tables)},
                   {"list", List({"a\"", "b\\"})}};
  const std::string written = Emit(document);
  ::toml::table read;
  // Parse errors arrive as exceptions here; catching them puts the emitted text into the failure
  // message.
  try {
    read = ::toml::parse(written);
  } catch (const ::toml::parse_error& e) {
    FAIL() << e.description() << "\n" << written;
  }
  for (size_t i = 0; i + 1 < std::size(kTexts); ++i) {
    const std::string& text = kTexts[i].text;
    const ::toml::table* v = read["values"].as_table();
    ASSERT_NE(nullptr, v);
    // The fallback differs from every text in the table, so a value that is not a string cannot
    // pass for the empty text.
    EXPECT_EQ(text, v->get(text)->value<std::string>().value_or("<missing>"));
    // Each table holds its own index as n, so a header path that led to the wrong table would
    // show; -1 is no index.
    EXPECT_EQ(static_cast<int64_t>(i),
              read["tables"][text]["n"].value<int64_t>().value_or(-1));
  }
  EXPECT_EQ("b\\", read["list"][1].value<std::string>().value_or(""));
}

}  // namespace
}  // namespace platform::toml
