// acme-migrate-check: lists every entry of a v1 backup archive that would
// stop acme-migrate, with the message it would stop with, what the v2
// cluster would not serve, and the certificates it would leave out. It
// writes no file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/messages.h"
#include "check/report.h"
#include "platform/errors/errors.h"
#include "platform/flag/flag.h"
#include "platform/process/core_dumps.h"

namespace {

namespace errors = platform::errors;

// Standard output, each write checked: once one fails, nothing more is
// written and the list is known to be cut short.
class listOutput {
 public:
  void write(std::string_view text) {
    if (failed_) return;
    failed_ = std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
  }
  // Whether everything written reached the stream's file.
  bool whole() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
    return !failed_;
  }

 private:
  bool failed_ = false;
};

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // The archive holds every private key of the cluster: none of it goes
  // into a core file, which would land in the working folder.
  platform::process::DisableCoreDumps();
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "acme-migrate-check");
  flags.SetArguments("[flags] ARCHIVE");
  std::string* archivePath = flags.String(
      "archive", "", "v1 archive to check (or give it as ARCHIVE)");
  std::string* format = flags.String(
      "format", "text",
      "how to write the list: text, or json for one object a line");
  std::string* failOn = flags.String("fail-on", "failure",
                                     "what gives exit status 1: failure, or "
                                     "warning to count warnings as failures");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (flags.Parse(args)) return 2;
  // Fail writes the message and the usage; its error adds nothing here.
  const std::vector<std::string>& rest = flags.Args();
  if (!archivePath->empty() && !rest.empty()) {
    static_cast<void>(
        flags.Fail(errors::Text<check::Msg::kUnexpectedArgument>(rest[0])));
    return 2;
  }
  if (archivePath->empty() && rest.empty()) {
    static_cast<void>(flags.Fail(errors::Text<check::Msg::kMissingArchive>()));
    return 2;
  }
  if (rest.size() > 1) {
    static_cast<void>(
        flags.Fail(errors::Text<check::Msg::kUnexpectedArgument>(rest[1])));
    return 2;
  }
  if (*format != "text" && *format != "json") {
    static_cast<void>(
        flags.Fail(errors::Text<check::Msg::kInvalidFormat>(*format)));
    return 2;
  }
  if (*failOn != "failure" && *failOn != "warning") {
    static_cast<void>(
        flags.Fail(errors::Text<check::Msg::kInvalidFailOn>(*failOn)));
    return 2;
  }
  const bool json = *format == "json";
  const std::string path = archivePath->empty() ? rest[0] : *archivePath;

  listOutput out;
  check::findingCounts counts;
  check::checkArchive(path, [&](const check::finding& found) {
    counts.add(found);
    out.write(json ? check::findingJson(found) : check::findingLine(found));
  });
  if (json) out.write(check::countsJson(counts));
  // A list cut short must not pass for a whole one.
  if (!out.whole()) {
    writeError(errors::Text<check::Msg::kListNotWritten>() + "\n");
    return 1;
  }
  if (!json) writeError(check::summaryLine(counts));
  const bool warningsFail = *failOn == "warning";
  return counts.failures > 0 || (warningsFail && counts.warnings > 0) ? 1 : 0;
}
