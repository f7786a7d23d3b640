/*
 * Compares whole returned lines, line end included, so a change in wording, spacing or quoting
 * fails here. No archive is needed, since both functions work from their arguments alone.
 */
#include "check/report.h"

#include <gtest/gtest.h>

namespace check {
namespace {

TEST(FindingLineTest, NamesTheEntryAndQuotesOnlyControlCharacters) {
  // The rows take both sides of the quoting rule: a line feed, a carriage return and 0x7F cause
  // quoting, while a space, a two-byte UTF-8 letter and a double quote leave the name as it is.
  struct Case {
    std::string entry;
    std::string line;
  } cases[] = {
      {"acme/prod/account.json",
       "acme/prod/account.json: unexpected end of JSON input\n"},
      {"backup dir/caf\xC3\xA9/account.json",
       "backup dir/caf\xC3\xA9/account.json: unexpected end of JSON input\n"},
      {"a\nb/account.json",
       "\"a\\nb/account.json\": unexpected end of JSON input\n"},
      {"a\rb/account.json",
       "\"a\\rb/account.json\": unexpected end of JSON input\n"},
      {"a\x7F/account.json",
       "\"a\\x7f/account.json\": unexpected end of JSON input\n"},
      {"a\"b/account.json",
       "a\"b/account.json: unexpected end of JSON input\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, findingLine(c.entry, "unexpected end of JSON input"))
        << c.line;
  }
}

TEST(SummaryLineTest, CountsInWords) {
  EXPECT_EQ(
      "0 entries would stop the migration; 0 certificates would not be "
      "migrated\n",
      summaryLine(0, 0));
  EXPECT_EQ(
      "1 entry would stop the migration; 1 certificate would not be "
      "migrated\n",
      summaryLine(1, 1));
  // Unequal counts, so that swapping the two arguments would show.
  EXPECT_EQ(
      "12 entries would stop the migration; 3 certificates would not be "
      "migrated\n",
      summaryLine(12, 3));
}

}  // namespace
}  // namespace check
