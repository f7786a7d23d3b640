/*
 * Checks the three JSON writers by appending to a string and comparing the exact bytes. Most tests
 * walk a table of inputs and expected output, so a new case is one more row. Failure cases also
 * require the output to stay empty, since callers append to a buffer that may already hold other
 * JSON. One test goes through the file system and a Python process, to have an independent parser
 * confirm the string escapes.
 */
#include "platform/json/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testutil/temp_dir.h"

namespace platform::json {
namespace {

TEST(AppendString, Escapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"\"\\", R"("\"\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0\x01\x1f\b\f", 5), R"("\u0000\u0001\u001f\u0008\u000c")"},
      {"<a href=\"x\">&</a>",
       R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"\x7f/\u00e9\u20ac\U0001F600", "\"\x7f/\u00e9\u20ac\U0001F600\""},
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& [text, json] : cases) {
    // Starting from a non-empty string proves that the call appends rather than overwrites.
    std::string out = "prefix";
    AppendString(out, text);
    EXPECT_EQ("prefix" + json, out);
  }
}

// Python's json module reads every valid text back unchanged.
TEST(AppendString, PythonReadsTextBack) {
  std::string text;
  for (char32_t c = 0; c < 0x300; ++c) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // Two bytes suffice below 0x800: U+02FF becomes 0xCB 0xBF.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // U+2027 and U+202A are the neighbours of the two escaped separators, and U+10FFFF is the last
  // code point.
  text += "\u2027\u2028\u2029\u202a\uffff\U0001F600\U0010FFFF";
  std::string document;
  AppendString(document, text);
  ASSERT_EQ(std::string::npos, document.find('\n'));
  platform::testutil::TempDir scratch;
  const std::string dir = scratch.path() + "/";
  // The unnamed stream closes at the end of the statement, so the data is on file before Python
  // opens it. Binary mode here and newline='' in the script keep \r and \n from being translated.
  std::ofstream(dir + "string.json", std::ios::binary) << document;
  std::ofstream(dir + "string.txt", std::ios::binary) << text;
  const std::string command =
      "/usr/bin/python3 -c \"import json,sys; d=sys.argv[1]; "
      "assert json.load(open(d+'string.json',encoding='utf-8')) == "
      "open(d+'string.txt',encoding='utf-8',newline='').read()\" " +
      dir;
  // A failed assert in the script, or a Python that cannot start, gives a non-zero status.
  EXPECT_EQ(0, std::system(command.c_str()));
}

TEST(AppendCompact, RemovesSpaceAndEscapesHTML) {
  const std::pair<std::string, std::string> cases[] = {
      {"null", "null"},
      {" {\n  \"b\" : 1,\n  \"a\" : [ 1 , 2 ]\n}\n", R"({"b":1,"a":[1,2]})"},
      {R"({"k" : "a b\t\u0041\"  \\"})", R"({"k":"a b\t\u0041\"  \\"})"},
      {R"(["<&>"])", R"(["\u003c\u0026\u003e"])"},
      {"\"\u2028x\u2029\u00e9\"", R"("\u2028x\u2029)"
                                  "\u00e9\""},
      {R"({"z":{"y":true},"a":false})", R"({"z":{"y":true},"a":false})"},
  };
  for (const auto& [raw, compact] : cases) {
    std::string out;
    EXPECT_FALSE(AppendCompact(out, raw)) << raw;
    EXPECT_EQ(compact, out) << raw;
  }
  // One string serves all three failures, so anything left behind by any of them shows in the last
  // check.
  std::string out;
  EXPECT_TRUE(AppendCompact(out, "{\"a\":}"));
  EXPECT_TRUE(AppendCompact(out, ""));
  EXPECT_TRUE(AppendCompact(out, "1 2"));
  EXPECT_EQ("", out);
}

TEST(AppendTime, RFC3339) {
  // The offset shifts the printed clock, not the instant: 19800 s is 5 h 30 min, so 22:13:20
  // becomes 03:43:20 the next day. In the last row the instant is already in year 10000 in UTC,
  // but the local year is 9999, which is the one that counts.
  const struct {
    int64_t seconds;
    int32_t nanoseconds;
    int32_t offset;
    std::string text;
  } cases[] = {
      {0, 0, 0, R"("1970-01-01T00:00:00Z")"},
      {1700000000, 0, 0, R"("2023-11-14T22:13:20Z")"},
      {1700000000, 500000000, 0, R"("2023-11-14T22:13:20.5Z")"},
      {1700000000, 1, 0, R"("2023-11-14T22:13:20.000000001Z")"},
      {1700000000, 123456780, 0, R"("2023-11-14T22:13:20.12345678Z")"},
      {1700000000, 0, 19800, R"("2023-11-15T03:43:20+05:30")"},
      {1700000000, 0, -28800, R"("2023-11-14T14:13:20-08:00")"},
      {-1, 0, 0, R"("1969-12-31T23:59:59Z")"},
      {951782400, 0, 0, R"("2000-02-29T00:00:00Z")"},
      {253402300799, 999999999, 0, R"("9999-12-31T23:59:59.999999999Z")"},
      {-62167219200, 0, 0, R"("0000-01-01T00:00:00Z")"},
      // Offsets as certificates write them, up to 24 hours and 59 minutes.
      {2111616000, 0, 86400, R"("2036-12-01T00:00:00+24:00")"},
      {2111612460, 0, 89940, R"("2036-12-01T00:00:00+24:59")"},
      {253402390739, 0, -89940, R"("9999-12-31T23:59:59-24:59")"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_FALSE(AppendTime(out, c.seconds, c.nanoseconds, c.offset));
    EXPECT_EQ(c.text, out) << c.seconds;
  }
}

TEST(AppendTime, YearOutOfRangeFails) {
  // The first two rows lie one second past either end of the accepted range; the INT64 extremes
  // must give the same error instead of overflowing.
  const std::pair<int64_t, int32_t> cases[] = {
      {253402300800, 0},     // 10000-01-01
      {-62167219201, 0},     // year -1
      {253402300799, 3600},  // 10000 in the local zone
      {INT64_MAX, 0},       {INT64_MIN, 0},
  };
  for (const auto& [seconds, offset] : cases) {
    std::string out;
    platform::errors::Error err = AppendTime(out, seconds, 0, offset);
    ASSERT_TRUE(err) << seconds;
    EXPECT_EQ("year outside of range [0,9999]", err.Message());
    EXPECT_EQ("", out);
  }
}

TEST(AppendTime, AnOffsetBeyond24Hours59Fails) {
  // The limit is 24 * 3600 + 59 * 60 = 89940 seconds, so 89941 is the first value refused.
  for (const int32_t offset : {90000, -90000, 89941}) {
    std::string out;
    platform::errors::Error err = AppendTime(out, 0, 0, offset);
    ASSERT_TRUE(err) << offset;
    EXPECT_EQ(
        "time offset outside of range: " + std::to_string(offset) + " seconds",
        err.Message());
    EXPECT_EQ("", out);
  }
}

}  // namespace
}  // namespace platform::json
