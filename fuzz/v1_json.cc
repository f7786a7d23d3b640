// Fuzz target: the JSON reader through the decoding of each v1 record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "v1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  if (auto config = migrate::readOldStatic(document); config && config->ACME) {
    // Whatever was read, the challenge name is one of the four.
    const std::string name = migrate::challengeTypeName(*config->ACME);
    FUZZ_CHECK(
        name.empty() || name == "http" || name == "tls-alpn" || name == "dns",
        "challenge type name");
  }
  if (auto account = migrate::readOldAccount(document); !account) {
    FUZZ_CHECK(!account.error().Message().empty(), "an error has a message");
  }
  if (auto cert = migrate::readOldCertificate(document); !cert) {
    FUZZ_CHECK(!cert.error().Message().empty(), "an error has a message");
  }
  return 0;
}
