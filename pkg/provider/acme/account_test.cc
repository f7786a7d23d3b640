/*
 * Checks the account's accessors and the reading of its key, including what reaches the log. The
 * key tests collect log lines in one shared string through a sink, so they clear it first and
 * remove the sink as soon as the key has been read.
 */
#include "pkg/provider/acme/account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pkg/log/log.h"
#include "platform/testutil/files.h"

namespace provider::acme {
namespace {

std::string logged;
// Appending instead of replacing lets a test notice a second line.
void CaptureLine(std::string_view line) { logged += line; }

using platform::testutil::ReadFixture;

TEST(AccountTest, Getters) {
  Account account;
  account.Email = "ops@example.org";
  EXPECT_EQ("ops@example.org", account.GetEmail());
  EXPECT_EQ(nullptr, account.GetRegistration());
  // emplace creates an empty registration in place and returns a reference to it.
  account.Registration.emplace().URI = "https://ca/acct/1";
  ASSERT_NE(nullptr, account.GetRegistration());
  EXPECT_EQ("https://ca/acct/1", account.GetRegistration()->URI);
}

TEST(AccountTest, GetPrivateKeyReadsPkcs1Der) {
  logged.clear();
  logger::SetSink(CaptureLine);
  Account account;
  account.PrivateKey = ReadFixture("account.der");
  auto key = account.GetPrivateKey();
  // The sink goes before the assertions, because a failing ASSERT leaves the test and would
  // otherwise keep it installed for later ones.
  logger::SetSink(nullptr);
  ASSERT_TRUE(key);
  EXPECT_EQ(platform::crypto::KeyAlgorithm::kRsa, key->Algorithm());
  EXPECT_EQ("", logged);
}

TEST(AccountTest, GetPrivateKeyLogsUnreadableKeys) {
  const std::string der = ReadFixture("account.der");
  const std::string secret = "secret-key-bytes";
  struct Case {
    const char* name;
    std::optional<std::string> key;
  };
  // The last two cases spoil a readable key, by halving it and by adding bytes after its end.
  const Case cases[] = {
      {"absent", std::nullopt},
      {"empty", ""},
      {"not DER", secret},
      {"cut short", der.substr(0, der.size() / 2)},
      {"trailing bytes", der + secret},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    logger::SetSink(CaptureLine);
    Account account;
    account.PrivateKey = c.key;
    auto key = account.GetPrivateKey();
    logger::SetSink(nullptr);
    EXPECT_FALSE(key);
    // Searches within the line, as it begins with a timestamp that changes from run to run.
    EXPECT_NE(std::string::npos,
              logged.find(" ERR Cannot unmarshal private key: x509: "))
        << logged;
    EXPECT_TRUE(logged.ends_with(" providerName=acme\n")) << logged;
    EXPECT_EQ(1, std::count(logged.begin(), logged.end(), '\n'));
    // Two of the inputs contain this text, so finding it would mean that key bytes had reached the
    // log.
    EXPECT_EQ(std::string::npos, logged.find(secret));
  }
}

}  // namespace
}  // namespace provider::acme
