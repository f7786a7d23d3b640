// Replays the seeds of one fuzz target, as fuzz/targets lists them (the
// crashes found so far, the seed corpus, the codecs' fixtures, the samples),
// through the same entry function the fuzzer calls. A broken property aborts.
// The source folder is fixed at build time, so the test finds its inputs from
// any working directory, and a seed pattern that matches nothing fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testutil/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = ACME_SOURCE_DIR;

// The seed patterns of this target's line in fuzz/targets.
std::vector<std::string> seedPatterns() {
  std::ifstream in(kSourceDir / "fuzz/targets");
  EXPECT_TRUE(in) << "cannot read " << kSourceDir / "fuzz/targets";
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string target;
    words >> target;
    if (target != ACME_FUZZ_TARGET) continue;
    std::vector<std::string> patterns;
    for (std::string pattern; words >> pattern;) patterns.push_back(pattern);
    return patterns;
  }
  ADD_FAILURE() << "fuzz/targets has no line for " << ACME_FUZZ_TARGET;
  return {};
}

// The files a pattern FOLDER/* or FOLDER/*.EXT names, sorted.
std::vector<fs::path> matching(const std::string& pattern) {
  const fs::path relative(pattern);
  const std::string last = relative.filename().string();
  EXPECT_TRUE(last == "*" || last.starts_with("*."))
      << "unsupported seed pattern " << pattern;
  const std::string extension = last.substr(1);  // "" or ".EXT"
  const fs::path folder = kSourceDir / relative.parent_path();
  std::vector<fs::path> paths;
  if (!fs::is_directory(folder)) return paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() &&
        (extension.empty() || entry.path().extension() == extension)) {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void replay(const fs::path& path) {
  SCOPED_TRACE(path.string());
  const std::string bytes = platform::testutil::ReadFile(path.string());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size());
}

TEST(FuzzReplay, Seeds) {
  const std::vector<std::string> patterns = seedPatterns();
  ASSERT_FALSE(patterns.empty()) << "no seeds listed for " << ACME_FUZZ_TARGET;
  for (const std::string& pattern : patterns) {
    const std::vector<fs::path> paths = matching(pattern);
    EXPECT_FALSE(paths.empty()) << pattern << " matches no file";
    for (const fs::path& path : paths) replay(path);
  }
}

// Inputs kept in the target's own folders are replayed only when listed.
TEST(FuzzReplay, KeptFoldersAreListed) {
  const std::vector<std::string> patterns = seedPatterns();
  for (const char* kind : {"corpus", "regressions"}) {
    const std::string folder =
        std::string("fuzz/") + kind + "/" + ACME_FUZZ_TARGET + "/";
    if (!fs::is_directory(kSourceDir / folder)) continue;
    EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(),
                            [&](const std::string& pattern) {
                              return pattern.starts_with(folder);
                            }))
        << folder << " is not listed in fuzz/targets";
  }
}

}  // namespace
