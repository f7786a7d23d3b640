// Damaged and crafted archives: every one ends with the tool's one-line
// fatal message (or a normal run where the input is legal) under a 512 MiB
// memory bound, never with a signal.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/testutil/archives.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"
#include "tests/limits.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::MakeZip;
using platform::testutil::ReadFile;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::fatalMessage;
using testing_harness::kHostileMemoryBytes;
using testing_harness::readArchive;
using testing_harness::RunOptions;
using testing_harness::runTool;
using testing_harness::sanitizedBinary;

const std::string kConfig = R"({"ACME":{"Email":"ops@example.com"}})";

// ---- tar blocks, written by hand so that every field can lie ----

std::string octal(uint64_t value, size_t width) {
  std::string digits(width - 1, '0');
  for (size_t i = width - 1; i-- > 0 && value != 0; value >>= 3) {
    digits[i] = static_cast<char>('0' + (value & 7));
  }
  return digits + '\0';
}

// A ustar header block; size is the raw 12-byte size field.
std::string tarHeader(const std::string& name, const std::string& size,
                      char typeflag = '0') {
  std::string block(512, '\0');
  block.replace(0, name.size(), name);
  block.replace(100, 8, octal(0644, 8));
  block.replace(108, 8, octal(0, 8));
  block.replace(116, 8, octal(0, 8));
  block.replace(124, 12, size);
  block.replace(136, 12, octal(0, 12));
  block[156] = typeflag;
  block.replace(257, 8,
                std::string("ustar\0"
                            "00",
                            8));
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  block.replace(148, 8, octal(sum, 7) + ' ');
  return block;
}

std::string padded(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

std::string tarEntry(const std::string& name, const std::string& content,
                     char typeflag = '0') {
  return tarHeader(name, octal(content.size(), 12), typeflag) + padded(content);
}

std::string paxRecord(const std::string& key, const std::string& value) {
  // The length counts itself: find the fixed point.
  const std::string body = " " + key + "=" + value + "\n";
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

// version and config.json pass the tool's first two steps, so the hostile
// part is met by the inventory walk.
std::string tarPrefix() {
  return tarEntry("version", "1") + tarEntry("config.json", kConfig);
}

std::string tarEnd() { return std::string(1024, '\0'); }

// A base-256 size field: the marker bit, then big-endian bytes.
std::string base256(const std::string& bytes) {
  std::string field(12, '\0');
  field[0] = static_cast<char>(0x80);
  field.replace(12 - bytes.size(), bytes.size(), bytes);
  return field;
}

// ---- zip records ----

// Appends value as that many little-endian bytes. The archives of a million
// entries are built record by record in place: the test code is not
// optimised, and a string per field made them take seconds.
void putLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string le(uint64_t value, int bytes) {
  std::string out;
  putLE(out, value, bytes);
  return out;
}

struct ZipEntry {
  std::string name;
  std::string stored;  // bytes as they lie in the archive
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t size = 0;  // uncompressed size the directory claims
};

// The fields a local record and its central record share, from the method
// to the name's length; the DOS time and date are zero.
void putSharedFields(std::string& out, const ZipEntry& e) {
  putLE(out, e.method, 2);
  putLE(out, 0, 4);
  putLE(out, e.crc, 4);
  putLE(out, e.stored.size(), 4);
  putLE(out, e.size, 4);
  putLE(out, e.name.size(), 2);
}

// Local records followed by the directory; each central record points at
// the local record of offsetOf(index) (its own by default).
std::string zipArchive(const std::vector<ZipEntry>& entries,
                       std::function<size_t(size_t)> offsetOf = nullptr,
                       uint64_t claimedCount = 0) {
  size_t total = 22;
  for (const ZipEntry& e : entries) {
    total += 30 + 46 + 2 * e.name.size() + e.stored.size();
  }
  std::string out;
  out.reserve(total);
  std::vector<size_t> offsets;
  offsets.reserve(entries.size());
  for (const ZipEntry& e : entries) {
    offsets.push_back(out.size());
    out += "PK\3\4";
    putLE(out, 20, 2);  // version needed
    putLE(out, 0, 2);   // flags
    putSharedFields(out, e);
    putLE(out, 0, 2);  // extra length
    out += e.name;
    out += e.stored;
  }
  const size_t directoryStart = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    const size_t offset = offsets[offsetOf ? offsetOf(i) : i];
    out += "PK\1\2";
    putLE(out, 20, 2);  // version made by
    putLE(out, 20, 2);  // version needed
    putLE(out, 0, 2);   // flags
    putSharedFields(out, e);
    putLE(out, 0, 8);  // extra and comment lengths, disk, internal attributes
    putLE(out, 0, 4);  // external attributes
    putLE(out, offset, 4);
    out += e.name;
  }
  const uint64_t count = claimedCount ? claimedCount : entries.size();
  out += "PK\5\6" + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) +
         le(out.size() - directoryStart, 4) + le(directoryStart, 4) + le(0, 2);
  return out;
}

