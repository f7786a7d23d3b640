/*
 * Creates the zip archiver behind the common interface.
 */
#include "pkg/archive/archiver/zip.h"

namespace archiver {

std::unique_ptr<Archiver> newZip(platform::io::Writer& dest) {
  return std::make_unique<zipArchiver>(dest);
}

}  // namespace archiver
