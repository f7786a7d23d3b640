/*
 * Drives Reader over fixture archives and over archives assembled block by block, checking the
 * headers, the contents and the error that ends each walk. Most tests go through WalkArchive,
 * which either reads each content or leaves it for the next Next() to skip, since the two paths
 * detect missing data in different places. HeaderBlock, WithField, Rec and PaxEntry build the
 * handmade input, keeping checksums and record lengths right so that a test fails on the one thing
 * it damages. Tests about sticky errors or unexpanded data use a Reader directly.
 */
#include "platform/tar/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/tar/block.h"
#include "platform/tar/test_util.h"
#include "platform/testutil/files.h"

namespace platform::tar {
namespace {

using platform::errors::EndOfStream;
using platform::errors::Error;
using platform::errors::UnexpectedEOF;
using platform::testutil::ReadFixture;

// What an entry must read as. The content is the expanded one, so its length is also the expected
// Size.
struct Entry {
  std::string name;
  char typeflag;
  std::string content;
  std::string linkname = "";
};

// The headers own their strings and the contents are copies, so a Walk may outlive the archive it
// came from. When ReadAll fails, headers holds one more element than contents; when contents are
// not read, contents stays empty.
struct Walk {
  std::vector<Header> headers;
  std::vector<std::string> contents;
  Error end;  // the error that stopped the walk: EndOfStream() when clean
};

// Walks to the first error, reading each content or leaving it to Next.
Walk WalkArchive(std::string_view archive, bool readContents = true) {
  Walk walk;
  Reader reader(archive);
  for (;;) {
    auto hdr = reader.Next();
    if (!hdr) {
      walk.end = hdr.error();
      return walk;
    }
    walk.headers.push_back(*hdr);
    // The unread data is then passed over by the next call to Next, which must find the same entry
    // boundaries as a full read.
    if (!readContents) continue;
    auto content = reader.ReadAll();
    if (!content) {
      walk.end = content.error();
      return walk;
    }
    walk.contents.push_back(*content);
  }
}

// Names chosen around the 100-byte name field. The last element of kLongName has 120 bytes, so no
// split at a slash can fit it and a pax or GNU record must carry it. kSplitName has 125 bytes but
// splits into a 60-byte prefix and a 64-byte name.
const std::string kLongName = "dir/" + std::string(120, 'n');
const std::string kLongTarget(120, 't');
const std::string kSplitName =
    std::string(60, 'd') + "/" + std::string(60, 'e') + ".txt";

// The content of a sparse file: zeros with each text laid over them at its offset. The texts must
// lie inside size, or replace would lengthen the string or throw.
std::string Sparse(int64_t size,
                   const std::vector<std::pair<size_t, std::string>>& data) {
  std::string content(static_cast<size_t>(size), '\0');
  for (const auto& [offset, text] : data)
    content.replace(offset, text.size(), text);
  return content;
}

// Five fragments, one more than the map in an old GNU header block has room for, so the archive
// needs an extension block.
const std::string kSparse5 = Sparse(102400, {{100, "frag0"},
                                             {20580, "frag1"},
                                             {41060, "frag2"},
                                             {61540, "frag3"},
                                             {82020, "frag4"}});
const std::string kSparse2 = Sparse(40960, {{100, "alpha"}, {20580, "omega"}});

TEST(ReaderTest, ReadsArchivesOfRealTools) {
  const std::string hello = "hello, world\n";
  const std::string longText = "one long element\n";
  struct Case {
    std::string fixture;
    std::vector<Entry> entries;
  };
  // A sparse entry keeps the regular type when pax records describe it, but has its own type in
  // the GNU format. The global pax header in python-pax.tar is returned as an entry of its own,
  // under its block's name because it has no path record.
  const std::vector<Case> cases = {
      {"ustar.tar",
       {{"dir/", kTypeDir, ""},
        {"dir/hello.txt", kTypeReg, hello},
        {"dir/link", kTypeSymlink, "", "hello.txt"},
        {kSplitName, kTypeReg, "split across prefix and name\n"}}},
      {"pax.tar",
       {{"dir/", kTypeDir, ""},
        {kLongName, kTypeReg, longText},
        {"café.txt", kTypeReg, "accented\n"},
        {"longlink", kTypeSymlink, "", kLongTarget}}},
      {"gnu.tar",
       {{"dir/", kTypeDir, ""},
        {kLongName, kTypeReg, longText},
        {"longlink", kTypeSymlink, "", kLongTarget},
        {"sparse5", kTypeGNUSparse, kSparse5}}},
      {"oldgnu.tar",
       {{"dir/hello.txt", kTypeReg, hello}, {kLongName, kTypeReg, longText}}},
      {"v7.tar",
       {{"dir/hello.txt", kTypeReg, hello},
        {"dir/link", kTypeSymlink, "", "hello.txt"}}},
      {"sparse-0.0.tar", {{"sparse2", kTypeReg, kSparse2}}},
      {"sparse-0.1.tar", {{"sparse2", kTypeReg, kSparse2}}},
      {"sparse-1.0.tar", {{"sparse2", kTypeReg, kSparse2}}},
      {"bsdtar.tar",
       {{"dir/hello.txt", kTypeReg, hello},
        {kLongName, kTypeReg, longText},
        {"café.txt", kTypeReg, "accented\n"}}},
      {"python-pax.tar",
       {{"././@PaxHeader", kTypeXGlobalHeader, ""},
        {"ünïcode/name.txt", kTypeReg, "unicode\n"},
        {"fraction.txt", kTypeReg, "fraction\n"},
        {"hardlink", kTypeLink, "", "fraction.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    for (bool readContents : {true, false}) {
      Walk walk = WalkArchive(ReadFixture(c.fixture), readContents);
      EXPECT_EQ(walk.end, EndOfStream()) << walk.end.Message();
      ASSERT_EQ(walk.headers.size(), c.entries.size());
      for (size_t i = 0; i < c.entries.size(); ++i) {
        const Header& hdr = walk.headers[i];
        EXPECT_EQ(hdr.Name, c.entries[i].name);
        EXPECT_EQ(hdr.Typeflag, c.entries[i].typeflag) << hdr.Name;
        EXPECT_EQ(hdr.Linkname, c.entries[i].linkname) << hdr.Name;
        // Size is the expanded size, holes included, whether or not the content is read.
        EXPECT_EQ(hdr.Size, static_cast<int64_t>(c.entries[i].content.size()))
            << hdr.Name;
        if (readContents) {
          EXPECT_EQ(walk.contents[i], c.entries[i].content);
        }
      }
    }
  }
}

TEST(ReaderTest, ReadsAttributes) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  const system_clock::time_point stamp(seconds(1577934245));

  Walk ustar = WalkArchive(ReadFixture("ustar.tar"));
  ASSERT_EQ(ustar.headers.size(), 4u);
  EXPECT_EQ(ustar.headers[1].Mode, 0644);
  EXPECT_EQ(ustar.headers[0].Mode, 0755);
  EXPECT_EQ(ustar.headers[1].ModTime, stamp);

  Walk pax = WalkArchive(ReadFixture("python-pax.tar"));
  ASSERT_EQ(pax.headers.size(), 4u);
  // The block's time field is read as whole seconds, so the extra quarter of a second can only
  // come from the pax mtime record.
  EXPECT_EQ(pax.headers[2].ModTime, stamp + std::chrono::milliseconds(250));
}

// ustar.tar: dir/ header at 0, dir/hello.txt header at 512 with 13 bytes of
// data at 1024, dir/link header at 1536, the split name at 2048 with 29
// bytes at 2560, zero blocks from 3072 on.
bool EndsCleanlyWhenCutAt(size_t cut) {
  // These are the ends of whole entries, the empty archive at 0, and 3584, where a single zero
  // block is followed by the end of the data.
  const size_t cleanPoints[] = {0, 512, 1536, 2048, 3072, 3584};
  for (size_t point : cleanPoints) {
    if (cut == point) return true;
  }
  // Once the 13 or 29 data bytes are present, the padding after them may be cut short. From 4096
  // on both zero blocks are complete.
  return (cut >= 1024 + 13 && cut <= 1536) ||
         (cut >= 2560 + 29 && cut <= 3072) || cut >= 4096;
}

TEST(ReaderTest, CutAnywhereEndsCleanlyOnlyAtEntryBoundaries) {
  const std::string archive = ReadFixture("ustar.tar");
  // A shorter fixture would make the larger cuts no cuts at all, as substr stops at the end.
  ASSERT_GE(archive.size(), 4096u);
  for (bool readContents : {true, false}) {
    for (size_t cut = 0; cut <= 4096 + 512; ++cut) {
      Walk walk =
          WalkArchive(std::string_view(archive).substr(0, cut), readContents);
      const Error& want =
          EndsCleanlyWhenCutAt(cut) ? EndOfStream() : UnexpectedEOF();
      // ASSERT stops at the first wrong cut rather than reporting thousands of them.
      ASSERT_EQ(walk.end, want) << "cut at " << cut << " read " << readContents
                                << ": " << walk.end.Message();
    }
  }
}

TEST(ReaderTest, DamagedArchives) {
  struct Case {
    std::string fixture;
    size_t entriesBeforeError;
    const Error& error;
  };
  // The truncated archive still yields its second header, because data is not looked for until it
  // is read or skipped; the error then comes from the following Next.
  const Case cases[] = {
      {"bad-checksum.tar", 0, ErrHeader()},
      {"zero-then-garbage.tar", 1, ErrHeader()},
      {"truncated-data.tar", 2, UnexpectedEOF()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Walk walk = WalkArchive(ReadFixture(c.fixture), /*readContents=*/false);
    EXPECT_EQ(walk.headers.size(), c.entriesBeforeError);
    EXPECT_EQ(walk.end, c.error) << walk.end.Message();
  }
  EXPECT_EQ(ErrHeader().Message(), "tar: invalid tar header");
}

TEST(ReaderTest, ReadAllOfCutDataIsUnexpectedEOF) {
  const std::string archive = ReadFixture("truncated-data.tar");
  Reader reader(archive);
  ASSERT_TRUE(reader.Next());
  // The header block is whole, so this succeeds; only taking the data shows that bytes are
  // missing.
  auto hello = reader.Next();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->Name, "dir/hello.txt");
  auto content = reader.ReadAll();
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error(), UnexpectedEOF());
}

TEST(ReaderTest, ErrorsAreSticky) {
  // A Reader only views its archive, so the string needs a name that outlives it; a temporary
  // would leave the view dangling.
  const std::string garbage = ReadFixture("zero-then-garbage.tar");
  Reader reader(garbage);
  ASSERT_TRUE(reader.Next());
  for (int i = 0; i < 3; ++i) {
    auto hdr = reader.Next();
    ASSERT_FALSE(hdr);
    EXPECT_EQ(hdr.error(), ErrHeader());
  }
  // ReadAll reports the stored error too, without touching the archive.
  auto content = reader.ReadAll();
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error(), ErrHeader());

