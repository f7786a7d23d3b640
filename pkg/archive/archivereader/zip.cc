#include "pkg/archive/archivereader/zip.h"

#include "pkg/archive/archivereader/messages.h"

namespace archivereader {

namespace errors = platform::errors;

Result<std::unique_ptr<Reader>> newZip(std::string_view archiveBytes) {
  auto reader = platform::zip::Reader::New(archiveBytes);
  if (!reader) {
    return errors::Fail(
        errors::Describe<Msg::kReaderNotCreated>(reader.error()));
  }
  return std::make_unique<zipReader>(std::move(*reader));
}

void zipReader::close() {
  zr.reset();
  content = {};
  inflated = std::string();
}

Result<std::string_view> zipReader::readEntry(size_t index) {
  const std::string& name = zr->Files()[index].Name;
  auto entry = zr->OpenEntry(index);
  if (!entry) {
    return errors::Fail(
        errors::Describe<Msg::kOpenCompressedFile>(entry.error(), name));
  }
  auto read = entry->Read(inflated);
  if (!read) {
    return errors::Fail(
        errors::Describe<Msg::kReadCompressedFile>(read.error(), name));
  }
  content = {*read, entry->IsStored() ? Lent::Lifetime::kArchive
                                      : Lent::Lifetime::kUntilNextCall};
  return content.bytes;
}

Result<std::string_view> zipReader::readFile(std::string_view name) {
  if (!zr) return errors::Fail(errNotOpen(archive::kZip));
  const auto& files = zr->Files();
  for (size_t i = 0; i < files.size(); ++i) {
    // With duplicate names the first one listed wins, on every call, since the search starts at
    // index 0 each time.
    if (files[i].Name == name) return readEntry(i);
  }
  return errors::Fail(errFileNotFound());
}

Result<std::string_view> zipReader::readNext() {
  if (!zr) return errors::Fail(errNotOpen(archive::kZip));
  const auto& files = zr->Files();
  if (rIdx >= static_cast<int64_t>(files.size())) {
    return errors::Fail(EndOfArchive());
  }
  // Move on first, so that an entry that fails is passed over next time.
  size_t index = static_cast<size_t>(rIdx++);
  // The whole entry is read here, so its errors come from ReadNext and not later from Content.
  if (auto read = readEntry(index); !read) return errors::Fail(read.error());
  entryName = files[index].Name;
  return entryName;
}

}  // namespace archivereader
