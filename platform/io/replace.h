// Output files that replace their final name only once written whole: the
// bytes go to a new file beside it, which a rename puts in place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/io/file.h"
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
  static Result<Folder> Open(const std::string& path);

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The identity of the file name refers to in this folder, symbolic links
  // followed; none when nothing can be found there.
  std::optional<FileIdentity> IdentityOf(const std::string& name) const;
  int Descriptor() const { return fd_; }

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_;
};

// A new file in a folder that takes the place of name only when Commit
// succeeds. Until then a file of that name is left as it is; a new file not
// committed is removed. Every error names name, never the new file's own.
class ReplacingFile : public Writer {
 public:
  // Creates the new file exclusively with mode (before the process's
  // file-creation mask). A folder in place of name fails here, as opening
  // it for writing would.
  static Result<ReplacingFile> Create(const Folder& folder,
                                      const std::string& name, mode_t mode);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() override;

  Error Write(std::string_view data) override { return file_.Write(data); }
  // Closes the new file and renames it over name; on failure removes it.
  Error Commit();

 private:
  ReplacingFile(const Folder& folder, File file, std::string newName)
      : folder_(&folder), file_(std::move(file)), newName_(newName) {}
  void Discard();

  const Folder* folder_;
  File file_;            // named by the final name, for its messages
  std::string newName_;  // empty once committed or discarded
};

}  // namespace platform::io
