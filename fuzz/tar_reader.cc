// Fuzz target: the tar reader's walk and lookups on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "archive_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::walkArchive(
      std::string_view(reinterpret_cast<const char*>(data), size), "tar");
  return 0;
}
