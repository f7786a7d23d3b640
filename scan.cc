#include "scan.h"

#include "fatal.h"
#include "pkg/archive/archivereader/reader.h"

namespace migrate {

namespace errors = platform::errors;

namespace {

bool isDirectoryChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }
bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Takes the run of characters accepted by isPart from the front of text;
// false when the run is empty.
template <typename Predicate>
bool takeRun(std::string_view& text, std::string_view& run, Predicate isPart) {
  size_t length = 0;
  while (length < text.size() && isPart(text[length])) ++length;
  if (length == 0) return false;
  run = text.substr(0, length);
  text.remove_prefix(length);
  return true;
}

bool takeLiteral(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

std::unique_ptr<archivereader::Reader> openReaderOrStop(
    std::string_view archiveBytes, const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) {
    fatal("unable to create archive reader: " + reader.error().Message());
  }
  return std::move(*reader);
}

}  // namespace

bool isAccountEntry(std::string_view name) {
  return name.ends_with("account.json");
}

bool matchCertificateEntry(std::string_view name, std::string_view& directory,
                           std::string_view& identifier) {
  std::string_view rest = name;
  return takeLiteral(rest, "acme/") &&
         takeRun(rest, directory, isDirectoryChar) &&
         takeLiteral(rest, "/certificates/") &&
         takeRun(rest, identifier, isIdentifierChar) && rest == ".json";
}

oldStatic findStaticConfig(std::string_view archiveBytes,
                           const archive::Type& type) {
  auto reader = openReaderOrStop(archiveBytes, type);
  archivereader::CloseOnReturn closeReader(*reader);

  auto content = reader->ReadFile("config.json");
  if (!content) {
    fatal("unable to find static configuration file: " +
          content.error().Message());
  }
  auto config = readOldStatic(*content);
  if (!config) fatal(config.error().Message());
  return std::move(*config);
}

errors::Result<oldACME> findOldACMECfg(std::string_view archiveBytes,
                                       const archive::Type& type) {
  oldStatic config = findStaticConfig(archiveBytes, type);
  if (!config.ACME) return errors::Fail(errors::New("ACME not enabled"));
  return std::move(*config.ACME);
}

errors::Result<acmeInventory> findACMEResources(std::string_view archiveBytes,
                                                const archive::Type& type) {
  auto reader = openReaderOrStop(archiveBytes, type);
  archivereader::CloseOnReturn closeReader(*reader);

  acmeInventory inventory;
  for (;;) {
    auto entry = reader->ReadNext();
    if (!entry) {
      if (entry.error() == archivereader::EndOfArchive()) return inventory;
      return errors::Fail(
          errors::Wrap("unable to read next file in archive", entry.error()));
    }
    if (isAccountEntry(entry->name)) {
      auto account = readOldAccount(entry->content);
      if (!account) {
        return errors::Fail(errors::Wrap("unable to unmarshal old ACME account",
                                         account.error()));
      }
      inventory.accounts.push_back(std::move(*account));
    }
    std::string_view directory, identifier;
    if (matchCertificateEntry(entry->name, directory, identifier)) {
      auto certificate = readOldCertificate(entry->content);
      if (!certificate) {
        return errors::Fail(errors::Wrap(
            "unable to unmarshal old ACME certificate", certificate.error()));
      }
      auto byDirectory = inventory.certificates.find(directory);
      if (byDirectory == inventory.certificates.end()) {
        byDirectory = inventory.certificates
                          .emplace(std::string(directory), certificatesByID())
                          .first;
      }
      // A later entry with the same identifier replaces the earlier one.
      byDirectory->second.insert_or_assign(std::string(identifier),
                                           std::move(*certificate));
    }
  }
}

}  // namespace migrate
