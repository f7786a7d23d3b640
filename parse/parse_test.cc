/*
 * Pins down how duration text, bare seconds and JSON values become nanosecond counts, how counts
 * are displayed, and the exact message for each refused input. Accepted inputs sit in tables of
 * TextCase, refused ones in pairs of input and message. Where it matters what a failure leaves
 * behind, the Duration starts at a nonzero count, so a value reset to zero can be told from one
 * that was kept.
 */
#include "parse/parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace parse {
namespace {

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The text is the input in the parsing tests and the expected output in the display test, which
// then also parses it back.
struct TextCase {
  std::string text;
  int64_t nanoseconds;
};

TEST(ParseDurationText, ReadsTerms) {
  // Terms simply add up, so units may repeat and come in any order: 45m2h equals 2h45m. The
  // largest count is reached both by one term and by a sum of three. In the last row 19 fraction
  // digits are used, and the share of about 444444440444.44 is cut to a whole nanosecond.
  const TextCase cases[] = {
      {"300ms", 300000000},
      {"1.5h", 5400 * kSecond},
      {"-1.5h", -5400 * kSecond},
      {"1h30m", 5400 * kSecond},
      {".5s", 500000000},
      {"1.s", kSecond},
      {"1.5\u00b5s", 1500},
      {"1.5\u03bcs", 1500},
      {"2us", 2000},
      {"7ns", 7},
      {"2h45m", 165 * 60 * kSecond},
      {"45m2h", 165 * 60 * kSecond},
      {"1h1h45m", 165 * 60 * kSecond},
      {"1h1h", 7200 * kSecond},
      {"0", 0},
      {"+0", 0},
      {"-0", 0},
      {"0s", 0},
      {"+5s", 5 * kSecond},
      {"9223372036854775807ns", kMax},
      {"2562047h47m16.854775807s", kMax},
      {"-9223372036854775807ns", -kMax},
      // Fraction digits beyond 64 bits are dropped, not an error.
      {"1.00000000000000000000000000001s", kSecond},
      {"0.1234567890123456789012345h", 444444440444},
  };
  for (const TextCase& c : cases) {
    auto got = ParseDurationText(c.text);
    // Stops the test here on failure, since the next line reads the value.
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(c.nanoseconds, *got) << c.text;
  }
}

TEST(ParseDurationText, RefusesBadText) {
  // A sign counts only at the very front, so the minus in 1h-30m is read as part of the unit. The
  // count -9223372036854775808 would fit 64 bits but is refused, as its magnitude is built as a
  // positive number first. In 9223372036854775807ns1ns each term fits and only the sum does not.
  // For 2562047.99h, the whole hours leave room for about 2836 seconds and the fraction needs
  // 3564.
  const std::pair<std::string, std::string> cases[] = {
      {"", "time: invalid duration "},
      {"-", "time: invalid duration -"},
      {"+", "time: invalid duration +"},
      {".", "time: invalid duration ."},
      {".s", "time: invalid duration .s"},
      {"s", "time: invalid duration s"},
      {"-s", "time: invalid duration -s"},
      {"1h-30m", "time: unknown unit h- in duration 1h-30m"},
      {"1e3s", "time: unknown unit e in duration 1e3s"},
      {"10", "time: missing unit in duration 10"},
      {"1h30", "time: missing unit in duration 1h30"},
      {"1.5.5s", "time: missing unit in duration 1.5.5s"},
      {"00", "time: missing unit in duration 00"},
      {"1d", "time: unknown unit d in duration 1d"},
      {"1 h", "time: unknown unit  h in duration 1 h"},
      {"1h 30m", "time: unknown unit h  in duration 1h 30m"},
      {"1H", "time: unknown unit H in duration 1H"},
      {"5x", "time: unknown unit x in duration 5x"},
      {"9223372036854775808ns", "time: invalid duration 9223372036854775808ns"},
      {"-9223372036854775808ns",
       "time: invalid duration -9223372036854775808ns"},
      {"-2562047h47m16.854775808s",
       "time: invalid duration -2562047h47m16.854775808s"},
      {"2562048h", "time: invalid duration 2562048h"},
      {"9223372036854775807ns1ns",
       "time: invalid duration 9223372036854775807ns1ns"},
      {"9223372036854775807.9s",
       "time: invalid duration 9223372036854775807.9s"},
      // The whole hours fit; with the fraction's share the term does not.
      {"2562047.99h", "time: invalid duration 2562047.99h"},
  };
  for (const auto& [text, message] : cases) {
    auto got = ParseDurationText(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(message, got.error().Message()) << text;
  }
}

TEST(DurationSet, WholeNumbersAreSeconds) {
  // A bare 30 means the same as 30s here, though ParseDurationText alone would refuse it for its
  // missing unit. Leading zeros do not change the base: 007 is seven.
  const TextCase cases[] = {
      {"30", 30 * kSecond},
      {"30s", 30 * kSecond},
      {"007", 7 * kSecond},
      {"-5", -5 * kSecond},
      {"+0", 0},
      {"-0", 0},
      {"0", 0},
      {"1m30s", 90 * kSecond},
  };
  for (const TextCase& c : cases) {
    Duration d(12345);
    EXPECT_FALSE(d.Set(c.text)) << c.text;
    EXPECT_EQ(c.nanoseconds, d.Nanoseconds()) << c.text;
  }
}

TEST(DurationSet, FailureLeavesZero) {
  // 1.5 is no whole number, so it is read as duration text and lacks a unit.
  const std::pair<std::string, std::string> cases[] = {
      {"", "time: invalid duration "},
      {"1.5", "time: missing unit in duration 1.5"},
      {"5x", "time: unknown unit x in duration 5x"},
      // Too many digits for 64 bits: read as duration text, which overflows.
      {"99999999999999999999", "time: invalid duration 99999999999999999999"},
      // Seconds whose nanosecond count would leave 64 bits.
      {"9223372037", "time: invalid duration 9223372037"},
      {"-9223372037", "time: invalid duration -9223372037"},
  };
  for (const auto& [text, message] : cases) {
    Duration d(12345);
    Error err = d.Set(text);
    ASSERT_TRUE(err) << text;
    EXPECT_EQ(message, err.Message());
    EXPECT_EQ(0, d.Nanoseconds()) << text;
  }
  Duration edge;
  // The last whole second that fits: the largest count divided by 1000000000 is 9223372036, one
  // less than the value refused above.
  EXPECT_FALSE(edge.Set("9223372036"));
  EXPECT_EQ(9223372036 * kSecond, edge.Nanoseconds());
}

TEST(DurationString, DisplayForm) {
  // Below a second the largest fitting unit is used, with a fraction if needed: 999 stays in ns
  // and 1001 becomes 1.001 of a microsecond. From a minute up, the smaller units are shown even
  // when zero.
  const TextCase cases[] = {
      {"0s", 0},
      {"1.5s", 1500000000},
      {"1m30s", 90 * kSecond},
      {"1m0s", 60 * kSecond},
      {"1h0m0s", 3600 * kSecond},
      {"1h0m0.5s", 3600 * kSecond + 500000000},
      {"300ms", 300000000},
      {"1.5ms", 1500000},
      {"1\u00b5s", 1000},
      {"1.001\u00b5s", 1001},
      {"999ns", 999},
      {"1ns", 1},
      {"-1ns", -1},
      {"-1h30m0s", -5400 * kSecond},
      {"2562047h47m16.854775807s", kMax},
      {"-2562047h47m16.854775808s", kMin},
  };
  for (const TextCase& c : cases) {
    const Duration d(c.nanoseconds);
    EXPECT_EQ(c.text, d.String()) << c.nanoseconds;
    EXPECT_EQ(c.text, d.MarshalText());
    // Every display form reads back, but for the most negative count.
    if (c.nanoseconds != kMin) {
      // The skipped row has a magnitude of 9223372036854775808, one more than the parser can hold
      // before it applies the sign.
      auto back = ParseDurationText(c.text);
      ASSERT_TRUE(back.has_value()) << c.text;
      EXPECT_EQ(c.nanoseconds, *back) << c.text;
    }
  }
}

TEST(DurationJSON, Marshal) {
  EXPECT_EQ("30000000000", Duration(30 * kSecond).MarshalJSON());
  EXPECT_EQ("-1", Duration(-1).MarshalJSON());
  EXPECT_EQ("0", Duration().MarshalJSON());
  // The number form covers the whole 64-bit range, unlike the text form, and the next test reads
  // this same value back.
  EXPECT_EQ("-9223372036854775808", Duration(kMin).MarshalJSON());
}

TEST(DurationJSON, Unmarshal) {
  const TextCase accepted[] = {
      {"1500000000", 1500000000},     {"30", 30},  // nanoseconds, not seconds
      {"-9223372036854775808", kMin}, {R"("1m30s")", 90 * kSecond},
      {R"("30s")", 30 * kSecond},     {R"("1\u00b5s")", 1000},
  };
  for (const TextCase& c : accepted) {
    Duration d(7);
    EXPECT_FALSE(d.UnmarshalJSON(c.text)) << c.text;
    EXPECT_EQ(c.nanoseconds, d.Nanoseconds()) << c.text;
  }
  EXPECT_EQ("1.5s", Duration(1500000000).String());

  // Duration text failures zero the value.
  const std::pair<std::string, std::string> badText[] = {
      {R"("30")", "time: missing unit in duration 30"},
      {"null", "time: invalid duration "},
      {R"("")", "time: invalid duration "},
  };
  for (const auto& [raw, message] : badText) {
    Duration d(7);
    Error err = d.UnmarshalJSON(raw);
    ASSERT_TRUE(err) << raw;
    EXPECT_EQ(message, err.Message());
    EXPECT_EQ(0, d.Nanoseconds()) << raw;
  }

  // Other JSON values fail as a type mismatch and keep the value.
  const std::pair<std::string, std::string> mismatched[] = {
      {"1.5", "json: cannot unmarshal number into value of type string"},
      {"1e3", "json: cannot unmarshal number into value of type string"},
      {"9223372036854775808",
       "json: cannot unmarshal number into value of type string"},
      {"true", "json: cannot unmarshal bool into value of type string"},
      {"{}", "json: cannot unmarshal object into value of type string"},
      {"[1]", "json: cannot unmarshal array into value of type string"},
  };
  for (const auto& [raw, message] : mismatched) {
    Duration d(7);
    Error err = d.UnmarshalJSON(raw);
    ASSERT_TRUE(err) << raw;
    EXPECT_EQ(message, err.Message());
    EXPECT_EQ(7, d.Nanoseconds()) << raw;
  }
}

TEST(DurationValue, GetAndSetValue) {
  Duration d;
  d.SetValue(Duration(42));
  EXPECT_EQ(std::chrono::nanoseconds(42), d.Get());
  // UnmarshalText goes through Set, so it also replaces the 42 stored before.
  EXPECT_FALSE(d.UnmarshalText("2m"));
  EXPECT_EQ(120 * kSecond, d.Nanoseconds());
}

}  // namespace
}  // namespace parse
