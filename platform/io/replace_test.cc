#include "platform/io/replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testutil/file_system_type.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::io {
namespace {

namespace fs = std::filesystem;

std::string fileSystemOf(const fs::path& dir) {
  return "on " + platform::testutil::FileSystemType(dir.string());
}

// The real calls, each recorded by name; a call named in failures fails with
// its errno instead (a failing Close still closes, as close(2) does).
class ScriptedFileSystem : public FileSystem {
 public:
  explicit ScriptedFileSystem(std::map<std::string, int> failures = {})
      : failures_(std::move(failures)) {}

  int OpenUnnamed(int folder, mode_t mode) const override {
    return pass("OpenUnnamed") ? FileSystem::OpenUnnamed(folder, mode) : -1;
  }
  std::string DescriptorPath(int fd) const override {
    return pass("DescriptorPath") ? FileSystem::DescriptorPath(fd) : "";
  }
  int OpenNew(int folder, const char* name, mode_t mode) const override {
    return pass("OpenNew") ? FileSystem::OpenNew(folder, name, mode) : -1;
  }
  int LinkDescriptor(int fd, int folder, const char* name) const override {
    return pass("LinkDescriptor") ? FileSystem::LinkDescriptor(fd, folder, name)
                                  : -1;
  }
  int LinkPath(const char* path, int folder, const char* name) const override {
    return pass("LinkPath") ? FileSystem::LinkPath(path, folder, name) : -1;
  }
  void StartWriteBack(int fd, off_t offset, off_t length) const override {
    writeBacks.emplace_back(offset, length);
    if (pass("StartWriteBack")) FileSystem::StartWriteBack(fd, offset, length);
  }
  int DataSync(int fd) const override {
    return pass("DataSync") ? FileSystem::DataSync(fd) : -1;
  }
  int Close(int fd) const override {
    const int closed = FileSystem::Close(fd);
    return pass("Close") ? closed : -1;
  }
  int Rename(int folder, const char* from, const char* to) const override {
    return pass("Rename") ? FileSystem::Rename(folder, from, to) : -1;
  }
  int Unlink(int folder, const char* name) const override {
    return pass("Unlink") ? FileSystem::Unlink(folder, name) : -1;
  }
  int SyncFolder(int folder) const override {
    return pass("SyncFolder") ? FileSystem::SyncFolder(folder) : -1;
  }

  mutable std::vector<std::string> calls;
  mutable std::vector<std::pair<off_t, off_t>> writeBacks;

 private:
  bool pass(const std::string& call) const {
    calls.push_back(call);
    auto failure = failures_.find(call);
    if (failure == failures_.end()) return true;
    errno = failure->second;
    return false;
  }
  std::map<std::string, int> failures_;
};

// A file system without unnamed files, as NFS or an old kernel.
class NoUnnamedFiles : public ScriptedFileSystem {
 public:
  NoUnnamedFiles() : ScriptedFileSystem({{"OpenUnnamed", EOPNOTSUPP}}) {}
};

// A fresh folder, open as a Folder, removed with its content.
class ReplacingFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const {
    return scratch_.file(name);
  }
  void put(const std::string& name, const std::string& content) const {
    platform::testutil::WriteFile(path(name), content);
  }
  std::string get(const std::string& name) const {
    return platform::testutil::ReadFile(path(name));
  }
  std::vector<std::string> names() const {
    return platform::testutil::FolderNames(dir_);
  }

  platform::testutil::TempDir scratch_;
  const fs::path dir_ = scratch_.path();
  Folder folder_ = *Folder::Open(dir_);
};

