// Zip output: deflated entries without time, each a Unix file of mode 0600.
#pragma once

#include <memory>

#include "pkg/archive/archiver/archiver.h"
#include "platform/zip/writer.h"

namespace archiver {

class zipArchiver : public Archiver {
 public:
  // The entries hold private keys: extractors restore them owner-only.
  explicit zipArchiver(platform::io::Writer& dest) : zw(dest, 0600) {}

  Error AddFile(std::string_view name, std::string_view content) override {
    return zw.Add(name, content);
  }
  Error Close() override { return zw.Close(); }

 private:
  platform::zip::Writer zw;
};

std::unique_ptr<Archiver> newZip(platform::io::Writer& dest);

}  // namespace archiver
