// Replays the inputs kept for one fuzz target: the crashes found so far
// (regressions/<target>/) and the seed corpus (corpus/<target>/), through the
// same entry function the fuzzer calls. A broken property aborts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptInputs(const std::string& folder) {
  std::vector<fs::path> paths;
  const fs::path dir = fs::absolute(fs::path(folder) / ACME_FUZZ_TARGET);
  if (!fs::is_directory(dir)) return paths;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void replay(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size());
  }
}

TEST(FuzzReplay, Regressions) { replay(keptInputs("regressions")); }

TEST(FuzzReplay, Corpus) { replay(keptInputs("corpus")); }

}  // namespace