uint32_t crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return ~crc;
}

ZipEntry stored(const std::string& name, const std::string& content) {
  return {name, content, 0, crc32(content), content.size()};
}

std::vector<ZipEntry> zipPrefix() {
  return {stored("version", "1"), stored("config.json", kConfig)};
}

// A deflate stream of one final stored block.
std::string storedDeflate(const std::string& data) {
  return "\x01" + le(data.size(), 2) + le(~data.size() & 0xFFFF, 2) + data;
}

// Sets the uncompressed size of the entry called name in its local and
// central records, as a crafted archive would lie about it.
std::string withDeclaredSize(std::string zip, const std::string& name,
                             uint32_t size) {
  for (const auto& [signature, field, nameAt] :
       {std::tuple{std::string("PK\3\4"), 22, 30},
        std::tuple{std::string("PK\1\2"), 24, 46}}) {
    for (size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 1)) {
      if (zip.compare(at + nameAt, name.size(), name) == 0) {
        zip.replace(at + field, 4, le(size, 4));
      }
    }
  }
  return zip;
}

std::string nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

const std::string kWalk =
    "unable to read ACME resources from archive: unable to read next file in "
    "archive: ";

const std::string kGigs8 = "8589934592";

// 8 GiB needs all twelve bytes of a size field as octal digits, without the
// usual NUL.
const std::string kOctal8GiB = "100000000000";

// What a normal run prints for these archives, whose configuration has no
// challenge: each account is filed under its name and a bare hyphen.
std::string inventory(const std::vector<std::string>& accounts,
                      const std::string& type) {
  std::string out =
      "Found " + std::to_string(accounts.size()) + " ACME accounts:\n";
  for (const std::string& name : accounts) {
    out += "\t" + name + " with 0 certificates\n";
  }
  return out +
         "\nGenerating a new v2 backup archive with this information "
         "(`./backup-v2." +
         type +
         "`).\n"
         "Generating a new partial v2 static configuration file "
         "(`./partial-static-conf.yaml`).\n"
         "Edit it or add it to an existing static configuration file.\n";
}

// The v2 form of an account whose v1 record holds only its name.
const std::string kBareAccount =
    R"({"Email":"","Registration":null,"PrivateKey":null,"KeyType":""})";

struct Case {
  std::string name;
  std::string type;
  std::function<std::string()> archive;  // built only when the case runs
  std::string message;  // empty: a normal run; {size} is the archive's size
  // For a normal run: the standard output and the v2 archive's entries.
  std::string out = {};
  Entries v2 = {};
  // A case of a million entries shows that the bounds hold at scale. The
  // sanitizers find nothing there that the small cases miss and take ten
  // times as long, so it runs against the plain build only.
  bool atScale = false;
};

