// Tar output: a ustar header with the archive's owner-only mode and the time
// of writing per entry.
#pragma once

#include <memory>

#include "pkg/archive/archiver/archiver.h"
#include "platform/tar/writer.h"

namespace archiver {

class tarArchiver : public Archiver {
 public:
  explicit tarArchiver(platform::io::Writer& dest) : tw(dest) {}

  Error AddFile(std::string_view name, std::string_view content) override;
  Error Close() override { return tw.Close(); }

 private:
  platform::tar::Writer tw;
};

std::unique_ptr<Archiver> newTar(platform::io::Writer& dest);

}  // namespace archiver
