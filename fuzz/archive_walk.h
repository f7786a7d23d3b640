// Walks an archive in memory through the tool's reader: every entry with
// ReadNext, then lookups with ReadFile, checking that the reader keeps its
// contract on whatever bytes it is given.
#pragma once

#include <string_view>

#include "fuzz_check.h"
#include "pkg/archive/archivereader/reader.h"

namespace fuzzing {

inline void walkArchive(std::string_view bytes, const archive::Type& type) {
  auto reader = archivereader::New(bytes, type);
  if (!reader) return;
  {
    archivereader::CloseOnReturn closeReader(**reader);
    for (int i = 0;; ++i) {
      auto entry = (*reader)->ReadNext();
      if (!entry) {
        FUZZ_CHECK(!entry.error().Message().empty(), "an error has a message");
        break;
      }
      // Making the content (expanding a sparse entry) may still fail, but
      // only with a message.
      auto content = entry->Content();
      FUZZ_CHECK(content || !content.error().Message().empty(),
                 "an error has a message");
    }
  }
  // A fresh reader each time, as the tool's steps do.
  for (std::string_view name : {"version", "config.json", ""}) {
    auto again = archivereader::New(bytes, type);
    FUZZ_CHECK(again.has_value(), "a second reader over the same bytes opens");
    archivereader::CloseOnReturn closeReader(**again);
    auto content = (*again)->ReadFile(name);
    if (!content && content.error() == archivereader::errFileNotFound()) {
      // A lookup past the end keeps failing the same way.
      auto more = (*again)->ReadFile(name);
      FUZZ_CHECK(!more && more.error() == archivereader::errFileNotFound(),
                 "not found stays not found");
    }
  }
}

}  // namespace fuzzing