void runCase(const Case& c) {
  if (c.atScale && sanitizedBinary()) return;
  SCOPED_TRACE(c.name);
  TempDir dir;
  const std::string file = "hostile." + c.type;
  const std::string bytes = c.archive();
  WriteFile(dir.file(file), bytes);
  const auto result = runTool({"--archive", file}, dir.path(),
                              RunOptions{.memoryBytes = kHostileMemoryBytes});
  if (c.message.empty()) {
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
    EXPECT_EQ(c.out, result.out);
    const std::string written = ReadFile(dir.file("backup-v2." + c.type));
    EXPECT_EQ(c.v2, readArchive(c.type, written));
    return;
  }
  std::string message = c.message;
  if (size_t at = message.find("{size}"); at != std::string::npos) {
    message.replace(at, 6, std::to_string(bytes.size()));
  }
  EXPECT_EQ(1, result.status) << result.err;
  EXPECT_EQ(message, fatalMessage(result.err)) << result.err;
}

TEST(HostileTest, TarHeaders) {
  const Case cases[] = {
      {"size field claiming 8 GiB", "tar",
       [] {
         return tarPrefix() + tarHeader("big", kOctal8GiB) +
                std::string(1024, 'x');
       },
       kWalk + "big: unable to read compressed file: unexpected EOF"},
      {"base-256 size of 2^62", "tar",
       [] {
         return tarPrefix() + tarHeader("big", base256("\x40" + le(0, 7))) +
                std::string(1024, 'x');
       },
       kWalk + "big: unable to read compressed file: unexpected EOF"},
      {"negative base-256 size", "tar",
       [] {
         return tarPrefix() + tarHeader("neg", std::string(12, '\xFF')) +
                tarEnd();
       },
       kWalk + "tar: invalid tar header"},
      {"base-256 size beyond 64 bits", "tar",
       [] {
         return tarPrefix() +
                tarHeader("wide", base256(std::string(11, '\x7F'))) + tarEnd();
       },
       kWalk + "tar: invalid tar header"},
      {"negative octal size", "tar",
       [] { return tarPrefix() + tarHeader("neg", "-0000000001") + tarEnd(); },
       kWalk + "tar: invalid tar header"},
      {"pax record with a huge length", "tar",
       [] {
         return tarPrefix() +
                tarEntry("PaxHeaders/x", "99999999999999999999 path=x\n", 'x') +
                tarEntry("x", "") + tarEnd();
       },
       kWalk + "tar: invalid tar header"},
      {"pax header whose size claims 8 GiB", "tar",
       [] {
         return tarPrefix() + tarHeader("PaxHeaders/x", kOctal8GiB, 'x') +
                padded(paxRecord("path", "x"));
       },
       kWalk + "unexpected EOF"},
      {"GNU long name claiming 8 GiB", "tar",
       [] {
         return tarPrefix() + tarHeader("././@LongLink", kOctal8GiB, 'L') +
                padded("x");
       },
       kWalk + "unexpected EOF"},
  };
  for (const Case& c : cases) runCase(c);
}

