// Interrupted runs of the real binary. Whatever the moment a signal arrives,
// the folder then holds the input and the outputs of an earlier run, each
// either as it was or complete, and nothing else: no new file and no core
// file. The process ends by the signal itself, as a shell expects, unless
// whoever started it had the signal ignored.
//
// strace puts the signal at a chosen system call of the run, so each moment
// is hit on every run; its log shows where it landed. strace must be
// installed (scripts/setup test): without it these tests fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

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
using testing_harness::Output;
using testing_harness::readArchive;
using testing_harness::RunOptions;
using testing_harness::RunResult;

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

// Everything a run on that input prints, all of it before either output is
// created.
const std::string kPrinted =
    "Found 2 ACME accounts:\n"
    "\tprod with 300 certificates\n"
    "\tstaging with 300 certificates\n"
    "\n"
    "Generating a new v2 backup archive with this information "
    "(`./backup-v2.tar`).\n"
    "Generating a new partial v2 static configuration file "
    "(`./partial-static-conf.yaml`).\n"
    "Edit it or add it to an existing static configuration file.\n";

// The outputs of an uninterrupted run on the same input, to tell a complete
// new output from a partial one.
struct Reference {
  Entries archive;  // read back entry by entry: tar mtimes differ by run
  std::string config;
};

struct Traced {
  RunResult run;    // strace's status, which ends as the tool did
  std::string log;  // strace's own output, descriptors shown with paths
};

// Standard output to /dev/null: the tool buffers it by block there and
// writes it only at the end, so that an interrupted run writes none of it.
RunOptions outputDiscarded() {
  return RunOptions{.standardOutput = Output::kDiscarded};
}

// Runs the tool on in.tar in dir under strace with straceArgs, set up as
// options say. Core files are allowed as a shell with `ulimit -c unlimited`
// allows them.
Traced runTraced(const std::string& dir,
                 const std::vector<std::string>& straceArgs,
                 RunOptions options = outputDiscarded()) {
  TempDir capture;
  const std::string logPath = capture.file("strace.log");
  options.coreFiles = true;
  options.tracer = {"strace", "-o", logPath, "-y"};
  options.tracer.insert(options.tracer.end(), straceArgs.begin(),
                        straceArgs.end());
  options.tracer.push_back("--");
  Traced traced;
  traced.run = testing_harness::runTool({"--archive", "in.tar"}, dir, options);
  traced.log = ReadFile(logPath);
  return traced;
}

std::string injectSignal(const std::string& call, const std::string& signal,
                         int when) {
  return "inject=" + call + ":signal=" + signal +
         ":when=" + std::to_string(when);
}

// The log's line of the last call of its kind before the first signal the
// tracer put in: the one the signal was put at, though a held signal shows
// only once the run lets it in. SIGKILL shows only as the end.
std::string callBeforeSignal(const std::string& log, const std::string& call) {
  size_t signal = log.find("si_code=SI_KERNEL");
  if (signal == std::string::npos) signal = log.find("+++ killed by SIGKILL");
  if (signal == std::string::npos) return "";
  size_t at = log.rfind("\n" + call + "(", signal);
  if (at == std::string::npos) return "";
  ++at;
  return log.substr(at, log.find('\n', at) - at);
}

const std::vector<std::string> kOutputsAndInput = {"backup-v2.tar", "in.tar",
                                                   "partial-static-conf.yaml"};

// Why strace cannot put the signals in, or empty when it can: not on PATH
// is one cause, on PATH but unable to trace (ptrace refused in a container,
// a stub) is another.
std::string whyStraceCannotTrace() {
  if (!platform::testutil::HaveTool("strace")) {
    const char* path = std::getenv("PATH");
    return "strace is not installed: it is not on PATH (" +
           std::string(path ? path : "") + "); scripts/setup test installs it";
  }
  const platform::testutil::CommandResult probe =
      platform::testutil::RunCommand("strace -o /dev/null -- /bin/true 2>&1");
  if (probe.status != 0) {
    return "strace is installed but cannot trace: `strace -- /bin/true` "
           "exits with status " +
           std::to_string(probe.status) + ": " + probe.output;
  }
  return "";
}

