// Files: whole-file reading and writing to a descriptor, with error texts
// that name the operation, the path and the reason ("open x: permission
// denied").
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::io {

using platform::errors::Error;
using platform::errors::Result;

// The whole content of the file at path.
Result<std::string> ReadFile(const std::string& path);

// Writes all of data to fd; a failure is "write path: reason".
Error WriteAll(int fd, std::string_view data, std::string_view path);

// "op path: reason" for the current errno, reason in lower case.
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace platform::io
