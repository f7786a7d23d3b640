// OpenSSL stays behind platform/crypto: no header elsewhere may include one
// of its headers, directly or through a header of ours, so that a change of
// crypto library touches one folder and callers never meet its types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = ACME_SOURCE_DIR;

struct Includes {
  std::vector<std::string> ours;  // root-relative paths of quoted includes
  bool openssl = false;           // includes <openssl/...> itself
};

// The headers of the tree by root-relative path. Build folders (they hold a
// CMakeCache.txt, or are the top-level build* folders the repository
// ignores, such as the benchmark's checkout of an older revision) and hidden
// folders are not sources.
std::map<std::string, Includes> ScanHeaders() {
  std::map<std::string, Includes> headers;
  for (auto it = fs::recursive_directory_iterator(kSourceDir);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      const std::string name = it->path().filename().string();
      const bool topLevelBuild = it.depth() == 0 && name.starts_with("build");
      if (name.starts_with('.') || topLevelBuild ||
          fs::exists(it->path() / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (it->path().extension() != ".h") continue;
    Includes& includes =
        headers[fs::relative(it->path(), kSourceDir).generic_string()];
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("#include")) continue;
      const size_t open = line.find_first_of("\"<");
      if (open == std::string::npos) continue;
      const size_t close = line.find_first_of("\">", open + 1);
      if (close == std::string::npos) continue;
      const std::string target = line.substr(open + 1, close - open - 1);
      if (line[open] == '<') {
        includes.openssl = includes.openssl || target.starts_with("openssl/");
      } else {
        includes.ours.push_back(target);
      }
    }
  }
  return headers;
}

// The chain of includes from header to an OpenSSL header, or empty.
std::vector<std::string> PathToOpenSsl(
    const std::map<std::string, Includes>& headers, const std::string& header,
    std::set<std::string>& visited) {
  if (!visited.insert(header).second) return {};
  const auto found = headers.find(header);
  if (found == headers.end()) return {};
  if (found->second.openssl) return {header, "<openssl/...>"};
  for (const std::string& next : found->second.ours) {
    std::vector<std::string> chain = PathToOpenSsl(headers, next, visited);
    if (!chain.empty()) {
      chain.insert(chain.begin(), header);
      return chain;
    }
  }
  return {};
}

TEST(HeadersTest, OnlyPlatformCryptoHeadersReachOpenSsl) {
  const std::map<std::string, Includes> headers = ScanHeaders();
  // The scan itself must see the tree and the one header that is allowed.
  ASSERT_GT(headers.size(), 50u);
  std::set<std::string> visited;
  ASSERT_FALSE(
      PathToOpenSsl(headers, "platform/crypto/openssl_handles.h", visited)
          .empty());

  std::vector<std::string> leaks;
  for (const auto& [header, includes] : headers) {
    if (header.starts_with("platform/crypto/")) continue;
    std::set<std::string> seen;
    const std::vector<std::string> chain = PathToOpenSsl(headers, header, seen);
    if (chain.empty()) continue;
    std::string leak;
    for (const std::string& step : chain) {
      leak += (leak.empty() ? "" : " -> ") + step;
    }
    leaks.push_back(leak);
  }
  EXPECT_EQ(std::vector<std::string>{}, leaks);
}

}  // namespace
