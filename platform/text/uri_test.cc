/*
 * Holds UriFault to the exact reason in each shared row, and the row names to two rules.
 */
#include "platform/text/uri.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/testutil/text_rows.h"
#include "platform/text/ascii.h"

namespace platform::text {
namespace {

using testutil::TextRow;

TEST(UriFaultTest, FollowsTheUriRows) {
  for (const TextRow& row : testutil::UriRows()) {
    // Two null pointers compare equal here, but null and "" do not, so an accepted row needs
    // nullptr.
    EXPECT_STREQ(row.fault, UriFault(row.text)) << row.name;
  }
}

// Other tests drop the rows with high bytes by their names.
TEST(UriFaultTest, RowsWithHighBytesSaySo) {
  for (const TextRow& row : testutil::UriRows()) {
    const bool named =
        std::string(row.name).find("high byte") != std::string::npos;
    // Comparing for equality also fails a row named "high byte" whose text is all ASCII.
    EXPECT_EQ(!IsAscii(row.text), named) << row.name;
  }
}

TEST(UriFaultTest, RowNamesAreUnique) {
  std::set<std::string> names;
  for (const TextRow& row : testutil::UriRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
  }
}

}  // namespace
}  // namespace platform::text
