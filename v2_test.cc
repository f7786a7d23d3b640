#include "v2.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/harness.h"

namespace migrate {
namespace {

using testing_harness::Entries;
using testing_harness::fileMode;
using testing_harness::readArchive;
using testing_harness::readFile;
using testing_harness::TempDir;

// Runs each test in a fresh working directory.
class GenerateNewArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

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
        readFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/" + pemFile));
    certificate.AccountName = accountName;
    return certificate;
  }
  static std::vector<std::string> names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(GenerateNewArchiveTest, NoAccountsGivesTheVersionAlone) {
  for (std::string type : {"tar", "zip"}) {
    ASSERT_FALSE(generateNewArchive("http", {}, {}, type));
    EXPECT_EQ((Entries{{"version", "2"}}),
              readArchive(type, readFile("backup-v2." + type)));
    EXPECT_EQ(0600u, fileMode("backup-v2." + type));
  }
}

TEST_F(GenerateNewArchiveTest, EntriesAreFiledUnderTheResolverName) {
  certificateMap certificates;
  certificates["prod"]["zz"] = certificate("ec.crt", "prod");
  certificates["prod"]["aa"] = certificate("rsa.crt", "elsewhere");
  certificates["orphan"]["x"] = certificate("ec.crt", "orphan");
  std::vector<oldAccount> accounts = {account("prod"), account("default"),
                                      account("prod")};
  ASSERT_FALSE(generateNewArchive("", accounts, certificates, "tar"));
  Entries entries = readArchive("tar", readFile("backup-v2.tar"));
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

TEST_F(GenerateNewArchiveTest, ABadCertificateLeavesAClosedPartialArchive) {
  struct Case {
    std::string pem, cause;
  } cases[] = {
      {"no pem at all", "unable to decode certificate"},
      {readFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/ec.key"),
       "invalid certificate"},
  };
  for (const auto& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      certificateMap certificates;
      certificates["prod"]["a"] = certificate("ec.crt", "prod");
      certificates["prod"]["b"].Certificate =
          platform::json::Base64Bytes::FromBytes(c.pem);
      auto err =
          generateNewArchive("dns", {account("prod")}, certificates, type);
      EXPECT_EQ("unable to parse old ACME certificate: " + c.cause,
                err.Message());
      EXPECT_EQ(
          (std::vector<std::string>{"version", "acme/prod-dns/account.json",
                                    "acme/prod-dns/a.json"}),
          names(readArchive(type, readFile("backup-v2." + type))));
    }
  }
}

TEST_F(GenerateNewArchiveTest, OutputFileProblems) {
  // An existing file is emptied and made private.
  testing_harness::writeFile("backup-v2.tar", std::string(5000, 'x'));
  chmod("backup-v2.tar", 0644);
  ASSERT_FALSE(generateNewArchive("http", {}, {}, "tar"));
  EXPECT_EQ(0600u, fileMode("backup-v2.tar"));
  EXPECT_EQ(2048u, readFile("backup-v2.tar").size());

  std::filesystem::create_directory("backup-v2.zip");
  EXPECT_EQ(
      "unable to create new archive file: open backup-v2.zip: is a directory",
      generateNewArchive("http", {}, {}, "zip").Message());

  EXPECT_EQ("unable to create new archiver: unknown archive type \"gz\"",
            generateNewArchive("http", {}, {}, "gz").Message());
  EXPECT_EQ("", readFile("backup-v2.gz"));
}

}  // namespace
}  // namespace migrate
