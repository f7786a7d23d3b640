/*
 * Runs Reader against fixture archives and compares what comes back with known contents or known
 * errors. Each table row names a fixture, and the loop below the table loads it, calls Reader::New
 * and then goes as far as the case needs: to the directory, through OpenEntry, or on to ReadAll.
 * The good archives are walked whole with ReadEntries, while the broken ones are grouped by the
 * step that has to refuse them. The archive string has to stay alive through all of these steps,
 * because the reader and its entries only view its bytes.
 */
#include "platform/zip/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/testutil/files.h"
#include "platform/zip/test_util.h"

namespace platform::zip {
namespace {

using platform::errors::EndOfStream;
using platform::errors::Error;
using platform::errors::UnexpectedEOF;
using platform::testutil::ReadFixture;
using testing::Binary;
using testing::Lorem;
using testing::ReadEntries;
using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(ReaderTest, ReadsArchivesOfRealTools) {
  // Binary() is 4 rounds of 256 byte values, 1024 bytes, so each possible byte value must survive
  // the trip.
  const Entries tree = {{"dir/", ""},
                        {"dir/binary.bin", Binary()},
                        {"dir/lorem.txt", Lorem()},
                        {"hello.txt", "hello, world\n"}};
  const Entries zip64 = {{"first.txt", Lorem()},
                         {"second.bin", Binary()},
                         {"third.txt", "short\n"}};
  const struct {
    std::string fixture;
    Entries want;
  } cases[] = {
      {"info-stored.zip", {{"hello.txt", "hello, world\n"}, {"empty.txt", ""}}},
      {"info-deflated.zip", tree},  // with an archive comment
      {"bsdtar.zip", tree},         // data descriptors
      {"python-stream.zip",
       {{"streamed.txt", Lorem()}, {"stored.bin", Binary()}}},
      {"python-zip64.zip", zip64},    // zip64 sizes and offsets
      {"zip64-all-ones.zip", zip64},  // only the zip64 end record is usable
      // Directories that carry data, stored and deflated, are still empty.
      {"python-directory-data.zip",
       {{"stored-dir/", ""}, {"deflated-dir/", ""}, {"after.txt", "after\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string archive = ReadFixture(c.fixture);
    // The reader keeps a view of the string, so archive is a named local declared first. A
    // temporary passed here would be gone before ReadEntries uses the bytes.
    auto reader = Reader::New(archive);
    // A failed ASSERT leaves the whole test, so the rows after it do not run; the trace names the
    // row that stopped it.
    ASSERT_TRUE(reader.has_value()) << reader.error().Message();
    // Comparing whole vectors also checks the order and number of entries. After a failure
    // ReadEntries returns the shorter list it has, so such a row reports both the message and a
    // mismatch.
    EXPECT_EQ(c.want, ReadEntries(*reader));
  }
}

TEST(ReaderTest, FindsArchiveAmongOtherBytes) {
  std::string archive = ReadFixture("info-deflated.zip");
  const struct {
    std::string name;
    // The table owns the bytes that the reader views, and it outlives each reader made in the
    // loop.
    std::string bytes;
  } cases[] = {
      // A self-extracting stub in front shifts every recorded offset.
      {"stub in front", std::string(100, '\x7f') + archive},
      {"junk after", archive + std::string(10, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = Reader::New(c.bytes);
    ASSERT_TRUE(reader.has_value()) << reader.error().Message();
    Entries entries = ReadEntries(*reader);
    // Guards the index below: entry 2 is dir/lorem.txt, after dir/ and dir/binary.bin.
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(Lorem(), entries[2].second);
  }
}

TEST(ReaderTest, RefusesBrokenDirectory) {
  const struct {
    std::string fixture;
    // Compared as text because reader.h offers no shared value for some of these errors, such as
    // the comment length one.
    std::string message;
  } cases[] = {
      {"", "zip: not a valid zip file"},
      {"cut-end-record.zip", "zip: not a valid zip file"},
      {"cut-half.zip", "zip: not a valid zip file"},
      {"directory-outside.zip", "zip: not a valid zip file"},
      {"directory-no-signature.zip", "zip: not a valid zip file"},
      {"directory-cut.zip", "unexpected EOF"},
      {"cut-comment.zip", "zip: invalid comment length"},
      {"comment-past-end.zip", "zip: invalid comment length"},
      {"impossible-count.zip",
       "zip: TOC declares impossible 65535 files in 22 byte zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // An empty fixture name stands for an archive of zero bytes, not for a file to load.
    std::string archive = c.fixture.empty() ? "" : ReadFixture(c.fixture);
    auto reader = Reader::New(archive);
    ASSERT_FALSE(reader.has_value());
    EXPECT_EQ(c.message, reader.error().Message());
  }
  // The distinguished values are returned themselves, not copies.
  EXPECT_EQ(ErrFormat(), Reader::New("").error());
  // The temporary archive lives until the end of the full expression, which is long enough because
  // only the error is used.
  EXPECT_EQ(UnexpectedEOF(),
            Reader::New(ReadFixture("directory-cut.zip")).error());
}

TEST(ReaderTest, RefusesBrokenEntries) {
  // The step that must fail: kOpen for OpenEntry, kRead for ReadAll after a successful open.
  enum Stage { kOpen, kRead };
  const struct {
    std::string fixture;
    std::string entry;
    Stage stage;
    Error want;
  } cases[] = {
      {"local-no-signature.zip", "hello.txt", kOpen, ErrFormat()},
      {"local-beyond.zip", "hello.txt", kOpen, EndOfStream()},  // wholly
      {"local-beyond.zip", "empty.txt", kOpen, EndOfStream()},  // partly
      {"bad-method.zip", "dir/lorem.txt", kOpen, ErrAlgorithm()},
      {"bad-crc.zip", "hello.txt", kRead, ErrChecksum()},
      {"bad-descriptor-crc.zip", "streamed.txt", kRead, ErrChecksum()},
      {"descriptor-content-changed.zip", "stored.bin", kRead, ErrChecksum()},
      {"corrupt-deflate.zip", "dir/lorem.txt", kRead, ErrCorruptDeflate()},
      // Directory sizes that disagree with the data.
      {"wrong-size.zip", "dir/lorem.txt", kRead, UnexpectedEOF()},   // more
      {"wrong-size.zip", "dir/binary.bin", kRead, UnexpectedEOF()},  // fewer
      {"wrong-size.zip", "hello.txt", kRead, UnexpectedEOF()},       // stored
      {"huge-claim.zip", "hello.txt", kRead, UnexpectedEOF()},
      {"huge-claim-zip64.zip", "first.txt", kRead, UnexpectedEOF()},
      {"stored-past-end.zip", "hello.txt", kRead, UnexpectedEOF()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture + " " + c.entry);
    std::string archive = ReadFixture(c.fixture);
    auto reader = Reader::New(archive);
    ASSERT_TRUE(reader.has_value()) << reader.error().Message();
    size_t index = 0;
    // Finds the entry by name and takes the first match. A name that is not there leaves index
    // equal to the size, which the assertion after the loop catches before OpenEntry is called.
    while (index < reader->Files().size() &&
           reader->Files()[index].Name != c.entry) {
      ++index;
    }
    ASSERT_LT(index, reader->Files().size());
    auto entry = reader->OpenEntry(index);
    if (c.stage == kOpen) {
      ASSERT_FALSE(entry.has_value());
      EXPECT_EQ(c.want.Message(), entry.error().Message());
      // The message check above gives a readable difference; this one also demands the same error
      // value. The row holds a copy of it, so equality has to hold across copies of an Error.
      EXPECT_EQ(c.want, entry.error());
      continue;
    }
    // For kRead rows the open must succeed, so moving a size or checksum check from ReadAll into
    // OpenEntry would fail here.
    ASSERT_TRUE(entry.has_value()) << entry.error().Message();
    auto content = entry->ReadAll();
    ASSERT_FALSE(content.has_value());
    EXPECT_EQ(c.want.Message(), content.error().Message());
    EXPECT_EQ(c.want, content.error());
  }
}

// Reader::New accepts this archive although the first local header is damaged, since that header
// is checked only when its entry is opened. The failed open must leave the reader usable for the
// second entry, whose content is empty.
TEST(ReaderTest, BrokenEntryLeavesOthersReadable) {
  std::string archive = ReadFixture("local-no-signature.zip");
  auto reader = Reader::New(archive);
  ASSERT_TRUE(reader.has_value());
  ASSERT_EQ(2u, reader->Files().size());
  EXPECT_FALSE(reader->OpenEntry(0).has_value());
  auto entry = reader->OpenEntry(1);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ("", entry->ReadAll().value());
}

}  // namespace
}  // namespace platform::zip
