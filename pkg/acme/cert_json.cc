/*
 * Appends the record's JSON to a caller's string, member by member in a fixed order. Encoding into
 * a fresh string goes through the appending form, which makes the Base64 texts and hands them to
 * the one function that writes the members. That function notes where it began, so a failed expiry
 * can be cut back to there.
 */
#include "pkg/acme/cert_json.h"

#include "pkg/types/domains_json.h"
#include "platform/json/writer.h"
#include "platform/text/base64.h"

namespace acme {

namespace json = platform::json;
namespace errors = platform::errors;

namespace {

// A reservation hint, not a limit: escapes can make the text longer, and the string then grows by
// itself. A SAN of 11 bytes counts 14, for its two quotes and a comma.
size_t EstimatedSize(const Certificate& certificate, size_t encodedSize) {
  size_t size = 160 + certificate.ResolverName.size() +
                certificate.ConfigID.size() + certificate.Domain.Main.size() +
                encodedSize;
  for (const std::string& san : certificate.Domain.SANs) size += san.size() + 3;
  return size;
}

}  // namespace

errors::Error AppendCertificateJSONWithBase64(
    std::string& out, const Certificate& certificate,
    std::string_view certificateBase64, std::string_view keyBase64) {
  const size_t start = out.size();
  // reserve takes the total capacity, so the bytes already in out count too.
  out.reserve(start + EstimatedSize(certificate, certificateBase64.size() +
                                                     keyBase64.size()));
  out += "{\"domain\":";
  types::AppendDomainJSON(out, certificate.Domain);
  // Base64 text needs no JSON escapes.
  if (!certificateBase64.empty()) {
    // The comma leads, since the domain member always comes first; skipping either optional member
    // leaves valid JSON.
    out += ",\"certificate\":\"";
    out += certificateBase64;
    out += '"';
  }
  if (!keyBase64.empty()) {
    out += ",\"key\":\"";
    out += keyBase64;
    out += '"';
  }
  out += ",\"resolverName\":";
  json::AppendString(out, certificate.ResolverName);
  out += ",\"NotAfter\":";
  if (errors::Error err =
          json::AppendTime(out, certificate.NotAfter.UnixSeconds,
                           certificate.NotAfter.Nanoseconds,
                           certificate.NotAfter.OffsetSeconds)) {
    // Drops this record's members, key included, and keeps what out held before.
    out.resize(start);
    // Never shown: an X.509 expiry has a four-digit year and an offset of
    // at most 24:59.
    return errors::Wrap("unable to write NotAfter", err);
  }
  out += ",\"ConfigID\":";
  json::AppendString(out, certificate.ConfigID);
  out += '}';
  return {};
}

errors::Error AppendCertificateJSON(std::string& out,
                                    const Certificate& certificate) {
  std::string certificateBase64, keyBase64;
  platform::text::AppendBase64(certificateBase64, certificate.Cert);
  platform::text::AppendBase64(keyBase64, certificate.Key);
  return AppendCertificateJSONWithBase64(out, certificate, certificateBase64,
                                         keyBase64);
}

errors::Result<std::string> EncodeCertificateJSON(
    const Certificate& certificate) {
  std::string out;
  if (errors::Error err = AppendCertificateJSON(out, certificate)) {
    return errors::Fail(err);
  }
  return out;
}

}  // namespace acme
