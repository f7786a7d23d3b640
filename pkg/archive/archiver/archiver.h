// Writing a new archive, entry by entry, in the container a type names.
#pragma once

#include <memory>
#include <string_view>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"
#include "platform/io/writer.h"

namespace archiver {

using platform::errors::Error;
using platform::errors::Result;

class Archiver {
 public:
  virtual ~Archiver() = default;
  // Adds one entry; the content is read during the call and not kept.
  virtual Error AddFile(std::string_view name, std::string_view content) = 0;
  // Finishes the archive. The destination stays open: the caller closes it.
  virtual Error Close() = 0;
};

// An archiver over dest, which must outlive it. Nothing is written yet.
Result<std::unique_ptr<Archiver>> New(platform::io::Writer& dest,
                                      const archive::Type& type);

}  // namespace archiver
