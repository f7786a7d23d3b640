// Owned libdeflate handles: one compressor or decompressor per zip writer or
// reader, freed with it.
#pragma once

#include <libdeflate.h>

#include <memory>
#include <new>

namespace platform::zip {

struct CompressorFree {
  void operator()(libdeflate_compressor* handle) const {
    libdeflate_free_compressor(handle);
  }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor* handle) const {
    libdeflate_free_decompressor(handle);
  }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

// libdeflate fails only when memory runs out, which the program treats like
// any other allocation failure.
inline Compressor NewCompressor(int level) {
  Compressor handle(libdeflate_alloc_compressor(level));
  if (!handle) throw std::bad_alloc();
  return handle;
}
inline Decompressor NewDecompressor() {
  Decompressor handle(libdeflate_alloc_decompressor());
  if (!handle) throw std::bad_alloc();
  return handle;
}

}  // namespace platform::zip
