// Whole-file input laid out for the kernel's copy: one buffer in huge pages,
// so that reading hundreds of megabytes costs the copy and not a page fault
// per 4 KiB.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::io {

// The bytes of a file, read once; the buffer is released with the object.
class InputBytes {
 public:
  InputBytes() = default;
  InputBytes(InputBytes&& other) noexcept;
  InputBytes& operator=(InputBytes&& other) noexcept;
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;
  ~InputBytes();

  std::string_view View() const {
    return {static_cast<const char*>(base_), size_};
  }
  operator std::string_view() const { return View(); }

 private:
  friend platform::errors::Result<InputBytes> ReadInput(
      const std::string& path);
  void Release();
  // Room for at least capacity bytes, keeping the first size_ bytes.
  void Reserve(size_t capacity);

  void* base_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// The whole content of the file at path, read to its end as it is then
// (a file that grows or shrinks meanwhile gives what read(2) gave), with the
// same error texts as ReadFile.
platform::errors::Result<InputBytes> ReadInput(const std::string& path);

}  // namespace platform::io
