/*
 * Carries out the steps of producing an output file as Linux system calls, with names resolved
 * against a folder descriptor. A file opened without a name can get one from LinkDescriptor, or
 * from LinkPath with the path DescriptorPath gives; OpenNew creates it under a name at once. The
 * class holds no data, so one shared object serves all callers.
 */
#include "platform/io/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::io {

const FileSystem& FileSystem::Real() {
  static const FileSystem real;
  return real;
}

int FileSystem::OpenUnnamed(int folder, mode_t mode) const {
  // O_TMPFILE takes a folder as its path; without O_EXCL the file may still be linked to a name
  // later.
  return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

std::string FileSystem::DescriptorPath(int fd) const {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat shown {};
  struct stat opened {};
  // stat follows the link, and device and inode must match fd's own, or the path could name
  // another file.
  if (::stat(path.c_str(), &shown) != 0 || ::fstat(fd, &opened) != 0 ||
      shown.st_dev != opened.st_dev || shown.st_ino != opened.st_ino) {
    return {};
  }
  return path;
}

int FileSystem::OpenNew(int folder, const char* name, mode_t mode) const {
  return ::openat(folder, name,
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int FileSystem::LinkDescriptor(int fd, int folder, const char* name) const {
  return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

int FileSystem::LinkPath(const char* path, int folder, const char* name) const {
  // The path is a symbolic link under /proc; without AT_SYMLINK_FOLLOW linkat would act on the
  // link itself.
  return ::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW);
}

void FileSystem::StartWriteBack(int fd, off_t offset, off_t length) const {
  // Only advice: a file system without it syncs everything at DataSync.
  ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int FileSystem::DataSync(int fd) const {
  int result;
  do {
    result = ::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Not retried on EINTR: the descriptor is gone either way.
int FileSystem::Close(int fd) const { return ::close(fd); }

int FileSystem::Rename(int folder, const char* from, const char* to) const {
  return ::renameat(folder, from, folder, to);
}

int FileSystem::Unlink(int folder, const char* name) const {
  return ::unlinkat(folder, name, 0);
}

int FileSystem::SyncFolder(int folder) const {
  // Opened anew because fsync does not accept AT_FDCWD or an O_PATH descriptor.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // close may change errno, which the caller reads after -1.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return result;
}

}  // namespace platform::io
