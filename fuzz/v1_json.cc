// Fuzz target: the JSON reader through the decoding of each v1 record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/json/decode.h"
#include "v1.h"

namespace {

// Whether two byte strings stand for the same bytes and the same text.
bool sameBytes(const platform::json::Base64Bytes& a,
               const platform::json::Base64Bytes& b) {
  std::string scratchA, scratchB;
  return a.has_value() == b.has_value() &&
         a.Decoded(scratchA) == b.Decoded(scratchB) &&
         a.Encoded(scratchA) == b.Encoded(scratchB);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::json::Document;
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
  // The input outlives both records, so it may be lent: a certificate that
  // keeps views of it says the same as one that copies, and both leave the
  // bytes of the certificate they keep.
  std::string copiedPem, lentPem;
  auto copied =
      migrate::readOldCertificate(Document::Transient(document), copiedPem);
  auto lent = migrate::readOldCertificate(Document::Lasting(document), lentPem);
  FUZZ_CHECK(copied.has_value() == lent.has_value(),
             "a lent document reads as a copied one");
  if (!copied) {
    FUZZ_CHECK(!copied.error().Message().empty(), "an error has a message");
    FUZZ_CHECK(copied.error().Message() == lent.error().Message(),
               "a lent document fails as a copied one");
    return 0;
  }
  FUZZ_CHECK(!copied->Certificate.IsText() && !copied->Key.IsText(),
             "a copied document is never lent");
  FUZZ_CHECK(sameBytes(copied->Certificate, lent->Certificate) &&
                 sameBytes(copied->Key, lent->Key) &&
                 copied->Domain == lent->Domain &&
                 copied->AccountName == lent->AccountName,
             "a lent document reads as a copied one");
  std::string scratch;
  FUZZ_CHECK(
      copiedPem == lentPem && lentPem == lent->Certificate.Decoded(scratch),
      "the bytes left behind are the certificate's");
  return 0;
}
