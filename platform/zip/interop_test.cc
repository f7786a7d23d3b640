// Other zip implementations must accept what the writer produces.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/writer.h"
#include "platform/testutil/command.h"
#include "platform/testutil/temp_dir.h"
#include "platform/zip/writer.h"

namespace platform::zip {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

using platform::testutil::CommandResult;
using platform::testutil::HaveTool;
using platform::testutil::RunCommand;
using platform::testutil::TempDir;

// Writes the entries as a zip file in the test's own scratch folder.
std::string WriteZipFile(const TempDir& dir, const std::string& fileName,
                         const Entries& entries) {
  // EXPECT_FALSE passes when Add or Close returns an empty Error, which converts to false; a
  // failed call is reported under the running test, and writing goes on.
  platform::io::StringWriter out;
  Writer writer(out);
  for (const auto& [name, content] : entries) {
    EXPECT_FALSE(writer.Add(name, content));
  }
  EXPECT_FALSE(writer.Close());
  std::string path = dir.file(fileName);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before another process opens the returned path.
  std::ofstream(path, std::ios::binary) << out.Bytes();
  return path;
}

// Checks every CRC-32 and prints each entry as "name<TAB>length". It goes
// inside single quotes on a shell command line, so it holds none.
const char kPythonListing[] =
    "import sys, zipfile\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "assert z.testzip() is None\n"
    "for i in z.infolist():\n"
    "    sys.stdout.write(i.filename + \"\\t\" + str(len(z.read(i))) + "
    "\"\\n\")\n";

// Names must stay free of tabs and line feeds, because the listings the tests compare use them as
// separators. The order counts too: expected output is built by walking this list.
Entries InteropEntries() {
  std::string longName;
  for (int i = 0; i < 12; ++i)
    longName += "directory-level-" + std::to_string(i) + "/";
  // The directories add 10 * 18 + 2 * 19 = 218 bytes and the last component 205, so the whole name
  // has 423 bytes.
  longName += std::string(200, 'n') + ".json";
  // The fixed seed yields the same bytes on every run. They barely compress, in contrast to the
  // run of a single letter in repeat.txt.
  std::mt19937 random(11);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  return {
      {"version", "2"},
      {"empty.txt", ""},
      {longName, "{\"long\": true}"},
      {"caf\xc3\xa9/na\xc3\xafve.txt", "non-ASCII"},
      {"\xe6\x97\xa5\xe6\x9c\xac/\xe8\xaa\x9e.json", "{}"},
      {"tilde~name", "tilde"},
      {"noise.bin", noise},
      {"repeat.txt", std::string(100000, 'r')},
  };
}

TEST(InteropTest, PythonZipfileReadsEveryEntry) {
  // A missing tool fails the test instead of skipping it.
  ASSERT_TRUE(HaveTool("/usr/bin/python3"));
  Entries entries = InteropEntries();
  TempDir dir;
  std::string path = WriteZipFile(dir, "interop-python.zip", entries);
  std::string want;
  for (const auto& [name, content] : entries) {
    want += name + "\t" + std::to_string(content.size()) + "\n";
  }
  // The encoding is forced so that the non-ASCII names print as UTF-8 whatever the locale. A
  // failed assert in the script shows up as a non-zero status.
  CommandResult result =
      RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c '" +
                 std::string(kPythonListing) + "' '" + path + "'");
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(want, result.output);
}

TEST(InteropTest, UnzipTestsArchive) {
  ASSERT_TRUE(HaveTool("unzip"));
  TempDir dir;
  std::string path = WriteZipFile(dir, "interop-unzip.zip", InteropEntries());
  CommandResult result = RunCommand("unzip -t '" + path + "' 2>&1");
  EXPECT_EQ(0, result.status) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("No errors detected"))
      << result.output;
}

TEST(InteropTest, BsdtarListsAndExtracts) {
  ASSERT_TRUE(HaveTool("bsdtar"));
  Entries entries = InteropEntries();
  TempDir dir;
  std::string path = WriteZipFile(dir, "interop-bsdtar.zip", entries);
  std::string names, contents;
  for (const auto& [name, content] : entries) {
    names += name + "\n";
    contents += content;
  }
  CommandResult listing =
      RunCommand("LC_ALL=C.UTF-8 bsdtar -tf '" + path + "'");
  EXPECT_EQ(0, listing.status);
  EXPECT_EQ(names, listing.output);
  // With -O the contents go to standard output back to back in archive order, hence the plain
  // concatenation in contents.
  CommandResult extracted =
      RunCommand("LC_ALL=C.UTF-8 bsdtar -xOf '" + path + "'");
  EXPECT_EQ(0, extracted.status);
  // EXPECT_EQ would dump some 400 kB of partly binary data on a mismatch.
  EXPECT_TRUE(extracted.output == contents) << "extracted content differs";
}

TEST(InteropTest, Zip64EndRecordIsUnderstood) {
  Entries entries;
  // One entry more than a 16-bit count can hold (65535). The names run from "0" to "65535", so
  // Python must report 65536 entries and an empty last one named 65535.
  for (int i = 0; i < 65536; ++i) entries.emplace_back(std::to_string(i), "");
  TempDir dir;
  std::string path = WriteZipFile(dir, "interop-zip64.zip", entries);
  ASSERT_TRUE(HaveTool("/usr/bin/python3"));
  ASSERT_TRUE(HaveTool("unzip"));
  CommandResult python = RunCommand(
      "/usr/bin/python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "last = z.infolist()[-1]\n"
      "print(len(z.infolist()), last.filename, len(z.read(last)))' '" +
      path + "'");
  EXPECT_EQ(0, python.status);
  EXPECT_EQ("65536 65535 0\n", python.output);
  CommandResult unzip = RunCommand("unzip -tq '" + path + "' 2>&1");
  EXPECT_EQ(0, unzip.status) << unzip.output;
}

}  // namespace
}  // namespace platform::zip
