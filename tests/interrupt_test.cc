// Interrupted runs of the real binary. Whatever the moment a signal arrives,
// the folder then holds the input and the outputs of an earlier run, each
// either as it was or complete, and nothing else: no new file and no core
// file. The process ends by the signal itself, as a shell expects.
//
// strace puts the signal at a chosen system call of the run, so each moment
// is hit on every run; its log shows where it landed. strace must be
// installed (scripts/setup test): without it these tests fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/testutil/archives.h"
#include "platform/testutil/command.h"
#include "platform/testutil/file_system_type.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"
#include "tests/limits.h"

namespace {

using platform::testutil::Entries;
using platform::testutil::FolderNames;
using platform::testutil::MakeArchive;
using platform::testutil::ReadFile;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::base64;
using testing_harness::readArchive;

const std::string kEarlierArchive = "the archive of an earlier run";
const std::string kEarlierConfig = "# the configuration of an earlier run\n";

// Enough certificates that the v2 archive goes out in many writes.
Entries largeInput() {
  Entries entries = {
      {"version", "1"},
      {"config.json", R"({"ACME":{"HTTPChallenge":{"EntryPoint":"web"}}})"}};
  const std::string certificate = base64(ReadFile("testdata/rsa.crt"));
  const std::string key = base64(ReadFile("testdata/rsa.key"));
  for (const std::string account : {"prod", "staging"}) {
    entries.push_back(
        {"acme/" + account + "/account.json",
         R"({"Name":")" + account + R"(","Email":"ops@example.com"})"});
    for (int i = 0; i < 300; ++i) {
      entries.push_back(
          {"acme/" + account + "/certificates/c" + std::to_string(i) + ".json",
           R"({"Domain":{"Main":"host)" + std::to_string(i) +
               R"(.example.com"},"Certificate":")" + certificate +
               R"(","Key":")" + key + R"(","AccountName":")" + account +
               R"("})"});
    }
  }
  return entries;
}

// The outputs of an uninterrupted run on the same input, to tell a complete
// new output from a partial one.
struct Reference {
  Entries archive;  // read back entry by entry: tar mtimes differ by run
  std::string config;
};

struct Traced {
  int waitStatus = 0;  // strace's, which ends as the tool did
  std::string log;     // strace's own output
  std::string err;     // the tool's standard error
};

// Runs the tool on in.tar in dir under strace with straceArgs. Core files
// are allowed as a shell with `ulimit -c unlimited` allows them, and every
// signal starts at its default action.
Traced runTraced(const std::string& dir,
                 const std::vector<std::string>& straceArgs) {
  const char* binary = std::getenv("ACME_MIGRATE_BIN");
  if (!binary) throw std::runtime_error("ACME_MIGRATE_BIN is not set");
  TempDir capture;
  const std::string logPath = capture.file("strace.log");
  const std::string errPath = capture.file("stderr");
  std::vector<std::string> words = {"strace", "-o", logPath};
  words.insert(words.end(), straceArgs.begin(), straceArgs.end());
  for (const char* word : {"--", binary, "--archive", "in.tar"}) {
    words.push_back(word);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    // LeakSanitizer cannot run under a tracer.
    if (testing_harness::sanitizedBinary()) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    execvp("strace", argv.data());
    _exit(127);
  }
  Traced traced;
  waitpid(pid, &traced.waitStatus, 0);
  traced.log = ReadFile(logPath);
  traced.err = ReadFile(errPath);
  return traced;
}

const std::vector<std::string> kOutputsAndInput = {"backup-v2.tar", "in.tar",
                                                   "partial-static-conf.yaml"};

// How often the log shows a call of the system call named call.
int countCalls(const std::string& log, const std::string& call,
               size_t until = std::string::npos) {
  int count = 0;
  std::istringstream lines(log.substr(0, until));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(call + "(")) ++count;
  }
  return count;
}

class InterruptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::testutil::HaveTool("strace"))
        << "strace is needed (scripts/setup test)";
    input_ = new std::string(MakeArchive("tar", largeInput()));
    TempDir dir;
    WriteFile(dir.file("in.tar"), *input_);
    const auto run =
        testing_harness::runTool({"--archive", "in.tar"}, dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    reference_ =
        new Reference{readArchive("tar", ReadFile(dir.file("backup-v2.tar"))),
                      ReadFile(dir.file("partial-static-conf.yaml"))};
  }
  static void TearDownTestSuite() {
    delete input_;
    delete reference_;
  }

  // A folder with the input and the outputs of an earlier run.
  void SetUp() override {
    WriteFile(dir_.file("in.tar"), *input_);
    WriteFile(dir_.file("backup-v2.tar"), kEarlierArchive);
    WriteFile(dir_.file("partial-static-conf.yaml"), kEarlierConfig);
  }

  // Each output is the earlier one or the complete new one, as expected.
  void expectOutputs(bool newArchive, bool newConfig) const {
    EXPECT_EQ(kOutputsAndInput, FolderNames(dir_.path()));
    EXPECT_EQ(*input_, ReadFile(dir_.file("in.tar")));
    const std::string archive = ReadFile(dir_.file("backup-v2.tar"));
    if (newArchive) {
      EXPECT_EQ(reference_->archive, readArchive("tar", archive));
    } else {
      EXPECT_EQ(kEarlierArchive, archive);
    }
    EXPECT_EQ(newConfig ? reference_->config : kEarlierConfig,
              ReadFile(dir_.file("partial-static-conf.yaml")));
  }

  static std::string* input_;
  static Reference* reference_;
  TempDir dir_;
};

std::string* InterruptTest::input_ = nullptr;
Reference* InterruptTest::reference_ = nullptr;

// A moment of the run: the system call at which the signal arrives, and
// which outputs are new by then.
struct Moment {
  const char* name;
  const char* call;
  int when;  // the how-manyth call of its kind
  bool newArchive;
  bool newConfig;
};

const Moment kMoments[] = {
    {"during the archive's write", "write", 3, false, false},
    // The signal waits while the new file takes a name; the name then goes.
    {"as the archive takes its name", "linkat", 1, false, false},
    {"as the archive is renamed into place", "renameat", 1, true, false},
    {"between the two outputs", "fsync", 1, true, false},
    {"during the configuration's write", "fdatasync", 2, true, false},
    {"as the configuration takes its name", "linkat", 2, true, false},
};

struct Interrupt {
  int signal;
  const char* name;  // as strace names it
};

const Interrupt kInterrupts[] = {
    {SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }
void PrintTo(const Interrupt& interrupt, std::ostream* out) {
  *out << "SIG" << interrupt.name;
}

void expectEndedBy(const Traced& run, const Interrupt& interrupt) {
  ASSERT_TRUE(WIFSIGNALED(run.waitStatus))
      << "status " << run.waitStatus << "\n"
      << run.log;
  EXPECT_EQ(interrupt.signal, WTERMSIG(run.waitStatus));
  const std::string ending =
      "+++ killed by SIG" + std::string(interrupt.name) + " +++";
  EXPECT_NE(std::string::npos, run.log.find(ending)) << run.log;
  EXPECT_EQ(std::string::npos, run.log.find("core dumped")) << run.log;
}

class InterruptAtTest
    : public InterruptTest,
      public ::testing::WithParamInterface<std::tuple<Moment, Interrupt>> {};

TEST_P(InterruptAtTest, LeavesEarlierOrCompleteOutputsOnly) {
  const auto& [moment, interrupt] = GetParam();
  const std::string injection = std::string(moment.call) +
                                ":signal=" + interrupt.name +
                                ":when=" + std::to_string(moment.when);
  const Traced run = runTraced(dir_.path(), {"-e", "inject=" + injection});
  expectEndedBy(run, interrupt);
  expectOutputs(moment.newArchive, moment.newConfig);
}

INSTANTIATE_TEST_SUITE_P(EverySignalAtEveryMoment, InterruptAtTest,
                         ::testing::Combine(::testing::ValuesIn(kMoments),
                                            ::testing::ValuesIn(kInterrupts)),
                         [](const auto& info) {
                           std::string name =
                               std::string(std::get<1>(info.param).name) + "_" +
                               std::get<0>(info.param).name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           }
                           return name;
                         });

