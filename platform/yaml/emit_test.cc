/*
 * Checks the emitter in two ways: against exact expected bytes, and by giving its output to two
 * independent YAML readers, PyYAML in a child process and yaml-cpp in this one. A table of awkward
 * texts and a table of date look-alikes feed both kinds of test, while layout, explicit keys and
 * folding are pinned by small whole documents. Texts that PyYAML has read come back in
 * hexadecimal, one per line, so line breaks and control characters inside them cannot upset the
 * comparison.
 */
#include "platform/yaml/emit.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::yaml {
namespace {

using platform::document::Flag;
using platform::document::Integer;
using platform::document::List;
using platform::document::Map;
using platform::document::Text;

// Joins with single spaces and leaves none at the end, so the length is 5 * count - 1: Words(16)
// is 79 characters. The fold columns expected below are worked out from this.
std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += i == 0 ? "abcd" : " abcd";
  return text;
}

struct TextCase {
  std::string text;
  // Leaves out the "k: " before it and the line feed that ends the document, but continuation
  // lines carry their indentation.
  std::string written;  // as the value of the top-level key k
};

// Every quoting class, the look-alikes of other types, and the layouts
// folding and block scalars give.
const std::vector<TextCase>& AwkwardTexts() {
  // Some literals are split because a hex escape takes every hex digit that follows and would
  // swallow the b of the next word. The text with a NUL passes its length, as the constructor
  // would otherwise stop there. Keep the texts distinct: ReadsBack uses them as keys of one
  // mapping.
  static const std::vector<TextCase> cases = {
      {"web", "web"},
      {"", "\"\""},
      {"~", "\"~\""},
      {"null", "\"null\""},
      {"NULL", "\"NULL\""},
      {"y", "\"y\""},
      {"Yes", "\"Yes\""},
      {"off", "\"off\""},
      {"TRUE", "\"TRUE\""},
      {"yES", "yES"},
      {".nan", "\".nan\""},
      {".Inf", "\".Inf\""},
      {"+.inf", "\"+.inf\""},
      {"-.INF", "\"-.INF\""},
      {"<<", "\"<<\""},
      {"4096", "\"4096\""},
      {"-12", "\"-12\""},
      {"0x1F", "\"0x1F\""},
      {"0o17", "\"0o17\""},
      {"-0b101", "\"-0b101\""},
      {"0755", "\"0755\""},
      {"089", "\"089\""},
      {"1_000", "\"1_000\""},
      {"1.5", "\"1.5\""},
      {"1e3", "\"1e3\""},
      {".5", "\".5\""},
      {"2024-01-02", "\"2024-01-02\""},
      {"2024-1-2T10:20:30.5Z", "\"2024-1-2T10:20:30.5Z\""},
      {"2001-12-14 21:59:43.10 -5", "\"2001-12-14 21:59:43.10 -5\""},
      {"2001-1-1", "\"2001-1-1\""},
      {"2001-1-1 1:2:3", "\"2001-1-1 1:2:3\""},
      {"1524-0-18", "1524-0-18"},
      {"0620-2-09T23:3:41 -5", "0620-2-09T23:3:41 -5"},
      {"1:30", "\"1:30\""},
      {"-1:30:00.5", "\"-1:30:00.5\""},
      {"1:60", "1:60"},
      {"0x", "0x"},
      {"1.2.3", "1.2.3"},
      {"192.0.2.1:53", "192.0.2.1:53"},
      {"https://ca.example/dir?x=1", "https://ca.example/dir?x=1"},
      {"-", "'-'"},
      {"- a", "'- a'"},
      {"-a", "-a"},
      {":", "':'"},
      {"?x", "?x"},
      {"? x", "'? x'"},
      {"a: b", "'a: b'"},
      {"a:", "'a:'"},
      {"a:b", "a:b"},
      {"a #b", "'a #b'"},
      {"a#b", "a#b"},
      {"#x", "'#x'"},
      {"!x", "'!x'"},
      {"&x", "'&x'"},
      {"*x", "'*x'"},
      {"%x", "'%x'"},
      {"@x", "'@x'"},
      {"`x", "'`x'"},
      {"|x", "'|x'"},
      {">x", "'>x'"},
      {"{x", "'{x'"},
      {"[x", "'[x'"},
      {",x", "',x'"},
      {"\"x", "'\"x'"},
      {"'q'", "'''q'''"},
      {"it's", "it's"},
      {"---", "'---'"},
      {"...x", "'...x'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"h\xC3\xA9llo w\xC3\xB6rld", "h\xC3\xA9llo w\xC3\xB6rld"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},  // no-break space is printable
      {"tab\there", "\"tab\\there\""},
      {"bell\x07", "\"bell\\a\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"del\x7F", "\"del\\x7F\""},
      {"\xC2\x85", "\"\\N\""},
      {"\xEF\xBB\xBF"
       "bom",
       "\"\\uFEFFbom\""},
      {"\xF0\x9F\x98\x80", "\"\\U0001F600\""},
      {"a\xE2\x80\xA8"
       "b",
       "\"a\\Lb\""},
      {"bad\xFF", "\"bad\\xFF\""},
      {"back\\slash", "back\\slash"},
      {"a\rb", "\"a\\rb\""},
      {"a\nb", "|-\n  a\n  b"},
      {"a\nb\n", "|\n  a\n  b"},
      {"a\n\n", "|+\n  a\n"},
      {"\n", "|2+\n"},
      {" a\nb", "|2-\n   a\n  b"},
      {"a\n\nb", "|-\n  a\n\n  b"},
      {"a\n b", "|-\n  a\n   b"},
      {"a \nb", "\"a \\nb\""},
      {"a\nb ", "\"a\\nb \""},
      {"tab\tand\nline", "\"tab\\tand\\nline\""},
      // "k: " then 16 words reach column 82 before the 16th space.
      {Words(20), Words(16) + "\n  " + Words(4)},
      {"#" + Words(20), "'#" + Words(16) + "\n  " + Words(4) + "'"},
      // A run of spaces is never a fold point in plain style; the next lone
      // space is.
      {Words(16) + "  " + Words(4), Words(16) + "  abcd\n  " + Words(3)},
      // In double quotes the second space survives behind a backslash.
      {"\t" + Words(16) + "  " + Words(4),
       "\"\\t" + Words(16) + "\n  \\ " + Words(4) + "\""},
  };
  return cases;
}

TEST(EmitTest, WritesEachTextInItsStyle) {
  for (const TextCase& c : AwkwardTexts()) {
    Mapping document{{"k", Text(c.text)}};
    // For a text that ends in a line break the added line feed is the text's own last one: "a\n\n"
    // comes out as "|+\n  a\n\n", and the table holds all but the final feed.
    EXPECT_EQ("k: " + c.written + "\n", Emit(document)) << "text: " << c.text;
  }
}

// Texts of the shape of a date or date-time. The YAML 1.1 timestamp form is
// quoted whatever its calendar says; the looser one-digit forms only when
// they are a real date and time. pyyaml is how PyYAML reads the text written
// plain: a str, a date, a datetime, or an error for an impossible date.
struct DateCase {
  std::string text;
  // Must be true wherever pyyaml is not "str". The reverse does not hold: 2001-1-1 is quoted
  // though PyYAML reads it as a str.
  bool quoted;
  std::string pyyaml;
};

// Some rows sit on either side of one rule: 2000-2-29 is a leap day, 1900-2-29 is not. Keep line
// breaks out of the texts, since the read-back test hands them to Python one per line.
const std::vector<DateCase>& DateLookAlikes() {
  static const std::vector<DateCase> cases = {
      {"2024-01-02", true, "date"},
      {"2001-12-14t21:59:43.10-05:00", true, "datetime"},
      {"2001-12-14 21:59:43.10 -5", true, "datetime"},
      {"2001-1-1T1:02:03", true, "datetime"},
      {"2001-1-1 1:02:03.5 Z", true, "datetime"},
      {"2001-13-01", true, "error"},
      {"2001-02-30", true, "error"},
      {"2001-1-1", true, "str"},
      {"2001-1-1 1:2:3", true, "str"},
      {"2001-1-1   1:2:3.25", true, "str"},
      {"2001-1-1T1:2:3Z", true, "str"},
      {"2001-1-1t23:59:59.9+05:30", true, "datetime"},
      {"2001-1-1t23:5:9.9-24:00", true, "str"},
      {"2000-2-29", true, "str"},
      {"0000-2-29", true, "str"},
      {"2004-12-31", true, "date"},
      {"1524-0-18", false, "str"},
      {"1256-11-0", false, "str"},
      {"0444-00-8", false, "str"},
      {"0620-2-09T23:3:41 -5", false, "str"},
      {"5946-13-26  11:37:7.406029 Z", false, "str"},
      {"1900-2-29", false, "str"},
      {"2001-2-29", false, "str"},
      {"2001-4-31", false, "str"},
      {"2001-1-32", false, "str"},
      {"2001-1-1 24:0:0", false, "str"},
      {"2001-1-1 1:60:0", false, "str"},
      {"2001-1-1 1:2:3Z", false, "str"},
      {"2001-1-1T1:2:3", false, "str"},
      {"2001-1-1T1:2:3+5", false, "str"},
      {"2001-1-1 1:2:3.", false, "str"},
      {"2001-1-123", false, "str"},
      {"20011-1-1", false, "str"},
  };
  return cases;
}

TEST(EmitTest, QuotesDatesOnlyWhereAReaderSeesOne) {
  for (const DateCase& c : DateLookAlikes()) {
    // Bare quotes around the text are enough because no row holds a character that needs an escape
    // or is long enough to fold.
    const std::string written = c.quoted ? "\"" + c.text + "\"" : c.text;
    EXPECT_EQ("k: " + written + "\n", Emit({{"k", Text(c.text)}}))
        << "text: " << c.text;
  }
}

// Nested mappings step in by two columns but list dashes stay under their key: inner is at 2,
// block at 4 and the literal's lines at 6, while the dashes of list are at 2.
TEST(EmitTest, Layout) {
  Mapping document{
      {"outer", Map({{"name", Text("v")},
                     {"empty", Map({})},
                     {"list", List({"192.0.2.1:53", "yes"})},
                     {"none", List({})},
                     {"on", Flag(true)},
                     {"delay", Integer(-30)},
                     {"inner", Map({{"block", Text("x\ny")}})}})},
      {"last", Flag(false)},
  };
  EXPECT_EQ(
      "outer:\n"
      "  name: v\n"
      "  empty: {}\n"
      "  list:\n"
      "  - 192.0.2.1:53\n"
      "  - \"yes\"\n"
      "  none: []\n"
      "  \"on\": true\n"
      "  delay: -30\n"
      "  inner:\n"
      "    block: |-\n"
      "      x\n"
      "      y\n"
      "last: false\n",
      Emit(document));
  // The entry loop would write nothing for an empty root, so Emit answers this case before
  // reaching it.
  EXPECT_EQ("{}\n", Emit({}));
}

// The limit lies between the 128-byte key, still simple, and the 129-byte one, which takes the "?
// " form; "x\ny" takes it for its line break. After an explicit key a list starts on the colon's
// line, with its dashes at column 4 instead of under the key at 2.
TEST(EmitTest, ExplicitKeys) {
  const std::string longKey(130, 'k');
  Mapping document{
      {"top", Map({{longKey, Map({{"acme", Map({{"a", Text("b")}})}})},
                   {"x\ny", Text("v")},
                   {std::string(129, 'l'), List({"i", "j"})},
                   {std::string(128, 'm'), Text("simple")}})},
  };
  EXPECT_EQ(
      "top:\n"
      "  ? " +
          longKey +
          "\n"
          "  : acme:\n"
          "      a: b\n"
          "  ? |-\n"
          "    x\n"
          "    y\n"
          "  : v\n"
          "  ? " +
          std::string(129, 'l') +
          "\n"
          "  : - i\n"
          "    - j\n"
          "  " +
          std::string(128, 'm') + ": simple\n",
      Emit(document));
}

TEST(EmitTest, SimpleKeysNeverFold) {
  // Short enough to stay a simple key, yet long enough that folding, if allowed, would break it at
  // the space after the 17th word, at column 84.
  const std::string key = Words(25);  // 124 bytes, past column 80
  EXPECT_EQ(key + ": v\n", Emit({{key, Text("v")}}));
}

TEST(EmitTest, FoldsContinueAtTheKeyIndentPlusTwo) {
  Mapping document{{"a", Map({{"b", Text(Words(20))}})},
                   {"l", List({Words(20)})}};
  // "  b: " puts the 16th space at column 84, "- " the 16th at column 81.
  EXPECT_EQ("a:\n  b: " + Words(16) + "\n    " + Words(4) + "\n" + "l:\n- " +
                Words(16) + "\n  " + Words(4) + "\n",
            Emit(document));
}

std::string Hex(std::string_view bytes) {
  std::string out;
  // With a signed char, bytes from 0x80 up would shift to a negative index. Lowercase digits match
  // Python's hex(), so a line feed gives 0a on both sides.
  for (unsigned char c : bytes) {
    out += "0123456789abcdef"[c >> 4];
    out += "0123456789abcdef"[c & 0xF];
  }
  return out;
}

// Runs a Python script with PyYAML, a YAML 1.1 reader that also turns yes,
// 1:30 or 0x1F into other types, on a file that holds input; gives what the
// script prints.
std::string RunPyYAML(const std::string& script, const std::string& input) {
  platform::testutil::TempDir scratch;
  const std::string path = scratch.file("document.yaml");
  platform::testutil::WriteFile(path, input);
  // The script stands in single quotes on the command line, so it must use only double quotes
  // itself. Standard error joins the output, so a Python traceback shows up in the failed
  // comparison.
  return platform::testutil::RunCommand("python3 -c '" + script + "' " + path +
                                        " 2>&1")
      .output;
}

// Prints every text of the three sections of the document in hexadecimal,
// one per line, or NOT-TEXT for anything else.
std::string ReadWithPyYAML(const std::string& document) {
  // The sections are printed in the order values, keys, items, and ReadsBack must build its
  // expected lines in that same order.
  return RunPyYAML(
      "import sys, yaml\n"
      "d = yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\"))\n"
      "def out(s):\n"
      "  print(s.encode(\"utf-8\").hex() if isinstance(s, str) "
      "else \"NOT-TEXT \" + repr(s))\n"
      "for v in d[\"values\"].values(): out(v)\n"
      "for k in d[\"keys\"]: out(k)\n"
      "for v in d[\"deeper\"][\"more\"][\"items\"]: out(v)\n",
      document);
}

// PyYAML reads each date look-alike written plain as its table says, and
// reads back every written form as the same text, as does yaml-cpp.
TEST(EmitTest, DateLookAlikesReadBack) {
  // Rows are gathered into strings that grow in step, so two Python runs serve the whole table
  // instead of two per row.
  std::string plainLines, expectedPlain, written, expectedTexts;
  for (const DateCase& c : DateLookAlikes()) {
    EXPECT_TRUE(c.quoted || c.pyyaml == "str") << c.text;
    plainLines += c.text + "\n";
    expectedPlain += c.pyyaml + "\n";
    // Each emitted document is a single line here, which lets the script load every line as a
    // document of its own.
    written += Emit({{"k", Text(c.text)}});
    expectedTexts += Hex(c.text) + "\n";

    YAML::Node read;
    ASSERT_NO_THROW(read = YAML::Load(Emit({{"k", Text(c.text)}}))) << c.text;
    // Scalar() gives the characters whether or not they were quoted, so this checks the spelling
    // only; the type is left to the PyYAML run below.
    EXPECT_EQ(c.text, read["k"].Scalar());
  }
  // An impossible date such as 2001-13-01 still matches PyYAML's timestamp pattern, and building
  // the date then raises ValueError, printed as "error".
  EXPECT_EQ(expectedPlain,
            RunPyYAML("import sys, yaml, datetime\n"
                      "for line in open(sys.argv[1]).read().splitlines():\n"
                      "  try:\n"
                      "    v = yaml.safe_load(\"k: \" + line)[\"k\"]\n"
                      "    print(type(v).__name__)\n"
                      "  except ValueError:\n"
                      "    print(\"error\")\n",
                      plainLines));
  EXPECT_EQ(expectedTexts,
            RunPyYAML("import sys, yaml\n"
                      "for line in open(sys.argv[1]).read().splitlines():\n"
                      "  v = yaml.safe_load(line)[\"k\"]\n"
                      "  print(v.encode().hex() if isinstance(v, str) "
                      "else repr(v))\n",
                      written));
}

// Every text must come back unchanged through independent readers, as a
// value, as a key, nested, and as a list item.
TEST(EmitTest, ReadsBack) {
  Mapping values, keys;
  TextList items;
  const auto& cases = AwkwardTexts();
  for (size_t i = 0; i < cases.size(); ++i) {
    // The emitter writes this invalid byte as \xFF, which a reader takes for the character U+00FF,
    // two bytes in UTF-8, so the text cannot come back the same.
    if (cases[i].text.find('\xFF') != std::string::npos) continue;
    values.push_back({"k" + std::to_string(i), Text(cases[i].text)});
    keys.push_back({cases[i].text, Integer(static_cast<int64_t>(i))});
    items.push_back(cases[i].text);
  }
  // At 130 + 1 + 99 = 230 bytes this key is explicit, and so may fold. It breaks after the x run,
  // then again at column 83, after 16 of the words on the continuation line.
  keys.push_back({std::string(130, 'x') + " " + Words(20), Flag(true)});
  Mapping document{{"values", Map(values)},
                   {"keys", Map(keys)},
                   {"deeper", Map({{"more", Map({{"items", List(items)}})}})}};
  const std::string written = Emit(document);

  std::string expected;
  for (const Entry& e : values) {
    expected += Hex(std::get<std::string>(e.value.value)) + "\n";
  }
  for (const Entry& e : keys) expected += Hex(e.key) + "\n";
  for (const std::string& item : items) expected += Hex(item) + "\n";
  EXPECT_EQ(expected, ReadWithPyYAML(written)) << written;

  YAML::Node read;
  ASSERT_NO_THROW(read = YAML::Load(written)) << written;
  // yaml-cpp decodes the \N escape to a lone byte 0x85 instead of U+0085.
  const auto comparable = [](const std::string& text) {
    // Texts with U+0085 are left out for yaml-cpp only; PyYAML has already checked them above.
    return text.find("\xC2\x85") == std::string::npos;
  };
  for (const Entry& e : values) {
    const std::string& text = std::get<std::string>(e.value.value);
    if (comparable(text)) {
      EXPECT_EQ(text, read["values"][e.key].as<std::string>());
    }
  }
  // Has to stop the test on a mismatch, because the loop below indexes keys by position.
  ASSERT_EQ(keys.size(), read["keys"].size());
  size_t index = 0;
  for (const auto& pair : read["keys"]) {
    // The index moves on even for a key that is not compared, which keeps both sequences in step.
    const Entry& e = keys[index++];
    if (comparable(e.key)) {
      EXPECT_EQ(e.key, pair.first.as<std::string>());
    }
  }
  const YAML::Node list = read["deeper"]["more"]["items"];
  ASSERT_EQ(items.size(), list.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (comparable(items[i])) {
      EXPECT_EQ(items[i], list[i].as<std::string>());
    }
  }
}

}  // namespace
}  // namespace platform::yaml
