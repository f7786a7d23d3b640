#include "check/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace check {
namespace {

using platform::testutil::Entries;
using platform::testutil::MakeArchive;

// A finding as one line of text: "entry: message", notes marked.
std::vector<std::string> findingsOf(std::string_view archiveBytes,
                                    const std::string& type) {
  std::vector<std::string> lines;
  checkArchiveBytes(
      archiveBytes, type, "backup." + type, [&](const finding& found) {
        const bool note = found.what == finding::kind::kNote;
        lines.push_back((note ? "(note) " : "") + std::string(found.entry) +
                        ": " + found.message.Message());
      });
  return lines;
}

const std::string kConfig = R"({"ACME":{"Email":"a@example.com"}})";

TEST(CheckArchiveTest, AnArchiveThatCannotBeOpenedEndsTheWalk) {
  struct Case {
    std::string type;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"gz", MakeArchive("tar", {{"version", "1"}}),
       "backup.gz: unable to get archive version: unable to create reader: "
       "unknown archive type \"gz\""},
      {"zip", "not a zip archive",
       "backup.zip: unable to get archive version: unable to create reader: "
       "unable to create reader: zip: not a valid zip file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::vector<std::string>{c.line}, findingsOf(c.bytes, c.type))
        << c.type;
  }
}

TEST(CheckArchiveTest, TheVersionGateAndTheConfigurationFailApartAndGoOn) {
  struct Case {
    const char* name;
    Entries entries;
    std::vector<std::string> lines;
  } cases[] = {
      {"no version entry",
       {{"config.json", kConfig}},
       {"version: this tool only accepts v1 backup archives"}},
      {"version 2",
       {{"version", "2"}, {"config.json", kConfig}},
       {"version: this tool only accepts v1 backup archives"}},
      {"version with a line end",
       {{"version", "1\n"}, {"config.json", kConfig}},
       {"version: unable to get archive version: unable to parse version: "
        "parsing \"1\\n\": invalid syntax"}},
      {"no configuration",
       {{"version", "1"}},
       {"config.json: unable to find static configuration file: file not "
        "found"}},
      {"no ACME section",
       {{"version", "1"}, {"config.json", "{}"}},
       {"config.json: ACME not enabled"}},
      {"configuration cut short",
       {{"version", "1"}, {"config.json", "{\"ACME\":"}},
       {"config.json: unexpected end of JSON input"}},
      {"both",
       {{"version", "2"}, {"config.json", "{}"}},
       {"version: this tool only accepts v1 backup archives",
        "config.json: ACME not enabled"}},
      {"neither", {{"version", "1"}, {"config.json", kConfig}}, {}},
  };
  for (const Case& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      EXPECT_EQ(c.lines, findingsOf(MakeArchive(type, c.entries), type))
          << c.name << " (" << type << ")";
    }
  }
}

std::string accountJSON(const std::string& name) {
  return R"({"Email":"a@example.com","Name":")" + name + R"("})";
}

// A certificate record; the tool reads no certificate of a directory that
// is no account's name, so its bytes need not be one.
std::string certificateJSON(const std::string& accountName) {
  return R"({"Domain":{"Main":"example.com"},"Certificate":"bm90IGEgY2VydA==",)"
         R"("Key":"bm90IGEga2V5","AccountName":")" +
         accountName + R"("})";
}

TEST(CheckArchiveTest, CertificatesOfNoAccountAreNotedLastInNameOrder) {
  const Entries entries = {
      {"version", "1"},
      {"config.json", kConfig},
      {"acme/zz/certificates/b.json", certificateJSON("zz")},
      {"acme/old/certificates/y.json", certificateJSON("old")},
      {"acme/old/certificates/x.json", certificateJSON("old")},
      {"acme/prod/account.json", accountJSON("prod")},
      {"acme/prod/certificates/b.json", certificateJSON("prod")},
      // Only the account's name owns a directory, not its entry's path.
      {"acme/zz/account.json", accountJSON("zz-ops")},
  };
  const std::vector<std::string> notes = {
      "(note) acme/old/certificates/x.json: note: not migrated: no account "
      "is named \"old\"",
      "(note) acme/old/certificates/y.json: note: not migrated: no account "
      "is named \"old\"",
      "(note) acme/zz/certificates/b.json: note: not migrated: no account is "
      "named \"zz\"",
  };
  for (std::string type : {"tar", "zip"}) {
    EXPECT_EQ(notes, findingsOf(MakeArchive(type, entries), type)) << type;
  }
}

TEST(CheckArchiveTest, AFileThatCannotBeReadIsGivenForItsPath) {
  platform::testutil::TempDir dir;
  std::vector<std::string> lines;
  const std::string path = dir.file("none.tar");
  checkArchive(path, [&](const finding& found) {
    lines.push_back(std::string(found.entry) + ": " + found.message.Message());
  });
  EXPECT_EQ(std::vector<std::string>{path + ": unable to open backup: open " +
                                     path + ": no such file or directory"},
            lines);
}

}  // namespace
}  // namespace check