TEST_F(ReplacingFileTest, CommitPutsTheNewFileInPlace) {
  put("out", "earlier");
  struct stat before {};
  ASSERT_EQ(0, stat(path("out").c_str(), &before));
  auto file = ReplacingFile::Create(folder_, "out", 0600);
  ASSERT_TRUE(file.has_value());
  // Every file system the tests run on offers unnamed files.
  EXPECT_TRUE(file->Unnamed()) << fileSystemOf(dir_);
  ASSERT_FALSE(file->Write("new "));
  ASSERT_FALSE(file->Write("content"));
  // Until the commit the earlier file is what the name shows, and the new
  // file has no name at all.
  EXPECT_EQ("earlier", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
  ASSERT_FALSE(file->Commit());
  EXPECT_EQ("new content", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
  struct stat after {};
  ASSERT_EQ(0, stat(path("out").c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino);
}

// Moving hands the new file over, named or not: only the last owner removes
// it, or commits it.
TEST_F(ReplacingFileTest, AFileNotCommittedIsRemoved) {
  NoUnnamedFiles named;
  const FileSystem* const bothWays[] = {&FileSystem::Real(), &named};
  for (const FileSystem* calls : bothWays) {
    put("out", "earlier");
    {
      auto file = ReplacingFile::Create(folder_, "out", 0600, *calls);
      ASSERT_TRUE(file.has_value());
      ASSERT_FALSE(file->Write("half"));
      ReplacingFile moved = std::move(*file);
    }
    EXPECT_EQ("earlier", get("out"));
    EXPECT_EQ(std::vector<std::string>{"out"}, names());

    std::optional<ReplacingFile> moved;
    {
      auto file = ReplacingFile::Create(folder_, "out", 0600, *calls);
      ASSERT_TRUE(file.has_value());
      ASSERT_FALSE(file->Write("whole"));
      moved.emplace(std::move(*file));
    }  // the file moved from goes first
    ASSERT_FALSE(moved->Commit());
    EXPECT_EQ("whole", get("out"));
    EXPECT_EQ(std::vector<std::string>{"out"}, names());
  }
}

// A folder moved from is closed, not the working directory: it finds
// nothing, even by an absolute path, and makes no file.
TEST_F(ReplacingFileTest, AFolderMovedFromRefusesUse) {
  put("a", "x");
  Folder moved = std::move(folder_);
  EXPECT_NE(std::nullopt, moved.IdentityOf("a"));
  EXPECT_EQ(std::nullopt, folder_.IdentityOf("a"));
  EXPECT_EQ(std::nullopt, folder_.IdentityOf(path("a")));
  for (const std::string& name : {std::string("out"), path("out")}) {
    auto file = ReplacingFile::Create(folder_, name, 0600);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ("open " + name + ": folder moved away", file.error().Message());
  }
  EXPECT_EQ(std::vector<std::string>{"a"}, names());
}

TEST_F(ReplacingFileTest, TheModeIsSetAtCreation) {
  const mode_t mask = umask(022);
  NoUnnamedFiles named;
  const FileSystem* const bothWays[] = {&FileSystem::Real(), &named};
  for (const FileSystem* calls : bothWays) {
    for (mode_t mode : {mode_t{0600}, mode_t{0666}}) {
      auto file = ReplacingFile::Create(folder_, "out", mode, *calls);
      ASSERT_TRUE(file.has_value());
      struct stat info {};
      if (!file->Unnamed()) {
        // Already so while it is written under its new name.
        ASSERT_EQ(1u, names().size());
        ASSERT_EQ(0, stat(path(names()[0]).c_str(), &info));
        EXPECT_EQ(mode & ~mode_t{022}, info.st_mode & 07777);
      }
      ASSERT_FALSE(file->Commit());
      ASSERT_EQ(0, stat(path("out").c_str(), &info));
      EXPECT_EQ(mode & ~mode_t{022}, info.st_mode & 07777);
      fs::remove(path("out"));
    }
  }
  umask(mask);
}

TEST_F(ReplacingFileTest, ASymbolicLinkIsReplacedNotFollowed) {
  put("target", "kept");
  fs::create_symlink("target", path("out"));
  auto file = ReplacingFile::Create(folder_, "out", 0600);
  ASSERT_TRUE(file.has_value());
  ASSERT_FALSE(file->Write("new"));
  ASSERT_FALSE(file->Commit());
  EXPECT_FALSE(fs::is_symlink(path("out")));
  EXPECT_EQ("new", get("out"));
  EXPECT_EQ("kept", get("target"));
}

TEST_F(ReplacingFileTest, ErrorsNameTheFinalFile) {
  // A folder in place fails at creation, as opening it would.
  fs::create_directory(path("taken"));
  auto taken = ReplacingFile::Create(folder_, "taken", 0600);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ("open taken: is a directory", taken.error().Message());
  // A trailing slash names a folder, whether there is one or not.
  for (const char* name : {"taken/", "absent/"}) {
    auto slashed = ReplacingFile::Create(folder_, name, 0600);
    ASSERT_FALSE(slashed.has_value());
    EXPECT_EQ("open " + std::string(name) + ": is a directory",
              slashed.error().Message());
  }

  // A folder that appears while the file is written fails the rename, and
  // the new file goes.
  auto late = ReplacingFile::Create(folder_, "late", 0600);
  ASSERT_TRUE(late.has_value());
  fs::create_directories(path("late/inside"));
  EXPECT_EQ("rename late: is a directory", late->Commit().Message());
  EXPECT_EQ((std::vector<std::string>{"late", "taken"}), names());

  auto missing = Folder::Open(path("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ("open " + path("missing") + ": no such file or directory",
            missing.error().Message());
}

// The new file's name must fit where the final name just fits.
TEST_F(ReplacingFileTest, TheLongestNameStillWorks) {
  const std::string name(NAME_MAX, 'n');
  auto file = ReplacingFile::Create(folder_, name, 0600);
  ASSERT_TRUE(file.has_value()) << file.error().Message();
  ASSERT_FALSE(file->Write("x"));
  ASSERT_FALSE(file->Commit());
  EXPECT_EQ(std::vector<std::string>{name}, names());
}

TEST_F(ReplacingFileTest, WriteErrorsNameTheFinalFile) {
  auto file = ReplacingFile::Create(folder_, "out", 0600);
  ASSERT_TRUE(file.has_value());
  ASSERT_FALSE(file->Commit());
  // Written to after it was closed: the descriptor is gone.
  EXPECT_EQ("write out: bad file descriptor", file->Write("x").Message());
}

TEST_F(ReplacingFileTest, IdentitiesFollowLinks) {
  put("a", "x");
  put("b", "x");
  fs::create_hard_link(path("a"), path("hard"));
  fs::create_symlink("a", path("soft"));
  const FileIdentity a = *folder_.IdentityOf("a");
  EXPECT_EQ(a, folder_.IdentityOf("hard"));
  EXPECT_EQ(a, folder_.IdentityOf("soft"));
  // The working folder takes a path, relative or not.
  EXPECT_EQ(a, Folder::Working().IdentityOf(path("soft")));
  EXPECT_NE(a, folder_.IdentityOf("b"));
  EXPECT_EQ(std::nullopt, folder_.IdentityOf("missing"));
}

// Which way a new file is written: without a name, or under a new name
// where the folder's file system or /proc allows no unnamed file.
struct Mode {
  const char* label;
  std::map<std::string, int> refused;  // calls that show the way is closed
  bool unnamed;
};

const Mode kModes[] = {
    {"unnamed", {}, true},
    {"no unnamed files", {{"OpenUnnamed", EOPNOTSUPP}}, false},
    {"an old kernel", {{"OpenUnnamed", EISDIR}}, false},
    {"no /proc", {{"DescriptorPath", 0}}, false},
};

std::map<std::string, int> with(std::map<std::string, int> calls,
                                const std::string& call, int errnum) {
  calls[call] = errnum;
  return calls;
}

TEST_F(ReplacingFileTest, EachWayCommitsInOrder) {
  const std::vector<std::string> unnamedOrder = {
      "OpenUnnamed", "DescriptorPath", "DataSync",  "LinkDescriptor",
      "Close",       "Rename",         "SyncFolder"};
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.label);
    put("out", "earlier");
    ScriptedFileSystem calls(mode.refused);
    auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(mode.unnamed, file->Unnamed());
    // A named new file shows while it is written; an unnamed one does not.
    EXPECT_EQ(mode.unnamed ? 1u : 2u, names().size());
    ASSERT_FALSE(file->Write("new"));
    ASSERT_FALSE(file->Commit());
    // How the file was made stays known once it has its name.
    EXPECT_EQ(mode.unnamed, file->Unnamed());
    EXPECT_EQ("new", get("out"));
    EXPECT_EQ(std::vector<std::string>{"out"}, names());
    // The data is on disk before the file takes its name, and the name
    // before the commit returns.
    if (mode.unnamed) {
      EXPECT_EQ(unnamedOrder, calls.calls);
    } else {
      std::vector<std::string> after(
          std::find(calls.calls.begin(), calls.calls.end(), "OpenNew"),
          calls.calls.end());
      EXPECT_EQ((std::vector<std::string>{"OpenNew", "DataSync", "Close",
                                          "Rename", "SyncFolder"}),
                after);
    }
  }
}

// Where AT_EMPTY_PATH needs a privilege the run lacks, /proc names the file.
TEST_F(ReplacingFileTest, AnUnnamedFileIsLinkedThroughProc) {
  ScriptedFileSystem calls({{"LinkDescriptor", ENOENT}});
  auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->Unnamed()) << fileSystemOf(dir_);
  ASSERT_FALSE(file->Write("through proc"));
  ASSERT_FALSE(file->Commit());
  EXPECT_EQ("through proc", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
  EXPECT_NE(calls.calls.end(),
            std::find(calls.calls.begin(), calls.calls.end(), "LinkPath"));
}

// A failure anywhere before the rename leaves the earlier file as it was
// and no new file; the rename itself either happened or not.
TEST_F(ReplacingFileTest, AFailedCommitKeepsTheEarlierFile) {
  struct Case {
    std::string call;
    int errnum;
    std::string message;
  };
  const Case cases[] = {
      {"DataSync", EIO, "sync out: input/output error"},
      {"Close", EIO, "close out: input/output error"},
      {"Close", EDQUOT, "close out: disk quota exceeded"},
      {"Rename", EPERM, "rename out: operation not permitted"},
  };
  for (const Mode& mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode.label) + ", " + c.call);
      put("out", "earlier");
      ScriptedFileSystem calls(with(mode.refused, c.call, c.errnum));
      auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
      ASSERT_TRUE(file.has_value());
      ASSERT_FALSE(file->Write("new"));
      EXPECT_EQ(c.message, file->Commit().Message());
      EXPECT_EQ(mode.unnamed, file->Unnamed());
      EXPECT_EQ("earlier", get("out"));
      EXPECT_EQ(std::vector<std::string>{"out"}, names());
    }
  }
  // An unnamed file that cannot be named at all.
  put("out", "earlier");
  ScriptedFileSystem calls({{"LinkDescriptor", ENOENT}, {"LinkPath", ENOENT}});
  auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ("link out: no such file or directory", file->Commit().Message());
  EXPECT_EQ("earlier", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
}

