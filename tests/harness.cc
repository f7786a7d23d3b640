#include "tests/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "pkg/archive/archivereader/reader.h"
#include "platform/testutil/files.h"
#include "tests/limits.h"

namespace testing_harness {

namespace {

// The test's end of the FIFO, closed when it goes.
class FifoWriter {
 public:
  explicit FifoWriter(int fd) : fd_(fd) {}
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;
  ~FifoWriter() { close(); }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// SIGPIPE ignored for as long as it lives: a write to a FIFO whose reader
// has gone then fails instead of ending the tests.
class BrokenPipeIgnored {
 public:
  BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~BrokenPipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw failure("cannot write to the FIFO");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The FIFO at path opened for writing once run has opened it for reading.
// Without waiting, a FIFO opens for writing only once a reader has it open:
// until then the program is still starting, or has ended.
int openOnceRead(const std::string& path, StartedRun& run) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO) throw failure("open " + path);
    if (run.ended()) {
      const RunResult ended = run.wait();
      throw std::runtime_error("the run ended with status " +
                               std::to_string(ended.status) +
                               " before it opened " + path + ": " + ended.err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The real user of a /proc/PID/status text: the first value of its Uid line.
unsigned realUser(const std::string& status) {
  const size_t line = status.find("\nUid:");
  if (line == std::string::npos) {
    throw std::runtime_error("no Uid line in /proc status:\n" + status);
  }
  return static_cast<unsigned>(std::stoul(status.substr(line + 5)));
}

// The soft and hard limits of a /proc/PID/limits text's line for name.
std::string limitsOf(const std::string& limits, const std::string& name) {
  const size_t line = limits.find("\n" + name + " ");
  if (line == std::string::npos) {
    throw std::runtime_error("no " + name + " line in /proc limits:\n" +
                             limits);
  }
  std::istringstream values(
      limits.substr(line + 1 + name.size(),
                    limits.find('\n', line + 1) - line - 1 - name.size()));
  std::string soft;
  std::string hard;
  values >> soft >> hard;
  return soft + " " + hard;
}

}  // namespace

RunResult runTool(const std::vector<std::string>& args,
                  const std::string& cwd) {
  return runTool(args, cwd, RunOptions{});
}

RunResult runChecker(const std::vector<std::string>& args,
                     const std::string& cwd) {
  RunOptions options;
  options.program = "acme-migrate-check";
  return runTool(args, cwd, options);
}

HeldRun runHeldAtInput(const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input,
                       const std::string& bytes, const RunOptions& options) {
  const std::string fifo = cwd + "/" + input;
  if (::mkfifo(fifo.c_str(), 0644) != 0) throw failure("mkfifo " + fifo);
  StartedRun run = startTool(args, cwd, options);
  FifoWriter writer(openOnceRead(fifo, run));
  HeldRun held;
  const std::string proc = "/proc/" + std::to_string(run.pid());
  struct stat info {};
  if (::stat((proc + "/mem").c_str(), &info) != 0) {
    throw failure("stat " + proc + "/mem");
  }
  held.owner = info.st_uid;
  held.user = realUser(platform::testutil::ReadFile(proc + "/status"));
  held.coreLimits = limitsOf(platform::testutil::ReadFile(proc + "/limits"),
                             "Max core file size");
  const std::string commandLine =
      platform::testutil::ReadFile(proc + "/cmdline");
  held.program = commandLine.substr(0, commandLine.find('\0'));
  // Blocking again, so that every byte goes out.
  if (::fcntl(writer.get(), F_SETFL, O_WRONLY) != 0) {
    throw failure("fcntl on the FIFO");
  }
  {
    const BrokenPipeIgnored ignored;
    writeAll(writer.get(), bytes);
  }
  writer.close();
  held.result = run.wait();
  return held;
}

std::string fatalMessage(const std::string& err) {
  // "YYYY/MM/DD hh:mm:ss ": digits where the pattern has 9.
  constexpr std::string_view kStamp = "9999/99/99 99:99:99 ";
  // At least 21 bytes: the 20 of the stamp and the final newline.
  if (err.size() < kStamp.size() + 1 || err.back() != '\n') return "";
  for (size_t i = 0; i < kStamp.size(); ++i) {
    const bool digit = err[i] >= '0' && err[i] <= '9';
    if (kStamp[i] == '9' ? !digit : err[i] != kStamp[i]) return "";
  }
  std::string message =
      err.substr(kStamp.size(), err.size() - 1 - kStamp.size());
  // A newline left inside means a second line was printed, which counts as no match.
  if (message.find('\n') != std::string::npos) return "";
  return message;
}

platform::testutil::Entries readArchive(const std::string& type,
                                        const std::string& bytes) {
  auto reader = archivereader::New(bytes, type);
  if (!reader) throw std::runtime_error(reader.error().Message());
  platform::testutil::Entries entries;
  for (;;) {
    auto entry = archivereader::ReadNextCopy(**reader);
    if (!entry) {
      // Only the end marker ends the loop normally; any other error throws, so a damaged archive
      // never yields a partial list.
      if (entry.error() == archivereader::EndOfArchive()) break;
      throw std::runtime_error(entry.error().Message());
    }
    entries.emplace_back(std::move(entry->name), std::move(entry->content));
  }
  return entries;
}

}  // namespace testing_harness

#include <sys/stat.h>

#include <cstdio>

namespace testing_harness {

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Without the cast, a byte of 0x80 or more could sign-extend where char is signed and overwrite
  // its neighbours in v.
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (size_t rest = bytes.size() - i) {
    // Missing bytes count as zero bits: "M" (0x4D) gives indexes 19 and 16, so "TQ==".
    unsigned v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Gives 0 when stat fails, the same as for a file with no bits set. The mask also keeps the
// setuid, setgid and sticky bits.
unsigned fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace testing_harness
