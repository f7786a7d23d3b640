/*
 * Runs the three text checks over shared tables of rows, where a null fault marks a text that must
 * be accepted, and holds refusing rows to one fixed word.
 */
#include "platform/text/domain.h"

#include <gtest/gtest.h>

#include "platform/testutil/text_rows.h"

namespace platform::text {
namespace {

using testutil::TextRow;

TEST(DomainTest, FollowsTheDomainRows) {
  for (const TextRow& row : testutil::DomainRows()) {
    // Only acceptance is compared, since the function returns a bool and gives no reason.
    EXPECT_EQ(row.fault == nullptr, IsDomain(row.text)) << row.name;
  }
}

TEST(MailboxTest, FollowsTheMailboxRows) {
  for (const TextRow& row : testutil::MailboxRows()) {
    EXPECT_EQ(row.fault == nullptr, IsMailbox(row.text)) << row.name;
  }
}

TEST(IpAddressTextTest, FollowsTheIpAddressRows) {
  for (const TextRow& row : testutil::IpAddressTextRows()) {
    EXPECT_EQ(row.fault == nullptr, IsIpAddressText(row.text)) << row.name;
  }
}

// Rows that refuse say only "refused": the reasons belong to URIs.
TEST(TextRowsTest, RefusedRowsSayRefused) {
  // The braces form one std::initializer_list, so the three functions must return the same type.
  for (const auto& rows : {testutil::DomainRows(), testutil::MailboxRows(),
                           testutil::IpAddressTextRows()}) {
    for (const TextRow& row : rows) {
      if (row.fault != nullptr) {
        EXPECT_STREQ("refused", row.fault) << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace platform::text
