// The reader of plain tar archives.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pkg/archive/archivereader/reader.h"
#include "platform/tar/reader.h"

namespace archivereader {

class tarReader : public Reader {
 public:
  explicit tarReader(std::string_view archiveBytes) : tr(archiveBytes) {}

 private:
  void close() override;
  Result<std::string_view> readFile(std::string_view name) override;
  Result<std::string_view> readNext() override;
  Result<Lent> currentContent() override;
  // Takes and checks the current entry's data, or gives the entry-named
  // read error.
  Error takeData();

  std::optional<platform::tar::Reader> tr;
  // The current entry: its name, its checked data, and its expansion when
  // it is sparse and has been asked for.
  std::string entryName;
  platform::tar::EntryData entryData;
  std::string expanded;
};

// Never fails: a damaged archive shows at the first read.
std::unique_ptr<Reader> newTar(std::string_view archiveBytes);

}  // namespace archivereader
