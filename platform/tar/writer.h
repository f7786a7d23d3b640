// Writes a tar archive entry by entry, straight through to a destination:
// ustar headers, with a pax path record for names ustar cannot hold.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "platform/tar/header.h"

namespace platform::tar {

// Data beyond the size announced by the entry's header.
const platform::errors::Error& ErrWriteTooLong();
// Any call but Close after a successful Close.
const platform::errors::Error& ErrWriteAfterClose();

class Writer {
 public:
  // out must outlive the writer; it is never closed by it.
  explicit Writer(platform::io::Writer& out) : out_(out) {}

  // Ends the previous entry (its padding) and writes the header of the next
  // from Typeflag (kTypeRegA becomes kTypeReg), Name, Mode, Uid, Gid, Size
  // and ModTime, rounded to the nearest second. Link and owner names are not
  // recorded. Numbers too large for octal are stored in base-256. A name or
  // size that cannot be encoded gives an error and writes nothing.
  platform::errors::Error WriteHeader(const Header& hdr);

  // Entry data; more than the header's size in all gives ErrWriteTooLong
  // and writes nothing of data.
  platform::errors::Error Write(std::string_view data);

  // Pads the last entry and writes two zero blocks; a second Close succeeds.
  platform::errors::Error Close();

 private:
  platform::errors::Error Emit(std::string_view bytes);
  platform::errors::Error EndEntry();

  platform::io::Writer& out_;
  int64_t dataRemaining_ = 0;
  int64_t padding_ = 0;
  bool closed_ = false;
  // The destination's first failure, repeated by every later call.
  platform::errors::Error err_;
};

}  // namespace platform::tar
