// acme-migrate-check: lists every entry of a v1 backup archive that would
// stop acme-migrate, with the message it would stop with, and the
// certificates it would leave out. It writes no file.
#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/report.h"
#include "platform/flag/flag.h"
#include "platform/process/core_dumps.h"

namespace {

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  // The archive holds every private key of the cluster: none of it goes
  // into a core file, which would land in the working folder.
  platform::process::DisableCoreDumps();
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "acme-migrate-check");
  flags.SetArguments("ARCHIVE");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (flags.Parse(args)) return 2;
  // Fail writes the message and the usage; its error adds nothing here.
  if (flags.Args().empty()) {
    static_cast<void>(flags.Fail("missing archive argument"));
    return 2;
  }
  if (flags.Args().size() > 1) {
    static_cast<void>(flags.Fail("unexpected argument: " + flags.Args()[1]));
    return 2;
  }

  size_t failures = 0, notes = 0;
  check::checkArchive(flags.Args()[0], [&](const check::finding& found) {
    const bool note = found.what == check::finding::kind::kNote;
    ++(note ? notes : failures);
    write(stdout, check::findingLine(found.entry, found.message.Message()));
  });
  // A list cut short must not pass for a whole one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    write(stderr,
          platform::errors::New("unable to write the list to standard output")
                  .Message() +
              "\n");
    return 1;
  }
  write(stderr, check::summaryLine(failures, notes));
  return failures > 0 ? 1 : 0;
}
