// Replays the seeds of one fuzz target, as fuzz/CMakeLists.txt declares them
// (the crashes found so far, the seed corpus, the codecs' fixtures, the
// samples), through the same entry function the fuzzer calls. A broken
// property aborts. The source folder and the seed patterns are fixed at build
// time, so the test finds its inputs from any working directory, and a seed
// pattern that matches nothing fails.
#include <glob.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testutil/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = ACME_SOURCE_DIR;
constexpr const char* kTarget = ACME_FUZZ_TARGET;
// This target's seed patterns, relative to the source folder.
const std::vector<std::string> kSeedPatterns = {ACME_FUZZ_SEEDS};
// Every declared fuzz target.
const std::vector<std::string> kTargets = {ACME_FUZZ_TARGETS};

// The regular files a pattern names, sorted, expanded by glob(3) as the
// shell of scripts/fuzz expands it.
std::vector<fs::path> matching(const std::string& pattern) {
  struct Matches {
    glob_t result{};
    ~Matches() { globfree(&result); }
  } matches;
  const std::string absolute = (kSourceDir / pattern).string();
  const int status = glob(absolute.c_str(), 0, nullptr, &matches.result);
  EXPECT_TRUE(status == 0 || status == GLOB_NOMATCH)
      << "glob(" << absolute << ") failed with " << status;
  std::vector<fs::path> paths;
  if (status != 0) return paths;
  for (size_t i = 0; i < matches.result.gl_pathc; ++i) {
    const fs::path path = matches.result.gl_pathv[i];
    if (fs::is_regular_file(path)) paths.push_back(path);
  }
  return paths;
}

void replay(const fs::path& path) {
  SCOPED_TRACE(path.string());
  const std::string bytes = platform::testutil::ReadFile(path.string());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size());
}

TEST(FuzzReplay, Seeds) {
  ASSERT_FALSE(kSeedPatterns.empty()) << "no seeds declared for " << kTarget;
  for (const std::string& pattern : kSeedPatterns) {
    const std::vector<fs::path> paths = matching(pattern);
    EXPECT_FALSE(paths.empty()) << pattern << " matches no file";
    for (const fs::path& path : paths) replay(path);
  }
}

// Inputs kept in the target's own folders are replayed only when they are
// among its seeds.
TEST(FuzzReplay, KeptFoldersAreSeeds) {
  for (const char* kind : {"corpus", "regressions"}) {
    const std::string folder =
        std::string("fuzz/") + kind + "/" + kTarget + "/";
    if (!fs::is_directory(kSourceDir / folder)) continue;
    EXPECT_TRUE(std::any_of(kSeedPatterns.begin(), kSeedPatterns.end(),
                            [&](const std::string& pattern) {
                              return pattern.starts_with(folder);
                            }))
        << folder << " is not among the seeds of " << kTarget
        << " in fuzz/CMakeLists.txt";
  }
}

// A kept folder named after no target (a typo, a renamed target) would never
// be replayed.
TEST(FuzzReplay, KeptFoldersBelongToTargets) {
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path folder = kSourceDir / "fuzz" / kind;
    if (!fs::is_directory(folder)) continue;
    for (const std::string& name :
         platform::testutil::FolderNames(folder.string())) {
      EXPECT_NE(std::find(kTargets.begin(), kTargets.end(), name),
                kTargets.end())
          << "fuzz/" << kind << "/" << name
          << " belongs to no target of fuzz/CMakeLists.txt";
    }
  }
}

}  // namespace
