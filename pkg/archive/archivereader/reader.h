// Read access to a backup archive held in memory, whatever its container.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"

namespace archivereader {

using platform::errors::Error;
using platform::errors::Result;

// One entry as the walk gives it: its stored name and its whole content.
struct Entry {
  std::string name;
  std::string content;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Lets go of the archive; always succeeds, also when called again.
  virtual Error Close() = 0;
  // The content of the first entry named exactly name, or errFileNotFound().
  virtual Result<std::string> ReadFile(std::string_view name) = 0;
  // The next entry in stored order; after the last, EndOfArchive() bare.
  virtual Result<Entry> ReadNext() = 0;
};

// Closes a reader when the scope ends, on every path; the result is ignored.
class CloseOnReturn {
 public:
  explicit CloseOnReturn(Reader& reader) : reader_(reader) {}
  CloseOnReturn(const CloseOnReturn&) = delete;
  CloseOnReturn& operator=(const CloseOnReturn&) = delete;
  ~CloseOnReturn() { reader_.Close(); }

 private:
  Reader& reader_;
};

// "file not found": returned bare and recognised by identity.
const Error& errFileNotFound();

// The normal end of a walk, returned bare by ReadNext.
const Error& EndOfArchive();

// A reader of the given type over archiveBytes, which the caller keeps alive
// and unchanged while the reader is open.
Result<std::unique_ptr<Reader>> New(std::string_view archiveBytes,
                                    const archive::Type& type);

}  // namespace archivereader
