// Helpers for tests that run the built acme-migrate binary on small archives.
// The helpers every test shares (scratch folders, files, shell commands,
// archives made in memory) are platform/testutil's.
#pragma once

#include <string>
#include <vector>

#include "platform/testutil/archives.h"

namespace testing_harness {

struct RunOptions;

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

// What any process sees of a run while it is held at the open of its input,
// a FIFO: past the program's start, before it has read a byte.
struct HeldRun {
  unsigned user = 0;  // the real user the run is under (/proc/PID/status)
  // The owner of /proc/PID/mem, as of every file of /proc/PID: root once
  // the process is not dumpable (the folder itself keeps its user).
  unsigned owner = 0;
  // Its core size limits, soft and hard, as /proc/PID/limits shows them:
  // "0 0", "unlimited unlimited".
  std::string coreLimits;
  std::string program;  // the first word of its command line
  RunResult result;     // how it ended once given its input
};

// Runs a program as runTool does, with args, in cwd, where input is made a
// FIFO: once the program has opened it for reading, reads what /proc shows
// of it, then gives it bytes and waits for its end. Throws with the cause
// when the program ends without opening its input.
HeldRun runHeldAtInput(const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input,
                       const std::string& bytes, const RunOptions& options);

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