  Reader empty("");
  for (int i = 0; i < 2; ++i) {
    auto hdr = empty.Next();
    ASSERT_FALSE(hdr);
    EXPECT_EQ(hdr.error(), EndOfStream());
  }

  const std::string cut = ReadFixture("truncated-data.tar");
  Reader reading(cut);
  ASSERT_TRUE(reading.Next());
  ASSERT_TRUE(reading.Next());
  // A failure while reading must stop later calls to Next as well, which would otherwise look for
  // a header at the wrong place.
  ASSERT_FALSE(reading.ReadAll());
  auto after = reading.Next();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), UnexpectedEOF());
}

TEST(ReaderTest, NothingAfterTheEndMarkerIsRead) {
  std::string archive = ReadFixture("v7.tar");
  // Three blocks hold the two entries: a header with one data block, and a link header. Cutting
  // right after the two zero blocks puts the text below directly behind the marker, where reading
  // it would give UnexpectedEOF for a partial block.
  archive.resize(3 * kBlockSize + 2 * kBlockSize);  // entries, end marker
  archive += "not a header at all";
  Walk walk = WalkArchive(archive);
  EXPECT_EQ(walk.end, EndOfStream());
  EXPECT_EQ(walk.headers.size(), 2u);
}

// A valid ustar header block for hand-made archives.
std::string HeaderBlock(std::string_view name, char typeflag, int64_t size) {
  // Fields not filled in below stay zero, which the reader takes as empty text or the number 0.
  std::string block(kBlockSize, '\0');
  FormatString(block, kNameField, name);
  FormatNumeric(block, kModeField, 0644);
  FormatNumeric(block, kUidField, 0);
  FormatNumeric(block, kGidField, 0);
  FormatNumeric(block, kSizeField, size);
  FormatNumeric(block, kModTimeField, 0);
  block[kTypeflagField.offset] = typeflag;
  // The explicit length keeps the NUL, which is part of the magic and would otherwise end the
  // view.
  FormatString(block, kMagicField, std::string_view("ustar\0", 6));
  FormatString(block, kVersionField, "00");
  // This comes last because the sum covers the other fields; changing the block afterwards makes
  // it invalid.
  SetChecksum(block);
  return block;
}

