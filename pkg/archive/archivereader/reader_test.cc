#include "pkg/archive/archivereader/reader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/io/writer.h"
#include "platform/tar/reader.h"
#include "platform/tar/writer.h"
#include "platform/zip/writer.h"

namespace archivereader {
namespace {

namespace errors = platform::errors;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string makeTar(const Entries& entries, char typeflag = '0') {
  platform::io::StringWriter out;
  platform::tar::Writer writer(out);
  for (const auto& [name, content] : entries) {
    platform::tar::Header header;
    header.Name = name;
    header.Mode = 0644;
    header.Typeflag = name.ends_with("/") ? '5' : typeflag;
    header.Size = static_cast<int64_t>(content.size());
    header.ModTime = std::chrono::system_clock::now();
    EXPECT_FALSE(writer.WriteHeader(header));
    EXPECT_FALSE(writer.Write(content));
  }
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

std::string makeZip(const Entries& entries) {
  platform::io::StringWriter out;
  platform::zip::Writer writer(out);
  for (const auto& [name, content] : entries) {
    EXPECT_FALSE(writer.Add(name, content));
  }
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

std::unique_ptr<Reader> open(std::string_view bytes, const std::string& type) {
  auto reader = New(bytes, type);
  EXPECT_TRUE(reader.has_value()) << reader.error().Message();
  return std::move(*reader);
}

// Walks the reader to its end; the entries as "name=content".
std::vector<std::string> walk(Reader& reader) {
  std::vector<std::string> seen;
  for (;;) {
    auto entry = ReadNextCopy(reader);
    if (!entry) {
      EXPECT_EQ(EndOfArchive(), entry.error()) << entry.error().Message();
      return seen;
    }
    seen.push_back(entry->name + "=" + entry->content);
  }
}

TEST(NewTest, RefusesUnknownTypesAndDamagedZips) {
  struct Case {
    std::string type, bytes, message;
  } cases[] = {
      {"gz", "", "unknown archive type \"gz\""},
      {"", "", "unknown archive type \"\""},
      {"TAR", "", "unknown archive type \"TAR\""},
      {"Zip", "", "unknown archive type \"Zip\""},
      {"zip", "", "unable to create reader: zip: not a valid zip file"},
      {"zip", std::string(100, 'x'),
       "unable to create reader: zip: not a valid zip file"},
  };
  for (const auto& c : cases) {
    auto reader = New(c.bytes, c.type);
    ASSERT_FALSE(reader.has_value()) << c.type;
    EXPECT_EQ(c.message, reader.error().Message());
  }
}

TEST(TarReaderTest, EmptyBufferIsAnEmptyArchive) {
  auto reader = open("", "tar");
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("version").error());
  EXPECT_EQ(EndOfArchive(), reader->ReadNext().error());
}

TEST(TarReaderTest, ReadFileSearchesForwardFromTheCurrentPosition) {
  std::string bytes = makeTar(
      {{"a", "1"}, {"version", "first"}, {"b", "2"}, {"version", "second"}});
  auto reader = open(bytes, "tar");
  EXPECT_EQ("first", reader->ReadFile("version").value());
  EXPECT_EQ("second", reader->ReadFile("version").value());
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("version").error());
  // Once at the end, it stays there.
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("a").error());
  EXPECT_EQ(EndOfArchive(), reader->ReadNext().error());
  EXPECT_EQ(EndOfArchive(), reader->ReadNext().error());

  auto again = open(bytes, "tar");
  EXPECT_EQ("first", again->ReadFile("version").value());
  EXPECT_EQ((std::vector<std::string>{"b=2", "version=second"}), walk(*again));
}

TEST(TarReaderTest, NamesAreExactAndDirectoriesAreEntries) {
  std::string bytes = makeTar({{"./version", "1"}, {"acme/", ""}});
  auto reader = open(bytes, "tar");
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("version").error());
  EXPECT_EQ((std::vector<std::string>{"./version=1", "acme/="}),
            walk(*open(bytes, "tar")));
}

TEST(TarReaderTest, DamagedDataGivesTheSpecificErrors) {
  std::string bytes = makeTar({{"first", std::string(600, 'a')}});
  // Cut inside the data of the entry being read.
  auto cutData = open(std::string_view(bytes).substr(0, 700), "tar");
  auto entry = cutData->ReadNext();
  ASSERT_FALSE(entry.has_value());
  EXPECT_EQ("first: unable to read compressed file: unexpected EOF",
            entry.error().Message());
  // Cut inside the data of an entry being skipped.
  auto cutSkip = open(std::string_view(bytes).substr(0, 700), "tar");
  EXPECT_EQ(errors::UnexpectedEOF(), cutSkip->ReadFile("other").error());
  // Cut inside a header block.
  auto cutHeader = open(std::string_view(bytes).substr(0, 100), "tar");
  EXPECT_EQ(errors::UnexpectedEOF(), cutHeader->ReadNext().error());
  // A zip handed in as tar fails at the first read with the header error.
  std::string noise(600, '\0');
  uint32_t state = 7;
  for (char& c : noise)
    c = static_cast<char>((state = state * 69069 + 1) >> 24);
  std::string zip = makeZip({{"version", "1"}, {"pad", noise}});
  ASSERT_LE(512u, zip.size());
  auto wrongType = open(zip, "tar");
  EXPECT_EQ(platform::tar::ErrHeader(), wrongType->ReadNext().error());
  auto shortZip = open(makeZip({{"version", "1"}}), "tar");
  EXPECT_EQ(errors::UnexpectedEOF(), shortZip->ReadNext().error());
}

