/*
 * Turns the scanned v1 accounts and certificates into v2 JSON records and streams them into a tar
 * or zip archive. generateNewArchive hands writeNewArchive to commitOutput as the fill of the new
 * file; from there addEntries walks the accounts, and addCertificates passes each certificate
 * through encodeCertificate. Records travel in a certificateScratch whose buffers are overwritten
 * by the next certificate, so a record has to be added before another is encoded. The first error
 * ends the run, and it is worded at the step that met it.
 */
#include "v2.h"

#include "messages.h"
#include "pkg/acme/cert.h"
#include "pkg/acme/cert_json.h"
#include "pkg/archive/archiver/archiver.h"
#include "pkg/provider/acme/account.h"
#include "pkg/provider/acme/account_json.h"
#include "pkg/tlsutil/parse.h"

namespace migrate {

namespace errors = platform::errors;
using errors::Error;

namespace {

// Name, CAServer and Current are not carried into the record. The name lives on only in the
// entry's path, by way of resolverName.
provider::acme::Account newAccount(const oldAccount& account) {
  provider::acme::Account converted;
  converted.Email = account.Email;
  converted.Registration = account.Registration;
  converted.PrivateKey = account.PrivateKey;
  converted.KeyType = account.KeyType;
  return converted;
}

// The expiry the scan read. A certificate that gave none is parsed again
// here, where its failure is reported, for the message.
errors::Result<platform::crypto::CertificateTime> certificateExpiry(
    const scannedCertificate& certificate, std::string& pem) {
  if (certificate.notAfter) return *certificate.notAfter;
  return tlsutil::ParseCertExpiry(certificate.record.Certificate.Decoded(pem));
}

}  // namespace

// Base64 text that came in canonical goes out unchanged.
Error encodeCertificate(const std::string& identifier,
                        const scannedCertificate& scanned,
                        certificateScratch& scratch) {
  auto notAfter = certificateExpiry(scanned, scratch.pem);
  if (!notAfter) {
    return errors::Wrap<Msg::kParseCertificate>(notAfter.error());
  }
  const oldCertificate& certificate = scanned.record;
  // This object still holds the previous certificate's values, so each field must be assigned on
  // every call. A field set only under a condition would leak from one certificate into the next.
  acme::Certificate& converted = scratch.converted;
  converted.Domain = certificate.Domain;
  converted.ResolverName = certificate.AccountName;
  // The expiry in the offset its certificate wrote it in.
  converted.NotAfter = {};
  converted.NotAfter.UnixSeconds = notAfter->unixSeconds;
  converted.NotAfter.OffsetSeconds = notAfter->offsetSeconds;
  converted.ConfigID = identifier;
  // These views may point into the scanned record or into the scratch strings, so both must stay
  // untouched until the JSON has been appended.
  std::string_view certificateBase64 =
      certificate.Certificate.Encoded(scratch.certificateBase64);
  std::string_view keyBase64 = certificate.Key.Encoded(scratch.keyBase64);
  // The record is appended, so without this the previous certificate's JSON would stand in front
  // of this one. Clearing also lets the string reuse its buffer.
  scratch.encoded.clear();
  if (Error err = acme::AppendCertificateJSONWithBase64(
          scratch.encoded, converted, certificateBase64, keyBase64)) {
    return errors::Wrap<Msg::kMarshalCertificate>(err);
  }
  return {};
}

namespace {

// Adds the account's certificates, in byte order of their identifiers.
Error addCertificates(archiver::Archiver& archive, const std::string& resolver,
                      const certificatesByID& certificates) {
  std::string entryName;
  certificateScratch scratch;
  for (const auto& [identifier, certificate] : certificates) {
    if (Error err = encodeCertificate(identifier, certificate, scratch)) {
      return err;
    }
    // For resolver "prod-http" and identifier "a1" this gives "acme/prod-http/a1.json".
    entryName.assign("acme/").append(resolver).append("/").append(identifier);
    entryName.append(".json");
    if (Error err = archive.AddFile(entryName, scratch.encoded)) {
      return errors::Wrap<Msg::kAddCertificate>(err);
    }
  }
  return {};
}

Error addEntries(archiver::Archiver& archive, std::string_view challengeType,
                 const std::vector<oldAccount>& accounts,
                 const certificateMap& certificates) {
  if (Error err = archive.AddFile("version", "2")) {
    return errors::Wrap<Msg::kAddVersion>(err);
  }
  for (const oldAccount& account : accounts) {
    const std::string resolver = resolverName(account.Name, challengeType);
    auto encoded = provider::acme::EncodeAccountJSON(newAccount(account));
    if (!encoded) {
      return errors::Wrap<Msg::kMarshalAccount>(encoded.error());
    }
    if (Error err =
            archive.AddFile("acme/" + resolver + "/account.json", *encoded)) {
      return errors::Wrap<Msg::kAddAccount>(err);
    }
    // The lookup takes the account's bare name, not the resolver name. An account without
    // certificates still has its account.json, and certificates filed under a name no account
    // bears are never visited.
    auto owned = certificates.find(account.Name);
    if (owned == certificates.end()) continue;
    if (Error err = addCertificates(archive, resolver, owned->second)) {
      return err;
    }
  }
  return {};
}

}  // namespace

Error writeNewArchive(platform::io::Writer& out, std::string_view challengeType,
                      const std::vector<oldAccount>& accounts,
                      const certificateMap& certificates,
                      const archive::Type& type) {
  auto archive = archiver::New(out, type);
  if (!archive) {
    return errors::Wrap<Msg::kCreateArchiver>(archive.error());
  }
  if (Error err =
          addEntries(**archive, challengeType, accounts, certificates)) {
    return err;
  }
  // Closing comes after the last entry and can itself fail, so its error counts as a failure of
  // the archive.
  if (Error err = (*archive)->Close()) {
    return errors::Wrap<Msg::kFinishArchive>(err);
  }
  return {};
}

Error generateNewArchive(const outputFolder& output,
                         std::string_view challengeType,
                         const std::vector<oldAccount>& accounts,
                         const certificateMap& certificates,
                         const archive::Type& type) {
  // The type goes into the file name unchecked; an unknown one is refused only by archiver::New,
  // during the fill.
  const outputFailure failure =
      commitOutput(output, "backup-v2." + type, archive::kFileMode,
                   [&](platform::io::Writer& out) {
                     return writeNewArchive(out, challengeType, accounts,
                                            certificates, type);
                   });
  if (!failure) return {};
  switch (failure.step) {
    case outputStep::kCreate:
      return errors::Wrap<Msg::kCreateArchiveFile>(failure.cause);
    case outputStep::kFill:
      // writeNewArchive has already worded this error, and wrapping it again would give the
      // message two prefixes.
      return failure.cause;
    case outputStep::kFlush:
    case outputStep::kCommit:
      // Every entry went in, but the archive is not whole on disk.
      return errors::Wrap<Msg::kFinishArchive>(failure.cause);
  }
  return failure.cause;
}

}  // namespace migrate