// A header with the field replaced, its checksum made right again.
std::string WithField(std::string block, Field f, std::string_view bytes) {
  // The bytes must not be longer than the field, or the fill count would wrap around. Filling with
  // NULs keeps the block at its size, so later fields do not move.
  block.replace(f.offset, f.size,
                std::string(bytes).append(f.size - bytes.size(), '\0'));
  // Without this the header would be refused for its checksum and the replaced field would go
  // untested.
  SetChecksum(block);
  return block;
}

// One pax record, its length worked out by trying each candidate.
std::string Rec(std::string_view key, std::string_view value) {
  std::string body = " " + std::string(key) + "=" + std::string(value) + "\n";
  // Worked out separately from FormatPaxRecord so as not to share its mistakes. For "path" and
  // "xy" the body has 9 bytes: 10 fails because 2 + 9 is 11, and 11 fits.
  for (size_t n = body.size() + 1;; ++n) {
    if (std::to_string(n).size() + body.size() == n) {
      return std::to_string(n) + body;
    }
  }
}

std::string PaxEntry(std::string_view records, std::string_view name,
                     std::string_view data) {
  // The x header describes the regular entry right behind it. That entry's own header states the
  // length of data, so a size record can be made to contradict it. Empty records are allowed and
  // change nothing.
  return HeaderBlock("pax", kTypeXHeader,
                     static_cast<int64_t>(records.size())) +
         Padded(std::string(records)) +
         HeaderBlock(name, kTypeReg, static_cast<int64_t>(data.size())) +
         Padded(std::string(data));
}