// Sparse entries: the map and the expanded size come from header bytes, the
// holes from nowhere.
TEST(HostileTest, TarSparse) {
  auto sparse = [](const std::string& map, const std::string& count,
                   const std::string& size, const std::string& data,
                   const std::string& name = "sparse") {
    const std::string pax = paxRecord("GNU.sparse.major", "0") +
                            paxRecord("GNU.sparse.minor", "1") +
                            paxRecord("GNU.sparse.name", name) +
                            paxRecord("GNU.sparse.size", size) +
                            paxRecord("GNU.sparse.numblocks", count) +
                            paxRecord("GNU.sparse.map", map);
    return tarPrefix() + tarEntry("PaxHeaders/s", pax, 'x') +
           tarEntry("GNUSparseFile.0/sparse", data) + tarEnd();
  };
  // The expanded size may reach 1024 times the archive's size. One megabyte
  // of real data makes the smallest size past that bound a gigabyte, more
  // than the memory bound: a looser bound shows as a crash, not as a
  // message. Block padding keeps the archive's size whatever the claim.
  const std::string realData(1 << 20, 'x');
  const std::string realMap = "0," + std::to_string(realData.size());
  const uint64_t archiveSize = sparse(realMap, "1", "0", realData).size();
  const std::string justAbove = std::to_string(1024 * (archiveSize + 1));
  const Case cases[] = {
      // Only content that is read is expanded, and only then bounded.
      {"8 GiB expanded from one byte", "tar",
       [&] { return sparse("0,1", "1", kGigs8, "x", "acme/account.json"); },
       kWalk +
           "acme/account.json: unable to read compressed file: tar: sparse "
           "file too large to expand: " +
           kGigs8 + " bytes"},
      {"expanded size just past the bound", "tar",
       [&] {
         return sparse(realMap, "1", justAbove, realData, "acme/account.json");
       },
       kWalk +
           "acme/account.json: unable to read compressed file: tar: sparse "
           "file too large to expand: " +
           justAbove + " bytes"},
      {"8 GiB that nothing reads", "tar",
       [&] { return sparse("0,1", "1", kGigs8, "x"); }, "",
       inventory({}, "tar"), Entries{{"version", "2"}}},
      {"a million fragments claimed, one given", "tar",
       [&] { return sparse("0,1", "1000000", "2", "x"); },
       kWalk + "tar: invalid tar header"},
      {"a million real fragments",
       "tar",
       [&] {
         std::string map;
         for (int i = 0; i < 1000000; ++i) {
           if (i != 0) map += ',';
           map += std::to_string(2 * i) + ",1";
         }
         return sparse(map, "1000000", "2000000", std::string(1000000, 'x'));
       },
       "",
       inventory({}, "tar"),
       {{"version", "2"}}},
  };
  for (const Case& c : cases) runCase(c);
}

TEST(HostileTest, ZipDirectories) {
  const Case cases[] = {
      {"directory claiming 65,535 entries", "zip",
       [] { return zipArchive(zipPrefix(), nullptr, 65535); },
       "unable to get archive version: unable to create reader: unable to "
       "create reader: zip: TOC declares impossible 65535 files in {size} "
       "byte zip"},
      {"zip64 count beyond the data", "zip",
       [] {
         std::string zip = zipArchive(zipPrefix());
         const size_t end = zip.rfind("PK\5\6");
         const std::string directorySize = zip.substr(end + 12, 4);
         const std::string directoryStart = zip.substr(end + 16, 4);
         zip.resize(end);
         const size_t zip64End = zip.size();
         zip += "PK\6\6" + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) +
                le(0, 4) + le(uint64_t{1} << 40, 8) + le(uint64_t{1} << 40, 8) +
                directorySize + le(0, 4) + directoryStart + le(0, 4);
         zip += "PK\6\7" + le(0, 4) + le(zip64End, 8) + le(1, 4);
         zip += "PK\5\6" + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2) +
                le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) + le(0, 2);
         return zip;
       },
       "unable to get archive version: unable to create reader: unable to "
       "create reader: zip: TOC declares impossible 1099511627776 files in "
       "{size} byte zip"},
      {"a million tiny entries",
       "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         entries.reserve(1000002);
         for (int i = 0; i < 1000000; ++i) {
           entries.push_back(stored("n/" + std::to_string(i), ""));
         }
         return zipArchive(entries);
       },
       "",
       inventory({}, "zip"),
       {{"version", "2"}},
       /*atScale=*/true},
      {"two directory records over one local record",
       "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         const std::string account = R"({"Name":"a"})";
         entries.push_back(stored("acme/a/account.json", account));
         entries.push_back(stored("acme/b/account.json", account));
         return zipArchive(entries, [](size_t i) { return i == 3 ? 2 : i; });
       },
       "",
       inventory({"a", "a"}, "zip"),
       {{"version", "2"},
        {"acme/a-/account.json", kBareAccount},
        {"acme/a-/account.json", kBareAccount}}},
  };
  for (const Case& c : cases) runCase(c);
}

