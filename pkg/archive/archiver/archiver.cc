/*
 * Picks the container's writer by exact, case-sensitive comparison, so "tar" gives a tar archiver
 * while "TAR" fails with an error made from the type's text.
 */
#include "pkg/archive/archiver/archiver.h"

#include "pkg/archive/archiver/tar.h"
#include "pkg/archive/archiver/zip.h"
#include "pkg/archive/messages.h"

namespace archiver {

namespace errors = platform::errors;

Result<std::unique_ptr<Archiver>> New(platform::io::Writer& dest,
                                      const archive::Type& type) {
  if (type == archive::kTar) return newTar(dest);
  if (type == archive::kZip) return newZip(dest);
  return errors::Fail(errors::New<archive::Msg::kUnknownType>(type));
}

}  // namespace archiver
