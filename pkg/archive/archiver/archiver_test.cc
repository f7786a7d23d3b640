/*
 * Checks both archivers through their shared interface: exact bytes for empty archives and for one
 * tar entry, then a round trip through archivereader that must give back names, contents and
 * order, duplicates included. FailingWriter plays a destination that fills up, and its error must
 * reach the caller as it is.
 */
#include "pkg/archive/archiver/archiver.h"

#include <gtest/gtest.h>

#include "pkg/archive/archivereader/reader.h"
#include "platform/io/writer.h"

namespace archiver {
namespace {

// Refuses every write after the first limit bytes.
class FailingWriter : public platform::io::Writer {
 public:
  explicit FailingWriter(size_t limit) : limit_(limit) {}
  Error Write(std::string_view data) override {
    // A write that would cross the limit is refused whole and not counted: with a limit of 600 and
    // 512 written, 88 more bytes still fit.
    if (written_ + data.size() > limit_) return failure;
    written_ += data.size();
    return {};
  }
  Error failure = platform::errors::New("write out: no space left on device");

 private:
  size_t limit_;
  size_t written_ = 0;
};

TEST(NewTest, RefusesUnknownTypesWithoutWriting) {
  platform::io::StringWriter out;
  for (std::string type : {"gz", "", "TAR"}) {
    auto archive = New(out, type);
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ("unknown archive type " + platform::errors::Quote(type),
              archive.error().Message());
  }
  EXPECT_EQ("", out.Bytes());
}

TEST(ArchiverTest, EmptyArchives) {
  platform::io::StringWriter tarOut, zipOut;
  EXPECT_FALSE((*New(tarOut, "tar"))->Close());
  // Without entries a tar is only its end marker, two zero blocks of 512 bytes.
  EXPECT_EQ(std::string(1024, '\0'), tarOut.Bytes());
  EXPECT_FALSE((*New(zipOut, "zip"))->Close());
  // Without entries a zip is only its 22-byte end record: the 4-byte signature, then 18 zero
  // bytes.
  EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'),
            zipOut.Bytes());
}

TEST(ArchiverTest, TarEntryCarriesOwnerOnlyModeAndTheTime) {
  platform::io::StringWriter out;
  auto archive = *New(out, "tar");
  EXPECT_FALSE(archive->AddFile("version", "2"));
  EXPECT_FALSE(archive->Close());
  const std::string& bytes = out.Bytes();
  // One header of 512, one content byte padded to 512, and the end marker of 1024 make 2048; the
  // checks below rely on this length.
  ASSERT_EQ(2048u, bytes.size());
  // Numbers in a ustar header are octal text: the mode at offset 100, the size at 124, the time at
  // 136, and the entry's kind at 156.
  EXPECT_EQ(std::string("0000600\0", 8), bytes.substr(100, 8));
  EXPECT_EQ(std::string("00000000001\0", 12), bytes.substr(124, 12));
  EXPECT_EQ('0', bytes[156]);
  long long mtime = std::stoll(bytes.substr(136, 11), nullptr, 8);
  EXPECT_NEAR(static_cast<double>(std::time(nullptr)),
              static_cast<double>(mtime), 5.0);
  EXPECT_EQ('2', bytes[512]);
}

TEST(ArchiverTest, EntriesReadBackInOrderWithDuplicates) {
  for (std::string type : {"tar", "zip"}) {
    platform::io::StringWriter out;
    auto archive = *New(out, type);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"version", "2"},
        {"acme/prod-http/account.json", "{}"},
        {"acme/prod-http/account.json", "{\"again\":true}"},
        {"acme/caf\xc3\xa9-dns/x.json", std::string(70000, 'x')},
        {"empty", ""}};
    for (const auto& [name, content] : entries) {
      ASSERT_FALSE(archive->AddFile(name, content)) << type;
    }
    ASSERT_FALSE(archive->Close());
    auto reader = *archivereader::New(out.Bytes(), type);
    for (const auto& [name, content] : entries) {
      auto entry = archivereader::ReadNextCopy(*reader);
      ASSERT_TRUE(entry.has_value()) << type << entry.error().Message();
      EXPECT_EQ(name, entry->name);
      EXPECT_EQ(content, entry->content);
    }
    EXPECT_EQ(archivereader::EndOfArchive(), reader->ReadNext().error());
  }
}

TEST(ArchiverTest, DestinationFailuresComeBackUnchanged) {
  for (std::string type : {"tar", "zip"}) {
    FailingWriter out(600);
    auto archive = *New(out, type);
    // Content that does not compress, so both containers pass the limit.
    std::string noise(100000, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
      state = state * 1103515245 + 12345;
      c = static_cast<char>(state >> 24);
    }
    Error err = archive->AddFile("big", noise);
    // The error may come up at any of the three calls, so the next one runs only while none has
    // failed, which keeps the first error.
    if (!err) err = archive->AddFile("next", "x");
    if (!err) err = archive->Close();
    EXPECT_EQ(out.failure, err) << type;
  }
}

}  // namespace
}  // namespace archiver
