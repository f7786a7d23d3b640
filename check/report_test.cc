/*
 * Pins the exact bytes of the text and JSON forms and of both totals, line ends included. Findings
 * built by found() go straight to a formatter, or into a findingCounts whose two renderings are
 * compared, so a change of wording or member order in the output fails here.
 */
#include "check/report.h"

#include <gtest/gtest.h>

namespace check {
namespace {

// The certificate count defaults to 0, so tests of failures and warnings can leave it out.
finding found(finding::kind what, std::string_view entry,
              const std::string& message, size_t certificates = 0) {
  return {what, entry, platform::errors::New(message), certificates};
}

// The UTF-8 name has bytes above 0x7F, which a signed comparison would take for control
// characters; it must come out unquoted. The byte 0x7F itself does cause quoting, while a double
// quote alone does not.
TEST(FindingLineTest, NamesTheEntryAndQuotesOnlyControlCharacters) {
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
    EXPECT_EQ(c.line, findingLine(found(finding::kind::kFailure, c.entry,
                                        "unexpected end of JSON input")))
        << c.line;
  }
}

TEST(FindingLineTest, SaysTheKindOfWarningsAndNotes) {
  EXPECT_EQ("e: warning: w\n",
            findingLine(found(finding::kind::kWarning, "e", "w")));
  EXPECT_EQ("e: note: n\n", findingLine(found(finding::kind::kNote, "e", "n")));
}

// One object a line, its strings escaped as JSON escapes them: a line end
// or a quote in a name stays inside its string.
TEST(FindingJsonTest, GivesTheEntryTheKindAndTheMessage) {
  EXPECT_EQ(
      "{\"entry\":\"acme/prod/account.json\",\"kind\":\"failure\","
      "\"message\":\"unexpected end of JSON input\"}\n",
      findingJson(found(finding::kind::kFailure, "acme/prod/account.json",
                        "unexpected end of JSON input")));
  EXPECT_EQ(
      "{\"entry\":\"a\\nb\\\"c\",\"kind\":\"warning\",\"message\":"
      "\"x \\u003c y\"}\n",
      findingJson(found(finding::kind::kWarning, "a\nb\"c", "x < y")));
  // The certificate count of 3 does not show in the object; it reaches the output through the
  // totals.
  EXPECT_EQ("{\"entry\":\"e\",\"kind\":\"note\",\"message\":\"n\"}\n",
            findingJson(found(finding::kind::kNote, "e", "n", 3)));
}

TEST(FindingCountsTest, CountsEachKindAndTheCertificatesOfNotes) {
  findingCounts counts;
  counts.add(found(finding::kind::kFailure, "a", "x"));
  counts.add(found(finding::kind::kWarning, "b", "x"));
  counts.add(found(finding::kind::kWarning, "c", "x"));
  counts.add(found(finding::kind::kNote, "d", "x", 1));
  // The sum 1 + 2137 = 2138 differs from the 2 notes, so mixing up the two counters would show.
  counts.add(found(finding::kind::kNote, "e", "x", 2137));
  EXPECT_EQ(
      "1 entry would stop the migration; 2 warnings; 2138 certificates would "
      "not be migrated\n",
      summaryLine(counts));
  EXPECT_EQ(
      "{\"failures\":1,\"warnings\":2,\"notes\":2,"
      "\"certificatesNotMigrated\":2138}\n",
      countsJson(counts));
  EXPECT_EQ(
      "0 entries would stop the migration; 0 warnings; 0 certificates would "
      "not be migrated\n",
      summaryLine(findingCounts{}));
  // Covers the singular of warnings and certificates; the first summary has the singular of
  // entries.
  findingCounts one;
  one.add(found(finding::kind::kWarning, "b", "x"));
  one.add(found(finding::kind::kNote, "d", "x", 1));
  EXPECT_EQ(
      "0 entries would stop the migration; 1 warning; 1 certificate would not "
      "be migrated\n",
      summaryLine(one));
}

}  // namespace
}  // namespace check