// The scan makes no system call of its own but for the memory it takes:
// the signal arrives at one of those, halfway between the archive's read
// and the creation of the first output.
TEST_F(InterruptTest, DuringTheScan) {
  // Many small certificates, so that the inventory takes memory as it
  // grows. They hold no certificate data: the run, left alone, would fail
  // on the first, after the scan.
  Entries entries = {
      {"version", "1"},
      {"config.json", R"({"ACME":{"HTTPChallenge":{"EntryPoint":"web"}}})"},
      {"acme/prod/account.json", R"({"Name":"prod"})"}};
  for (int i = 0; i < 8000; ++i) {
    entries.push_back({"acme/prod/certificates/c" + std::to_string(i) + ".json",
                       R"({"Domain":{"Main":"host)" + std::to_string(i) +
                           R"(.example.com"},"AccountName":"prod"})"});
  }
  WriteFile(dir_.file("in.tar"), MakeArchive("tar", entries));
  const std::string input = ReadFile(dir_.file("in.tar"));
  const Traced calibration =
      runTraced(dir_.path(), {"-e", "trace=brk,mmap,newfstatat,openat"});
  ASSERT_TRUE(WIFEXITED(calibration.waitStatus)) << calibration.log;
  // The scan starts after the input's identity is taken and ends before
  // the first output is created.
  const size_t scanStart =
      calibration.log.find("newfstatat(AT_FDCWD, \"in.tar\"");
  const size_t scanEnd = calibration.log.find("O_TMPFILE");
  ASSERT_NE(std::string::npos, scanStart) << calibration.log;
  ASSERT_NE(std::string::npos, scanEnd) << calibration.log;
  WriteFile(dir_.file("backup-v2.tar"), kEarlierArchive);
  for (const char* call : {"brk", "mmap"}) {
    const int before = countCalls(calibration.log, call, scanStart);
    const int during = countCalls(calibration.log, call, scanEnd) - before;
    if (during < 2) continue;
    const std::string when = std::to_string(before + during / 2 + 1);
    const Traced run = runTraced(
        dir_.path(),
        {"-e", "trace=" + std::string(call) + ",newfstatat,openat", "-e",
         "inject=" + std::string(call) + ":signal=TERM:when=" + when});
    expectEndedBy(run, kInterrupts[1]);
    const size_t signalAt = run.log.find("--- SIGTERM");
    EXPECT_LT(run.log.find("newfstatat(AT_FDCWD, \"in.tar\""), signalAt);
    EXPECT_EQ(std::string::npos, run.log.find("O_TMPFILE")) << run.log;
    EXPECT_EQ(kOutputsAndInput, FolderNames(dir_.path()));
    EXPECT_EQ(input, ReadFile(dir_.file("in.tar")));
    EXPECT_EQ(kEarlierArchive, ReadFile(dir_.file("backup-v2.tar")));
    EXPECT_EQ(kEarlierConfig, ReadFile(dir_.file("partial-static-conf.yaml")));
    return;
  }
  FAIL() << "no memory calls during the scan to stop at:\n" << calibration.log;
}

// SIGKILL cannot be caught: only a file without a name leaves nothing.
TEST_F(InterruptTest, KillDuringTheArchivesWriteLeavesNoNewFile) {
  const std::string fileSystem =
      platform::testutil::FileSystemType(dir_.path());
  ASSERT_FALSE(fileSystem.empty())
      << "cannot tell the file system of " << dir_.path();
  std::cout << "running on " << fileSystem << "\n";
  const int unnamed = open(dir_.path().c_str(), O_TMPFILE | O_RDWR, 0600);
  ASSERT_GE(unnamed, 0) << fileSystem << " at " << dir_.path()
                        << " offers no unnamed files";
  close(unnamed);
  const Traced run =
      runTraced(dir_.path(), {"-e", "inject=write:signal=KILL:when=3"});
  ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << run.log;
  EXPECT_EQ(SIGKILL, WTERMSIG(run.waitStatus));
  expectOutputs(false, false);
}

// Core files are written into the folder on this machine (checked with a
// process of the test's own): the tool must not write one.
TEST_F(InterruptTest, QuitWritesNoCoreFile) {
  TempDir control;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (chdir(control.path().c_str()) != 0) _exit(127);
    setrlimit(RLIMIT_CORE, &unlimited);
    signal(SIGQUIT, SIG_DFL);
    raise(SIGQUIT);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (FolderNames(control.path()).empty()) {
    GTEST_SKIP() << "this machine writes core files elsewhere ("
                 << ReadFile("/proc/sys/kernel/core_pattern")
                 << "), so a core file of the tool could not be seen";
  }
  const Traced run =
      runTraced(dir_.path(), {"-e", "inject=write:signal=QUIT:when=3"});
  expectEndedBy(run, kInterrupts[3]);
  expectOutputs(false, false);
}