// What every case needs: the input, and the outputs of an uninterrupted run
// on it; or why the cases cannot run.
struct Suite {
  std::string cause;  // empty when the cases can run
  std::string input;
  Reference reference;
};

Suite prepareSuite() {
  Suite suite;
  suite.cause = whyStraceCannotTrace();
  if (!suite.cause.empty()) return suite;
  try {
    suite.input = MakeArchive("tar", largeInput());
    TempDir dir;
    WriteFile(dir.file("in.tar"), suite.input);
    const auto run =
        testing_harness::runTool({"--archive", "in.tar"}, dir.path());
    if (run.status != 0) {
      suite.cause = "the reference run, untraced, ends with status " +
                    std::to_string(run.status) + ": " + run.err;
      return suite;
    }
    if (run.out != kPrinted) {
      suite.cause = "the reference run, untraced, prints\n" + run.out +
                    "instead of\n" + kPrinted;
      return suite;
    }
    suite.reference = {readArchive("tar", ReadFile(dir.file("backup-v2.tar"))),
                       ReadFile(dir.file("partial-static-conf.yaml"))};
  } catch (const std::exception& e) {
    suite.cause = std::string("the reference run: ") + e.what();
  }
  // A fixture or an output that could not be read has failed the case that
  // made the suite; the others fail for it too.
  if (suite.cause.empty() && ::testing::Test::HasFailure()) {
    suite.cause = "the input or the reference run's outputs could not be read";
  }
  return suite;
}

class InterruptTest : public ::testing::Test {
 protected:
  // Made by the first case that runs, for all of them, and not in
  // SetUpTestSuite: a failure there only marks every case skipped, which
  // CTest counts as passed. Here each case fails with the cause.
  static const Suite& suite() {
    static const Suite made = prepareSuite();
    return made;
  }

  // A folder with the input and the outputs of an earlier run.
  void SetUp() override {
    if (!suite().cause.empty()) FAIL() << suite().cause;
    WriteFile(dir_.file("in.tar"), suite().input);
    WriteFile(dir_.file("backup-v2.tar"), kEarlierArchive);
    WriteFile(dir_.file("partial-static-conf.yaml"), kEarlierConfig);
  }

  // Each output is the earlier one or the complete new one, as expected.
  void expectOutputs(bool newArchive, bool newConfig) const {
    EXPECT_EQ(kOutputsAndInput, FolderNames(dir_.path()));
    EXPECT_EQ(suite().input, ReadFile(dir_.file("in.tar")));
    const std::string archive = ReadFile(dir_.file("backup-v2.tar"));
    if (newArchive) {
      EXPECT_EQ(suite().reference.archive, readArchive("tar", archive));
    } else {
      EXPECT_EQ(kEarlierArchive, archive);
    }
    EXPECT_EQ(newConfig ? suite().reference.config : kEarlierConfig,
              ReadFile(dir_.file("partial-static-conf.yaml")));
  }

  // Whether a line of the log names this folder or a file in it.
  bool namesTheFolder(const std::string& line) const {
    return line.find("<" + dir_.path() + ">") != std::string::npos ||
           line.find("<" + dir_.path() + "/") != std::string::npos;
  }

  TempDir dir_;
};

// What the call a signal is put at acts on.
enum class Target {
  // The folder: an output's new file, its name, the folder's sync. Standard
  // output goes to /dev/null.
  kOutputs,
  // Standard output, a file, which the inventory's first line goes to once
  // the input is read and scanned and before any output is created. Only
  // the calls on that file are counted.
  kInventory,
};

// A write well inside the archive's, in either build: the archive goes out
// in some forty writes of 64 KiB, and a sanitized binary makes about ten
// small writes of its own before them (checks of a type on its first use).
// Each test checks that the signal landed in the folder.
constexpr int kArchiveWrite = 20;

// A moment of the run: the system call at which the signal arrives, and
// which outputs are new by then.
struct Moment {
  const char* name;
  const char* call;
  int when;  // the how-manyth call of its kind
  Target target;
  bool newArchive;
  bool newConfig;
};

