/*
 * Starts the tool as a child process under chosen limits, signal settings and output targets, and
 * collects how it ended and what it wrote. startTool builds the command line, environment and
 * descriptors in the parent, then forks; the child applies the settings and replaces itself
 * through Child::exec. The StartedRun handed back owns the process: wait() drains the output,
 * reaps the child and fills a RunResult, while dropping it unwaited kills and reaps the child. A
 * memory limit goes through the sanitizer's options or through setrlimit, depending on the build.
 */
#include "tests/limits.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

extern char** environ;

namespace testing_harness {

bool sanitizedBinary() { return ACME_MIGRATE_SANITIZED != 0; }

namespace {

// A descriptor of the parent's, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The swap hands the old descriptor to other, whose destructor closes it; for a temporary that
  // is at the end of the statement.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Descriptor openOrThrow(const std::string& path, int flags) {
  // Close-on-exec keeps this number out of the program run; dup2 in the child makes copies without
  // that flag. The mode matters only when flags hold O_CREAT.
  Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC, 0600));
  if (fd.get() < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

// program itself when it holds a slash, else the first executable of that
// name on PATH: the child only calls execve.
std::string findProgram(const std::string& program) {
  // execve runs after the chdir, so a relative path with a slash is resolved from the run's cwd.
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/bin:/bin";
  // The bound is <= so that an empty last entry counts too: "/bin:" gives "/bin", then start 5
  // equals the size and the empty folder is tried as ".".
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate =
        (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error(program + " is not on PATH");
}

// What a sanitized binary needs added to ASAN_OPTIONS for this run.
std::string sanitizerOptions(const RunOptions& options) {
  if (!sanitizedBinary()) return "";
  std::string added;
  auto add = [&added](const std::string& option) {
    added += (added.empty() ? "" : ":") + option;
  };
  if (options.memoryBytes != 0) {
    // Bytes to whole MiB, rounded down: 268435456 becomes 256.
    const std::string mb = std::to_string(options.memoryBytes >> 20);
    // The sanitizer's own bookkeeping (shadow, quarantine) counts in the
    // resident size, so the quarantine is kept small.
    add("hard_rss_limit_mb=" + mb + ":max_allocation_size_mb=" + mb +
        ":allocator_may_return_null=0:quarantine_size_mb=16");
  }
  // The leak check uses ptrace itself and cannot work in a process that is already traced.
  if (!options.tracer.empty()) add("detect_leaks=0");
  return added;
}

// The tests' own environment, with added after any ASAN_OPTIONS it has
// (the sanitizer takes the last value of an option).
std::vector<std::string> childEnvironment(const std::string& added) {
  std::vector<std::string> environment;
  std::string sanitizer;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("ASAN_OPTIONS=")) {
      // sizeof counts the literal's closing null, so 14 - 1 skips the 13 characters of the prefix.
      sanitizer = text.substr(sizeof "ASAN_OPTIONS=" - 1);
    } else {
      environment.push_back(text);
    }
  }
  if (!added.empty()) sanitizer += (sanitizer.empty() ? "" : ":") + added;
  if (!sanitizer.empty()) environment.push_back("ASAN_OPTIONS=" + sanitizer);
  return environment;
}

// The pointers lead into the strings of words, which must outlive them and stay unchanged. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child does between fork and exec, prepared by the parent:
// the child makes only async-signal-safe calls.
struct Child {
  // The members only borrow from startTool's locals, which are still in place when the child runs
  // on its copy of the memory.
  const RunOptions& options;
  const char* cwd;
  const char* program;
  char* const* argv;
  char* const* environment;
  int input;
  int output;
  int errors;

  [[noreturn]] void exec() const {
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(errors, 2) < 0 || ::chdir(cwd) != 0) {
      // _exit, not exit: the child must not flush stdio buffers or run exit handlers copied from
      // the parent. A failed setup thus reaches wait() as status 127.
      _exit(127);
    }
    // A sanitized binary reserves far more address space than it uses, so RLIMIT_AS would stop it
    // at startup; sanitizerOptions limits its resident size instead.
    if (options.memoryBytes != 0 && !sanitizedBinary()) {
      const rlimit limit{options.memoryBytes, options.memoryBytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (options.fileSizeBytes != 0) {
      const rlimit limit{options.fileSizeBytes, options.fileSizeBytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.coreFiles) {
      // Raising the hard limit needs privilege, so where it is already lower the run ends with
      // 127.
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_CORE, &unlimited) != 0) _exit(127);
    }
    // An ignored signal stays ignored across exec, and so does a blocked
    // one: start from the defaults, then ignore what the test asks.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    // Results go unchecked here because some signals, such as SIGKILL, refuse any change. In the
    // loop below a refusal ends the run, since the test asked for that signal.
    for (int signal = 1; signal < NSIG; ++signal) {
      ::sigaction(signal, &action, nullptr);
    }
    action.sa_handler = SIG_IGN;
    for (int signal : options.ignoredSignals) {
      if (::sigaction(signal, &action, nullptr) != 0) _exit(127);
    }
    // The mask is cleared last, so that a signal let in meets the handling the test chose.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environment);
    _exit(127);
  }
};

// End of file comes only once no process holds the other end open. A read error other than EINTR
// also ends the loop, and the bytes read so far are returned.
std::string readToEnd(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

}  // namespace

// What a started run needs until it is waited for.
struct StartedRun::State {
  pid_t pid = -1;
  // Once the child is reaped its pid may be reused, so the destructor must not signal it any more.
  bool waited = false;
  Output standardOutput = Output::kFile;
  bool errorsWithOutput = false;
  std::string outPath;
  std::string errPath;
  int reading = -1;  // the test's end of a pipe or socket
  std::unique_ptr<platform::testutil::TempDir> capture;  // the output files

