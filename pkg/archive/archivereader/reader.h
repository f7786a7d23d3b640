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

class Reader;

// Lending: the names and contents a reader gives are views that stay valid
// until the next call on that reader or its Close. Stored data is a view of
// the archive bytes; inflated or expanded data sits in a buffer the reader
// owns and reuses. A caller that keeps something copies it.

// One entry as the walk gives it: its stored name, and its content on
// demand. Every entry's data is checked as the walk passes it (lengths,
// CRC-32, inflating, sparse maps); only expanding a sparse entry waits until
// its content is asked for.
struct Entry {
  std::string_view name;
  Reader* reader = nullptr;

  // The whole content, lent like the name; the entry-named read error when
  // it cannot be made.
  Result<std::string_view> Content() const;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Lets go of the archive; always succeeds, also when called again.
  virtual Error Close() = 0;
  // The content of the first entry named exactly name, or errFileNotFound().
  virtual Result<std::string_view> ReadFile(std::string_view name) = 0;
  // The next entry in stored order; after the last, EndOfArchive() bare.
  virtual Result<Entry> ReadNext() = 0;

 private:
  friend struct Entry;
  // The content of the entry the last ReadNext gave.
  virtual Result<std::string_view> currentContent() = 0;
};

// An entry that belongs to the caller, for tests and other keepers.
struct OwnedEntry {
  std::string name;
  std::string content;
};

// ReadNext with the name and content copied.
Result<OwnedEntry> ReadNextCopy(Reader& reader);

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
