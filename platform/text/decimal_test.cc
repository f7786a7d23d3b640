/*
 * Checks ParseSignedDecimal with two tables, one of texts that must give a value and one of texts
 * that must give a particular error. Together they pin both ends of the signed 64-bit range and
 * which error wins when two apply.
 */
#include "platform/text/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::text {
namespace {

TEST(ParseSignedDecimalTest, ReadsTheSixtyFourBitRange) {
  struct Case {
    std::string text;
    int64_t value;
  };
  // The zeros before the maximum show that the range check goes by value, not by the number of
  // digits.
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"+0009223372036854775807", INT64_MAX},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseSignedDecimal(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(c.value, *parsed) << c.text;
  }
}

TEST(ParseSignedDecimalTest, TellsSyntaxFromRange) {
  struct Case {
    std::string text;
    DecimalError error;
  };
  // The explicit length of 2 keeps the NUL in the string; without it the text would be "1", which
  // parses. 18446744073709551616 is 2^64, which would wrap to 0 in unchecked 64-bit arithmetic.
  const Case cases[] = {
      {"", DecimalError::kSyntax},
      {"+", DecimalError::kSyntax},
      {"-", DecimalError::kSyntax},
      {"+-1", DecimalError::kSyntax},
      {" 1", DecimalError::kSyntax},
      {"1 ", DecimalError::kSyntax},
      {"1\n", DecimalError::kSyntax},
      {"0x10", DecimalError::kSyntax},
      {"1_000", DecimalError::kSyntax},
      {"1.0", DecimalError::kSyntax},
      {std::string("1\0", 2), DecimalError::kSyntax},
      {"\xD9\xA3", DecimalError::kSyntax},  // a digit of another script
      // A stray character counts before the size.
      {"99999999999999999999x", DecimalError::kSyntax},
      {"9223372036854775808", DecimalError::kRange},
      {"-9223372036854775809", DecimalError::kRange},
      {"18446744073709551616", DecimalError::kRange},
      {"99999999999999999999999999", DecimalError::kRange},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseSignedDecimal(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(c.error, parsed.error()) << c.text;
  }
}

}  // namespace
}  // namespace platform::text
