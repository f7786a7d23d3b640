/*
 * Compares the writer's output byte for byte with blocks built here by independent helpers, so
 * that a mistake in the shared formatting code cannot hide in both sides. Most tests go through
 * WriteOne, which writes a single entry into memory and closes the archive. The later ones drive a
 * Writer by hand to check refused headers, misuse of sizes and a destination that fails after a
 * set number of writes.
 */
#include "platform/tar/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "platform/io/writer.h"
#include "platform/tar/reader.h"
#include "platform/tar/test_util.h"

namespace platform::tar {
namespace {

using platform::errors::Error;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Typeflag, Uid and Gid keep their defaults, for which the expected blocks hold '0' and zeros.
Header File(std::string name, int64_t size,
            system_clock::time_point modTime = kStamp) {
  Header hdr;
  hdr.Name = std::move(name);
  hdr.Mode = 0600;
  hdr.Size = size;
  hdr.ModTime = modTime;
  return hdr;
}

// Gives digits + 1 bytes, zero-filled on the left and ended by a NUL: Octal(0600, 7) is "0000600"
// and the NUL. The value must fit in digits, or the subtraction wraps.
std::string Octal(int64_t value, size_t digits) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value, 8).ptr;
  std::string octal(text, end);
  return std::string(digits - octal.size(), '0') + octal + '\0';
}

// The ustar block the writer should make, assembled field by field.
std::string ExpectedBlock(std::string_view name, std::string_view prefix,
                          char typeflag, int64_t mode, int64_t size,
                          int64_t mtime) {
  std::string block;
  // Fills a text field with NULs to its width; value must not be longer than width.
  auto text = [&](std::string_view value, size_t width) {
    block += value;
    block.append(width - value.size(), '\0');
  };
  text(name, 100);
  block += Octal(mode, 7) + Octal(0, 7) + Octal(0, 7);
  block += Octal(size, 11) + Octal(mtime, 11);
  // The checksum is summed with its own eight bytes taken as spaces, so they stand here until the
  // sum is known.
  block += "        ";
  block += typeflag;
  text("", 100);
  // The literal is split so that "\0" does not absorb the following zeros as one octal escape, and
  // the length is given because of the NUL inside.
  block += std::string(
      "ustar\0"
      "00",
      8);
  text("", 64);
  block += Octal(0, 7) + Octal(0, 7);
  text(prefix, 155);
  text("", 12);
  int64_t sum = 0;
  // Without the cast, bytes above 127 would count as negative where char is signed.
  for (char c : block) sum += static_cast<unsigned char>(c);
  // Offset 148 follows the name (100), three 8-byte and two 12-byte fields. Six digits, a NUL and
  // a space fill the eight bytes.
  block.replace(148, 8, Octal(sum, 6) + ' ');
  return block;
}

std::string Zeros(size_t n) { return std::string(n, '\0'); }

std::string Record(std::string_view key, std::string_view value) {
  std::string body = " " + std::string(key) + "=" + std::string(value) + "\n";
  // The length prefix counts its own digits, so n is searched for. A body of 25 bytes gives 27;
  // one of 98 gives 101, since 100 already needs a third digit.
  for (size_t n = body.size() + 1;; ++n) {
    if (std::to_string(n).size() + body.size() == n) {
      return std::to_string(n) + body;
    }
  }
}

