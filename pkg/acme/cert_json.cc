#include "pkg/acme/cert_json.h"

#include "pkg/types/domains_json.h"
#include "platform/json/writer.h"

namespace acme {

namespace json = platform::json;
namespace errors = platform::errors;

namespace {

size_t EstimatedSize(const Certificate& certificate) {
  size_t size = 160 + certificate.ResolverName.size() +
                certificate.ConfigID.size() + certificate.Domain.Main.size() +
                (certificate.Cert.size() + certificate.Key.size()) * 4 / 3;
  for (const std::string& san : certificate.Domain.SANs) size += san.size() + 3;
  return size;
}

}  // namespace

errors::Error AppendCertificateJSON(std::string& out,
                                    const Certificate& certificate) {
  const size_t start = out.size();
  out.reserve(start + EstimatedSize(certificate));
  out += "{\"domain\":";
  types::AppendDomainJSON(out, certificate.Domain);
  if (!certificate.Cert.empty()) {
    out += ",\"certificate\":";
    json::AppendBase64String(out, certificate.Cert);
  }
  if (!certificate.Key.empty()) {
    out += ",\"key\":";
    json::AppendBase64String(out, certificate.Key);
  }
  out += ",\"resolverName\":";
  json::AppendString(out, certificate.ResolverName);
  out += ",\"NotAfter\":";
  if (errors::Error err =
          json::AppendTime(out, certificate.NotAfter.UnixSeconds,
                           certificate.NotAfter.Nanoseconds,
                           certificate.NotAfter.OffsetSeconds)) {
    out.resize(start);
    return errors::Wrap("unable to write NotAfter", err);
  }
  out += ",\"ConfigID\":";
  json::AppendString(out, certificate.ConfigID);
  out += '}';
  return {};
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
