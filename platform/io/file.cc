/*
 * Reads whole files into a string and writes whole buffers to a descriptor, with failed system
 * calls reported through PathError. In ReadFile the size from fstat is only a hint for reserving
 * memory; the loop runs until read returns 0, so pipes and files that report no size are read to
 * their end too. Both loops repeat a call that a signal interrupted and carry on after a short
 * read or write.
 */
#include "platform/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::io {

Error PathError(std::string_view op, std::string_view path, int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty()) {
    // tolower is defined only for EOF and unsigned char values, so a negative char must be cast
    // first.
    reason[0] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += reason;
  return errors::New(std::move(message));
}

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errors::Fail(PathError("open", path, errno));
  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    content.reserve(static_cast<size_t>(info.st_size));
  }
  char chunk[1 << 16];
  for (;;) {
    size_t room = content.capacity() - content.size();
    // With less than 64 KiB of room left, reads go through chunk and append grows the string.
    if (room >= sizeof chunk) {
      // Read straight into the reserved space, which is not zeroed first:
      // for an archive of hundreds of megabytes that would cost as much as
      // the read itself.
      size_t old = content.size();
      ssize_t n = 0;
      // The lambda's result becomes the new size, so a failed read leaves just the bytes already
      // held.
      content.resize_and_overwrite(content.capacity(), [&](char* data, size_t) {
        n = ::read(fd, data + old, room);
        return old + (n > 0 ? static_cast<size_t>(n) : 0);
      });
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // close may change errno, so the reason for the failed read is saved first.
        int saved = errno;
        ::close(fd);
        return errors::Fail(PathError("read", path, saved));
      }
      if (n == 0) break;
      continue;
    }
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      return errors::Fail(PathError("read", path, saved));
    }
    if (n == 0) break;
    content.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

Error WriteAll(int fd, std::string_view data, std::string_view path) {
  // Empty data makes no write call and succeeds on any descriptor.
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PathError("write", path, errno);
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace platform::io
