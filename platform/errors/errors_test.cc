/*
 * Pins down where an error's text and its chain of causes part ways. Wrap keeps the cause
 * reachable through Is, Describe with a string keeps only the cause's text, and Describe with an
 * error as its kind leaves that kind reachable but not the cause. The last test tables what Quote
 * escapes.
 */
#include "platform/errors/errors.h"

#include <gtest/gtest.h>

namespace platform::errors {
namespace {

TEST(ErrorsTest, EmptyIsSuccess) {
  Error ok;
  EXPECT_FALSE(ok);
  EXPECT_EQ("", ok.Message());
  EXPECT_FALSE(ok.Cause());
}

TEST(ErrorsTest, WrapKeepsCauseReachableByIdentity) {
  Error notFound = New("file not found");
  Error sameText = New("file not found");
  Error wrapped = Wrap("outer", Wrap("inner", notFound));
  EXPECT_EQ("outer: inner: file not found", wrapped.Message());
  EXPECT_TRUE(Is(wrapped, notFound));
  EXPECT_FALSE(Is(wrapped, sameText));
  EXPECT_TRUE(Is(notFound, notFound));
}

TEST(ErrorsTest, DescribeDropsTheChain) {
  Error cause = New("EOF");
  Error described = Describe("unable to read", cause);
  EXPECT_EQ("unable to read: EOF", described.Message());
  EXPECT_FALSE(Is(described, cause));
  EXPECT_FALSE(described.Cause());
}

TEST(ErrorsTest, DescribeUnderAKindKeepsOnlyTheKind) {
  const Error kind = New("unable to open");
  Error cause = Wrap("reading", New("EOF"));
  Error described = Describe(kind, cause);
  EXPECT_EQ("unable to open: reading: EOF", described.Message());
  EXPECT_TRUE(Is(described, kind));
  EXPECT_TRUE(Is(Wrap("step", described), kind));
  EXPECT_FALSE(Is(described, cause));
  EXPECT_FALSE(Is(described, cause.Cause()));
  // A second error with the kind's exact text does not match: Is goes by identity, not wording.
  EXPECT_FALSE(Is(Describe(New("unable to open"), cause), kind));
}

TEST(ErrorsTest, Quote) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"gz", "\"gz\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r\a\b\f\v", "\"\\n\\t\\r\\a\\b\\f\\v\""},
      {std::string("\x00\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xff", "\"\\xff\""},
      {"\xc2\x85", "\"\\u0085\""},
      {"\xef\xbb\xbf", "\"\\ufeff\""},
      {"\xe2\x80\xa8", "\"\\u2028\""},
      {"\xc3", "\"\\xc3\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, Quote(c.in)) << c.in;
  }
}

}  // namespace
}  // namespace platform::errors
