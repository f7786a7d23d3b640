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

Folder Folder::Working() { return Folder(AT_FDCWD); }

Result<Folder> Folder::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errors::Fail(PathError("open", path, errno));
  return Folder(fd);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, AT_FDCWD)) {}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileIdentity> Folder::IdentityOf(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, 0) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

Result<ReplacingFile> ReplacingFile::Create(const Folder& folder,
                                            const std::string& name,
                                            mode_t mode) {
  // The rename would refuse a folder only after the whole file was written.
  // A name ending in a slash can only be a folder; opening it for writing
  // fails as it would.
  struct stat existing {};
  if (name.ends_with('/')) {
    const bool found =
        ::fstatat(folder.Descriptor(), name.c_str(), &existing, 0) == 0;
    const int reason = found || errno == ENOENT ? EISDIR : errno;
    return errors::Fail(PathError("open", name, reason));
  }
  if (::fstatat(folder.Descriptor(), name.c_str(), &existing,
                AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(existing.st_mode)) {
    return errors::Fail(PathError("open", name, EISDIR));
  }
  for (unsigned attempt = 0;; ++attempt) {
    std::string newName = newNameFor(name, attempt);
    int fd = ::openat(folder.Descriptor(), newName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return ReplacingFile(folder, File(fd, name), newName);
    if (errno != EEXIST || attempt + 1 == kNewNameAttempts) {
      return errors::Fail(PathError("open", name, errno));
    }
  }
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : folder_(other.folder_),
      file_(std::move(other.file_)),
      newName_(std::exchange(other.newName_, {})) {}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (newName_.empty()) return;
  file_.Close();
  ::unlinkat(folder_->Descriptor(), newName_.c_str(), 0);
  newName_.clear();
}

Error ReplacingFile::Commit() {
  if (Error err = file_.Close()) {
    Discard();
    return err;
  }
  const int fd = folder_->Descriptor();
  if (::renameat(fd, newName_.c_str(), fd, file_.Path().c_str()) != 0) {
    Error err = PathError("rename", file_.Path(), errno);
    Discard();
    return err;
  }
  newName_.clear();
  return {};
}

}  // namespace platform::io