TEST(ReaderTest, InvalidHeaders) {
  const std::string file = HeaderBlock("file", kTypeReg, 3) + Padded("abc");
  std::string negativeSize(12, '\xff');  // base-256 minus one
  struct Case {
    std::string what;
    std::string archive;
  };
  // Apart from the two cases about lengths, the handwritten records state their true length, so
  // each reaches the check it is meant for: "10 size=x\n" is exactly 10 bytes. The negative pax
  // size is a well-formed number and fails only when StartEntry runs again after the merge.
  const std::vector<Case> cases = {
      {"size not octal",
       WithField(HeaderBlock("f", kTypeReg, 0), kSizeField, "00000000009")},
      {"size with inner space",
       WithField(HeaderBlock("f", kTypeReg, 0), kSizeField, "000 0000001")},
      {"negative size",
       WithField(HeaderBlock("f", kTypeReg, 0), kSizeField, negativeSize)},
      {"mode not octal",
       WithField(HeaderBlock("f", kTypeReg, 0), kModeField, "07x4")},
      {"checksum not octal",
       [] {
         std::string block = HeaderBlock("f", kTypeReg, 0);
         // Damaged after HeaderBlock has set the checksum; WithField would put it right again.
         block[kChecksumField.offset] = 'z';
         return block;
       }()},
      {"pax length past the data", PaxEntry("99 path=x\n", "f", "")},
      {"pax length huge",
       PaxEntry("99999999999999999999999 path=x\n", "f", "")},
      {"pax record without line feed", PaxEntry("11 path=xy!", "f", "")},
      {"pax record without equals", PaxEntry("8 pathx\n", "f", "")},
      {"pax record with empty key", PaxEntry("6 =ab\n", "f", "")},
      {"pax path with NUL", PaxEntry(std::string("9 path=\0\n", 9), "f", "")},
      {"pax size not a number", PaxEntry("10 size=x\n", "f", "")},
      {"pax negative size", PaxEntry("11 size=-1\n", "f", "")},
      {"pax mtime fraction", PaxEntry("14 mtime=1.2x\n", "f", "")},
      {"zero block then header", std::string(kBlockSize, '\0') + file},
  };
  for (const Case& c : cases) {
    Walk walk = WalkArchive(c.archive);
    EXPECT_EQ(walk.end, ErrHeader()) << c.what << ": " << walk.end.Message();
    // A bad pax record must hold back the entry it describes, not just be ignored.
    EXPECT_TRUE(walk.headers.empty()) << c.what;
  }
}

