// The reader of plain tar archives.
#pragma once

#include <memory>
#include <optional>

#include "pkg/archive/archivereader/reader.h"
#include "platform/tar/reader.h"

namespace archivereader {

class tarReader : public Reader {
 public:
  explicit tarReader(std::string_view archiveBytes) : tr(archiveBytes) {}

  Error Close() override;
  Result<std::string> ReadFile(std::string_view name) override;
  Result<Entry> ReadNext() override;

 private:
  // The current entry's whole content, or the entry-named read error.
  Result<std::string> readContent(std::string_view name);

  std::optional<platform::tar::Reader> tr;
};

// Never fails: a damaged archive shows at the first read.
std::unique_ptr<Reader> newTar(std::string_view archiveBytes);

}  // namespace archivereader
