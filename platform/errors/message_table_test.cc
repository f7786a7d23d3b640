/*
 * Tests the message table from the reading of a text up to the errors made by name. A small table
 * with its own MessageOf() stands in for a library's, and has one entry for each shape a text can
 * take: fixed, with parts, quoted, with a cause, and with both. The tests take Message and Fill()
 * first, then the templates that go through MessageOf(), then the checks and listings over a whole
 * table.
 */
#include "platform/errors/message_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::errors {
namespace {

enum class TestMsg { kPlain, kTwoParts, kQuoted, kWithCause, kPartAndCause };

constexpr MessageEntry<TestMsg> kTestMessages[] = {
    {TestMsg::kPlain, "nothing varies"},
    {TestMsg::kTwoParts, "declares <count> files in <size> bytes"},
    {TestMsg::kQuoted, "unknown type \"<type>\""},
    {TestMsg::kWithCause, "unable to open: <cause>"},
    {TestMsg::kPartAndCause, "<entry>: unable to read: <cause>"},
};
static_assert(EachOnce(kTestMessages));

// The templates call MessageOf(id) unqualified, so it is found by argument-dependent lookup and
// must stand in the namespace of TestMsg. It is constexpr because kNamed is initialised from it at
// compile time.
constexpr const Message& MessageOf(TestMsg id) {
  return Find(kTestMessages, id);
}

TEST(MessageTableTest, ATextIsReadAsItsPartsAndCause) {
  struct Case {
    Message message;
    std::string_view phrase;
    size_t parts;
    bool takesCause;
  } cases[] = {
      {"nothing varies", "nothing varies", 0, false},
      {"declares <count> files in <size> bytes",
       "declares <count> files in <size> bytes", 2, false},
      {"unknown type \"<type>\"", "unknown type \"<type>\"", 1, false},
      {"unable to open: <cause>", "unable to open", 0, true},
      {"<entry>: unable to read: <cause>", "<entry>: unable to read", 1, true},
  };
  // Phrase() cuts the nine characters of ": <cause>" off the end, so the 23 of "unable to open:
  // <cause>" leave the 14 of "unable to open". The cause is not counted among the parts, which is
  // why that text has 0 and the "<entry>" one has 1.
  for (const Case& c : cases) {
    EXPECT_EQ(c.phrase, c.message.Phrase()) << c.message.Text();
    EXPECT_EQ(c.parts, c.message.Parts()) << c.message.Text();
    EXPECT_EQ(c.takesCause, c.message.TakesCause()) << c.message.Text();
  }
}

TEST(MessageTableTest, FillPutsThePartsInOrderAndQuotesQuotedOnes) {
  struct Case {
    Message message;
    std::vector<std::string_view> parts;
    std::string filled;
  } cases[] = {
      {"nothing varies", {}, "nothing varies"},
      {"declares <count> files in <size> bytes",
       {"3", "10"},
       "declares 3 files in 10 bytes"},
      {"-<name>", {"archive"}, "-archive"},
      // Quote() gives the quotes, and escapes what it must.
      {"unknown type \"<type>\"", {"g\"z\n"}, "unknown type \"g\\\"z\\n\""},
      {"parsing \"<text>\": invalid syntax",
       {"1\x01"},
       "parsing \"1\\x01\": invalid syntax"},
      // A quote on one side only is fixed text.
      {"a \"<name> b", {"x\"y"}, "a \"x\"y b"},
      {"<name>\" b", {"x"}, "x\" b"},
      // The cause is not the message's to fill.
      {"<entry>: unable to read: <cause>",
       {"a.json"},
       "a.json: unable to read"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    std::string filled;
    // Fill() takes an initializer_list, whose length is fixed where it is written, so a vector of
    // parts cannot be handed over and each count needs its own call. A case with three parts would
    // match no branch, leave filled empty and fail below; add a branch with it.
    switch (c.parts.size()) {
      case 0:
        filled = Fill(c.message, {});
        break;
      case 1:
        filled = Fill(c.message, {c.parts[0]});
        break;
      case 2:
        filled = Fill(c.message, {c.parts[0], c.parts[1]});
        break;
    }
    EXPECT_EQ(c.filled, filled) << c.message.Text();
  }
}

TEST(MessageTableTest, MessagesAreMadeFromTheirEntries) {
  EXPECT_EQ("nothing varies", Text<TestMsg::kPlain>());
  // Parts may differ in type as long as each converts to std::string_view; here a literal stands
  // beside a std::string.
  EXPECT_EQ("declares 3 files in 10 bytes",
            Text<TestMsg::kTwoParts>("3", std::string("10")));
  EXPECT_EQ("unknown type \"gz\"", New<TestMsg::kQuoted>("gz").Message());
  EXPECT_FALSE(New<TestMsg::kPlain>().Cause());
}

TEST(MessageTableTest, ACauseFollowsAsWrapAndDescribeGiveIt) {
  const Error cause = New("EOF");

  // The cause comes first here, unlike in Wrap(phrase, cause), so that a varying number of parts
  // can follow it.
  const Error wrapped = Wrap<TestMsg::kPartAndCause>(cause, "a.json");
  EXPECT_EQ("a.json: unable to read: EOF", wrapped.Message());
  EXPECT_TRUE(Is(wrapped, cause));

  const Error described = Describe<TestMsg::kWithCause>(cause);
  EXPECT_EQ("unable to open: EOF", described.Message());
  EXPECT_FALSE(Is(described, cause));

  // Kind gives the phrase with its parts filled in but without a cause. Describe then adds ":
  // EOF", so the full text equals that of the wrapped error above, yet Is finds the kind and not
  // the cause.
  const Error kind = Kind<TestMsg::kPartAndCause>("a.json");
  EXPECT_EQ("a.json: unable to read", kind.Message());
  const Error ofKind = Describe(kind, cause);
  EXPECT_EQ("a.json: unable to read: EOF", ofKind.Message());
  EXPECT_TRUE(Is(ofKind, kind));
  EXPECT_FALSE(Is(ofKind, cause));
}

// EachOnce compares both fields of each pair, so one repeated field is enough to fail: the first
// table repeats only the name, the second only the text.
TEST(MessageTableTest, EachNameAndEachTextStandsOnce) {
  constexpr MessageEntry<TestMsg> kSameName[] = {
      {TestMsg::kPlain, "one"},
      {TestMsg::kPlain, "two"},
  };
  constexpr MessageEntry<TestMsg> kSameText[] = {
      {TestMsg::kPlain, "one"},
      {TestMsg::kQuoted, "one"},
  };
  EXPECT_FALSE(EachOnce(kSameName));
  EXPECT_FALSE(EachOnce(kSameText));
  EXPECT_TRUE(EachOnce(kTestMessages));
}

TEST(MessageTableTest, ATableListsItsTextsInOrder) {
  const MessageTable table = TableOf("test.h", kTestMessages);
  EXPECT_EQ("test.h", table.header);
  std::vector<std::string_view> texts;
  for (const Message& message : table.messages) texts.push_back(message.Text());
  EXPECT_EQ(std::vector<std::string_view>({
                "nothing varies",
                "declares <count> files in <size> bytes",
                "unknown type \"<type>\"",
                "unable to open: <cause>",
                "<entry>: unable to read: <cause>",
            }),
            texts);
}

}  // namespace
}  // namespace platform::errors
