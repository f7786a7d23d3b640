// Read access to a backup archive held in memory, whatever its container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"

namespace archivereader {

using platform::errors::Error;
using platform::errors::Result;

class Reader;

// Lending, the one rule of both containers: every name and content a reader
// gives is a view that stays valid until the next call on that reader
// (ReadNext, ReadFile or Close), and no longer. A caller that keeps
// something copies it, with one exception that Lent states: content stored
// in the archive as is (tar data, stored zip entries) is a view of the
// archive bytes themselves and lasts as long as they do.

// An entry's content as lent: inflated or expanded content sits in a buffer
// the reader owns and reuses; stored content is the archive's own bytes.
struct Lent {
  enum class Lifetime {
    kUntilNextCall,  // in the reader's buffer
    kArchive,        // a view of the archive bytes
  };
  std::string_view bytes;
  Lifetime lifetime = Lifetime::kUntilNextCall;
};

// One entry as the walk gives it: its stored name, and its content on
// demand. Every entry's data is checked as the walk passes it (lengths,
// CRC-32, inflating, sparse maps); only expanding a sparse entry waits until
// its content is asked for. An entry must not outlive its reader.
struct Entry {
  std::string_view name;

  // The whole content; the entry-named read error when it cannot be made,
  // and errStaleEntry() once the reader has moved on or closed.
  Result<Lent> Content() const;

 private:
  friend class Reader;
  Entry(std::string_view entryName, Reader& entryLender, uint64_t entryLoan)
      : name(entryName), lender(&entryLender), loan(entryLoan) {}

  Reader* lender;
  uint64_t loan;  // the lender's call that gave the entry
};

// The three operations of every reader. Each call ends the loans of the one
// before: an Entry kept past it gives errStaleEntry() instead of another
// entry's bytes.
class Reader {
 public:
  virtual ~Reader() = default;
  // Lets go of the archive; also when called again. Afterwards ReadFile and
  // ReadNext give errNotOpen.
  Error Close();
  // The content of the first entry named exactly name, or errFileNotFound().
  Result<std::string_view> ReadFile(std::string_view name);
  // The next entry in stored order; after the last, EndOfArchive() bare.
  Result<Entry> ReadNext();

 private:
  friend struct Entry;

  // The same operations for one container; the loans are kept here.
  virtual void close() = 0;
  virtual Result<std::string_view> readFile(std::string_view name) = 0;
  // The next entry's name, its content made ready for currentContent.
  virtual Result<std::string_view> readNext() = 0;
  // The content of the entry the last readNext gave.
  virtual Result<Lent> currentContent() = 0;

  uint64_t calls_ = 0;  // each call ends the loans of the one before
};

// An entry that belongs to the caller, for tests and other keepers.
struct OwnedEntry {
  std::string name;
  std::string content;
};

// ReadNext with the name and content copied.
Result<OwnedEntry> ReadNextCopy(Reader& reader);

// Closes a reader when the scope ends, on every path. Its result is
// ignored: a reader's Close only releases what it holds.
class CloseOnReturn {
 public:
  explicit CloseOnReturn(Reader& reader) : reader_(reader) {}
  CloseOnReturn(const CloseOnReturn&) = delete;
  CloseOnReturn& operator=(const CloseOnReturn&) = delete;
  ~CloseOnReturn() { static_cast<void>(reader_.Close()); }

 private:
  Reader& reader_;
};

// "file not found": returned bare and recognised by identity.
const Error& errFileNotFound();

// The normal end of a walk, returned bare by ReadNext.
const Error& EndOfArchive();

// Content asked of an entry after its reader moved on or closed.
const Error& errStaleEntry();

// What ReadFile and ReadNext of a closed reader of the type give:
// "tar archive is not open", "zip archive is not open".
const Error& errNotOpen(std::string_view type);

// A reader of the given type over archiveBytes, which the caller keeps alive
// and unchanged while the reader is open.
Result<std::unique_ptr<Reader>> New(std::string_view archiveBytes,
                                    const archive::Type& type);

}  // namespace archivereader
