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
