#include "v2.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "platform/text/base64.h"
#include "tests/harness.h"

namespace migrate {
namespace {

using platform::testutil::Entries;
using platform::testutil::ReadFile;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::fileMode;
using testing_harness::readArchive;

// Each test writes into a fresh folder.
class GenerateNewArchiveTest : public ::testing::Test {
 protected:
  GenerateNewArchiveTest()
      : folder_(*platform::io::Folder::Open(dir_.path())),
        output_{folder_, std::nullopt} {}

  platform::errors::Error generate(std::string_view challengeType,
                                   const std::vector<oldAccount>& accounts,
                                   const certificateMap& certificates,
                                   const archive::Type& type) {
    return generateNewArchive(output_, challengeType, accounts, certificates,
                              type);
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The names in the folder, sorted.
  std::vector<std::string> folder() const {
    return platform::testutil::FolderNames(dir_.path());
  }

  static oldAccount account(const std::string& name) {
    oldAccount account;
    account.Name = name;
    account.Email = name + "@example.com";
    return account;
  }
  static oldCertificate certificate(const std::string& pemFile,
                                    const std::string& accountName) {
    oldCertificate certificate;
    certificate.Domain.Main = "www.example.com";
    certificate.Certificate = platform::json::Base64Bytes::FromBytes(
        ReadFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/" + pemFile));
    certificate.AccountName = accountName;
    return certificate;
  }
  static std::vector<std::string> names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
  }

  TempDir dir_;
  platform::io::Folder folder_;
  outputFolder output_;
};

TEST_F(GenerateNewArchiveTest, NoAccountsGivesTheVersionAlone) {
  for (std::string type : {"tar", "zip"}) {
    ASSERT_FALSE(generate("http", {}, {}, type));
    EXPECT_EQ((Entries{{"version", "2"}}),
              readArchive(type, ReadFile(file("backup-v2." + type))));
    EXPECT_EQ(0600u, fileMode(file("backup-v2." + type)));
  }
}

TEST_F(GenerateNewArchiveTest, EntriesAreFiledUnderTheResolverName) {
  certificateMap certificates;
  certificates["prod"]["zz"] = certificate("ec.crt", "prod");
  certificates["prod"]["aa"] = certificate("rsa.crt", "elsewhere");
  certificates["orphan"]["x"] = certificate("ec.crt", "orphan");
  std::vector<oldAccount> accounts = {account("prod"), account("default"),
                                      account("prod")};
  ASSERT_FALSE(generate("", accounts, certificates, "tar"));
  Entries entries = readArchive("tar", ReadFile(file("backup-v2.tar")));
  EXPECT_EQ((std::vector<std::string>{
                "version", "acme/prod-/account.json", "acme/prod-/aa.json",
                "acme/prod-/zz.json", "acme/default-/account.json",
                "acme/prod-/account.json", "acme/prod-/aa.json",
                "acme/prod-/zz.json"}),
            names(entries));
  EXPECT_NE(std::string::npos,
            entries[2].second.find(R"("resolverName":"elsewhere")"));
  EXPECT_NE(std::string::npos, entries[2].second.find(R"("ConfigID":"aa")"));
}

TEST_F(GenerateNewArchiveTest, AFailureKeepsTheEarlierArchive) {
  struct Case {
    std::string pem, cause;
  } cases[] = {
      {"no pem at all", "unable to decode certificate"},
      {ReadFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/ec.key"),
       "invalid certificate"},
  };
  for (const auto& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      SCOPED_TRACE(type + " " + c.cause);
      WriteFile(file("backup-v2." + type), "the earlier run's archive");
      certificateMap certificates;
      certificates["prod"]["a"] = certificate("ec.crt", "prod");
      certificates["prod"]["b"].Certificate =
          platform::json::Base64Bytes::FromBytes(c.pem);
      auto err = generate("dns", {account("prod")}, certificates, type);
      EXPECT_EQ("unable to parse old ACME certificate: " + c.cause,
                err.Message());
      EXPECT_EQ("the earlier run's archive",
                ReadFile(file("backup-v2." + type)));
      EXPECT_EQ((std::vector<std::string>{"backup-v2." + type}), folder());
      std::filesystem::remove(file("backup-v2." + type));
    }
  }
}

TEST_F(GenerateNewArchiveTest, AnExistingFileIsReplacedByAPrivateOne) {
  // Made by us but readable by all: a file of our own takes its place.
  WriteFile(file("backup-v2.tar"), std::string(5000, 'x'));
  chmod(file("backup-v2.tar").c_str(), 0644);
  ASSERT_FALSE(generate("http", {}, {}, "tar"));
  EXPECT_EQ(0600u, fileMode(file("backup-v2.tar")));
  EXPECT_EQ(2048u, ReadFile(file("backup-v2.tar")).size());

  // A symbolic link is replaced, and what it pointed to left alone.
  WriteFile(file("elsewhere"), "not an archive");
  std::filesystem::create_symlink("elsewhere", file("backup-v2.zip"));
  ASSERT_FALSE(generate("http", {}, {}, "zip"));
  EXPECT_FALSE(std::filesystem::is_symlink(file("backup-v2.zip")));
  EXPECT_EQ("not an archive", ReadFile(file("elsewhere")));
  EXPECT_EQ((Entries{{"version", "2"}}),
            readArchive("zip", ReadFile(file("backup-v2.zip"))));
}

TEST_F(GenerateNewArchiveTest, OwnedByAnotherUserIsReplacedByOurs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  WriteFile(file("backup-v2.tar"), "someone else's");
  ASSERT_EQ(0, chown(file("backup-v2.tar").c_str(), 65534, 65534));
  ASSERT_FALSE(generate("http", {}, {}, "tar"));
  struct stat info {};
  ASSERT_EQ(0, stat(file("backup-v2.tar").c_str(), &info));
  EXPECT_EQ(0u, info.st_uid);
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST_F(GenerateNewArchiveTest, TheInputIsNeverReplaced) {
  WriteFile(file("in.tar"), "the only copy");
  output_.input = *platform::io::Folder::Working().IdentityOf(file("in.tar"));
  // The input under the output's name, by its own name, a hard link or a
  // symbolic link.
  std::filesystem::create_hard_link(file("in.tar"), file("backup-v2.tar"));
  std::filesystem::create_symlink("in.tar", file("backup-v2.zip"));
  for (std::string type : {"tar", "zip"}) {
    EXPECT_EQ("unable to create new archive file: backup-v2." + type +
                  " is the input archive",
              generate("http", {}, {}, type).Message());
  }
  EXPECT_EQ("the only copy", ReadFile(file("in.tar")));
  EXPECT_EQ(
      (std::vector<std::string>{"backup-v2.tar", "backup-v2.zip", "in.tar"}),
      folder());
}

TEST_F(GenerateNewArchiveTest, CreationFailuresLeaveNothingBehind) {
  std::filesystem::create_directory(file("backup-v2.zip"));
  EXPECT_EQ(
      "unable to create new archive file: open backup-v2.zip: is a directory",
      generate("http", {}, {}, "zip").Message());

  EXPECT_EQ("unable to create new archiver: unknown archive type \"gz\"",
            generate("http", {}, {}, "gz").Message());
  EXPECT_EQ((std::vector<std::string>{"backup-v2.zip"}), folder());
}

// A certificate kept as canonical Base64 text is decoded only as far as its
// first PEM block needs; whatever stands before or after that block, the
// record or the message is the one the whole decoded certificate gives.
TEST_F(GenerateNewArchiveTest, TheExpiryNeedsOnlyTheFirstBlock) {
  const auto fixture = [](const std::string& name) {
    return ReadFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/" + name);
  };
  const std::string ec = fixture("ec.crt"), rsa = fixture("rsa.crt");
  const std::string comment = "# " + std::string(5000, 'c') + "\n";
  const std::string pems[] = {
      ec,
      rsa + ec,       // a chain after the first block
      comment + rsa,  // the block starts past two prefixes
      ec.substr(0, ec.size() - 1) + " trailing\n" + rsa,  // END line broken
      fixture("ec.key") + ec,  // the first block is no certificate
      comment,                 // no block at all
  };
  for (const std::string& pem : pems) {
    SCOPED_TRACE(pem.substr(0, 40));
    std::string text;
    platform::text::AppendBase64(text, pem);
    std::vector<std::string> outcomes;
    for (auto bytes : {platform::json::Base64Bytes::FromText(text),
                       platform::json::Base64Bytes::FromBytes(pem)}) {
      certificateMap certificates;
      certificates["prod"]["a"].Certificate = bytes;
      auto err = generate("http", {account("prod")}, certificates, "zip");
      outcomes.push_back(
          err ? err.Message()
              : readArchive("zip", ReadFile(file("backup-v2.zip")))[2].second);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
  }
}

}  // namespace
}  // namespace migrate
