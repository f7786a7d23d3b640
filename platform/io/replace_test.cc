#include "platform/io/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::io {
namespace {

namespace fs = std::filesystem;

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
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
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
  ASSERT_FALSE(file->Write("new "));
  ASSERT_FALSE(file->Write("content"));
  // Until the commit the earlier file is what the name shows.
  EXPECT_EQ("earlier", get("out"));
  EXPECT_EQ(2u, names().size());
  ASSERT_FALSE(file->Commit());
  EXPECT_EQ("new content", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
  struct stat after {};
  ASSERT_EQ(0, stat(path("out").c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino);
}

TEST_F(ReplacingFileTest, AFileNotCommittedIsRemoved) {
  put("out", "earlier");
  {
    auto file = ReplacingFile::Create(folder_, "out", 0600);
    ASSERT_TRUE(file.has_value());
    ASSERT_FALSE(file->Write("half"));
    // Moving hands the new file over; only one owner removes it.
    ReplacingFile moved = std::move(*file);
  }
  EXPECT_EQ("earlier", get("out"));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
}

TEST_F(ReplacingFileTest, TheModeIsSetAtCreation) {
  const mode_t mask = umask(022);
  for (mode_t mode : {mode_t{0600}, mode_t{0666}}) {
    auto file = ReplacingFile::Create(folder_, "out", mode);
    ASSERT_TRUE(file.has_value());
    // Already so while it is written, not only once in place.
    ASSERT_EQ(1u, names().size());
    struct stat info {};
    ASSERT_EQ(0, stat(path(names()[0]).c_str(), &info));
    EXPECT_EQ(mode & ~mode_t{022}, info.st_mode & 07777);
    ASSERT_FALSE(file->Commit());
    ASSERT_EQ(0, stat(path("out").c_str(), &info));
    EXPECT_EQ(mode & ~mode_t{022}, info.st_mode & 07777);
    fs::remove(path("out"));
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

}  // namespace
}  // namespace platform::io