const Moment kMoments[] = {
    {"before any output exists", "write", 1, Target::kInventory, false, false},
    {"during the archive's write", "write", kArchiveWrite, Target::kOutputs,
     false, false},
    // The signal waits while the new file takes a name; the name then goes.
    {"as the archive takes its name", "linkat", 1, Target::kOutputs, false,
     false},
    {"as the archive is renamed into place", "renameat", 1, Target::kOutputs,
     true, false},
    {"between the two outputs", "fsync", 1, Target::kOutputs, true, false},
    {"during the configuration's write", "fdatasync", 2, Target::kOutputs, true,
     false},
    {"as the configuration takes its name", "linkat", 2, Target::kOutputs, true,
     false},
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

void expectEndedBy(const Traced& traced, const Interrupt& interrupt) {
  ASSERT_EQ(interrupt.signal, traced.run.signal)
      << "status " << traced.run.status << "\n"
      << traced.run.err << traced.log;
  const std::string ending =
      "+++ killed by SIG" + std::string(interrupt.name) + " +++";
  EXPECT_NE(std::string::npos, traced.log.find(ending)) << traced.log;
  EXPECT_EQ(std::string::npos, traced.log.find("core dumped")) << traced.log;
}

class InterruptAtTest
    : public InterruptTest,
      public ::testing::WithParamInterface<std::tuple<Moment, Interrupt>> {};

TEST_P(InterruptAtTest, LeavesEarlierOrCompleteOutputsOnly) {
  const auto& [moment, interrupt] = GetParam();
  const std::string injection =
      injectSignal(moment.call, interrupt.name, moment.when);
  const bool inventory = moment.target == Target::kInventory;
  TempDir capture;
  const std::string printed = capture.file("stdout");
  const Traced run =
      inventory ? runTraced(dir_.path(), {"-P", printed, "-e", injection},
                            RunOptions{.standardOutput = Output::kFile,
                                       .outputFile = printed})
                : runTraced(dir_.path(), {"-e", injection});
  expectEndedBy(run, interrupt);
  // The signal came where the moment says.
  const std::string landing = callBeforeSignal(run.log, moment.call);
  if (inventory) {
    EXPECT_TRUE(landing.starts_with("write(1<")) << landing;
    EXPECT_EQ("Found 2 ACME accounts:\n", run.run.out);
  } else {
    EXPECT_TRUE(namesTheFolder(landing)) << landing;
  }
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

// nohup, and a shell that starts a background job without job control,
// leave SIGHUP and SIGINT ignored: the run then goes on to its end when
// they arrive, while the signals it was not told to ignore still stop it.
TEST_F(InterruptTest, SignalsIgnoredAtStartStayIgnored) {
  const struct Case {
    Interrupt interrupt;
    const char* call;
    int when;
    bool ignored;
  } cases[] = {
      {{SIGHUP, "HUP"}, "write", kArchiveWrite, true},
      {{SIGINT, "INT"}, "write", kArchiveWrite, true},
      // Held while the new file takes its name, then let in.
      {{SIGHUP, "HUP"}, "linkat", 1, true},
      {{SIGINT, "INT"}, "linkat", 2, true},
      {{SIGTERM, "TERM"}, "write", kArchiveWrite, false},
      {{SIGQUIT, "QUIT"}, "linkat", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SIG") + c.interrupt.name + " at " + c.call + " " +
                 std::to_string(c.when));
    SetUp();
    const Traced run = runTraced(
        dir_.path(), {"-e", injectSignal(c.call, c.interrupt.name, c.when)},
        RunOptions{.ignoredSignals = {SIGHUP, SIGINT},
                   .standardOutput = Output::kDiscarded});
    // The signal did arrive, at a call on the folder.
    EXPECT_NE(std::string::npos,
              run.log.find("--- SIG" + std::string(c.interrupt.name) +
                           " {si_signo=SIG" + c.interrupt.name +
                           ", si_code=SI_KERNEL}"))
        << run.log;
    EXPECT_TRUE(namesTheFolder(callBeforeSignal(run.log, c.call))) << run.log;
    if (c.ignored) {
      EXPECT_EQ(0, run.run.status) << run.run.err << run.log;
      // A run that stopped left no complete archive to read back.
      if (run.run.status == 0) expectOutputs(true, true);
    } else {
      expectEndedBy(run, c.interrupt);
      expectOutputs(false, false);
    }
  }
}

// The lines printed before an interruption are kept, byte for byte, in a
// file or a pipe: the tool writes each line as it prints it.
TEST_F(InterruptTest, PrintedLinesOutliveAnInterruption) {
  for (Output output : {Output::kFile, Output::kPipe}) {
    SCOPED_TRACE(output == Output::kFile ? "file" : "pipe");
    SetUp();
    // At the archive's sync, once all its bytes are written.
    const Traced run =
        runTraced(dir_.path(), {"-e", injectSignal("fdatasync", "TERM", 1)},
                  RunOptions{.standardOutput = output});
    expectEndedBy(run, kInterrupts[1]);
    EXPECT_EQ(kPrinted, run.run.out);
    expectOutputs(false, false);
  }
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
  const Traced run = runTraced(
      dir_.path(), {"-e", injectSignal("write", "KILL", kArchiveWrite)});
  EXPECT_EQ(SIGKILL, run.run.signal) << run.log;
  EXPECT_TRUE(namesTheFolder(callBeforeSignal(run.log, "write"))) << run.log;
  expectOutputs(false, false);
}

// Core files are written into the folder on this machine (checked with a
// shell that quits in a folder of its own): the tool must not write one.
TEST_F(InterruptTest, QuitWritesNoCoreFile) {
  TempDir control;
  platform::testutil::RunCommand("cd '" + control.path() +
                                 "' && ulimit -c unlimited && "
                                 "sh -c 'kill -QUIT $$' 2>/dev/null");
  if (FolderNames(control.path()).empty()) {
    GTEST_SKIP() << "this machine writes core files elsewhere ("
                 << ReadFile("/proc/sys/kernel/core_pattern")
                 << "), so a core file of the tool could not be seen";
  }
  const Traced run = runTraced(
      dir_.path(), {"-e", injectSignal("write", "QUIT", kArchiveWrite)});
  expectEndedBy(run, kInterrupts[3]);
  EXPECT_TRUE(namesTheFolder(callBeforeSignal(run.log, "write"))) << run.log;
  expectOutputs(false, false);
}

// A failed sync of a new file, as a delayed write error on a network file
// system or a quota gives, stops the run with the output's own message and
// keeps the earlier output.
TEST_F(InterruptTest, AFailedSyncKeepsTheEarlierOutput) {
  const struct Case {
    std::string injection;
    std::string message;
    bool newArchive;
  } cases[] = {
      {"inject=fdatasync:error=EIO:when=1",
       "unable to generate new archive: unable to finish new archive: sync "
       "backup-v2.tar: input/output error",
       false},
      {"inject=fdatasync:error=EDQUOT:when=2",
       "unable to generate certificate resolvers: unable to create partial "
       "static configuration file: sync partial-static-conf.yaml: disk quota "
       "exceeded",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    SetUp();
    const Traced run = runTraced(dir_.path(), {"-e", c.injection});
    EXPECT_EQ(1, run.run.status) << run.log;
    EXPECT_EQ(c.message, testing_harness::fatalMessage(run.run.err))
        << run.run.err;
    expectOutputs(c.newArchive, false);
  }
}

// The close of a new file shows a delayed write error, so it must really
// happen before the rename: the descriptor each output was written through
// is closed before the file takes the output's name.
TEST_F(InterruptTest, EachNewFileIsClosedBeforeItTakesItsName) {
  const Traced run =
      runTraced(dir_.path(), {"-e", "trace=openat,close,renameat"});
  ASSERT_EQ(0, run.run.status) << run.run.err << run.log;
  const std::string& log = run.log;
  for (const std::string name : {"backup-v2.tar", "partial-static-conf.yaml"}) {
    SCOPED_TRACE(name);
    const size_t renamed = log.find(", \"" + name + "\") = 0");
    ASSERT_NE(std::string::npos, renamed) << log;
    // The unnamed file's descriptor, with the path -y shows for it.
    const size_t opened = log.rfind("O_TMPFILE", renamed);
    ASSERT_NE(std::string::npos, opened) << log;
    const size_t descriptorAt = log.find(") = ", opened) + 4;
    const std::string descriptor =
        log.substr(descriptorAt, log.find('\n', descriptorAt) - descriptorAt);
    const size_t closed = log.find("close(" + descriptor + ")", opened);
    EXPECT_LT(closed, renamed) << descriptor << "\n" << log;
  }
  expectOutputs(true, true);
}

}  // namespace
