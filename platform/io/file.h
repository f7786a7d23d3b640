// Files: whole-file reading and an owned output file, with error texts that
// name the operation, the path and the reason ("open x: permission denied").
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/io/writer.h"

namespace platform::io {

using platform::errors::Result;

// The whole content of the file at path.
Result<std::string> ReadFile(const std::string& path);

// An output file opened for reading and writing, created when missing and
// truncated when present. Closed by Close or by the destructor.
class File : public Writer {
 public:
  // mode is given before the process's file-creation mask.
  static Result<File> Create(const std::string& path, mode_t mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  Error Write(std::string_view data) override;
  // Releases the descriptor; a second Close reports success.
  Error Close();
  const std::string& Path() const { return path_; }

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// Writes all of data to fd; a failure is "write path: reason".
Error WriteAll(int fd, std::string_view data, std::string_view path);

// "op path: reason" for the current errno, reason in lower case.
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace platform::io
