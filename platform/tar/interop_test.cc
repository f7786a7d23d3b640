// The writer's archives read back by this reader and by real tar programs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/writer.h"
#include "platform/tar/reader.h"
#include "platform/tar/test_util.h"
#include "platform/tar/writer.h"
#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::tar {
namespace {

using platform::testutil::HaveTool;
using platform::testutil::RunCommand;
using platform::testutil::TempDir;

using platform::errors::EndOfStream;

// One archive member; the tests compare name and content byte for byte.
struct Item {
  std::string name;
  std::string content;
};

// Each entry aims at a storage edge. The account.json path exceeds 100 bytes but splits at a
// slash, while the 120-byte element is too long for the name field wherever the path is split. The
// contents cover no data, 608 bytes, which spill into a second block, and exactly 512, which need
// no padding.
const std::vector<Item>& Items() {
  static const std::vector<Item> items = {
      {"version", "2"},
      {"acme/" + std::string(100, 'a') + "-dns/account.json", "{\"a\":1}"},
      {"acme/r\xc3\xa9sum\xc3\xa9/certificates.json", "accented"},
      {"acme/" + std::string(120, 'n'), "one long element"},
      {"acme/empty", ""},
      {"acme/binary",
       std::string("\0\x01\xff\0tail", 8) + std::string(600, 'z')},
      {"acme/block", std::string(512, 'b')},
  };
  return items;
}

// Writes the items in order: header, content, then one Close at the end. The writer's errors
// convert to true, so EXPECT_FALSE means success. Typeflag keeps its default, a regular file.
std::string BuildArchive() {
  platform::io::StringWriter out;
  Writer writer(out);
  for (const Item& item : Items()) {
    Header hdr;
    hdr.Name = item.name;
    hdr.Mode = 0600;
    // The size is declared before the content is written, so it has to equal the bytes passed to
    // Write.
    hdr.Size = static_cast<int64_t>(item.content.size());
    hdr.ModTime = kStamp;
    EXPECT_FALSE(writer.WriteHeader(hdr));
    EXPECT_FALSE(writer.Write(item.content));
  }
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

TEST(InteropTest, ReaderReadsWhatWriterWrote) {
  const std::string archive = BuildArchive();
  Reader reader(archive);
  for (const Item& item : Items()) {
    auto hdr = reader.Next();
    ASSERT_TRUE(hdr) << hdr.error().Message();
    EXPECT_EQ(hdr->Name, item.name);
    EXPECT_EQ(hdr->Typeflag, kTypeReg);
    EXPECT_EQ(hdr->Mode, 0600);
    EXPECT_EQ(hdr->ModTime, kStamp);
    auto content = reader.ReadAll();
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, item.content);
  }
  // One more Next after the last member must report the end of the stream, not another entry or a
  // different error.
  auto end = reader.Next();
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error(), EndOfStream());
}

// A scratch folder holding the writer's archive, removed afterwards.
class ToolTest : public testing::Test {
 protected:
  // Runs before each test, so each one gets a freshly built archive in its own folder.
  void SetUp() override {
    dir_ = scratch_.path();
    archivePath_ = scratch_.file("out.tar");
    platform::testutil::WriteFile(archivePath_, BuildArchive());
  }
  TempDir scratch_;
  std::string dir_;
  std::string archivePath_;
};

// Standard output of a shell command in a UTF-8 locale, and whether it
// exited with 0. The tools that judge the archives come with the test set-up
// (scripts/setup test); a missing one fails the test rather than skipping it.
std::pair<std::string, bool> RunShell(const std::string& command) {
  // The locale matters for the accented member name, which the tools print and Python decodes.
  auto result = RunCommand("LC_ALL=C.UTF-8 " + command);
  return {std::move(result.output), result.status == 0};
}

// Only text closed by a newline counts as a line, so a listing that ends in one gives no empty
// last element, and an unfinished tail is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

TEST_F(ToolTest, TarProgramsListAndExtractTheArchive) {
  struct Tool {
    std::string program;
    std::string list;     // names, one per line
    std::string verbose;  // long listing
  };
  // GNU tar would otherwise print the accented bytes as escapes, and the listing would not match
  // the names. The long listing needs no such option, as only the mode column is checked.
  const Tool tools[] = {
      {"tar", "tar --quoting-style=literal -tf", "tar -tvf"},
      {"bsdtar", "bsdtar -tf", "bsdtar -tvf"},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.program);
    ASSERT_TRUE(HaveTool(tool.program));
    auto [listing, listed] = RunShell(tool.list + " " + archivePath_);
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const Item& item : Items()) names.push_back(item.name);
    // Compares order as well as names, since the tools list members as they are stored.
    EXPECT_EQ(Lines(listing), names);

    auto [verbose, ok] = RunShell(tool.verbose + " " + archivePath_);
    ASSERT_TRUE(ok);
    for (const std::string& line : Lines(verbose)) {
      // A leading dash is a regular file, and rw for the owner alone is mode 0600.
      EXPECT_TRUE(line.starts_with("-rw------- ")) << line;
    }

    // A folder per tool keeps the second extraction from being judged by files the first one left.
    std::string into = dir_ + "/" + tool.program;
    std::filesystem::create_directory(into);
    ASSERT_TRUE(
        RunShell(tool.program + " -xf " + archivePath_ + " -C " + into).second);
    for (const Item& item : Items()) {
      EXPECT_EQ(platform::testutil::ReadFile(into + "/" + item.name),
                item.content)
          << item.name;
      struct stat status;
      ASSERT_EQ(stat((into + "/" + item.name).c_str(), &status), 0);
      // Extraction restores the stored time, so a wrong time field would show here even when the
      // content is right.
      EXPECT_EQ(status.st_mtime, kStampSeconds) << item.name;
    }
  }
}

TEST_F(ToolTest, PythonTarfileReadsTheArchive) {
  ASSERT_TRUE(HaveTool("/usr/bin/python3"));
  // One line per member: hex name, type, mode, mtime, hex content.
  const std::string script =
      "import sys, tarfile\n"
      "with tarfile.open(sys.argv[1]) as t:\n"
      "  for m in t.getmembers():\n"
      "    data = t.extractfile(m).read()\n"
      "    print(m.name.encode().hex(), m.type.decode(), oct(m.mode), "
      "m.mtime, data.hex())\n";
  auto [output, ok] =
      RunShell("/usr/bin/python3 -c '" + script + "' " + archivePath_);
  ASSERT_TRUE(ok);
  // Hex keeps NULs, newlines and non-ASCII bytes from breaking the line format. Iterating as
  // unsigned char keeps the table index between 0 and 15; a signed 0xff would shift to a negative
  // one.
  auto hex = [](std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
      text += digits[c >> 4];
      text += digits[c & 15];
    }
    return text;
  };
  std::vector<std::string> expected;
  for (const Item& item : Items()) {
    // The fixed middle part is type 0, a regular file, and mode 0600 as Python's oct prints it.
    // The empty member's line ends in the space before its missing hex, on both sides of the
    // comparison.
    expected.push_back(hex(item.name) + " 0 0o600 " +
                       std::to_string(kStampSeconds) + " " + hex(item.content));
  }
  EXPECT_EQ(Lines(output), expected);
}

}  // namespace
}  // namespace platform::tar
