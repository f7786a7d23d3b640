// Helpers for tests that run the built acme-migrate binary on small archives.
// The helpers every test shares (scratch folders, files, shell commands,
// archives made in memory) are platform/testutil's.
#pragma once

#include <string>
#include <vector>

#include "platform/testutil/archives.h"

namespace testing_harness {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  int signal = 0;   // the signal that ended it; 0 when it exited
  std::string out;
  std::string err;
};

// Runs the binary named by ACME_MIGRATE_BIN with args in cwd, its output
// captured in files (tests/limits.h sets up other runs).
RunResult runTool(const std::vector<std::string>& args, const std::string& cwd);

// Runs acme-migrate-check, built beside the tool, with args in cwd.
RunResult runChecker(const std::vector<std::string>& args,
                     const std::string& cwd);

// The fatal line without its "YYYY/MM/DD hh:mm:ss " prefix; empty when the
// error output is not exactly one such line.
std::string fatalMessage(const std::string& err);

// Entries of an archive read back with the tool's own readers, in order.
platform::testutil::Entries readArchive(const std::string& type,
                                        const std::string& bytes);

// Standard Base64 with padding, written apart from the tool's own codec.
std::string base64(const std::string& bytes);

// The permission bits of the file at path.
unsigned fileMode(const std::string& path);

}  // namespace testing_harness
