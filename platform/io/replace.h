// Output files that replace their final name only once written whole and on
// disk: the bytes go to a new file beside it, which a rename puts in place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/io/file.h"
#include "platform/io/file_system.h"
#include "platform/io/interrupt.h"
#include "platform/io/writer.h"

namespace platform::io {

// A file as the file system knows it, whatever its path or links.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The folder that output files go into: the working directory, or a folder
// opened by path and held open for the life of the object.
class Folder {
 public:
  static Folder Working();
  // fileSystem, which must outlive the folder, carries every call that the
  // files written here make.
  static Result<Folder> Open(const std::string& path,
                             const FileSystem& fileSystem = FileSystem::Real());

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The identity of the file name refers to in this folder, symbolic links
  // followed; none when nothing can be found there.
  std::optional<FileIdentity> IdentityOf(const std::string& name) const;
  int Descriptor() const { return fd_; }
  const FileSystem& Calls() const { return *fileSystem_; }

 private:
  Folder(int fd, const FileSystem& fileSystem)
      : fd_(fd), fileSystem_(&fileSystem) {}
  int fd_;
  const FileSystem* fileSystem_;
};

// A new file in a folder that takes the place of name only when Commit
// succeeds, and only once its bytes are on disk. Until then a file of that
// name is left as it is.
//
// The new file has no name while it is written (an unnamed file, which the
// kernel frees however the process ends) where the folder's file system and
// /proc allow it; elsewhere it is "<name>.new-" and six characters. A named
// new file is removed when the file is not committed, and when the process
// is interrupted (RemoveNamesOnInterrupt). Every error names name, never the
// new file's own.
class ReplacingFile : public Writer {
 public:
  // Creates the new file with mode (before the process's file-creation
  // mask). A folder in place of name fails here, as opening it for writing
  // would.
  static Result<ReplacingFile> Create(const Folder& folder,
                                      const std::string& name, mode_t mode);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() override;

  Error Write(std::string_view data) override;
  // Puts the new file's data on disk, closes it, renames it over name and
  // puts the folder's entry on disk. Until the rename nothing of name
  // changes; a failure before it removes the new file.
  Error Commit();
  // Whether the new file is being written without a name.
  bool Unnamed() const { return !descriptorPath_.empty(); }

 private:
  ReplacingFile(const Folder& folder, int fd, std::string name)
      : folder_(&folder), fd_(fd), name_(std::move(name)) {}
  template <typename Make>
  Error takeNewName(std::string_view op, Make make);
  Error createNamed(mode_t mode);
  Error giveName();
  void Discard();

  const Folder* folder_;
  int fd_;
  std::string name_;            // the final name, for the rename and messages
  std::string descriptorPath_;  // where /proc shows an unnamed new file
  std::string newName_;         // the new file's name while it has one
  NameRemovedOnInterrupt newNameHeld_;
  off_t written_ = 0;
  off_t writeBackFrom_ = 0;  // where the bytes not yet sent to disk start
};

}  // namespace platform::io
