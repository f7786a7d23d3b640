// How the tests run the tool binary: one fork and exec for every run, with
// the child set up as the test asks (resource limits, another user, signals
// ignored at start, a tracer in front, where its output goes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace testing_harness {

// Where the child's standard output goes. The tool buffers its lines by
// line into a file or a pipe, and by block into anything else.
enum class Output {
  kFile,       // a regular file, read back into RunResult::out
  kPipe,       // a pipe the test reads to its end
  kSocket,     // one end of a connected socket pair the test reads
  kDiscarded,  // /dev/null, a character device: out stays empty
};

struct RunOptions {
  // Address space of the child (RLIMIT_AS); 0 for none. A binary built with
  // AddressSanitizer reserves terabytes of address space at start, so for it
  // (a build with ACME_SANITIZE) the same bound is given to
  // the sanitizer instead: the process aborts once its resident memory or a
  // single allocation passes it.
  uint64_t memoryBytes = 0;
  // Largest file the child may write (RLIMIT_FSIZE); 0 for none. SIGXFSZ
  // starts at its default action, as from a plain shell, so the tool itself
  // must keep it from ending the run.
  uint64_t fileSizeBytes = 0;
  // Core files allowed, as `ulimit -c unlimited` allows them; otherwise the
  // child keeps the tests' own limit.
  bool coreFiles = false;
  // Run as nobody:nogroup when the tests run as root, so that file
  // permissions apply to the tool.
  bool unprivileged = false;
  // Signals ignored when the tool starts, as nohup or a shell's background
  // job leaves them. Every other signal starts at its default action and
  // none is blocked.
  std::vector<int> ignoredSignals = {};
  // A tracer's command line, put before the binary (and before setpriv),
  // its program found on PATH: "strace", "-o", log, ..., "--". LeakSanitizer
  // cannot run under a tracer, so a sanitized binary runs without it.
  std::vector<std::string> tracer = {};
  Output standardOutput = Output::kFile;
  // The file of Output::kFile, for a test that must name it beforehand;
  // empty for one of the launcher's own.
  std::string outputFile = {};
  // Standard error goes where standard output goes (2>&1): both in out, in
  // the order the tool wrote them, and err stays empty.
  bool errorsWithOutput = false;
  // Another program of the build, found beside the tool (acme-migrate-check),
  // or any program by its path (one with a slash); empty for the tool itself.
  std::string program = {};
};

// Runs the binary named by ACME_MIGRATE_BIN (or options.program beside it)
// with args in cwd, set up as options say, and waits for it (for the tracer,
// when there is one, which ends as the tool did).
RunResult runTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options);

// A run started by startTool and not yet waited for. Dropped before wait(),
// it is killed and reaped.
class StartedRun {
 public:
  StartedRun(StartedRun&& other) noexcept;
  StartedRun& operator=(StartedRun&& other) = delete;
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;
  ~StartedRun();

  // The child's: the program's own once setpriv, if any, has started it;
  // the tracer's when there is one.
  pid_t pid() const;
  // Whether the process has ended. It is left unreaped: wait() still tells
  // how it ended, and its id is not reused meanwhile.
  bool ended() const;
  // Waits for the end (having read a pipe or socket to its end) and gives
  // what the process wrote and how it ended.
  RunResult wait();

 private:
  struct State;
  friend StartedRun startTool(const std::vector<std::string>& args,
                              const std::string& cwd,
                              const RunOptions& options);
  explicit StartedRun(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts the binary as runTool does, without waiting for it.
StartedRun startTool(const std::vector<std::string>& args,
                     const std::string& cwd, const RunOptions& options);

// The user a run with RunOptions::unprivileged is under: nobody when the
// tests run as root, else the tests' own. Throws when there is no nobody.
uid_t unprivilegedUser();

// Set by the build: whether the binary under test carries the sanitizers.
bool sanitizedBinary();

// The memory bound the hostile-input tests run the tool under: 512 MiB.
inline constexpr uint64_t kHostileMemoryBytes = uint64_t{512} << 20;

}  // namespace testing_harness
