// acme-migrate: turns a v1 backup archive into a v2 backup archive and a
// partial v2 static configuration.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fatal.h"
#include "pkg/archive/archive.h"
#include "platform/flag/flag.h"
#include "platform/io/input.h"
#include "platform/io/interrupt.h"
#include "platform/io/replace.h"
#include "platform/process/core_dumps.h"
#include "resolvers.h"
#include "scan.h"
#include "stops.h"
#include "v2.h"
#include "version.h"

namespace {

using migrate::fatal;

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Prints the accounts with the number of certificates each owns.
void reportInventory(const migrate::acmeInventory& inventory) {
  print("Found " + std::to_string(inventory.accounts.size()) +
        " ACME accounts:\n");
  for (const auto& account : inventory.accounts) {
    auto owned = inventory.certificates.find(account.Name);
    size_t count =
        owned == inventory.certificates.end() ? 0 : owned->second.size();
    print("\t" + account.Name + " with " + std::to_string(count) +
          " certificates\n");
  }
  print("\n");
}

// A signal ends the run without flushing stdio's buffer. In a file or a
// pipe each line goes out as it is printed, so that an interrupted run
// leaves there the lines it printed; a terminal is line-buffered already.
void lineBufferFilesAndPipes() {
  struct stat output {};
  if (::fstat(STDOUT_FILENO, &output) == 0 &&
      (S_ISREG(output.st_mode) || S_ISFIFO(output.st_mode))) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  }
}

}  // namespace

int main(int argc, char** argv) {
  lineBufferFilesAndPipes();
  // The run holds every private key of the cluster: none of it goes into a
  // core file, and no new file of an interrupted run stays behind.
  platform::process::DisableCoreDumps();
  platform::io::RemoveNamesOnInterrupt();
  // Past a file-size limit a write then fails with its own error, which
  // ends in the fatal message, instead of the signal ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "acme-migrate");
  std::string* archivePath =
      flags.String("archive", "", "v1 archive to migrate to v2");
  std::string* staticConfType =
      flags.String("static-conf-type", "yaml",
                   "Type of the partial static configuration to generate");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (flags.Parse(args)) return 2;

  if (archivePath->empty()) {
    fatal(migrate::stopNoArchive().Message());
  }
  auto archiveBytes = platform::io::ReadInput(*archivePath);
  if (!archiveBytes) {
    fatal(migrate::stopOpening(archiveBytes.error()).Message());
  }
  // The input may sit in the working folder under an output's name.
  const platform::io::Folder workingFolder = platform::io::Folder::Working();
  const std::optional<platform::io::FileIdentity> inputIdentity =
      workingFolder.IdentityOf(*archivePath);
  const archive::Type archiveType = archive::GetExtension(*archivePath);

  auto version = migrate::archiveVersion(*archiveBytes, archiveType);
  if (!version) {
    fatal(migrate::stopVersion(version.error()).Message());
  }
  if (*version != 1) fatal(migrate::stopNotVersionOne().Message());

  auto acmeConfig = migrate::findOldACMECfg(*archiveBytes, archiveType);
  if (!acmeConfig) fatal(acmeConfig.error().Message());
  // The version gate and the configuration opened readers over the same
  // bytes, so this one opens too: any failure here is in the walk.
  auto inventory = migrate::findACMEResources(*archiveBytes, archiveType);
  if (!inventory) {
    fatal(migrate::stopScan(inventory.error()).Message());
  }
  reportInventory(*inventory);

  print(
      "Generating a new v2 backup archive with this information "
      "(`./backup-v2." +
      archiveType + "`).\n");
  print(
      "Generating a new partial v2 static configuration file "
      "(`./partial-static-conf." +
      *staticConfType + "`).\n");
  print("Edit it or add it to an existing static configuration file.\n");

  const std::string challengeType = migrate::challengeTypeName(*acmeConfig);
  const migrate::outputFolder output{workingFolder, inputIdentity};
  if (auto err = migrate::generateNewArchive(
          output, challengeType, inventory->accounts, inventory->certificates,
          archiveType)) {
    fatal(migrate::stopNewArchive(err).Message());
  }
  if (auto err = migrate::generateCertResolvers(
          output, *acmeConfig, inventory->accounts, challengeType,
          *staticConfType)) {
    fatal(migrate::stopResolvers(err).Message());
  }
  return 0;
}
