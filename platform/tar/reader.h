// Reads a tar archive held in memory, entry by entry, without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/tar/header.h"
#include "platform/tar/sparse.h"

namespace platform::tar {

struct PaxRecords;

// A header that fails its checksum, holds an unreadable field or a malformed
// pax record, or a zero block followed by one that is not all zeros.
const platform::errors::Error& ErrHeader();

// The expanded data of a sparse entry does not match its stored fragments.
const platform::errors::Error& ErrSparseMissingData();
const platform::errors::Error& ErrSparseUnreferencedData();

// The data of one entry, taken from the archive and checked: the stored
// bytes and, for a sparse entry, the map that expands them.
struct EntryData {
  std::string_view stored;  // a view of the archive bytes
  bool sparse = false;
  SparseMap sparseMap;
  int64_t size = 0;  // of the content, holes included
};

class Reader {
 public:
  // archive must outlive the reader; it is only ever viewed.
  explicit Reader(std::string_view archive) : archive_(archive) {}

  // The next entry's header, passing over whatever is left of the current
  // entry. EndOfStream() at the end of the archive. Any error, the end
  // included, is given again by every later call.
  platform::errors::Result<Header> Next();

  // The rest of the current entry's content in a new buffer; UnexpectedEOF()
  // when the archive ends inside it.
  platform::errors::Result<std::string> ReadAll();

  // The rest of the current entry's data, checked (its presence, and a
  // sparse map against the stored bytes) but not copied or expanded.
  platform::errors::Result<EntryData> TakeData();

  // The content of data: the stored bytes themselves, or for a sparse entry
  // its expansion into buffer, refused when it is implausibly large for the
  // archive.
  platform::errors::Result<std::string_view> Content(const EntryData& data,
                                                     std::string& buffer) const;

 private:
  platform::errors::Result<Header> ReadNextHeader();
  platform::errors::Result<std::string_view> ReadHeaderBlock();
  platform::errors::Error SkipEntryRemainder();
  platform::errors::Result<std::string_view> TakeEntryData();
  platform::errors::Error StartEntry(const Header& hdr);
  platform::errors::Error ReadSparseMap(Header& hdr, std::string_view block,
                                        const PaxRecords* pax);
  size_t Available() const { return archive_.size() - position_; }

  std::string_view archive_;
  size_t position_ = 0;  // offset of the first byte not yet consumed
  // The current entry: stored data not yet consumed and the padding after it.
  int64_t dataRemaining_ = 0;
  int64_t padding_ = 0;
  bool sparse_ = false;
  SparseMap sparseMap_;
  int64_t sparseSize_ = 0;
  platform::errors::Error err_;
};

}  // namespace platform::tar
