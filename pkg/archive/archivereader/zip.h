// The reader of zip archives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pkg/archive/archivereader/reader.h"
#include "platform/zip/reader.h"

namespace archivereader {

class zipReader : public Reader {
 public:
  explicit zipReader(platform::zip::Reader reader) : zr(std::move(reader)) {}

 private:
  void close() override;
  Result<std::string_view> readFile(std::string_view name) override;
  Result<std::string_view> readNext() override;
  Result<Lent> currentContent() override { return content; }
  // Opens, reads and verifies the entry at index, naming it in its errors.
  Result<std::string_view> readEntry(size_t index);

  std::optional<platform::zip::Reader> zr;
  // The index of the entry that the next ReadNext returns.
  int64_t rIdx = 0;
  // The current entry: its name, copied so that it is lent like a tar
  // name, and its content, a view of the archive bytes or of inflated,
  // which is reused from one deflated entry to the next.
  std::string entryName;
  Lent content;
  std::string inflated;
};

// Reads the archive's directory at once; fails when it cannot.
Result<std::unique_ptr<Reader>> newZip(std::string_view archiveBytes);

}  // namespace archivereader