// An Error converts to true when set, so EXPECT_FALSE means the call succeeded.
std::string WriteOne(const Header& hdr, std::string_view content) {
  platform::io::StringWriter out;
  Writer writer(out);
  EXPECT_FALSE(writer.WriteHeader(hdr));
  EXPECT_FALSE(writer.Write(content));
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

TEST(WriterTest, CloseAloneWritesTheEndMarker) {
  platform::io::StringWriter out;
  Writer writer(out);
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(out.Bytes(), Zeros(1024));
}

// The sizes sit on both sides of a block boundary, where padding turns from 511 bytes to none and
// back.
TEST(WriterTest, EntryLayout) {
  struct Case {
    std::string what;
    std::string content;
    std::string dataBlocks;
  };
  const std::vector<Case> cases = {
      {"one byte", "2", "2" + Zeros(511)},
      {"empty: header only", "", ""},
      {"a whole block: no padding", std::string(512, 'x'),
       std::string(512, 'x')},
      {"one past a block", std::string(513, 'y'),
       std::string(513, 'y') + Zeros(511)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t size = static_cast<int64_t>(c.content.size());
    EXPECT_EQ(WriteOne(File("version", size), c.content),
              ExpectedBlock("version", "", '0', 0600, size, kStampSeconds) +
                  c.dataBlocks + Zeros(1024));
  }
}

TEST(WriterTest, NameEncodings) {
  const std::string letters(100, 'a');
  struct Case {
    std::string name;
    std::string prefixField;
    std::string nameField;
    std::string paxHeaderName;  // empty: no pax header
  };
  // A name that splits at a slash into prefix and name needs no pax header. The others do, for
  // non-ASCII bytes or for want of a usable slash, and their plain names are stripped to ASCII and
  // cut to 100 bytes. "PaxHeaders.0/" takes 13 of those bytes, which leaves 87 for the n's. In the
  // last case only the pax header's own name has its dot segments resolved.
  const std::vector<Case> cases = {
      {"acme/" + letters + "-dns/account.json", "acme/" + letters + "-dns",
       "account.json", ""},
      {"acme/r\xc3\xa9sum\xc3\xa9.json", "", "acme/rsum.json",
       "acme/PaxHeaders.0/rsum.json"},
      {std::string(120, 'n'), "", std::string(100, 'n'),
       "PaxHeaders.0/" + std::string(87, 'n')},
      {std::string(150, 'p') + "/" + std::string(49, 'q'),
       std::string(150, 'p'), std::string(49, 'q'), ""},
      // The only slash lies beyond the prefix field's reach.
      {std::string(160, 'p') + "/q", "", std::string(100, 'p'),
       std::string(100, 'p')},
      {"x/\xc3\xa9", "", "x/", "x/PaxHeaders.0"},
      {"a/../b/./c\xc3\xa9", "", "a/../b/./c", "b/PaxHeaders.0/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    if (!c.paxHeaderName.empty()) {
      std::string record = Record("path", c.name);
      expected += ExpectedBlock(c.paxHeaderName, "", 'x', 0,
                                static_cast<int64_t>(record.size()), 0) +
                  Padded(record);
    }
    expected +=
        ExpectedBlock(c.nameField, c.prefixField, '0', 0600, 2, kStampSeconds) +
        "hi" + Zeros(510) + Zeros(1024);
    EXPECT_EQ(WriteOne(File(c.name, 2), "hi"), expected);
  }
}

TEST(WriterTest, CutNameEndingInSlashIsTerminatedThere) {
  // Cut to 100 bytes this name ends in "//": the first of them becomes NUL.
  std::string name = std::string(98, 'a') + "//b\xc3\xa9";
  std::string bytes = WriteOne(File(name, 0), "");
  // The path record is 113 bytes long and so fills one block, which puts the entry's header at
  // 1024.
  std::string entry = bytes.substr(1024, 512);  // after pax header and data
  EXPECT_EQ(entry.substr(0, 100), std::string(98, 'a') + '\0' + '/');
}

TEST(WriterTest, ModTimeRoundsToTheNearestSecond) {
  struct Case {
    milliseconds offset;
    int64_t seconds;
  };
  // The negative offsets tell rounding down from truncation: -500 ms is half a second past the
  // previous second and goes up, -501 ms is 499 ms past it and stays there.
  const Case cases[] = {
      {milliseconds(0), kStampSeconds},
      {milliseconds(499), kStampSeconds},
      {milliseconds(500), kStampSeconds + 1},
      {milliseconds(999), kStampSeconds + 1},
      {milliseconds(-500), kStampSeconds},
      {milliseconds(-501), kStampSeconds - 1},
  };
  for (const Case& c : cases) {
    std::string bytes = WriteOne(File("t", 0, kStamp + c.offset), "");
    // The modification time starts at 136, after the name, three 8-byte numbers and the 12-byte
    // size.
    EXPECT_EQ(bytes.substr(136, 12), Octal(c.seconds, 11))
        << c.offset.count() << " ms";
  }
}

TEST(WriterTest, SizesBeyondOctalUseBase256) {
  // 8 GiB is 2^33, the first value that eleven octal digits cannot hold.
  const int64_t eightGiB = int64_t{8} << 30;
  platform::io::StringWriter out;
  Writer writer(out);
  ASSERT_FALSE(writer.WriteHeader(File("big", eightGiB)));
  const std::string& bytes = out.Bytes();
  ASSERT_EQ(bytes.size(), 512u);
  // The set top bit of the first byte marks base-256; the rest is big-endian, so 2^33 is a 2
  // followed by four zero bytes.
  EXPECT_EQ(bytes.substr(124, 12),
            std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12));
  // Reading the header back shows that the two sides agree on the form; no data is needed for
  // that.
  Reader reader(bytes);
  auto hdr = reader.Next();
  ASSERT_TRUE(hdr) << hdr.error().Message();
  EXPECT_EQ(hdr->Size, eightGiB);
}

TEST(WriterTest, UnencodableHeadersWriteNothing) {
  struct Case {
    Header hdr;
    std::string message;
  };
  const std::vector<Case> cases = {
      {File(std::string("a\0b", 3), 0),
       "tar: cannot encode header: invalid PAX record: \"path = a\\x00b\""},
      {File("neg", -1), "tar: cannot encode header: negative size"},
  };
  for (const Case& c : cases) {
    platform::io::StringWriter out;
    Writer writer(out);
    Error err = writer.WriteHeader(c.hdr);
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_EQ(out.Bytes(), "");
    // Not sticky: the archive can go on.
    EXPECT_FALSE(writer.WriteHeader(File("ok", 0)));
    EXPECT_FALSE(writer.Close());
  }
}

TEST(WriterTest, MisuseOfEntrySizes) {
  platform::io::StringWriter out;
  Writer writer(out);
  ASSERT_FALSE(writer.WriteHeader(File("three", 3)));
  // The whole write is refused, not cut to three bytes, so all three are still owed afterwards.
  EXPECT_EQ(writer.Write("four"), ErrWriteTooLong());
  EXPECT_EQ(out.Bytes().size(), 512u);  // nothing of the four bytes
  ASSERT_FALSE(writer.Write("a"));
  // One of three bytes is written, so two are missing. The refusal leaves the entry open, and "bc"
  // completes it.
  EXPECT_EQ(writer.WriteHeader(File("next", 0)).Message(),
            "tar: missed writing 2 bytes");
  ASSERT_FALSE(writer.Write("bc"));
  ASSERT_FALSE(writer.Close());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.Write("x"), ErrWriteAfterClose());
  EXPECT_EQ(writer.WriteHeader(File("late", 0)), ErrWriteAfterClose());
  // Header, three bytes padded to a block, and the end marker; none of the refused calls added
  // anything.
  EXPECT_EQ(out.Bytes().size(), 512u + 512u + 1024u);
}

