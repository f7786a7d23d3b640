// Zip archive reader over bytes held in memory: the central directory at
// creation, then whole-entry decompression with length and CRC-32 checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/zip/deflate.h"

namespace platform::zip {

// One central-directory entry, with the zip64 values already applied.
struct File {
  std::string Name;
  uint16_t CreatorVersion = 0, ReaderVersion = 0;
  uint16_t Flags = 0, Method = 0;
  uint16_t ModifiedTime = 0, ModifiedDate = 0;  // MS-DOS format
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0, UncompressedSize = 0;
  uint64_t HeaderOffset = 0;  // of the local header, from the buffer start
  uint32_t ExternalAttrs = 0;
};

// An opened entry. It borrows the archive bytes and the reader's
// decompressor, so it must not outlive the Reader that opened it; it holds
// nothing of its own to let go of.
class Entry {
 public:
  // The whole content, decompressed and checked against the directory's
  // length and CRC-32 (and the data descriptor's CRC-32 when there is one).
  platform::errors::Result<std::string> ReadAll();
  // The same checks without a copy: a view of the archive bytes for stored
  // data, of buffer (reused, grown as needed) for deflated data.
  platform::errors::Result<std::string_view> Read(std::string& buffer);
  // Whether Read gives the archive's own bytes (stored data, or nothing for
  // a directory) rather than buffer.
  bool IsStored() const;

 private:
  friend class Reader;
  Entry() = default;

  libdeflate_decompressor* decompressor_ = nullptr;
  std::string_view data_;        // the stored bytes that are present
  bool dataCut_ = false;         // the buffer ends before the stored bytes do
  std::string_view descriptor_;  // up to 16 bytes after the data
  bool isDirectory_ = false;
  uint16_t flags_ = 0, method_ = 0;
  uint32_t crc32_ = 0;
  uint64_t compressedSize_ = 0, uncompressedSize_ = 0;
};

class Reader {
 public:
  // Reads the end record (searching back over an archive comment), the
  // zip64 end record when the end record points to one, and the whole
  // central directory. archive must outlive the reader; it is not copied.
  static platform::errors::Result<Reader> New(std::string_view archive);

  // The entries in central-directory order.
  const std::vector<File>& Files() const { return files_; }

  // Checks the entry's local header and method and prepares its data.
  platform::errors::Result<Entry> OpenEntry(size_t index) const;

 private:
  Reader(std::string_view archive, std::vector<File> files)
      : archive_(archive),
        files_(std::move(files)),
        decompressor_(NewDecompressor()) {}

  std::string_view archive_;
  std::vector<File> files_;
  Decompressor decompressor_;
};

// Distinguished errors of the reader, each a single shared value.
const platform::errors::Error& ErrFormat();     // "zip: not a valid zip file"
const platform::errors::Error& ErrAlgorithm();  // unsupported method
const platform::errors::Error& ErrChecksum();   // "zip: checksum error"
const platform::errors::Error& ErrCorruptDeflate();  // "flate: corrupt input"

}  // namespace platform::zip
