// Fuzz target: the whole migration from an archive in memory, the steps
// main runs without its fatal stops: the version lookup, the static
// configuration, the inventory walk, and both generators writing into a
// private folder. The v2 archive written must read back with
// the tool's own reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pkg/archive/archivereader/reader.h"
#include "platform/io/file.h"
#include "platform/io/replace.h"
#include "resolvers.h"
#include "scan.h"
#include "v1.h"
#include "v2.h"
#include "version.h"

namespace {

// Putting the outputs on disk is not what this target explores, and would
// cost more than the rest of a run.
class UnsyncedFileSystem : public platform::io::FileSystem {
 public:
  int DataSync(int) const override { return 0; }
  int SyncFolder(int) const override { return 0; }
};
const UnsyncedFileSystem unsynced;

// The generators write into a fresh folder per process, removed when the
// process exits.
std::string scratchFolder;
std::optional<platform::io::Folder> scratch;

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder, ignored);
}

void enterScratchFolder() {
  if (!scratchFolder.empty()) return;
  char folder[] = "/tmp/acme-migrate-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(folder) != nullptr, "a scratch folder");
  auto opened = platform::io::Folder::Open(folder, unsynced);
  FUZZ_CHECK(opened.has_value(), "opening the scratch folder");
  scratch.emplace(std::move(*opened));
  scratchFolder = folder;
  std::atexit(removeScratchFolder);
}

// The v2 archive reads back entry by entry, version first.
void checkOutput(const archive::Type& type) {
  auto bytes = platform::io::ReadFile(scratchFolder + "/backup-v2." + type);
  FUZZ_CHECK(bytes.has_value(), "the v2 archive exists");
  auto reader = archivereader::New(*bytes, type);
  FUZZ_CHECK(reader.has_value(), "the v2 archive opens");
  archivereader::CloseOnReturn closeReader(**reader);
  auto first = archivereader::ReadNextCopy(**reader);
  FUZZ_CHECK(first && first->name == "version" && first->content == "2",
             "version comes first");
  for (;;) {
    auto entry = (*reader)->ReadNext();
    if (!entry) {
      FUZZ_CHECK(entry.error() == archivereader::EndOfArchive(),
                 "the v2 archive reads to its end");
      break;
    }
  }
}

void migrateArchive(std::string_view bytes, const archive::Type& type) {
  // Only an archive that opens gets past the tool's fatal stops.
  if (!archivereader::New(bytes, type)) return;
  auto version = migrate::archiveVersion(bytes, type);
  if (!version) return;

  // Where the run would stop, the generators still get an empty section:
  // they must cope with any inventory.
  migrate::oldACME acme;
  if (auto config = migrate::findOldACMECfg(bytes, type)) {
    acme = std::move(*config);
  }
  auto inventory = migrate::findACMEResources(bytes, type);
  if (!inventory) return;

  const std::string challengeType = migrate::challengeTypeName(acme);
  const migrate::outputFolder output{*scratch, std::nullopt};
  const auto err =
      migrate::generateNewArchive(output, challengeType, inventory->accounts,
                                  inventory->certificates, type);
  if (!err) checkOutput(type);
  for (const char* confType : {"yaml", "toml"}) {
    FUZZ_CHECK(!migrate::generateCertResolvers(
                   output, acme, inventory->accounts, challengeType, confType),
               "the resolver document is written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enterScratchFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as both containers: a zip that fails to open costs only
  // the search for its end record.
  migrateArchive(bytes, "tar");
  migrateArchive(bytes, "zip");
  return 0;
}
