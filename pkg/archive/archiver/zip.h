// Zip output: deflated entries without time, each a Unix file of the
// archive's owner-only mode.
#pragma once

#include <memory>

#include "pkg/archive/archiver/archiver.h"
#include "platform/zip/writer.h"

namespace archiver {

class zipArchiver : public Archiver {
 public:
  // Extractors restore the mode, so the keys stay owner-only on disk.
  explicit zipArchiver(platform::io::Writer& dest)
      : zw(dest, archive::kFileMode) {}

  Error AddFile(std::string_view name, std::string_view content) override {
    return zw.Add(name, content);
  }
  Error Close() override { return zw.Close(); }

 private:
  platform::zip::Writer zw;
};

std::unique_ptr<Archiver> newZip(platform::io::Writer& dest);

}  // namespace archiver
