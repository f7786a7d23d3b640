// Output files that replace their final name only once written whole and on
// disk: the bytes go to a new file beside it, which a rename puts in place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/io/file_system.h"
#include "platform/io/interrupt.h"
#include "platform/io/writer.h"

namespace platform::io {

using platform::errors::Result;

// A file as the file system knows it, whatever its path or links.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The folder that output files go into: the working directory, or a folder
// opened by path and held open for the life of the object. A folder moved
// from is closed: it finds nothing and no file can be made in it.
class Folder {
 public:
  static Folder Working();
  static Result<Folder> Open(const std::string& path);

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The identity of the file name refers to in this folder, symbolic links
  // followed; none when nothing can be found there or the folder is closed.
  std::optional<FileIdentity> IdentityOf(const std::string& name) const;

 private:
  friend class ReplacingFile;
  // What a folder moved from holds: no descriptor, and not AT_FDCWD, which
  // would quietly stand for the working directory.
  static constexpr int kClosed = -1;

  explicit Folder(int fd) : fd_(fd) {}
  bool IsOpen() const { return fd_ != kClosed; }
  int fd_;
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
  // The same with every call of the file going through calls, which must
  // outlive it: for tests that fail one call or watch their order.
  static Result<ReplacingFile> Create(const Folder& folder,
                                      const std::string& name, mode_t mode,
                                      const FileSystem& calls);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() override;

  Error Write(std::string_view data) override;
  // Puts the new file's data on disk, closes it, renames it over name and
  // puts the folder's entry on disk. Until the rename nothing of name
  // changes; a failure before it removes the new file. A second Commit
  // fails.
  Error Commit();
  // Whether the new file was made without a name; fixed at creation.
  bool Unnamed() const { return naming_ == Naming::kUnnamed; }

 private:
  enum class Naming {
    kUnnamed,  // named only at the commit, through descriptorPath_
    kNamed,    // named "<name>.new-..." from the start
  };

  ReplacingFile(const Folder& folder, const FileSystem& calls, Naming naming,
                int fd, std::string name, std::string descriptorPath)
      : folder_(&folder),
        calls_(&calls),
        naming_(naming),
        fd_(fd),
        name_(std::move(name)),
        descriptorPath_(std::move(descriptorPath)) {}
  template <typename Make>
  Error takeNewName(std::string_view op, Make make);
  Error giveName();
  void Discard();

  const Folder* folder_;
  const FileSystem* calls_;
  Naming naming_;
  int fd_;
  std::string name_;            // the final name, for the rename and messages
  std::string descriptorPath_;  // where /proc shows an unnamed new file
  // The new file's name from the moment it has one until the rename.
  std::optional<std::string> newName_;
  NameRemovedOnInterrupt newNameHeld_;
  off_t written_ = 0;
  off_t writeBackFrom_ = 0;  // where the bytes not yet sent to disk start
};

}  // namespace platform::io