TEST(HostileTest, ZipData) {
  const Case cases[] = {
      {"deflate data claiming 4 GiB", "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         entries.push_back({"big", storedDeflate("hello"), 8, 0, 0xFFFFFFFE});
         return zipArchive(entries);
       },
       kWalk + "big: unable to read compressed file: unexpected EOF"},
      // Deflate expands a byte at most 1032 times; the claim is the first
      // one past that bound in whole compressed bytes. With a megabyte of
      // data it is a gigabyte, more than the memory bound: a looser bound
      // shows as a crash, not as a message.
      {"deflate data claiming just past 1032 times its size", "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         const std::string data(1 << 20, 'x');
         entries.push_back({"big", data, 8, 0, 1032 * (data.size() + 1)});
         return zipArchive(entries);
       },
       kWalk + "big: unable to read compressed file: unexpected EOF"},
      {"bomb inflating past its declared size", "zip",
       [] {
         const std::string zip =
             MakeZip({{"version", "1"},
                      {"config.json", kConfig},
                      {"bomb", std::string(64 << 20, '\0')}});
         return withDeclaredSize(zip, "bomb", 1000);
       },
       kWalk + "bomb: unable to read compressed file: unexpected EOF"},
  };
  for (const Case& c : cases) runCase(c);
}

// Certificates that do not parse keep no message: the scan keeps only
// their records, and the first one an account owns is parsed again for its
// message when it is written. Hundreds of thousands of them under a folder
// no account owns are never reported, and their inventory fits the bound
// that a message kept for each would break.
TEST(HostileTest, BadCertificates) {
  const Case cases[] = {
      {"800,000 certificates that do not parse, owned by no account",
       "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         entries.push_back(stored("acme/a/account.json", R"({"Name":"a"})"));
         entries.reserve(800003);
         for (int i = 0; i < 800000; ++i) {
           entries.push_back(
               stored("acme/b/certificates/" + std::to_string(i) + ".json",
                      R"({"Certificate":"AAAA"})"));
         }
         return zipArchive(entries);
       },
       "",
       inventory({"a"}, "zip"),
       {{"version", "2"}, {"acme/a-/account.json", kBareAccount}},
       /*atScale=*/true},
      {"certificates that do not parse, owned by an account", "zip",
       [] {
         std::vector<ZipEntry> entries = zipPrefix();
         entries.push_back(stored("acme/a/account.json", R"({"Name":"a"})"));
         for (int i = 0; i < 1000; ++i) {
           entries.push_back(
               stored("acme/a/certificates/" + std::to_string(i) + ".json",
                      R"({"Certificate":"AAAA"})"));
         }
         return zipArchive(entries);
       },
       "unable to generate new archive: unable to parse old ACME "
       "certificate: unable to decode certificate"},
  };
  for (const Case& c : cases) runCase(c);
}

TEST(HostileTest, DeepJSON) {
  const size_t kMillion = 1000000;
  const Case cases[] = {
      {"config.json nested a million deep", "tar",
       [&] {
         return tarEntry("version", "1") +
                tarEntry("config.json",
                         R"({"ACME":{},"Other":)" + nested(kMillion) + "}") +
                tarEnd();
       },
       "exceeded max depth at offset 10018"},
      {"certificate nested a million deep", "zip",
       [&] {
         std::vector<ZipEntry> entries = zipPrefix();
         entries.push_back(
             stored("acme/a/certificates/x.json", nested(kMillion)));
         return zipArchive(entries);
       },
       "unable to read ACME resources from archive: unable to unmarshal old "
       "ACME certificate: exceeded max depth at offset 10000"},
  };
  for (const Case& c : cases) runCase(c);
}

}  // namespace
