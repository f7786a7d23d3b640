#include "platform/io/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/io/file.h"

namespace platform::io {

namespace {

// New names are tried until one is free; another process would have to
// take this many names in a row to make creation fail.
constexpr int kNewNameAttempts = 100;

constexpr std::string_view kNewSuffix = ".new-";
constexpr size_t kRandomLength = 6;

// "<name>.new-" and six characters that differ from run to run. The last
// part of name is shortened where the whole would be too long for a file
// name, which name itself is not.
std::string newNameFor(const std::string& name, unsigned attempt) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const size_t baseStart = name.rfind('/') + 1;  // 0 without a slash
  const size_t baseRoom = NAME_MAX - kNewSuffix.size() - kRandomLength;
  std::string newName =
      name.substr(0, baseStart + std::min(name.size() - baseStart, baseRoom));
  newName += kNewSuffix;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^
                  (static_cast<uint64_t>(getpid()) << 20) ^
                  (uint64_t{attempt} * 0x9E3779B97F4A7C15u);
  for (size_t i = 0; i < kRandomLength; ++i) {
    newName += kDigits[seed % 36];
    seed /= 36;
  }
  return newName;
}

}  // namespace

// Write-back starts once this much more has been written, so that the
// sync at the commit waits only for the last stretch.
constexpr off_t kWriteBackStretch = off_t{8} << 20;

Folder Folder::Working() { return Folder(AT_FDCWD); }

Result<Folder> Folder::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errors::Fail(PathError("open", path, errno));
  return Folder(fd);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, kClosed)) {}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileIdentity> Folder::IdentityOf(const std::string& name) const {
  // An absolute name would be found whatever the descriptor.
  if (!IsOpen()) return std::nullopt;
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, 0) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

Result<ReplacingFile> ReplacingFile::Create(const Folder& folder,
                                            const std::string& name,
                                            mode_t mode) {
  return Create(folder, name, mode, FileSystem::Real());
}

Result<ReplacingFile> ReplacingFile::Create(const Folder& folder,
                                            const std::string& name,
                                            mode_t mode,
                                            const FileSystem& calls) {
  if (!folder.IsOpen()) {
    return errors::Fail(errors::New("open " + name + ": folder moved away"));
  }
  const int dir = folder.fd_;
  // The rename would refuse a folder only after the whole file was written.
  // A name ending in a slash can only be a folder; opening it for writing
  // fails as it would.
  struct stat existing {};
  if (name.ends_with('/')) {
    const bool found = ::fstatat(dir, name.c_str(), &existing, 0) == 0;
    const int reason = found || errno == ENOENT ? EISDIR : errno;
    return errors::Fail(PathError("open", name, reason));
  }
  if (::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(existing.st_mode)) {
    return errors::Fail(PathError("open", name, EISDIR));
  }
  const int unnamed = calls.OpenUnnamed(dir, mode);
  if (unnamed >= 0) {
    // Without /proc the file could only be named with a privilege the run
    // may lack; a named new file is sure to work.
    std::string shown = calls.DescriptorPath(unnamed);
    if (!shown.empty()) {
      return ReplacingFile(folder, calls, Naming::kUnnamed, unnamed, name,
                           std::move(shown));
    }
    calls.Close(unnamed);
  }
  // No unnamed files here: the named new file reports why nothing can be
  // created, as opening name would.
  ReplacingFile file(folder, calls, Naming::kNamed, -1, name, {});
  if (Error err = file.takeNewName("open", [&](const char* newName) {
        file.fd_ = calls.OpenNew(dir, newName, mode);
        return file.fd_ >= 0;
      })) {
    return errors::Fail(err);
  }
  return file;
}

// Makes a new name beside name with make, which gives false with errno set
// (EEXIST when the name is taken, and another is tried), and holds the name
// for the interrupt handler. A failure is "op name: reason", and leaves no
// new name behind.
template <typename Make>
Error ReplacingFile::takeNewName(std::string_view op, Make make) {
  const int folder = folder_->fd_;
  for (unsigned attempt = 0;; ++attempt) {
    std::string newName = newNameFor(name_, attempt);
    // An interruption between making the name and holding it would leave
    // the file behind.
    InterruptsHeld held;
    if (make(newName.c_str())) {
      if (Error refused = newNameHeld_.Hold(folder, newName)) {
        // A name the handler does not know must not outlive the run.
        calls_->Unlink(folder, newName.c_str());
        return errors::Wrap(std::string(op) + " " + name_, refused);
      }
      newName_ = std::move(newName);
      return {};
    }
    if (errno != EEXIST || attempt + 1 == kNewNameAttempts) {
      return PathError(op, name_, errno);
    }
  }
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : folder_(other.folder_),
      calls_(other.calls_),
      naming_(other.naming_),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      descriptorPath_(std::move(other.descriptorPath_)),
      newName_(std::exchange(other.newName_, std::nullopt)),
      newNameHeld_(std::move(other.newNameHeld_)),
      written_(other.written_),
      writeBackFrom_(other.writeBackFrom_) {}

ReplacingFile::~ReplacingFile() { Discard(); }

Error ReplacingFile::Write(std::string_view data) {
  if (Error err = WriteAll(fd_, data, name_)) return err;
  written_ += static_cast<off_t>(data.size());
  if (written_ - writeBackFrom_ >= kWriteBackStretch) {
    calls_->StartWriteBack(fd_, writeBackFrom_, written_ - writeBackFrom_);
    writeBackFrom_ = written_;
  }
  return {};
}

void ReplacingFile::Discard() {
  if (fd_ >= 0) calls_->Close(std::exchange(fd_, -1));
  if (newName_) {
    calls_->Unlink(folder_->fd_, newName_->c_str());
    newName_.reset();
  }
  newNameHeld_.Release();
}

// Links the unnamed file under a new name beside name, to be renamed over
// it: a link cannot replace a name.
Error ReplacingFile::giveName() {
  const int folder = folder_->fd_;
  return takeNewName("link", [&](const char* newName) {
    if (calls_->LinkDescriptor(fd_, folder, newName) == 0) return true;
    // Without the privilege that AT_EMPTY_PATH asks for, /proc's link to
    // the descriptor serves.
    return errno != EEXIST &&
           calls_->LinkPath(descriptorPath_.c_str(), folder, newName) == 0;
  });
}

Error ReplacingFile::Commit() {
  const int folder = folder_->fd_;
  // Before the rename, a failure leaves name as it was and no new file.
  auto failed = [this](Error err) {
    Discard();
    return err;
  };
  // The data reaches the disk before the name does: after a power cut the
  // name shows the earlier file or the whole new one. A file already
  // committed or discarded has no descriptor, and fails here.
  if (calls_->DataSync(fd_) != 0) {
    return failed(PathError("sync", name_, errno));
  }
  if (naming_ == Naming::kUnnamed) {
    if (Error err = giveName()) return failed(err);
  }
  // A delayed write error shows at the close, which must come before the
  // rename.
  if (calls_->Close(std::exchange(fd_, -1)) != 0) {
    return failed(PathError("close", name_, errno));
  }
  {
    InterruptsHeld held;
    if (calls_->Rename(folder, newName_->c_str(), name_.c_str()) != 0) {
      return failed(PathError("rename", name_, errno));
    }
    newName_.reset();
    newNameHeld_.Release();
  }
  // The new entry is on disk before the run goes on.
  if (calls_->SyncFolder(folder) != 0) return PathError("sync", name_, errno);
  return {};
}

}  // namespace platform::io
