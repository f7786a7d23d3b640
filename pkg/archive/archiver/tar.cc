/*
 * Writes each tar entry as a header followed by its content, both through the one tar writer.
 */
#include "pkg/archive/archiver/tar.h"

#include <chrono>

namespace archiver {

std::unique_ptr<Archiver> newTar(platform::io::Writer& dest) {
  return std::make_unique<tarArchiver>(dest);
}

Error tarArchiver::AddFile(std::string_view name, std::string_view content) {
  platform::tar::Header header;
  header.Name = std::string(name);
  header.Mode = archive::kFileMode;
  // The header precedes the content in the stream, so the size must be known before any content is
  // written.
  header.Size = static_cast<int64_t>(content.size());
  header.ModTime = std::chrono::system_clock::now();
  if (Error err = tw.WriteHeader(header)) return err;
  return tw.Write(content);
}

}  // namespace archiver