// Accepts a fixed number of writes, then refuses every one.
class FailingWriter : public platform::io::Writer {
 public:
  explicit FailingWriter(int writesAllowed) : allowed_(writesAllowed) {}
  Error Write(std::string_view data) override {
    // Counts calls, not bytes, so a test can pick exactly which of the writer's writes fails.
    if (allowed_-- <= 0) return failure;
    bytes += data;
    return {};
  }
  Error failure = platform::errors::New("write out: no space left on device");
  std::string bytes;

 private:
  int allowed_;
};

TEST(WriterTest, WriteFailuresAreRepeatedByEveryLaterCall) {
  // The calls write: header, data, padding then header, two end blocks.
  for (int allowed = 0; allowed < 5; ++allowed) {
    SCOPED_TRACE(allowed);
    FailingWriter out(allowed);
    Writer writer(out);
    // Write("") and the second Close send nothing themselves, so they show that the stored failure
    // is returned without touching the destination.
    std::vector<Error> results = {writer.WriteHeader(File("a", 3)),
                                  writer.Write("abc"),
                                  writer.WriteHeader(File("b", 0)),
                                  writer.Write(""),
                                  writer.Close(),
                                  writer.Close()};
    bool failed = false;
    for (const Error& err : results) {
      // Once one call has failed, each later result must equal that same failure.
      failed = failed || err;
      if (failed) {
        EXPECT_EQ(err, out.failure) << err.Message();
      }
    }
    EXPECT_TRUE(failed);
  }
}

}  // namespace
}  // namespace platform::tar
