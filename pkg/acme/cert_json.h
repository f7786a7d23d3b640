// The exact JSON text of the v2 certificate record.
#pragma once

#include <string>
#include <string_view>

#include "pkg/acme/cert.h"
#include "platform/errors/errors.h"

namespace acme {

// {"domain":{...},"certificate":"<Base64>","key":"<Base64>",
// "resolverName":...,"NotAfter":"<RFC 3339>","ConfigID":...}: compact; the
// certificate and key only when not empty. Fails only for a NotAfter year
// outside 0 to 9999.
platform::errors::Result<std::string> EncodeCertificateJSON(
    const Certificate& certificate);

// The same text appended to out, so one buffer can serve many records. On
// failure out is left as it was.
platform::errors::Error AppendCertificateJSON(std::string& out,
                                              const Certificate& certificate);
// The same with the certificate and key given as their Base64 text, exactly
// as AppendBase64 writes it (empty for no bytes); certificate.Cert and
// certificate.Key are not used.
platform::errors::Error AppendCertificateJSONWithBase64(
    std::string& out, const Certificate& certificate,
    std::string_view certificateBase64, std::string_view keyBase64);

}  // namespace acme
