#include "v2.h"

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

provider::acme::Account newAccount(const oldAccount& account) {
  provider::acme::Account converted;
  converted.Email = account.Email;
  converted.Registration = account.Registration;
  converted.PrivateKey = account.PrivateKey;
  converted.KeyType = account.KeyType;
  return converted;
}

// What one certificate needs on its way out, reused from one certificate
// to the next so that strings keep their buffers.
struct certificateScratch {
  acme::Certificate converted;  // everything but the certificate and key
  std::string pem;              // the decoded certificate, for its expiry
  std::string certificateBase64, keyBase64;  // for bytes that were decoded
  std::string encoded;                       // the JSON record
};

// Enough PEM text for the first block of most certificates: a leaf with an
// RSA key of 4096 bits and a few names.
constexpr size_t kFirstPemPrefix = 2048;

// The expiry of the first PEM block. Its Base64 text is decoded only as far
// as that block needs, so a chain after it costs nothing: a longer start
// is decoded only while the one before could not decide. The certificate
// is checked in full, but its public key is not decoded.
errors::Result<int64_t> certificateExpiry(
    const platform::json::Base64Bytes& certificate, std::string& pem) {
  const size_t size = certificate.Size();
  for (size_t wanted = kFirstPemPrefix;; wanted *= 2) {
    std::string_view start = certificate.DecodedPrefix(wanted, pem);
    if (auto expiry =
            tlsutil::ParseCertExpiryOfStart(start, start.size() >= size)) {
      return *expiry;
    }
  }
}

// The record's JSON text in scratch.encoded. Base64 text that came in
// canonical goes out unchanged; the certificate is decoded only for its
// expiry.
Error encodeCertificate(const std::string& identifier,
                        const oldCertificate& certificate,
                        certificateScratch& scratch) {
  auto notAfter = certificateExpiry(certificate.Certificate, scratch.pem);
  if (!notAfter) {
    return errors::Wrap("unable to parse old ACME certificate",
                        notAfter.error());
  }
  acme::Certificate& converted = scratch.converted;
  converted.Domain = certificate.Domain;
  converted.ResolverName = certificate.AccountName;
  converted.NotAfter = {};
  converted.NotAfter.UnixSeconds = *notAfter;
  converted.ConfigID = identifier;
  std::string_view certificateBase64 =
      certificate.Certificate.Encoded(scratch.certificateBase64);
  std::string_view keyBase64 = certificate.Key.Encoded(scratch.keyBase64);
  scratch.encoded.clear();
  if (Error err = acme::AppendCertificateJSONWithBase64(
          scratch.encoded, converted, certificateBase64, keyBase64)) {
    return errors::Wrap("unable to marshal new ACME certificate", err);
  }
  return {};
}

// Adds the account's certificates, in byte order of their identifiers.
Error addCertificates(archiver::Archiver& archive, const std::string& resolver,
                      const certificatesByID& certificates) {
  std::string entryName;
  certificateScratch scratch;
  for (const auto& [identifier, certificate] : certificates) {
    if (Error err = encodeCertificate(identifier, certificate, scratch)) {
      return err;
    }
    entryName.assign("acme/").append(resolver).append("/").append(identifier);
    entryName.append(".json");
    if (Error err = archive.AddFile(entryName, scratch.encoded)) {
      return errors::Wrap("unable to add new ACME certificate to archive", err);
    }
  }
  return {};
}

Error addEntries(archiver::Archiver& archive, std::string_view challengeType,
                 const std::vector<oldAccount>& accounts,
                 const certificateMap& certificates) {
  if (Error err = archive.AddFile("version", "2")) {
    return errors::Wrap("unable to add version to backup archive", err);
  }
  for (const oldAccount& account : accounts) {
    const std::string resolver = resolverName(account.Name, challengeType);
    auto encoded = provider::acme::EncodeAccountJSON(newAccount(account));
    if (!encoded) {
      return errors::Wrap("unable to marshal new ACME account",
                          encoded.error());
    }
    if (Error err =
            archive.AddFile("acme/" + resolver + "/account.json", *encoded)) {
      return errors::Wrap("unable to add new ACME account to archive", err);
    }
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
    return errors::Wrap("unable to create new archiver", archive.error());
  }
  if (Error err =
          addEntries(**archive, challengeType, accounts, certificates)) {
    return err;
  }
  if (Error err = (*archive)->Close()) {
    return errors::Wrap("unable to finish new archive", err);
  }
  return {};
}

Error generateNewArchive(const outputFolder& output,
                         std::string_view challengeType,
                         const std::vector<oldAccount>& accounts,
                         const certificateMap& certificates,
                         const archive::Type& type) {
  const outputFailure failure =
      commitOutput(output, "backup-v2." + type, archive::kFileMode,
                   [&](platform::io::Writer& out) {
                     return writeNewArchive(out, challengeType, accounts,
                                            certificates, type);
                   });
  if (!failure) return {};
  switch (failure.step) {
    case outputStep::kCreate:
      return errors::Wrap("unable to create new archive file", failure.cause);
    case outputStep::kFill:
      return failure.cause;
    case outputStep::kFlush:
    case outputStep::kCommit:
      // Every entry went in, but the archive is not whole on disk.
      return errors::Wrap("unable to finish new archive", failure.cause);
  }
  return failure.cause;
}

}  // namespace migrate
