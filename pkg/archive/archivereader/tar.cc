#include "pkg/archive/archivereader/tar.h"

#include "pkg/archive/archivereader/messages.h"

namespace archivereader {

namespace errors = platform::errors;

namespace {

Error readError(std::string_view name, const Error& cause) {
  return errors::Describe<Msg::kReadCompressedFile>(cause, name);
}

}  // namespace

std::unique_ptr<Reader> newTar(std::string_view archiveBytes) {
  return std::make_unique<tarReader>(archiveBytes);
}

void tarReader::close() {
  tr.reset();
  entryData = {};
  expanded = std::string();
}

Error tarReader::takeData() {
  auto data = tr->TakeData();
  if (!data) return readError(entryName, data.error());
  entryData = std::move(*data);
  return {};
}

// Uses tr without testing it: Entry::Content refuses a stale entry first, and Close makes every
// entry stale, so a closed reader does not get here.
Result<Lent> tarReader::currentContent() {
  auto content = tr->Content(entryData, expanded);
  if (!content) return errors::Fail(readError(entryName, content.error()));
  // Only a sparse entry is expanded into the buffer; all other data is the
  // archive's own.
  return Lent{*content, entryData.sparse ? Lent::Lifetime::kUntilNextCall
                                         : Lent::Lifetime::kArchive};
}

Result<std::string_view> tarReader::readFile(std::string_view name) {
  if (!tr) return errors::Fail(errNotOpen(archive::kTar));
  for (;;) {
    auto header = tr->Next();
    if (!header) {
      // Running out of entries means the name was not found; other errors, such as a cut header,
      // are passed on unchanged.
      if (header.error() == errors::EndOfStream()) {
        return errors::Fail(errFileNotFound());
      }
      return errors::Fail(header.error());
    }
    // A passed entry's data is skipped by the next Next, never copied.
    if (header->Name == name) {
      // The name is kept before the data is taken, because takeData puts entryName into its error.
      entryName = std::move(header->Name);
      if (Error err = takeData()) return errors::Fail(err);
      auto content = currentContent();
      if (!content) return errors::Fail(content.error());
      return content->bytes;
    }
  }
}

Result<std::string_view> tarReader::readNext() {
  if (!tr) return errors::Fail(errNotOpen(archive::kTar));
  auto header = tr->Next();
  if (!header) return errors::Fail(header.error());
  entryName = std::move(header->Name);
  if (Error err = takeData()) return errors::Fail(err);
  return entryName;
}

}  // namespace archivereader
