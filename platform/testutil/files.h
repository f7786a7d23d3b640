// Files read and written whole by tests: fixtures, and what the code under
// test wrote.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::testutil {

// The bytes of the file at path. A file that cannot be read fails the test
// that asked for it: an empty text would pass for an empty input and hide
// the mistake.
std::string ReadFile(const std::string& path);

// The bytes of testdata/<name>, beside the test that runs from its folder.
std::string ReadFixture(const std::string& name);

// Creates or replaces the file at path; a failure fails the test.
void WriteFile(const std::string& path, std::string_view content);

// The names of what the folder at path holds, sorted: what a test expects to
// find there after a run, and nothing else.
std::vector<std::string> FolderNames(const std::string& path);

// Lowers the largest file this process may write, with the signal that
// would end it ignored, for as long as the object lives: a write past the
// limit then fails with "file too large".
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_;
};

}  // namespace platform::testutil
