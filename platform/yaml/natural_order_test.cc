#include "platform/yaml/natural_order.h"

#include <gtest/gtest.h>

namespace platform::yaml {
namespace {

TEST(NaturalLessTest, OrdersPairs) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"acct2-http", "acct10-http"},
      {"B", "a"},         // letters by code point
      {"a-", "aa"},       // a non-letter before a letter
      {"z", "\xC3\xA9"},  // é is a letter too
      {"-", "\xC3\xA9"},
      {"a19", "a100"},  // a 1 in front keeps 100's zeros
      {"a1", "a01"},    // equal numbers: the shorter run first
      {"x_1", "x1"},    // no digits counts as 0
      {"ab", "abc"},
      {"a2", "a\xD9\xA3"},  // Arabic-Indic three
      {"n99999999999999999999", "n100000000000000000000"},
      {"", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(NaturalLess(c.after, c.before))
        << c.after << " !< " << c.before;
  }
  EXPECT_FALSE(NaturalLess("same", "same"));
}

}  // namespace
}  // namespace platform::yaml
