// Runs the tool binary with resource limits in the child: bounded memory for
// hostile inputs, a file-size limit for write faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace testing_harness {

struct Limits {
  // Address space of the child (RLIMIT_AS); 0 for none. A binary built with
  // AddressSanitizer reserves terabytes of address space at start, so for it
  // (a build with ACME_SANITIZE) the same bound is given to
  // the sanitizer instead: the process aborts once its resident memory or a
  // single allocation passes it.
  uint64_t memoryBytes = 0;
  // Largest file the child may write (RLIMIT_FSIZE); 0 for none. The child
  // starts with every signal at its default action, as from a plain shell,
  // so the tool itself must keep SIGXFSZ from ending it.
  uint64_t fileSizeBytes = 0;
  // Run as nobody:nogroup when the tests run as root, so that file
  // permissions apply to the tool.
  bool unprivileged = false;
};

// Like runTool, under the given limits.
RunResult runToolLimited(const std::vector<std::string>& args,
                         const std::string& cwd, const Limits& limits);

// Set by the build: whether the binary under test carries the sanitizers.
bool sanitizedBinary();

// The memory bound the hostile-input tests run the tool under: 512 MiB.
inline constexpr uint64_t kHostileMemoryBytes = uint64_t{512} << 20;

}  // namespace testing_harness
