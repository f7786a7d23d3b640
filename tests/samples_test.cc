// The bundled sample archives, migrated by the built binary and read back by
// other tools.
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace {

using platform::testutil::ReadFile;
using platform::testutil::RunCommand;
using platform::testutil::TempDir;
using testing_harness::readArchive;
using testing_harness::runTool;

// The samples' accounts as examples/README.md documents them (the CA
// servers are those examples/make_samples.py writes), in archive order, with
// their certificate identifiers in the order the v2 archive files them.
struct DocumentedAccount {
  // Joined with a hyphen and the sample's challenge, this gives both the folder in the v2 archive
  // and the resolver's name, as in "legacy-ops-http".
  std::string name;
  std::string email;
  std::string caServer;
  // Text even when it looks like a number, as "4096" does; both configuration forms must give it
  // back as a string.
  std::string keyType;
  std::vector<std::string> certificates;
};
// Shared by both samples. The order matters, because the archive's entry names are compared as a
// list, and the certificate counts 3, 2 and 2 must agree with the inventory text in the test.
const DocumentedAccount kAccounts[] = {
    {"prod",
     "admin@example.com",
     "https://acme.example.org/directory",
     "4096",
     {"a1b2c3d4", "c9d0e1f2", "e5f6a7b8"}},
    {"staging",
     "ops@example.org",
     "https://acme-staging.example.org/directory",
     "P256",
     {"stg01", "stg02"}},
    {"legacy-ops",
     "legacy@example.net",
     "https://acme.example.org/directory",
     "4096",
     {"old2019", "x7k9"}},
};

struct Sample {
  // Also the extension of the sample's file and of the archive the run writes.
  std::string type;       // archive type
  // The suffix of the resolver names. The test takes "http" to mean an HTTP and a DNS challenge,
  // and any other value to mean TLS.
  std::string challenge;  // challenge type name of its configuration
};

class SampleTest : public ::testing::TestWithParam<Sample> {};

// Runs the tool twice in one directory, first for YAML and then for TOML. The archive is checked
// between the runs, since the second run writes it again under the same name.
TEST_P(SampleTest, MigratesAndReadsBack) {
  const Sample& sample = GetParam();
  TempDir dir;
  // The tool runs inside the temporary directory, so a path relative to the source tree would not
  // be found from there.
  std::string input =
      std::string(ACME_SOURCE_DIR) + "/examples/sample-v1." + sample.type;

  auto yamlRun = runTool({"--archive", input}, dir.path());
  ASSERT_EQ(0, yamlRun.status) << yamlRun.err;
  EXPECT_TRUE(yamlRun.out.starts_with(
      "Found 3 ACME accounts:\n\tprod with 3 certificates\n"
      "\tstaging with 2 certificates\n\tlegacy-ops with 2 certificates\n\n"));

  std::string archivePath = dir.file("backup-v2." + sample.type);
  auto entries = readArchive(sample.type, ReadFile(archivePath));
  // Comes to eleven names: the version, three accounts and seven certificates, each account's file
  // ahead of its certificates.
  std::vector<std::string> documentedNames{"version"};
  for (const DocumentedAccount& account : kAccounts) {
    const std::string folder = "acme/" + account.name + "-" + sample.challenge;
    documentedNames.push_back(folder + "/account.json");
    for (const std::string& id : account.certificates) {
      documentedNames.push_back(folder + "/" + id + ".json");
    }
  }
  std::vector<std::string> entryNames;
  for (const auto& [name, content] : entries) entryNames.push_back(name);
  // Stops the test on a mismatch, so that the first entry is known to exist, and to be the
  // version, when it is read next.
  ASSERT_EQ(documentedNames, entryNames);
  EXPECT_EQ("2", entries[0].second);

  // unzip -Z1 prints bare names, one to a line and without a header, so its output can be compared
  // with the same text as that of tar -tf.
  std::string listCommand = sample.type == "tar"
                                ? "tar -tf '" + archivePath + "'"
                                : "unzip -Z1 '" + archivePath + "'";
  auto [listStatus, listing] = RunCommand(listCommand);
  EXPECT_EQ(0, listStatus);
  auto [bsdStatus, bsdListing] = RunCommand("bsdtar -tf '" + archivePath + "'");
  EXPECT_EQ(0, bsdStatus);
  std::string names;
  for (const auto& [name, content] : entries) names += name + "\n";
  EXPECT_EQ(names, listing);
  EXPECT_EQ(names, bsdListing);
  if (sample.type == "zip") {
    EXPECT_EQ(0,
              RunCommand("unzip -tq '" + archivePath + "' >/dev/null").status);
    EXPECT_EQ(
        0, RunCommand("/usr/bin/python3 -c 'import sys,zipfile; "
                      "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not "
                      "None)' '" +
                      archivePath + "'")
               .status);
  }

  YAML::Node yaml = YAML::LoadFile(dir.file("partial-static-conf.yaml"));
  auto tomlRun =
      runTool({"--archive", input, "--static-conf-type", "toml"}, dir.path());
  ASSERT_EQ(0, tomlRun.status) << tomlRun.err;
  toml::table toml = toml::parse_file(dir.file("partial-static-conf.toml"));

  const YAML::Node yamlResolvers = yaml["certificatesResolvers"];
  const toml::table& tomlResolvers = *toml["certificatesResolvers"].as_table();
  // With exactly three resolvers in each form, finding the three documented names below leaves no
  // room for an extra one.
  ASSERT_EQ(3u, yamlResolvers.size());
  ASSERT_EQ(3u, tomlResolvers.size());
  // Both forms against the sample's documented configuration: the tar
  // sample has an HTTP and a DNS challenge, the zip sample a TLS one only.
  const bool http = sample.challenge == "http";
  for (const DocumentedAccount& account : kAccounts) {
    std::string name = account.name + "-" + sample.challenge;
    // Being const, the node is looked up without adding to it, so asking for an absent challenge
    // further down does not create one.
    const YAML::Node fromYAML = yamlResolvers[name]["acme"];
    auto fromTOML = tomlResolvers[name]["acme"];
    ASSERT_TRUE(fromYAML.IsMap()) << name;
    ASSERT_TRUE(fromTOML.is_table()) << name;
    for (const auto& [key, value] : {std::pair{"email", account.email},
                                     std::pair{"caServer", account.caServer},
                                     std::pair{"keyType", account.keyType}}) {
      EXPECT_EQ(value, fromYAML[key].as<std::string>()) << name << "." << key;
      // A missing value or one that is not a string becomes "?", which matches no documented value
      // and so fails the comparison instead of the access.
      EXPECT_EQ(value, fromTOML[key].value<std::string>().value_or("?"))
          << name << "." << key;
    }
    // Presence and absence are both checked. The tar sample must have httpChallenge and
    // dnsChallenge but no tlsChallenge, and the zip sample the reverse.
    EXPECT_EQ(!http, fromYAML["tlsChallenge"].IsDefined()) << name;
    EXPECT_EQ(!http, fromTOML["tlsChallenge"].is_table()) << name;
    EXPECT_EQ(http, fromYAML["httpChallenge"].IsDefined()) << name;
    EXPECT_EQ(http, fromTOML["httpChallenge"].is_table()) << name;
    EXPECT_EQ(http, fromYAML["dnsChallenge"].IsDefined()) << name;
    EXPECT_EQ(http, fromTOML["dnsChallenge"].is_table()) << name;
    if (http) {
      EXPECT_EQ("web",
                fromYAML["httpChallenge"]["entrypoint"].as<std::string>());
      EXPECT_EQ("web",
                fromTOML["httpChallenge"]["EntryPoint"].value<std::string>());
      const YAML::Node yamlDNS = fromYAML["dnsChallenge"];
      auto tomlDNS = fromTOML["dnsChallenge"];
      EXPECT_EQ("exampledns", yamlDNS["provider"].as<std::string>());
      EXPECT_EQ("exampledns", tomlDNS["provider"].value<std::string>());
      // 30000000000 does not fit in 32 bits, so both sides are read as 64-bit integers.
      EXPECT_EQ(30000000000, yamlDNS["delayBeforeCheck"].as<int64_t>());
      EXPECT_EQ(30000000000, tomlDNS["delayBeforeCheck"].value<int64_t>());
      const std::vector<std::string> resolvers{"192.0.2.1:53",
                                               "198.51.100.53:53"};
      EXPECT_EQ(resolvers, yamlDNS["resolvers"].as<std::vector<std::string>>());
      ASSERT_TRUE(tomlDNS["resolvers"].is_array());
      std::vector<std::string> tomlResolverList;
      for (const auto& item : *tomlDNS["resolvers"].as_array()) {
        // An item that is not a string keeps its place as "?", so the lists differ rather than one
        // coming out shorter.
        tomlResolverList.push_back(item.value_or(std::string("?")));
      }
      EXPECT_EQ(resolvers, tomlResolverList);
      EXPECT_TRUE(yamlDNS["disablePropagationCheck"].as<bool>());
      EXPECT_EQ(true, tomlDNS["disablePropagationCheck"].value<bool>());
    } else {
      // The challenge has no settings, yet it must be written as an empty map: a key with a null
      // value would fail here.
      EXPECT_TRUE(fromYAML["tlsChallenge"].IsMap()) << name;
      EXPECT_EQ(0u, fromYAML["tlsChallenge"].size()) << name;
      ASSERT_TRUE(fromTOML["tlsChallenge"].is_table()) << name;
      EXPECT_EQ(0u, fromTOML["tlsChallenge"].as_table()->size()) << name;
    }
  }
}

// The type serves as the test's name suffix because it is unique and purely alphanumeric, as
// GoogleTest requires; the hyphen in "tls-alpn" would not be accepted.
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
  // The run on the plain sample is the yardstick: both its printed text and its archive must be
  // matched by the sparse variants.
  auto plain = runTool({"--archive", sample}, plainDir.path());
  ASSERT_EQ(0, plain.status) << plain.err;
  const auto want =
      readArchive("tar", ReadFile(plainDir.file("backup-v2.tar")));

  // These go into the shell command unquoted, so that the pax strings split into two options.
  for (std::string format :
       {"--format=gnu", "--format=pax --sparse-version=1.0",
        "--format=pax --sparse-version=0.1"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    // The list takes the sample's own entry order and puts disk.img last, so the accounts keep
    // their order. conv=notrunc stops dd from cutting the file off after the four bytes it writes
    // at offset 300000000. --no-recursion keeps a listed directory from bringing in its contents a
    // second time.
    const std::string make =
        "set -e; cd '" + dir.path() + "'; mkdir tree; tar -xf '" + sample +
        "' -C tree; { tar -tf '" + sample +
        "'; echo disk.img; } >list; truncate -s 512M tree/disk.img; "
        "printf data | dd of=tree/disk.img bs=1 seek=300000000 "
        "conv=notrunc status=none; tar -C tree --no-recursion --sparse " +
        format + " -T list -cf v1.tar";
    ASSERT_EQ(0, RunCommand(make).status);
    auto [listStatus, listing] =
        RunCommand("tar -tvf '" + dir.file("v1.tar") + "' disk.img");
    ASSERT_EQ(0, listStatus);
    // Confirms that the archive really declares the full size, 512 times 1048576 bytes, before the
    // tool is tried on it.
    EXPECT_NE(std::string::npos, listing.find(" 536870912 ")) << listing;

    auto run = runTool({"--archive", "v1.tar"}, dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(plain.out, run.out);
    EXPECT_EQ(want, readArchive("tar", ReadFile(dir.file("backup-v2.tar"))));
  }
}

}  // namespace