  ~State() {
    if (reading >= 0) ::close(reading);
  }
};

// This and the next two members are defined after State is complete, as unique_ptr needs in order
// to delete it.
StartedRun::StartedRun(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
StartedRun::StartedRun(StartedRun&& other) noexcept = default;

StartedRun::~StartedRun() {
  // A moved-from object has no state and owns no process.
  if (!state_ || state_->waited) return;
  ::kill(state_->pid, SIGKILL);
  int ignored = 0;
  while (::waitpid(state_->pid, &ignored, 0) < 0 && errno == EINTR) {
  }
}

// With a tracer this is the tracer's pid, as its words come first on the command line.
pid_t StartedRun::pid() const { return state_->pid; }

// WNOWAIT leaves an ended child to be reaped by wait(), and info.si_pid stays 0 while it runs.
// After wait() there is no child left to ask about, and this throws.
bool StartedRun::ended() const {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(state_->pid), &info,
               WEXITED | WNOHANG | WNOWAIT) != 0) {
    throw std::runtime_error("waitid failed");
  }
  return info.si_pid != 0;
}

RunResult StartedRun::wait() {
  State& state = *state_;
  RunResult result;
  // Reading comes before waiting: a child that fills the pipe or socket blocks until someone
  // reads, and waiting first would then never end.
  if (state.reading >= 0) result.out = readToEnd(state.reading);
  int waitStatus = 0;
  while (::waitpid(state.pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  state.waited = true;
  if (WIFSIGNALED(waitStatus)) {
    result.signal = WTERMSIG(waitStatus);
    // As a shell reports it: SIGTERM, 15, gives 143. result.signal tells this apart from a plain
    // exit with 143.
    result.status = 128 + result.signal;
  } else {
    result.status = WEXITSTATUS(waitStatus);
  }
  if (state.standardOutput == Output::kFile) {
    result.out = platform::testutil::ReadFile(state.outPath);
  }
  if (!state.errorsWithOutput) {
    result.err = platform::testutil::ReadFile(state.errPath);
  }
  return result;
}

StartedRun startTool(const std::vector<std::string>& args,
                     const std::string& cwd, const RunOptions& options) {
  const char* tool = std::getenv("ACME_MIGRATE_BIN");
  if (!tool) throw std::runtime_error("ACME_MIGRATE_BIN is not set");
  std::string binary = tool;
  if (options.program.find('/') != std::string::npos) {
    binary = options.program;
  } else if (!options.program.empty()) {
    // A bare name means a neighbour of the tool: "/b/tool" with program "other" gives "/b/other".
    // If the tool's path has no slash, rfind's npos + 1 is 0 and the name alone is left for
    // findProgram.
    binary = binary.substr(0, binary.rfind('/') + 1) + options.program;
  }

  // The order matters: the tracer comes before setpriv, so it keeps root while the tool runs as
  // nobody.
  std::vector<std::string> words = options.tracer;
  if (options.unprivileged && ::geteuid() == 0) {
    for (const char* word : {"/usr/bin/setpriv", "--reuid=nobody",
                             "--regid=nogroup", "--clear-groups", "--"}) {
      words.push_back(word);
    }
  }
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  const std::string program = findProgram(words.front());
  std::vector<char*> argv = pointersTo(words);
  std::vector<std::string> environment =
      childEnvironment(sanitizerOptions(options));
  std::vector<char*> environmentPointers = pointersTo(environment);

  auto state = std::make_unique<StartedRun::State>();
  state->standardOutput = options.standardOutput;
  state->errorsWithOutput = options.errorsWithOutput;
  state->capture = std::make_unique<platform::testutil::TempDir>();
  state->outPath = options.outputFile.empty() ? state->capture->file("stdout")
                                              : options.outputFile;
  state->errPath = state->capture->file("stderr");
  const Descriptor input = openOrThrow("/dev/null", O_RDONLY);
  Descriptor output;  // the child's end
  switch (options.standardOutput) {
    case Output::kFile:
      output = openOrThrow(state->outPath, O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case Output::kDiscarded:
      output = openOrThrow("/dev/null", O_WRONLY);
      break;
    case Output::kPipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      // State owns this end from here on, so a later throw still closes it.
      state->reading = ends[0];
      output = Descriptor(ends[1]);
      break;
    }
    case Output::kSocket: {
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::runtime_error("socketpair");
      }
      state->reading = ends[0];
      output = Descriptor(ends[1]);
      break;
    }
  }
  Descriptor errors;
  if (!options.errorsWithOutput) {
    errors = openOrThrow(state->errPath, O_WRONLY | O_CREAT | O_TRUNC);
  }
  const Child child{options,
                    cwd.c_str(),
                    program.c_str(),
                    argv.data(),
                    environmentPointers.data(),
                    input.get(),
                    output.get(),
                    options.errorsWithOutput ? output.get() : errors.get()};

  // StartedRun is built only after a successful fork: with pid still -1 its destructor would send
  // SIGKILL to every process it may signal.
  state->pid = ::fork();
  if (state->pid < 0) throw std::runtime_error("fork failed");
  if (state->pid == 0) child.exec();
  // The child's ends close as this returns, so that a read of the pipe or
  // socket ends with the child.
  return StartedRun(std::move(state));
}

RunResult runTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options) {
  return startTool(args, cwd, options).wait();
}

uid_t unprivilegedUser() {
  // Matches startTool, which switches user only when the tests run as root.
  if (::geteuid() != 0) return ::geteuid();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    throw std::runtime_error("there is no user nobody to run as");
  }
  return nobody->pw_uid;
}

}  // namespace testing_harness