TEST(TarReaderTest, CutRightAfterTheDataEndsNormally) {
  std::string bytes = makeTar({{"a", "1"}, {"b", "22"}});
  // Header, data without padding: 512 + 512 + 512 + 2 bytes.
  std::string cut = bytes.substr(0, 512 * 3 + 2);
  EXPECT_EQ((std::vector<std::string>{"a=1", "b=22"}), walk(*open(cut, "tar")));
}

TEST(ZipReaderTest, WalkReturnsEveryEntryOnceAndReadFileDoesNotDisturbIt) {
  std::string bytes =
      makeZip({{"version", "1"}, {"dir/", ""}, {"version", "2"}, {"c", "3"}});
  auto reader = open(bytes, "zip");
  auto first = ReadNextCopy(*reader);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ("version", first->name);
  EXPECT_EQ("1", first->content);
  EXPECT_EQ("1", reader->ReadFile("version").value());
  EXPECT_EQ((std::vector<std::string>{"dir/=", "version=2", "c=3"}),
            walk(*reader));
  EXPECT_EQ(EndOfArchive(), reader->ReadNext().error());
  EXPECT_EQ("3", reader->ReadFile("c").value());
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("missing").error());
}

TEST(ZipReaderTest, AnEntryThatFailsIsPassedOver) {
  std::string bytes = makeZip({{"bad", "data"}, {"good", "ok"}});
  // Give the first entry an unknown method, in its local and central header.
  bytes[8] = 12;
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(std::string::npos, central);
  bytes[central + 10] = 12;
  auto reader = open(bytes, "zip");
  auto first = reader->ReadNext();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ("bad: open compressed file: zip: unsupported compression algorithm",
            first.error().Message());
  EXPECT_EQ("good", reader->ReadNext()->name);
  EXPECT_EQ("bad: open compressed file: zip: unsupported compression algorithm",
            reader->ReadFile("bad").error().Message());
}

TEST(ZipReaderTest, ChecksumFailureNamesTheEntry) {
  std::string bytes = makeZip({{"version", "1"}});
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(std::string::npos, central);
  bytes[central + 16] ^= 0x01;  // CRC-32 in the directory
  auto reader = open(bytes, "zip");
  EXPECT_EQ("version: unable to read compressed file: zip: checksum error",
            reader->ReadFile("version").error().Message());
}

bool viewsInto(std::string_view inner, std::string_view outer) {
  return inner.data() >= outer.data() &&
         inner.data() + inner.size() <= outer.data() + outer.size();
}

TEST(ReaderTest, ContentIsLentNotCopied) {
  // Tar data is always stored: every content is a view of the archive.
  const std::string tar = makeTar({{"a", std::string(3000, 'a')}, {"b", "bb"}});
  auto tarReader = open(tar, "tar");
  for (std::string_view want : {std::string(3000, 'a'), std::string("bb")}) {
    auto entry = tarReader->ReadNext();
    ASSERT_TRUE(entry.has_value());
    auto content = entry->Content();
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(want, *content);
    EXPECT_TRUE(viewsInto(*content, tar));
  }
  auto found = open(tar, "tar")->ReadFile("b");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(viewsInto(*found, tar));

  // Deflated zip data is inflated into one buffer the reader reuses; each
  // content is whole while it is lent, whatever the sizes before it.
  const std::string big(100000, 'x'), small(5000, 'y'), bigger(200000, 'z');
  const std::string zip =
      makeZip({{"big", big}, {"small", small}, {"bigger", bigger}});
  auto zipReader = open(zip, "zip");
  for (const std::string* want : {&big, &small, &bigger}) {
    auto entry = zipReader->ReadNext();
    ASSERT_TRUE(entry.has_value());
    auto content = entry->Content();
    ASSERT_TRUE(content.has_value());
    EXPECT_TRUE(*want == *content);
    EXPECT_FALSE(viewsInto(*content, zip));
  }
  EXPECT_EQ(small, zipReader->ReadFile("small").value());
}

TEST(ReaderTest, CloseTwiceSucceedsAndAClosedZipSaysSo) {
  for (std::string type : {"tar", "zip"}) {
    std::string bytes =
        type == "tar" ? makeTar({{"a", "1"}}) : makeZip({{"a", "1"}});
    auto reader = open(bytes, type);
    EXPECT_FALSE(reader->Close());
    EXPECT_FALSE(reader->Close());
    if (type == "zip") {
      EXPECT_EQ("zip archive is not open",
                reader->ReadNext().error().Message());
    }
  }
}

}  // namespace
}  // namespace archivereader