TEST(ReaderTest, NumbersInEveryAcceptedForm) {
  struct Case {
    std::string what;
    std::string sizeField;
    int64_t size;
  };
  // Octal 15 is 8 + 5 = 13, the same as the final 0x0d in the base-256 form. Values shorter than
  // the field are filled with NULs by WithField.
  const Case cases[] = {
      {"leading spaces, NUL end", std::string("         15\0", 11), 13},
      {"space end", "00000000015 ", 13},
      {"all NULs", std::string(12, '\0'), 0},
      {"base-256", std::string("\x80\0\0\0\0\0\0\0\0\0\0\x0d", 12), 13},
  };
  for (const Case& c : cases) {
    std::string archive =
        WithField(HeaderBlock("f", kTypeReg, 0), kSizeField, c.sizeField) +
        Padded(std::string(static_cast<size_t>(c.size), 'x'));
    Walk walk = WalkArchive(archive);
    EXPECT_EQ(walk.end, EndOfStream()) << c.what;
    ASSERT_EQ(walk.headers.size(), 1u) << c.what;
    EXPECT_EQ(walk.headers[0].Size, c.size) << c.what;
  }
}

TEST(ReaderTest, AcceptsSignedChecksum) {
  std::string block = HeaderBlock("caf\xc3\xa9", kTypeReg, 0);
  // Some old writers summed the header as signed chars. Here 0xc3 counts as -61 instead of 195 and
  // 0xa9 as -87 instead of 169, so the two sums differ by 512 and only the signed one matches.
  int64_t signedSum = 0;
  for (size_t i = 0; i < kBlockSize; ++i) {
    // The checksum field counts as eight spaces, since its own value cannot be known while
    // summing.
    bool inChecksum = i >= 148 && i < 156;
    signedSum += inChecksum ? ' ' : static_cast<signed char>(block[i]);
  }
  FormatNumeric(block, {148, 7}, signedSum);
  Walk walk = WalkArchive(block);
  EXPECT_EQ(walk.end, EndOfStream()) << walk.end.Message();
  ASSERT_EQ(walk.headers.size(), 1u);
  EXPECT_EQ(walk.headers[0].Name, "caf\xc3\xa9");
}

TEST(ReaderTest, PaxAndGnuRecordsNameTheNextEntryOnly) {
  const std::string longName = std::string(150, 'L');
  // The long name's size of 151 includes its closing NUL. Each record is followed by its entry and
  // then by one without that record, so that an attribute leaking forward would show.
  const std::string archive =
      HeaderBlock("././@LongLink", kTypeGNULongName, 151) +
      Padded(longName + '\0') + HeaderBlock("short", kTypeReg, 2) +
      Padded("hi") + PaxEntry(Rec("path", "renamed"), "stored", "x") +
      HeaderBlock("plain", kTypeReg, 0) +
      PaxEntry(Rec("linkpath", "target"), "dir/", "") +
      HeaderBlock("legacy/", kTypeRegA, 0) +
      HeaderBlock("legacy", kTypeRegA, 0);
  Walk walk = WalkArchive(archive);
  EXPECT_EQ(walk.end, EndOfStream()) << walk.end.Message();
  // Nine header blocks give six entries: the GNU record and the two pax headers are used up
  // without being returned.
  ASSERT_EQ(walk.headers.size(), 6u);
  EXPECT_EQ(walk.headers[0].Name, longName);
  EXPECT_EQ(walk.contents[0], "hi");
  EXPECT_EQ(walk.headers[1].Name, "renamed");
  EXPECT_EQ(walk.contents[1], "x");
  EXPECT_EQ(walk.headers[2].Name, "plain");
  EXPECT_EQ(walk.headers[3].Linkname, "target");
  // Only the old type is decided by the name: a trailing slash makes it a directory, anything else
  // a regular file.
  EXPECT_EQ(walk.headers[4].Typeflag, kTypeDir);
  EXPECT_EQ(walk.headers[5].Typeflag, kTypeReg);
}

TEST(ReaderTest, HeaderOnlyTypesHaveNoData) {
  // A directory whose size field claims data: the next header follows at once.
  const std::string archive = HeaderBlock("dir/", kTypeDir, 1000) +
                              HeaderBlock("file", kTypeReg, 1) + Padded("z");
  Walk walk = WalkArchive(archive);
  EXPECT_EQ(walk.end, EndOfStream()) << walk.end.Message();
  // Were the 1000 bytes believed, they and their padding would cover exactly the 1024 bytes of the
  // second entry, and the walk would end cleanly with one header. The count catches that.
  ASSERT_EQ(walk.headers.size(), 2u);
  EXPECT_EQ(walk.headers[0].Size, 0);
  EXPECT_EQ(walk.contents[0], "");
  EXPECT_EQ(walk.contents[1], "z");
}

