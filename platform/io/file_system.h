// The calls through which output files reach the file system. Tests put
// their own in front of them to fail one call or to see their order.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::io {

// Each call returns what the system call returns (-1 with errno set on
// failure) unless it says otherwise.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The calls as the kernel makes them.
  static const FileSystem& Real();

  // A file without a name in folder (O_TMPFILE), for reading and writing.
  virtual int OpenUnnamed(int folder, mode_t mode) const;
  // The path under /proc that names fd's file, or empty when /proc does not
  // show it (not mounted, as in a bare chroot).
  virtual std::string DescriptorPath(int fd) const;
  // A new file of that name, created exclusively; a symbolic link in its
  // place is not followed.
  virtual int OpenNew(int folder, const char* name, mode_t mode) const;
  // Gives fd's file a name (linkat with AT_EMPTY_PATH).
  virtual int LinkDescriptor(int fd, int folder, const char* name) const;
  // Gives the file that path shows a name (linkat following /proc's link).
  virtual int LinkPath(const char* path, int folder, const char* name) const;
  // Starts writing the stretch to disk without waiting for it.
  virtual void StartWriteBack(int fd, off_t offset, off_t length) const;
  virtual int DataSync(int fd) const;
  virtual int Close(int fd) const;
  virtual int Rename(int folder, const char* from, const char* to) const;
  virtual int Unlink(int folder, const char* name) const;
  // Puts the folder's entries on disk.
  virtual int SyncFolder(int folder) const;
};

}  // namespace platform::io
