#include "pkg/archive/archivereader/tar.h"

namespace archivereader {

namespace errors = platform::errors;

namespace {

Error readError(std::string_view name, const Error& cause) {
  return errors::Describe(
      std::string(name) + ": unable to read compressed file", cause);
}

}  // namespace

std::unique_ptr<Reader> newTar(std::string_view archiveBytes) {
  return std::make_unique<tarReader>(archiveBytes);
}

Error tarReader::Close() {
  tr.reset();
  data_ = {};
  expanded_ = std::string();
  return {};
}

Error tarReader::takeData() {
  auto data = tr->TakeData();
  if (!data) return readError(name_, data.error());
  data_ = std::move(*data);
  return {};
}

Result<std::string_view> tarReader::currentContent() {
  auto content = tr->Content(data_, expanded_);
  if (!content) return errors::Fail(readError(name_, content.error()));
  return *content;
}

Result<std::string_view> tarReader::ReadFile(std::string_view name) {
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
    if (header->Name == name) {
      name_ = std::move(header->Name);
      if (Error err = takeData()) return errors::Fail(err);
      return currentContent();
    }
  }
}

Result<Entry> tarReader::ReadNext() {
  if (!tr) return errors::Fail(EndOfArchive());
  auto header = tr->Next();
  if (!header) return errors::Fail(header.error());
  name_ = std::move(header->Name);
  if (Error err = takeData()) return errors::Fail(err);
  return Entry{name_, this};
}

}  // namespace archivereader