TEST(ReaderTest, HugeClaimedSizesCostNothing) {
  const int64_t eightGiB = int64_t{8} << 30;
  std::string base256(12, '\0');
  base256[0] = '\x80';
  base256[7] = '\x02';  // 2 << 32 = 8 GiB
  struct Case {
    std::string what;
    std::string archive;
  };
  const std::vector<Case> cases = {
      {"size field",
       WithField(HeaderBlock("big", kTypeReg, 0), kSizeField, base256) +
           Padded("some data")},
      {"pax size record", PaxEntry(Rec("size", "8589934592"), "big", "some")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The header is returned with the claimed size; ReadAll then compares it with the bytes left
      // before it allocates anything.
      Reader reader(c.archive);
      auto hdr = reader.Next();
      ASSERT_TRUE(hdr) << hdr.error().Message();
      EXPECT_EQ(hdr->Size, eightGiB);
      auto content = reader.ReadAll();
      ASSERT_FALSE(content);
      EXPECT_EQ(content.error(), UnexpectedEOF());
    }
    // Skipping makes the same comparison, so the position cannot run past the end of the archive.
    Walk skipped = WalkArchive(c.archive, /*readContents=*/false);
    EXPECT_EQ(skipped.end, UnexpectedEOF());
    EXPECT_EQ(skipped.headers.size(), 1u);
  }
}

std::string PaxSparse(std::string_view records, std::string_view data) {
  return PaxEntry(records, "GNUSparseFile.0/s", data);
}

