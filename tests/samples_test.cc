// The bundled sample archives, migrated by the built binary and read back by
// other tools.
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include "tests/harness.h"

namespace {

using testing_harness::readArchive;
using testing_harness::readFile;
using testing_harness::runTool;
using testing_harness::shell;
using testing_harness::TempDir;

const char* const kAccounts[] = {"legacy-ops", "prod", "staging"};

struct Sample {
  std::string type;       // archive type
  std::string challenge;  // challenge type name of its configuration
};

class SampleTest : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleTest, MigratesAndReadsBack) {
  const Sample& sample = GetParam();
  TempDir dir;
  std::string input =
      std::string(ACME_SOURCE_DIR) + "/examples/sample-v1." + sample.type;

  auto yamlRun = runTool({"--archive", input}, dir.path());
  ASSERT_EQ(0, yamlRun.status) << yamlRun.err;
  EXPECT_TRUE(yamlRun.out.starts_with(
      "Found 3 ACME accounts:\n\tprod with 3 certificates\n"
      "\tstaging with 2 certificates\n\tlegacy-ops with 2 certificates\n\n"));

  std::string archivePath = dir.file("backup-v2." + sample.type);
  auto entries = readArchive(sample.type, readFile(archivePath));
  ASSERT_EQ(11u, entries.size());
  EXPECT_EQ("version", entries[0].first);
  EXPECT_EQ("acme/prod-" + sample.challenge + "/account.json",
            entries[1].first);

  std::string listCommand = sample.type == "tar"
                                ? "tar -tf '" + archivePath + "'"
                                : "unzip -Z1 '" + archivePath + "'";
  auto [listStatus, listing] = shell(listCommand);
  EXPECT_EQ(0, listStatus);
  auto [bsdStatus, bsdListing] = shell("bsdtar -tf '" + archivePath + "'");
  EXPECT_EQ(0, bsdStatus);
  std::string names;
  for (const auto& [name, content] : entries) names += name + "\n";
  EXPECT_EQ(names, listing);
  EXPECT_EQ(names, bsdListing);
  if (sample.type == "zip") {
    EXPECT_EQ(0, shell("unzip -tq '" + archivePath + "' >/dev/null").first);
    EXPECT_EQ(0, shell("/usr/bin/python3 -c 'import sys,zipfile; "
                       "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not "
                       "None)' '" +
                       archivePath + "'")
                     .first);
  }

  YAML::Node yaml = YAML::LoadFile(dir.file("partial-static-conf.yaml"));
  auto tomlRun =
      runTool({"--archive", input, "--static-conf-type", "toml"}, dir.path());
  ASSERT_EQ(0, tomlRun.status) << tomlRun.err;
  toml::table toml = toml::parse_file(dir.file("partial-static-conf.toml"));

  const YAML::Node yamlResolvers = yaml["certificatesResolvers"];
  const toml::table& tomlResolvers = *toml["certificatesResolvers"].as_table();
  ASSERT_EQ(3u, yamlResolvers.size());
  ASSERT_EQ(3u, tomlResolvers.size());
  for (const char* account : kAccounts) {
    std::string name = std::string(account) + "-" + sample.challenge;
    const YAML::Node fromYAML = yamlResolvers[name]["acme"];
    auto fromTOML = tomlResolvers[name]["acme"];
    ASSERT_TRUE(fromYAML.IsMap()) << name;
    ASSERT_TRUE(fromTOML.is_table()) << name;
    for (const char* key : {"email", "caServer", "keyType"}) {
      EXPECT_EQ(fromYAML[key].as<std::string>(),
                fromTOML[key].value<std::string>().value_or("?"))
          << name << "." << key;
    }
    EXPECT_EQ(fromYAML["tlsChallenge"].IsDefined(),
              fromTOML["tlsChallenge"].is_table());
    if (sample.challenge == "http") {
      EXPECT_EQ("web",
                fromYAML["httpChallenge"]["entrypoint"].as<std::string>());
      EXPECT_EQ("web",
                fromTOML["httpChallenge"]["EntryPoint"].value<std::string>());
      EXPECT_EQ(30000000000,
                fromYAML["dnsChallenge"]["delayBeforeCheck"].as<int64_t>());
      EXPECT_EQ(30000000000,
                fromTOML["dnsChallenge"]["delayBeforeCheck"].value<int64_t>());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bundled, SampleTest,
                         ::testing::Values(Sample{"tar", "http"},
                                           Sample{"zip", "tls-alpn"}),
                         [](const auto& info) { return info.param.type; });

}  // namespace