// Where the text first shows in the log after from; npos when it does not.
size_t findAfter(const std::string& log, const std::string& text, size_t from) {
  return from == std::string::npos ? from : log.find(text, from);
}

// For each output: its data is synced before it takes a name, closed before
// it is renamed into place, and the folder is synced before the run goes on
// to the next output.
TEST_F(InterruptTest, EachOutputIsOnDiskBeforeTheRunGoesOn) {
  const Traced run = runTraced(
      dir_.path(),
      {"-e", "trace=openat,write,fdatasync,linkat,close,renameat,fsync"});
  ASSERT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0)
      << run.err << run.log;
  const std::string& log = run.log;
  size_t at = 0;
  for (const std::string name : {"backup-v2.tar", "partial-static-conf.yaml"}) {
    SCOPED_TRACE(name);
    const size_t opened = log.find("O_TMPFILE", at);
    ASSERT_NE(std::string::npos, opened) << log;
    const size_t fdAt = log.find("= ", opened) + 2;
    const std::string fd = log.substr(fdAt, log.find('\n', fdAt) - fdAt);
    const size_t lastWrite =
        log.rfind("write(" + fd + ",", log.find("fdatasync(" + fd, opened));
    const size_t synced = findAfter(log, "fdatasync(" + fd + ")", opened);
    const size_t linked = findAfter(log, "linkat(" + fd + ", \"\"", synced);
    const size_t closed = findAfter(log, "close(" + fd + ")", linked);
    const size_t renamed =
        findAfter(log, "\"" + name + "\") = 0", closed);  // renameat's target
    const size_t folderSynced = findAfter(log, "fsync(", renamed);
    const size_t next = log.find("O_TMPFILE", opened + 1);
    ASSERT_NE(std::string::npos, lastWrite) << log;
    EXPECT_LT(opened, lastWrite);
    EXPECT_LT(lastWrite, synced) << log;
    EXPECT_NE(std::string::npos, linked) << log;
    EXPECT_NE(std::string::npos, closed) << log;
    EXPECT_NE(std::string::npos, renamed) << log;
    ASSERT_NE(std::string::npos, folderSynced) << log;
    EXPECT_LT(folderSynced, next) << log;
    EXPECT_EQ(0u, log.substr(renamed, folderSynced - renamed)
                      .find("\"" + name + "\") = 0"));
    at = folderSynced;
  }
  expectOutputs(true, true);
}

// A failure of a new file's sync or close, as a delayed write error on a
// network file system or a quota gives, keeps the earlier output and leaves
// no new file.
TEST_F(InterruptTest, AFailedSyncOrCloseKeepsTheEarlierOutput) {
  // The close of the archive's new file is the first after its link.
  const Traced calibration =
      runTraced(dir_.path(), {"-e", "trace=close,linkat"});
  ASSERT_TRUE(WIFEXITED(calibration.waitStatus)) << calibration.log;
  const size_t linked = calibration.log.find("linkat(");
  ASSERT_NE(std::string::npos, linked) << calibration.log;
  const std::string archiveClose =
      std::to_string(countCalls(calibration.log, "close", linked) + 1);

  struct Case {
    std::string injection;
    std::string message;
    bool newArchive;
  };
  const Case cases[] = {
      {"fdatasync:error=EIO:when=1",
       "unable to generate new archive: unable to finish new archive: sync "
       "backup-v2.tar: input/output error",
       false},
      {"close:error=EIO:when=" + archiveClose,
       "unable to generate new archive: unable to finish new archive: close "
       "backup-v2.tar: input/output error",
       false},
      {"fdatasync:error=EDQUOT:when=2",
       "unable to generate certificate resolvers: unable to create partial "
       "static configuration file: sync partial-static-conf.yaml: disk quota "
       "exceeded",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    SetUp();
    const Traced run = runTraced(
        dir_.path(),
        {"-e", "trace=close,linkat,fdatasync", "-e", "inject=" + c.injection});
    ASSERT_TRUE(WIFEXITED(run.waitStatus)) << run.log;
    EXPECT_EQ(1, WEXITSTATUS(run.waitStatus));
    EXPECT_EQ(c.message, testing_harness::fatalMessage(run.err)) << run.err;
    expectOutputs(c.newArchive, false);
  }
}

}  // namespace
