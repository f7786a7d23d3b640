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

  Error Close() override;
  Result<std::string_view> ReadFile(std::string_view name) override;
  Result<Entry> ReadNext() override;

 private:
  Result<std::string_view> currentContent() override { return content_; }
  // Opens, reads and verifies the entry at index; the entry's stream is
  // closed on every path after a successful open.
  Result<std::string_view> readEntry(size_t index);

  std::optional<platform::zip::Reader> zr;
  // The index of the entry that the next ReadNext returns.
  int64_t rIdx = 0;
  // The content last read: a view of the archive bytes or of inflated_,
  // which is reused from one deflated entry to the next.
  std::string_view content_;
  std::string inflated_;
};

// Reads the archive's directory at once; fails when it cannot.
Result<std::unique_ptr<Reader>> newZip(std::string_view archiveBytes);

}  // namespace archivereader