// The folder's sync comes after the rename: the new file is in place, but
// the run must not call it safe.
TEST_F(ReplacingFileTest, AFailedFolderSyncIsReported) {
  put("out", "earlier");
  ScriptedFileSystem calls({{"SyncFolder", EIO}});
  auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
  ASSERT_TRUE(file.has_value());
  ASSERT_FALSE(file->Write("new"));
  EXPECT_EQ("sync out: input/output error", file->Commit().Message());
  EXPECT_EQ("new", get("out"));
}

// Write-back starts stretch by stretch as the file grows, so the final sync
// waits only for the tail.
TEST_F(ReplacingFileTest, WriteBackFollowsTheWrites) {
  ScriptedFileSystem calls;
  auto file = ReplacingFile::Create(folder_, "out", 0600, calls);
  ASSERT_TRUE(file.has_value());
  const std::string block(1 << 20, 'b');
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(file->Write(block));
  ASSERT_FALSE(file->Commit());
  const off_t mib = 1 << 20;
  EXPECT_EQ(
      (std::vector<std::pair<off_t, off_t>>{{0, 8 * mib}, {8 * mib, 8 * mib}}),
      calls.writeBacks);
  EXPECT_EQ(20 * mib, static_cast<off_t>(fs::file_size(path("out"))));
}

