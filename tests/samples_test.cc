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

// A 512 MiB sparse file beside the ACME entries of the tar sample, written
// by GNU tar in the old GNU and in the pax forms. Its map is checked on the
// walk, but nothing asks for its content, so it is never expanded and the
// run gives what the plain sample gives.
TEST(SparseSampleTest, AHugeSparseFileBesideTheEntriesIsNotExpanded) {
  const std::string sample =
      std::string(ACME_SOURCE_DIR) + "/examples/sample-v1.tar";
  TempDir plainDir;
  auto plain = runTool({"--archive", sample}, plainDir.path());
  ASSERT_EQ(0, plain.status) << plain.err;
  const auto want =
      readArchive("tar", readFile(plainDir.file("backup-v2.tar")));

  for (std::string format :
       {"--format=gnu", "--format=pax --sparse-version=1.0",
        "--format=pax --sparse-version=0.1"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string make =
        "set -e; cd '" + dir.path() + "'; mkdir tree; tar -xf '" + sample +
        "' -C tree; { tar -tf '" + sample +
        "'; echo disk.img; } >list; truncate -s 512M tree/disk.img; "
        "printf data | dd of=tree/disk.img bs=1 seek=300000000 "
        "conv=notrunc status=none; tar -C tree --no-recursion --sparse " +
        format + " -T list -cf v1.tar";
    ASSERT_EQ(0, shell(make).first);
    auto [listStatus, listing] =
        shell("tar -tvf '" + dir.file("v1.tar") + "' disk.img");
    ASSERT_EQ(0, listStatus);
    EXPECT_NE(std::string::npos, listing.find(" 536870912 ")) << listing;

    auto run = runTool({"--archive", "v1.tar"}, dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(plain.out, run.out);
    EXPECT_EQ(want, readArchive("tar", readFile(dir.file("backup-v2.tar"))));
  }
}

}  // namespace