TEST(ReaderTest, SparseMaps) {
  // The real size of 10 is what the maps are checked against: a fragment at 9 with length 2 would
  // end at 11.
  auto version = [](std::string_view major, std::string_view minor) {
    return Rec("GNU.sparse.major", major) + Rec("GNU.sparse.minor", minor) +
           Rec("GNU.sparse.name", "sparse") + Rec("GNU.sparse.realsize", "10");
  };
  auto map0x1 = [&](std::string_view count, std::string_view map) {
    return version("0", "1") + Rec("GNU.sparse.numblocks", count) +
           Rec("GNU.sparse.map", map);
  };
  // In version 1.0 the map is not a record but the start of the entry's data, padded to a whole
  // block, with the fragments after it.
  const std::string v10 = version("1", "0");
  struct Case {
    std::string what;
    std::string archive;
    const Error* error;  // nullptr: the content is "\0ab\0\0\0\0\0cd"
  };
  // The map "1,2,8,2" puts "ab" at 1 and "cd" at 8, leaving holes at 0 and from 3 to 7. Its
  // lengths add up to 4, so three stored bytes are too few and five too many. Map errors come from
  // Next, while those two mismatches come from ReadAll, after the header has been returned.
  const std::vector<Case> cases = {
      {"0.1", PaxSparse(map0x1("2", "1,2,8,2"), "abcd"), nullptr},
      {"0.0",
       PaxSparse(
           Rec("GNU.sparse.numblocks", "2") + Rec("GNU.sparse.size", "10") +
               Rec("GNU.sparse.offset", "1") + Rec("GNU.sparse.numbytes", "2") +
               Rec("GNU.sparse.offset", "8") + Rec("GNU.sparse.numbytes", "2"),
           "abcd"),
       nullptr},
      {"1.0", PaxSparse(v10, Padded("2\n1\n2\n8\n2\n") + "abcd"), nullptr},
      {"overlapping", PaxSparse(map0x1("2", "1,2,2,2"), "abcd"), &ErrHeader()},
      {"descending", PaxSparse(map0x1("2", "8,2,1,2"), "abcd"), &ErrHeader()},
      {"past the real size", PaxSparse(map0x1("2", "1,2,9,2"), "abcd"),
       &ErrHeader()},
      {"count mismatch", PaxSparse(map0x1("3", "1,2,8,2"), "abcd"),
       &ErrHeader()},
      {"0.0 out of order",
       PaxSparse(Rec("GNU.sparse.numblocks", "1") +
                     Rec("GNU.sparse.numbytes", "2") +
                     Rec("GNU.sparse.offset", "1"),
                 "ab"),
       &ErrHeader()},
      {"1.0 bad number", PaxSparse(v10, Padded("1\nx\n2\n") + "ab"),
       &ErrHeader()},
      {"1.0 huge count without lines",
       PaxSparse(v10, Padded("99999999999999\n1\n2\n")), &UnexpectedEOF()},
      {"1.0 map past the data", PaxSparse(v10, "1\n1\n2\n"), &UnexpectedEOF()},
      {"data short of the map", PaxSparse(map0x1("2", "1,2,8,2"), "abc"),
       &ErrSparseMissingData()},
      {"data beyond the map", PaxSparse(map0x1("2", "1,2,8,2"), "abcde"),
       &ErrSparseUnreferencedData()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk walk = WalkArchive(c.archive);
    if (c.error != nullptr) {
      EXPECT_EQ(walk.end, *c.error) << walk.end.Message();
      continue;
    }
    EXPECT_EQ(walk.end, EndOfStream()) << walk.end.Message();
    ASSERT_EQ(walk.headers.size(), 1u);
    // 0.0 has no name record: the stored name stays.
    EXPECT_EQ(walk.headers[0].Name,
              c.what == "0.0" ? "GNUSparseFile.0/s" : "sparse");
    EXPECT_EQ(walk.headers[0].Size, 10);
    EXPECT_EQ(walk.contents[0], std::string("\0ab\0\0\0\0\0cd", 10));
  }
}

TEST(ReaderTest, OldGnuSparseExtensionCutShort) {
  // gnu.tar: the sparse header at 4096 has one extension block at 4608.
  const std::string archive = ReadFixture("gnu.tar");
  Walk walk =
      WalkArchive(std::string_view(archive).substr(0, 4096 + 512 + 100));
  EXPECT_EQ(walk.end, UnexpectedEOF());
  // The extension blocks are read within Next, so the sparse entry itself is never returned and
  // only the three before it count.
  EXPECT_EQ(walk.headers.size(), 3u);
}

TEST(ReaderTest, SparseDataIsCheckedWhenTakenAndExpandedOnlyOnRequest) {
  // A 1 TiB sparse entry: far beyond what this archive may expand to.
  auto huge = [](std::string_view data) {
    return PaxSparse(Rec("GNU.sparse.major", "0") +
                         Rec("GNU.sparse.minor", "1") +
                         Rec("GNU.sparse.name", "huge") +
                         Rec("GNU.sparse.realsize", "1099511627776") +
                         Rec("GNU.sparse.numblocks", "1") +
                         Rec("GNU.sparse.map", "1000,2"),
                     data) +
           PaxEntry("", "after", "next");
  };
  // Dividing 1 TiB by the allowed expansion of 1024 leaves 1 GiB, which is still far more than the
  // few blocks of this archive.
  const std::string archive = huge("ab");
  Reader reader(archive);
  ASSERT_TRUE(reader.Next());
  auto data = reader.TakeData();
  // Taking succeeds because the map's single fragment of 2 bytes matches "ab"; the claimed size
  // plays no part in that check.
  ASSERT_TRUE(data) << data.error().Message();
  EXPECT_TRUE(data->sparse);
  EXPECT_EQ(data->stored, "ab");
  std::string buffer;
  auto content = reader.Content(*data, buffer);
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error().Message(),
            "tar: sparse file too large to expand: 1099511627776 bytes");
  // The size is refused before the buffer is touched, so nothing was allocated for the holes.
  EXPECT_TRUE(buffer.empty());
  // Refusing to expand does not stop the walk.
  auto next = reader.Next();
  // TakeData has already moved past the stored bytes, and Content is const and cannot store its
  // error. ReadAll does store it, so the same refusal there would end the walk.
  ASSERT_TRUE(next) << next.error().Message();
  EXPECT_EQ(next->Name, "after");

  // Data that does not match the map fails when taken, expanded or not.
  const std::string unreferenced = huge("abc");
  Reader checking(unreferenced);
  ASSERT_TRUE(checking.Next());
  auto taken = checking.TakeData();
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), ErrSparseUnreferencedData());
  // A failed TakeData is kept, so the entry that follows cannot be reached.
  EXPECT_EQ(checking.Next().error(), ErrSparseUnreferencedData());
}

}  // namespace
}  // namespace platform::tar
