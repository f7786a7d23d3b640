#include "platform/testutil/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform::testutil {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "acme-test.XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder from " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // A test may have made its folder read-only; removal needs the right back.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const {
  std::string path = path_;
  path += '/';
  path += name;
  return path;
}

}  // namespace platform::testutil
