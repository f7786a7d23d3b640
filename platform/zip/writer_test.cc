#include "platform/zip/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "platform/zip/reader.h"
#include "platform/zip/test_util.h"

namespace platform::zip {
namespace {

using platform::errors::Error;
using platform::io::StringWriter;
using testing::ReadEntries;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string WriteArchive(const Entries& entries) {
  StringWriter out;
  Writer writer(out);
  for (const auto& [name, content] : entries) {
    Error err = writer.Add(name, content);
    EXPECT_FALSE(err) << name << ": " << err.Message();
  }
  Error err = writer.Close();
  EXPECT_FALSE(err) << err.Message();
  return out.Bytes();
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}
uint16_t U16At(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(U32At(bytes + "\0\0", at) & 0xFFFF);
}

const std::string kEndOfEmptyArchive = Bytes(
    {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

TEST(WriterTest, CloseAloneWritesTheEndRecordOnly) {
  EXPECT_EQ(kEndOfEmptyArchive, WriteArchive({}));
}

TEST(WriterTest, EmptyEntryLayout) {
  const std::string want =
      // Local header: version 20, data descriptor flag, deflate, no time,
      // zero CRC and sizes, name length 1, no extra field.
      Bytes({'P', 'K', 3, 4, 20, 0, 8, 0, 8, 0, 0, 0, 0, 0, 0,  0,
             0,   0,   0, 0, 0,  0, 0, 0, 0, 0, 1, 0, 0, 0, 'e'}) +
      // Raw deflate of nothing: one final stored block holding no bytes.
      Bytes({1, 0, 0, 0xFF, 0xFF}) +
      // Data descriptor with signature: CRC 0, compressed 5, uncompressed 0.
      Bytes({'P', 'K', 7, 8, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}) +
      // Central header: made by 20, needs 20, real CRC and sizes, offset 0.
      Bytes({'P', 'K', 1, 2, 20, 0, 20, 0, 8, 0, 8, 0, 0, 0, 0,  0,
             0,   0,   0, 0, 5,  0, 0,  0, 0, 0, 0, 0, 1, 0, 0,  0,
             0,   0,   0, 0, 0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 'e'}) +
      // End record: one entry, 47-byte directory at offset 52.
      Bytes({'P', 'K', 5, 6, 0, 0,  0, 0, 1, 0, 1,
             0,   47,  0, 0, 0, 52, 0, 0, 0, 0, 0});
  EXPECT_EQ(want, WriteArchive({{"e", ""}}));
}

// With a Unix mode, each central header says "made on Unix" and carries a
// regular file of that mode in the high half of its external attributes;
// nothing else changes.
TEST(WriterTest, UnixModeMarksEveryEntry) {
  StringWriter out;
  Writer writer(out, 0600);
  ASSERT_FALSE(writer.Add("e", ""));
  ASSERT_FALSE(writer.Add("f", "x"));
  ASSERT_FALSE(writer.Close());
  std::string marked = out.Bytes();
  std::string plain = WriteArchive({{"e", ""}, {"f", "x"}});
  ASSERT_EQ(plain.size(), marked.size());
  size_t headers = 0;
  for (size_t at = marked.find("PK\1\2"); at != std::string::npos;
       at = marked.find("PK\1\2", at + 1)) {
    ++headers;
    EXPECT_EQ(0x0314, U16At(marked, at + 4));           // Unix, version 2.0
    EXPECT_EQ(0100600u << 16, U32At(marked, at + 38));  // S_IFREG | 0600
    marked.replace(at + 4, 2, plain, at + 4, 2);
    marked.replace(at + 38, 4, plain, at + 38, 4);
  }
  EXPECT_EQ(2u, headers);
  EXPECT_EQ(plain, marked);
}

TEST(WriterTest, SetsUTF8FlagOnlyWhereNeeded) {
  const struct {
    std::string name;
    bool flagged;
  } cases[] = {
      {"acme/account.json", false},
      {"braces{}", false},  // 0x7D is still safe
      {"tilde~", true},     // some code pages replace it
      {"back\\slash", true},
      {"tab\tname", true},
      {"caf\xc3\xa9", true},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", true},
      {"latin1-caf\xe9", false},  // not UTF-8
      {"overlong-\xc0\xaf", false},
      {"surrogate-\xed\xa0\x80", false},
      {"cut-\xe6\x97", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string archive = WriteArchive({{c.name, "x"}});
    uint16_t want = c.flagged ? 0x0808 : 0x0008;
    EXPECT_EQ(want, U16At(archive, 6));  // local header
    auto reader = Reader::New(archive);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(want, reader->Files().at(0).Flags);
  }
}

TEST(WriterTest, RoundTrip) {
  std::mt19937 random(7);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const Entries entries = {
      {"version", "2"},
      {"empty", ""},
      {"nul\0name", std::string("a\0b\0", 4)},
      {"noise.bin", noise},  // larger than the buffer, incompressible
      {"zeros.bin", std::string(1 << 20, '\0')},
      {"dir/", ""},
      {"version", "same name again"},
  };
  std::string archive = WriteArchive(entries);
  auto reader = Reader::New(archive);
  ASSERT_TRUE(reader.has_value()) << reader.error().Message();
  EXPECT_EQ(entries, ReadEntries(*reader));
  for (const File& file : reader->Files()) {
    SCOPED_TRACE(file.Name);
    EXPECT_EQ(20, file.CreatorVersion);
    EXPECT_EQ(20, file.ReaderVersion);
    EXPECT_EQ(0, file.ModifiedTime);
    EXPECT_EQ(0, file.ModifiedDate);
    EXPECT_EQ(0u, file.ExternalAttrs);
    bool directory = file.Name.ends_with('/');
    EXPECT_EQ(directory ? 0 : 8, file.Method);
    EXPECT_EQ(directory ? 0 : 8, file.Flags);
  }
}

TEST(WriterTest, NameTooLongWritesNothing) {
  StringWriter out;
  Writer writer(out);
  Error err = writer.Add(std::string(65536, 'n'), "content");
  EXPECT_EQ("zip: FileHeader.Name too long", err.Message());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(kEndOfEmptyArchive, out.Bytes());

  std::string longest(65535, 'n');
  std::string archive = WriteArchive({{longest, "content"}});
  auto reader = Reader::New(archive);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ((Entries{{longest, "content"}}), ReadEntries(*reader));
}

// Accepts a number of writes, refuses the next one, and accepts any later
// one again, as a full disk may once space is freed.
class FailingWriter : public platform::io::Writer {
 public:
  explicit FailingWriter(size_t acceptedWrites)
      : acceptedWrites_(acceptedWrites) {}
  Error Write(std::string_view data) override {
    if (writes.size() == acceptedWrites_ && !refused_) {
      refused_ = true;
      return failure;
    }
    writes.push_back(data.size());
    return {};
  }

  const Error failure = platform::errors::New("write out: no space left");
  std::vector<size_t> writes;

 private:
  size_t acceptedWrites_;
  bool refused_ = false;
};

// The writer keeps no buffer of its own: a record or an entry's compressed
// data goes out as it is made, and only the data descriptor waits for the
// next call.
TEST(WriterTest, PassesOutputOnAsItGoes) {
  FailingWriter dest(SIZE_MAX);
  Writer writer(dest);
  ASSERT_FALSE(writer.Add("a", "small"));
  ASSERT_EQ(2u, dest.writes.size());
  EXPECT_EQ(30u + 1, dest.writes[0]);  // the local header and the name
  ASSERT_FALSE(writer.Add("b/", ""));
  // The first entry's data descriptor, then the directory's local header.
  ASSERT_EQ(4u, dest.writes.size());
  EXPECT_EQ(16u, dest.writes[2]);
  ASSERT_FALSE(writer.Close());
  // Two directory headers and the end record.
  ASSERT_EQ(7u, dest.writes.size());
  EXPECT_EQ(22u, dest.writes.back());
}

TEST(WriterTest, ReturnsDestinationErrorUnchanged) {
  const struct {
    std::string name;
    size_t acceptedWrites;
    bool failsAtAdd;
  } cases[] = {
      {"fails at the header", 0, true},
      {"fails at the data", 1, true},
      // Header and data go out; the descriptor waits for the next call.
      {"fails at the descriptor", 2, false},
      {"fails at the directory", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingWriter dest(c.acceptedWrites);
    Writer writer(dest);
    Error addErr = writer.Add("a", "x");
    if (c.failsAtAdd) {
      EXPECT_EQ(dest.failure, addErr);
    } else {
      EXPECT_FALSE(addErr);
    }
    EXPECT_EQ(dest.failure, writer.Close());
    // Nothing more is written after the failure.
    EXPECT_EQ(c.acceptedWrites, dest.writes.size());
  }
}

// zip64 end records are needed from 65535 entries on, the count's
// all-ones value.
TEST(WriterTest, ManyEntriesGetZip64EndRecord) {
  for (size_t count : {65534u, 65535u}) {
    SCOPED_TRACE(count);
    StringWriter out;
    Writer writer(out);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_FALSE(writer.Add(std::to_string(i), ""));
    }
    ASSERT_FALSE(writer.Close());
    const std::string& archive = out.Bytes();
    size_t end = archive.size() - 22;
    ASSERT_EQ(0x06054b50u, U32At(archive, end));
    bool zip64 = count >= 65535;
    EXPECT_EQ(zip64 ? 0xFFFF : count, U16At(archive, end + 10));
    if (zip64) {
      EXPECT_EQ(0xFFFFFFFFu, U32At(archive, end + 12));
      EXPECT_EQ(0xFFFFFFFFu, U32At(archive, end + 16));
      size_t locator = end - 20;
      ASSERT_EQ(0x07064b50u, U32At(archive, locator));
      size_t record = U32At(archive, locator + 8);
      EXPECT_EQ(locator - 56, record);
      EXPECT_EQ(0x06064b50u, U32At(archive, record));
      EXPECT_EQ(45, U16At(archive, record + 12));
      EXPECT_EQ(45, U16At(archive, record + 14));
      EXPECT_EQ(count, U32At(archive, record + 32));
    } else {
      EXPECT_EQ(std::string::npos, archive.find("PK\x06\x06"));
    }
    auto reader = Reader::New(archive);
    ASSERT_TRUE(reader.has_value()) << reader.error().Message();
    ASSERT_EQ(count, reader->Files().size());
    EXPECT_EQ(std::to_string(count - 1), reader->Files().back().Name);
  }
}

}  // namespace
}  // namespace platform::zip
