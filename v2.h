// Writing the v2 backup archive from the ACME inventory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "pkg/acme/cert.h"
#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"
#include "platform/io/writer.h"
#include "scan.h"
#include "v1.h"

namespace migrate {

// What one certificate needs on its way out, reused from one certificate
// to the next so that strings keep their buffers.
struct certificateScratch {
  acme::Certificate converted;  // everything but the certificate and key
  std::string pem;  // a certificate decoded again for its failure's message
  std::string certificateBase64, keyBase64;  // for bytes that were decoded
  std::string encoded;                       // the JSON record
};

// One certificate's step of the v2 archive: its v2 record, as JSON text in
// scratch.encoded, from the scanned certificate filed under identifier. A
// failure is what generateNewArchive gives for that certificate. A check
// that reports every failing certificate calls this for each certificate
// the archive would hold.
platform::errors::Error encodeCertificate(const std::string& identifier,
                                          const scannedCertificate& scanned,
                                          certificateScratch& scratch);

// Writes the v2 archive of type into out: version, then each account
// followed by its certificates, then the archive's end.
platform::errors::Error writeNewArchive(platform::io::Writer& out,
                                        std::string_view challengeType,
                                        const std::vector<oldAccount>& accounts,
                                        const certificateMap& certificates,
                                        const archive::Type& type);

// Writes backup-v2.<type> into the output folder: version, then each
// account followed by its certificates. A file of that name is replaced
// only once the new archive is whole; after a failure it is left as it was.
platform::errors::Error generateNewArchive(
    const outputFolder& output, std::string_view challengeType,
    const std::vector<oldAccount>& accounts, const certificateMap& certificates,
    const archive::Type& type);

}  // namespace migrate
