// A destination for bytes, and an in-memory one.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::io {

using platform::errors::Error;

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data or gives the destination's error.
  virtual Error Write(std::string_view data) = 0;
};

// Collects everything written; for tests and in-memory output.
class StringWriter : public Writer {
 public:
  Error Write(std::string_view data) override {
    bytes_.append(data);
    return {};
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace platform::io
