#include "pkg/archive/archivereader/reader.h"

#include <gtest/gtest.h>

#include "platform/tar/reader.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/command.h"
#include "platform/testutil/temp_dir.h"
#include "platform/testutil/views.h"

namespace archivereader {
namespace {

namespace errors = platform::errors;
using platform::testutil::Entries;
using platform::testutil::MakeArchive;
using platform::testutil::MakeTar;
using platform::testutil::MakeZip;
using platform::testutil::ViewsInto;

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

// The standard output of a shell command that must succeed.
std::string commandOutput(const std::string& command) {
  platform::testutil::CommandResult result =
      platform::testutil::RunCommand(command);
  EXPECT_EQ(0, result.status) << command;
  return result.output;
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
  std::string bytes = MakeTar(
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
  std::string bytes = MakeTar({{"./version", "1"}, {"acme/", ""}});
  auto reader = open(bytes, "tar");
  EXPECT_EQ(errFileNotFound(), reader->ReadFile("version").error());
  EXPECT_EQ((std::vector<std::string>{"./version=1", "acme/="}),
            walk(*open(bytes, "tar")));
}

TEST(TarReaderTest, DamagedDataGivesTheSpecificErrors) {
  std::string bytes = MakeTar({{"first", std::string(600, 'a')}});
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
  std::string zip = MakeZip({{"version", "1"}, {"pad", noise}});
  ASSERT_LE(512u, zip.size());
  auto wrongType = open(zip, "tar");
  EXPECT_EQ(platform::tar::ErrHeader(), wrongType->ReadNext().error());
  const std::string smallZip = MakeZip({{"version", "1"}});
  auto shortZip = open(smallZip, "tar");
  EXPECT_EQ(errors::UnexpectedEOF(), shortZip->ReadNext().error());
}

TEST(TarReaderTest, CutRightAfterTheDataEndsNormally) {
  std::string bytes = MakeTar({{"a", "1"}, {"b", "22"}});
  // Header, data without padding: 512 + 512 + 512 + 2 bytes.
  std::string cut = bytes.substr(0, 512 * 3 + 2);
  EXPECT_EQ((std::vector<std::string>{"a=1", "b=22"}), walk(*open(cut, "tar")));
}

TEST(ZipReaderTest, WalkReturnsEveryEntryOnceAndReadFileDoesNotDisturbIt) {
  std::string bytes =
      MakeZip({{"version", "1"}, {"dir/", ""}, {"version", "2"}, {"c", "3"}});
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
  std::string bytes = MakeZip({{"bad", "data"}, {"good", "ok"}});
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
  std::string bytes = MakeZip({{"version", "1"}});
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(std::string::npos, central);
  bytes[central + 16] ^= 0x01;  // CRC-32 in the directory
  auto reader = open(bytes, "zip");
  EXPECT_EQ("version: unable to read compressed file: zip: checksum error",
            reader->ReadFile("version").error().Message());
}

// Content is lent, not copied, and says how long it lasts: stored data is a
// view of the archive bytes; inflated or expanded data sits in one buffer
// the reader reuses, whole while it is lent whatever the sizes before it.
TEST(ReaderTest, ContentSaysWhatItViews) {
  const std::string big(100000, 'x'), small(5000, 'y'), bigger(200000, 'z');
  const Entries entries = {{"big", big}, {"small", small}, {"bigger", bigger}};
  const std::string storedZip = commandOutput(
      "python3 -c 'import io, sys, zipfile\n"
      "out = io.BytesIO()\n"
      "with zipfile.ZipFile(out, \"w\", zipfile.ZIP_STORED) as z:\n"
      "  for name, size, c in ((\"big\", 100000, \"x\"), "
      "(\"small\", 5000, \"y\"), (\"bigger\", 200000, \"z\")):\n"
      "    z.writestr(name, c * size)\n"
      "sys.stdout.buffer.write(out.getvalue())'");
  // GNU tar stores a file of holes as a sparse entry, expanded on demand.
  platform::testutil::TempDir scratch;
  const std::string sparseTar =
      commandOutput("cd '" + scratch.path() +
                    "' && truncate -s 300000 holes && "
                    "tar --sparse --format=posix -cf - holes");
  const struct {
    std::string name, type, archive;
    Entries want;
    Lent::Lifetime lifetime;
  } cases[] = {
      {"tar", "tar", MakeTar(entries), entries, Lent::Lifetime::kArchive},
      {"stored zip", "zip", storedZip, entries, Lent::Lifetime::kArchive},
      {"deflated zip", "zip", MakeZip(entries), entries,
       Lent::Lifetime::kUntilNextCall},
      {"sparse tar",
       "tar",
       sparseTar,
       {{"holes", std::string(300000, '\0')}},
       Lent::Lifetime::kUntilNextCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = open(c.archive, c.type);
    for (const auto& [name, want] : c.want) {
      auto entry = reader->ReadNext();
      ASSERT_TRUE(entry.has_value()) << entry.error().Message();
      EXPECT_EQ(name, entry->name);
      auto content = entry->Content();
      ASSERT_TRUE(content.has_value()) << content.error().Message();
      EXPECT_TRUE(want == content->bytes);
      EXPECT_EQ(c.lifetime, content->lifetime);
      EXPECT_EQ(c.lifetime == Lent::Lifetime::kArchive,
                ViewsInto(content->bytes, c.archive));
    }
    EXPECT_EQ(EndOfArchive(), reader->ReadNext().error());
    auto found = open(c.archive, c.type)->ReadFile(c.want.back().first);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(c.lifetime == Lent::Lifetime::kArchive,
              ViewsInto(*found, c.archive));
  }
}

// An entry kept past the next call of its reader, or past Close, never
// gives another entry's bytes; both readers agree.
TEST(ReaderTest, AStaleEntrySaysSo) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    const std::string bytes =
        MakeArchive(type, {{"a", "first"}, {"b", "second"}, {"c", "third"}});
    auto reader = open(bytes, type);
    auto first = reader->ReadNext();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ("first", first->Content().value().bytes);
    auto second = reader->ReadNext();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(errStaleEntry(), first->Content().error());
    EXPECT_EQ("second", second->Content().value().bytes);
    // ReadFile moves the reader on too.
    ASSERT_TRUE(reader->ReadFile("c").has_value());
    EXPECT_EQ(errStaleEntry(), second->Content().error());
    // An entry that fails to come leaves the last one stale all the same.
    auto last = open(bytes, type);
    auto kept = last->ReadNext();
    ASSERT_TRUE(kept.has_value());
    ASSERT_FALSE(last->ReadFile("missing").has_value());
    EXPECT_EQ(errStaleEntry(), kept->Content().error());
    EXPECT_EQ("archive entry read after its reader moved on",
              errStaleEntry().Message());
  }
}

// Both readers behave the same once closed: Close succeeds again, reads say
// the archive is not open, and an entry from before is stale.
TEST(ReaderTest, ClosedReadersAgree) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    const std::string bytes = MakeArchive(type, {{"a", "1"}, {"b", "2"}});
    auto reader = open(bytes, type);
    auto entry = reader->ReadNext();
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(reader->Close());
    EXPECT_FALSE(reader->Close());
    EXPECT_EQ(type + " archive is not open", errNotOpen(type).Message());
    EXPECT_EQ(errNotOpen(type), reader->ReadNext().error());
    EXPECT_EQ(errNotOpen(type), reader->ReadFile("b").error());
    EXPECT_EQ(errStaleEntry(), entry->Content().error());
  }
}

}  // namespace
}  // namespace archivereader
