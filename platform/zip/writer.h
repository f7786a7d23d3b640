// Zip archive writer: deflated entries with data descriptors, then the
// central directory and end records, with zip64 records where sizes,
// offsets or the entry count need them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "platform/zip/deflate.h"

namespace platform::zip {

class Writer {
 public:
  // Output goes straight to dest, one record or one entry's compressed data
  // per write, so a file wants a buffer in front (platform/io/buffered.h).
  // dest must outlive the writer and is never closed by it.
  // With unixMode, every entry is marked as made on Unix with those
  // permission bits, which extractors restore; without, entries carry none.
  explicit Writer(platform::io::Writer& dest,
                  std::optional<uint16_t> unixMode = std::nullopt);

  // Writes the local header and the content deflated at level 5. The data
  // descriptor follows at the next Add or at Close, so a failure to write it
  // shows there. A name ending in a slash makes a stored directory entry,
  // which takes no content.
  platform::errors::Error Add(std::string_view name, std::string_view content);

  // Finishes the last entry and writes the central directory and the end
  // record(s). Destination errors come back unchanged, here and from Add;
  // after the first, nothing more is written and every write gives it again.
  platform::errors::Error Close();

 private:
  struct EntryRecord {
    size_t nameStart = 0;  // in names_
    size_t nameLength = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t offset = 0;
  };

  platform::errors::Error Write(std::string_view bytes);
  platform::errors::Error FinishEntry();
  platform::errors::Error WriteCentralHeader(const EntryRecord& entry);
  platform::errors::Error WriteEnd(uint64_t directoryStart);

  platform::io::Writer* dest_;
  std::optional<uint16_t> unixMode_;
  platform::errors::Error writeError_;  // the first destination failure
  uint64_t written_ = 0;  // bytes accepted so far: the next offset
  Compressor compressor_;
  std::string compressed_;  // reused across entries
  std::string header_;      // reused for every record
  std::string names_;       // all entry names, back to back
  std::vector<EntryRecord> entries_;
  bool descriptorPending_ = false;
  bool closed_ = false;
};

}  // namespace platform::zip
