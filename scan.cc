/*
 * Reads the v1 data out of an archive held in memory along two separate paths, each of which opens
 * its own reader and closes it on return. One fetches the static configuration by entry name and
 * narrows it to its ACME section. The other visits the entries in order, picks accounts and
 * certificates by name and stores them in the caller's inventory. Failures travel back as error
 * values, and the caller's handler decides whether a failed entry ends the walk.
 */
#include "scan.h"

#include "messages.h"
#include "pkg/archive/archivereader/reader.h"
#include "pkg/tlsutil/parse.h"
#include "platform/json/decode.h"

namespace migrate {

namespace errors = platform::errors;
namespace json = platform::json;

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
  // The run is a view of the caller's bytes, not a copy; an empty run has returned above with both
  // arguments as they were.
  run = text.substr(0, length);
  text.remove_prefix(length);
  return true;
}

bool takeLiteral(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

// The one place a loan becomes a document to read: only content that is
// the archive's own bytes outlives the walk; the reader's buffer is reused
// by its next call.
json::Document lentDocument(const archivereader::Lent& content) {
  // kUntilNextCall leaves the switch for the transient document, so content counts as lasting only
  // when its lifetime is exactly kArchive.
  switch (content.lifetime) {
    case archivereader::Lent::Lifetime::kArchive:
      return json::Document::Lasting(content.bytes);
    case archivereader::Lent::Lifetime::kUntilNextCall:
      break;
  }
  return json::Document::Transient(content.bytes);
}

errors::Result<std::unique_ptr<archivereader::Reader>> openReader(
    std::string_view archiveBytes, const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) {
    return errors::Fail(
        errors::Describe(errReaderNotCreated(), reader.error()));
  }
  return std::move(*reader);
}

}  // namespace

const errors::Error& errReaderNotCreated() {
  // Built once, at the first call, so the returned reference stays valid and callers compare
  // against the same object.
  static const errors::Error kReaderNotCreated =
      errors::Kind<Msg::kArchiveReaderNotCreated>();
  return kReaderNotCreated;
}

bool isAccountEntry(std::string_view name) {
  return name.ends_with("account.json");
}

bool matchCertificateEntry(std::string_view name, std::string_view& directory,
                           std::string_view& identifier) {
  // For acme/prod/certificates/abc.json the steps take prod, then abc, and leave .json. Taking the
  // longest run needs no backtracking, because the / or . that must follow is outside the run's
  // character set. On a mismatch directory may already be set, as for acme/prod/x, so the outputs
  // count only after true.
  std::string_view rest = name;
  return takeLiteral(rest, "acme/") &&
         takeRun(rest, directory, isDirectoryChar) &&
         takeLiteral(rest, "/certificates/") &&
         takeRun(rest, identifier, isIdentifierChar) && rest == ".json";
}

std::string certificateEntryName(std::string_view directory,
                                 std::string_view identifier) {
  std::string name = "acme/";
  name.append(directory).append("/certificates/").append(identifier);
  return name.append(".json");
}

errors::Result<oldStatic> findStaticConfig(std::string_view archiveBytes,
                                           const archive::Type& type) {
  auto reader = openReader(archiveBytes, type);
  if (!reader) return errors::Fail(reader.error());
  // Declared after reader, so it is destroyed first and closes a reader that still exists.
  archivereader::CloseOnReturn closeReader(**reader);

  auto content = (*reader)->ReadFile(kStaticConfigEntry);
  if (!content) {
    return errors::Fail(
        errors::Describe<Msg::kNoStaticConfiguration>(content.error()));
  }
  return readOldStatic(*content);
}

errors::Result<oldACME> findOldACMECfg(std::string_view archiveBytes,
                                       const archive::Type& type) {
  auto config = findStaticConfig(archiveBytes, type);
  if (!config) return errors::Fail(config.error());
  if (!config->ACME) return errors::Fail(errors::New<Msg::kACMENotEnabled>());
  return std::move(*config->ACME);
}

errors::Error addEntryToInventory(const archivereader::Entry& entry,
                                  acmeInventory& inventory,
                                  scanScratch& scratch) {
  const bool isAccount = isAccountEntry(entry.name);
  // Both are views of the entry's name; the map insertions below copy them into strings of their
  // own.
  std::string_view directory, identifier;
  const bool isCertificate =
      matchCertificateEntry(entry.name, directory, identifier);
  if (!isAccount && !isCertificate) return {};
  // Only entries that are decoded have their content made.
  auto content = entry.Content();
  if (!content) return errors::Wrap<Msg::kReadNextFile>(content.error());
  if (isAccount) {
    auto account = readOldAccount(content->bytes);
    if (!account) {
      return errors::Wrap<Msg::kUnmarshalAccount>(account.error());
    }
    // Both lists grow together, so accountEntries[i] names the entry of accounts[i]; neither grows
    // when the account fails to decode.
    inventory.accounts.push_back(std::move(*account));
    inventory.accountEntries.emplace_back(entry.name);
  }
  if (!isCertificate) return {};
  auto certificate =
      readOldCertificate(lentDocument(*content), scratch.certificatePem);
  if (!certificate) {
    return errors::Wrap<Msg::kUnmarshalCertificate>(certificate.error());
  }
  // The bytes the read just decoded give the expiry: the Base64 text is
  // passed over once.
  auto notAfter = tlsutil::ParseCertExpiry(scratch.certificatePem);
  scannedCertificate scanned{std::move(*certificate), std::nullopt};
  // An expiry that cannot be read is not a failure of the entry: the record is still stored, with
  // notAfter empty.
  if (notAfter) scanned.notAfter = *notAfter;
  // The map's transparent comparison looks up the view directly, so a directory string is made
  // only for the first certificate of a directory.
  auto byDirectory = inventory.certificates.find(directory);
  if (byDirectory == inventory.certificates.end()) {
    byDirectory = inventory.certificates
                      .emplace(std::string(directory), certificatesByID())
                      .first;
  }
  // A later entry with the same identifier replaces the earlier one.
  byDirectory->second.insert_or_assign(std::string(identifier),
                                       std::move(scanned));
  return {};
}

errors::Error scanEntries(std::string_view archiveBytes,
                          const archive::Type& type, acmeInventory& inventory,
                          const entryFailureHandler& onEntryFailure) {
  auto reader = openReader(archiveBytes, type);
  if (!reader) return reader.error();
  archivereader::CloseOnReturn closeReader(**reader);

  scanScratch scratch;
  for (;;) {
    auto entry = (*reader)->ReadNext();
    if (!entry) {
      // The end of the archive arrives as an error value and is the one read failure that means
      // success.
      if (entry.error() == archivereader::EndOfArchive()) return {};
      return errors::Wrap<Msg::kReadNextFile>(entry.error());
    }
    if (errors::Error err = addEntryToInventory(*entry, inventory, scratch)) {
      // True from the handler drops this error and moves on to the next entry; false makes it the
      // result of the whole walk.
      if (!onEntryFailure(entry->name, err)) return err;
    }
  }
}

errors::Result<acmeInventory> findACMEResources(std::string_view archiveBytes,
                                                const archive::Type& type) {
  acmeInventory inventory;
  // The run stops at the first entry that fails.
  const auto stop = [](std::string_view, const errors::Error&) {
    return false;
  };
  if (errors::Error err = scanEntries(archiveBytes, type, inventory, stop)) {
    return errors::Fail(err);
  }
  return inventory;
}

}  // namespace migrate
