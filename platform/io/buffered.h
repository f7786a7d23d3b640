// A write buffer in front of another writer, so that many small writes
// reach it as few large ones.
#pragma once

#include <string>

#include "platform/io/writer.h"

namespace platform::io {

class BufferedWriter : public Writer {
 public:
  static constexpr size_t kDefaultSize = 1 << 16;

  explicit BufferedWriter(Writer& dest, size_t size = kDefaultSize)
      : dest_(dest), size_(size) {
    buffer_.reserve(size_);
  }
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Once the destination has refused a write, every later call gives that
  // error again and nothing more is passed on.
  Error Write(std::string_view data) override;
  Error Flush();

 private:
  Writer& dest_;
  size_t size_;
  std::string buffer_;
  Error failure_;
};

}  // namespace platform::io
