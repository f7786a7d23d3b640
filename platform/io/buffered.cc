#include "platform/io/buffered.h"

namespace platform::io {

Error BufferedWriter::Write(std::string_view data) {
  if (failure_) return failure_;
  if (buffer_.size() + data.size() <= size_) {
    buffer_.append(data);
    return {};
  }
  if (Error err = Flush()) return err;
  // A write at least as large as the buffer goes straight through.
  if (data.size() >= size_) {
    failure_ = dest_.Write(data);
    return failure_;
  }
  buffer_.append(data);
  return {};
}

Error BufferedWriter::Flush() {
  if (failure_) return failure_;
  if (buffer_.empty()) return {};
  failure_ = dest_.Write(buffer_);
  buffer_.clear();
  return failure_;
}

}  // namespace platform::io
