#include "pkg/archive/archivereader/reader.h"

#include "pkg/archive/archivereader/messages.h"
#include "pkg/archive/archivereader/tar.h"
#include "pkg/archive/archivereader/zip.h"
#include "pkg/archive/messages.h"

namespace archivereader {

namespace errors = platform::errors;

const Error& errFileNotFound() {
  static const Error kFileNotFound = errors::New<Msg::kFileNotFound>();
  return kFileNotFound;
}

const Error& EndOfArchive() { return errors::EndOfStream(); }

const Error& errStaleEntry() {
  // The command reads each entry's content before it asks for the next.
  static const Error kStaleEntry =
      errors::New("archive entry read after its reader moved on");
  return kStaleEntry;
}

const Error& errNotOpen(std::string_view type) {
  // The command never uses a reader after its Close.
  static const Error kTarNotOpen = errors::New("tar archive is not open");
  static const Error kZipNotOpen = errors::New("zip archive is not open");
  return type == archive::kZip ? kZipNotOpen : kTarNotOpen;
}

Error Reader::Close() {
  ++calls_;
  close();
  return {};
}

Result<std::string_view> Reader::ReadFile(std::string_view name) {
  ++calls_;
  return readFile(name);
}

Result<Entry> Reader::ReadNext() {
  // Counted before the read, so even a failing call makes older entries stale: an entry given by
  // call 1 is refused once the count is 2.
  ++calls_;
  auto name = readNext();
  if (!name) return errors::Fail(name.error());
  return Entry(*name, *this, calls_);
}

Result<Lent> Entry::Content() const {
  if (lender->calls_ != loan) return errors::Fail(errStaleEntry());
  return lender->currentContent();
}

Result<OwnedEntry> ReadNextCopy(Reader& reader) {
  auto entry = reader.ReadNext();
  if (!entry) return errors::Fail(entry.error());
  auto content = entry->Content();
  // Content can fail after ReadNext succeeded, as a sparse entry is expanded only here.
  if (!content) return errors::Fail(content.error());
  return OwnedEntry{std::string(entry->name), std::string(content->bytes)};
}

Result<std::unique_ptr<Reader>> New(std::string_view archiveBytes,
                                    const archive::Type& type) {
  if (type == archive::kTar) return newTar(archiveBytes);
  if (type == archive::kZip) {
    auto reader = newZip(archiveBytes);
    if (!reader) return errors::Fail(reader.error());
    return std::move(*reader);
  }
  return errors::Fail(errors::New<archive::Msg::kUnknownType>(type));
}

}  // namespace archivereader
