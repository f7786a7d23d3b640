#include "tests/limits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace testing_harness {

bool sanitizedBinary() { return ACME_MIGRATE_SANITIZED != 0; }

namespace {

// Everything between fork and exec: only async-signal-safe calls.
[[noreturn]] void execLimited(const char* binary,
                              const std::vector<std::string>& args,
                              const std::string& cwd, const Limits& limits,
                              const std::string& outPath,
                              const std::string& errPath,
                              const std::string& asanOptions) {
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int in = open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (limits.memoryBytes != 0 && asanOptions.empty()) {
    const rlimit limit{limits.memoryBytes, limits.memoryBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  // An ignored signal stays ignored across exec: start from the defaults.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    signal(signalNumber, SIG_DFL);
  }
  if (limits.fileSizeBytes != 0) {
    const rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  std::vector<char*> argv;
  if (limits.unprivileged && geteuid() == 0) {
    for (const char* word : {"setpriv", "--reuid=nobody", "--regid=nogroup",
                             "--clear-groups", "--"}) {
      argv.push_back(const_cast<char*>(word));
    }
  }
  const char* program = argv.empty() ? binary : "/usr/bin/setpriv";
  argv.push_back(const_cast<char*>(binary));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (!asanOptions.empty()) setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
  execv(program, argv.data());
  _exit(127);
}

}  // namespace

RunResult runToolLimited(const std::vector<std::string>& args,
                         const std::string& cwd, const Limits& limits) {
  const char* binary = std::getenv("ACME_MIGRATE_BIN");
  if (!binary) throw std::runtime_error("ACME_MIGRATE_BIN is not set");
  std::string asanOptions;
  if (limits.memoryBytes != 0 && sanitizedBinary()) {
    const std::string mb = std::to_string(limits.memoryBytes >> 20);
    // The sanitizer's own bookkeeping (shadow, quarantine) counts in the
    // resident size, so the quarantine is kept small.
    asanOptions = "hard_rss_limit_mb=" + mb + ":max_allocation_size_mb=" + mb +
                  ":allocator_may_return_null=0:quarantine_size_mb=16";
  }
  platform::testutil::TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execLimited(binary, args, cwd, limits, outPath, errPath, asanOptions);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult result;
  result.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = platform::testutil::ReadFile(outPath);
  result.err = platform::testutil::ReadFile(errPath);
  return result;
}

}  // namespace testing_harness
