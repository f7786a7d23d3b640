// A scratch folder of a test's own, so that two runs at once never share a
// path.
#pragma once

#include <string>
#include <string_view>

namespace platform::testutil {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes, also after its owner took its write right.
class TempDir {
 public:
  // Throws std::runtime_error when no folder can be made: the test cannot go
  // on without one.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace platform::testutil
