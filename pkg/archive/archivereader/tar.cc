#include "pkg/archive/archivereader/tar.h"

namespace archivereader {

namespace errors = platform::errors;

std::unique_ptr<Reader> newTar(std::string_view archiveBytes) {
  return std::make_unique<tarReader>(archiveBytes);
}

Error tarReader::Close() {
  tr.reset();
  return {};
}

Result<std::string> tarReader::readContent(std::string_view name) {
  auto content = tr->ReadAll();
  if (!content) {
    return errors::Fail(
        errors::Describe(std::string(name) + ": unable to read compressed file",
                         content.error()));
  }
  return std::move(*content);
}

Result<std::string> tarReader::ReadFile(std::string_view name) {
  if (!tr) return errors::Fail(errFileNotFound());
  for (;;) {
    auto header = tr->Next();
    if (!header) {
      if (header.error() == errors::EndOfStream()) {
        return errors::Fail(errFileNotFound());
      }
      return errors::Fail(header.error());
    }
    // A passed entry's data is skipped by the next Next, never copied.
    if (header->Name == name) return readContent(header->Name);
  }
}

Result<Entry> tarReader::ReadNext() {
  if (!tr) return errors::Fail(EndOfArchive());
  auto header = tr->Next();
  if (!header) return errors::Fail(header.error());
  auto content = readContent(header->Name);
  if (!content) return errors::Fail(content.error());
  return Entry{std::move(header->Name), std::move(*content)};
}

}  // namespace archivereader
