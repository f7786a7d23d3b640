// Helpers for tests that run the built acme-migrate binary on small archives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/testutil/command.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace testing_harness {

using platform::testutil::TempDir;

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the binary named by ACME_MIGRATE_BIN with args in cwd.
RunResult runTool(const std::vector<std::string>& args, const std::string& cwd);

// The fatal line without its "YYYY/MM/DD hh:mm:ss " prefix; empty when the
// error output is not exactly one such line.
std::string fatalMessage(const std::string& err);

using Entries = std::vector<std::pair<std::string, std::string>>;

// Archives made with the tool's own writers.
std::string makeTar(const Entries& entries);
std::string makeZip(const Entries& entries);
std::string makeArchive(const std::string& type, const Entries& entries);

// Entries of an archive read back with the tool's own readers, in order.
Entries readArchive(const std::string& type, const std::string& bytes);

// Files read and written whole; a file that cannot be read fails the test.
inline std::string readFile(const std::string& path) {
  return platform::testutil::ReadFile(path);
}
inline void writeFile(const std::string& path, const std::string& content) {
  platform::testutil::WriteFile(path, content);
}

}  // namespace testing_harness

namespace testing_harness {

// Standard Base64 with padding.
std::string base64(const std::string& bytes);

// The permission bits of the file at path.
unsigned fileMode(const std::string& path);

// Runs a shell command; its exit status and standard output.
inline std::pair<int, std::string> shell(const std::string& command) {
  platform::testutil::CommandResult result =
      platform::testutil::RunCommand(command);
  return {result.status, std::move(result.output)};
}

}  // namespace testing_harness
