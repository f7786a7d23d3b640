// Fuzz target: the whole migration from an archive in memory, the steps
// main runs without its fatal stops: the version lookup, the static
// configuration, the inventory walk, and both generators' bytes, made into
// memory. Each certificate's expiry, read by the walk from the bytes it
// decoded as it read the record, must be what the full parse of the record's
// own bytes gives; the v2 archive made must read back with the tool's own
// reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pkg/archive/archivereader/reader.h"
#include "pkg/tlsutil/parse.h"
#include "platform/io/writer.h"
#include "resolvers.h"
#include "scan.h"
#include "v1.h"
#include "v2.h"
#include "version.h"

namespace {

// The v2 archive reads back entry by entry, version first.
void checkOutput(std::string_view bytes, const archive::Type& type) {
  auto reader = archivereader::New(bytes, type);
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

// The walk kept an expiry exactly where the full parse of the certificate's
// bytes succeeds, and the same one.
void checkExpiries(const migrate::certificateMap& certificates) {
  std::string scratch;
  for (const auto& [directory, byID] : certificates) {
    for (const auto& [identifier, certificate] : byID) {
      const auto parsed =
          tlsutil::ParseCert(certificate.record.Certificate.Decoded(scratch));
      FUZZ_CHECK(parsed.has_value() == certificate.notAfter.has_value(),
                 "the walk keeps an expiry where the full parse succeeds");
      if (parsed) {
        FUZZ_CHECK(parsed->notAfter == *certificate.notAfter,
                   "the walk keeps the full parse's expiry");
      }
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
  checkExpiries(inventory->certificates);

  const std::string challengeType = migrate::challengeTypeName(acme);
  platform::io::StringWriter archiveBytes;
  const auto err =
      migrate::writeNewArchive(archiveBytes, challengeType, inventory->accounts,
                               inventory->certificates, type);
  if (!err) checkOutput(archiveBytes.Bytes(), type);
  for (const char* confType : {"yaml", "toml"}) {
    platform::io::StringWriter document;
    FUZZ_CHECK(!migrate::writeCertResolvers(document, acme, inventory->accounts,
                                            challengeType, confType),
               "the resolver document is written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as both containers: a zip that fails to open costs only
  // the search for its end record.
  migrateArchive(bytes, "tar");
  migrateArchive(bytes, "zip");
  return 0;
}