// A new name the interrupt handler cannot hold is not made, or not kept:
// the failure says why, and no new file stays.
TEST_F(ReplacingFileTest, ANameThatCannotBeHeldIsRefused) {
  fs::create_directory(path("sub"));
  const std::string longName = "sub/" + std::string(NAME_MAX, 'n');
  const struct {
    const char* label;
    bool unnamed;
    int placesTaken;
    std::string name, message;
  } cases[] = {
      {"named, no place left", false, kNamesHeldAtOnce, "out",
       "open out: too many new files held at once"},
      {"unnamed, no place left", true, kNamesHeldAtOnce, "out",
       "link out: too many new files held at once"},
      {"named, longer than a place", false, 0, longName,
       "open " + longName + ": name too long to remove on interrupt"},
      {"unnamed, longer than a place", true, 0, longName,
       "link " + longName + ": name too long to remove on interrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<NameRemovedOnInterrupt> taken(c.placesTaken);
    for (auto& place : taken) ASSERT_FALSE(place.Hold(-1, "elsewhere"));
    NoUnnamedFiles named;
    const FileSystem& calls = c.unnamed ? FileSystem::Real() : named;
    Error err;
    auto file = ReplacingFile::Create(folder_, c.name, 0600, calls);
    if (file) {
      ASSERT_TRUE(c.unnamed);
      err = file->Commit();
    } else {
      err = file.error();
    }
    EXPECT_EQ(c.message, err.Message());
    // No new file stays, in the folder or below it.
    EXPECT_EQ(std::vector<std::string>{"sub"}, names());
    EXPECT_TRUE(fs::is_empty(path("sub")));
  }
}

// A named new file goes when an interrupting signal ends the process, and
// the process still ends by that signal.
TEST_F(ReplacingFileTest, AnInterruptRemovesTheNamedNewFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    put("out", "earlier");
    NoUnnamedFiles named;
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      RemoveNamesOnInterrupt();
      auto file = ReplacingFile::Create(folder_, "out", 0600, named);
      if (!file || file->Unnamed() || file->Write("half")) _exit(10);
      raise(signal);
      _exit(11);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ("earlier", get("out"));
    EXPECT_EQ(std::vector<std::string>{"out"}, names());
  }
}

}  // namespace
}  // namespace platform::io
