// Certificates for the tests of the expiry: a real PEM fixture with its
// notAfter written another way, made through the DER tree of
// platform/testutil/der_tree.h. Only the signature no longer matches, which
// the tool never checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/crypto/pem.h"
#include "platform/testutil/der_tree.h"
#include "platform/text/base64.h"

namespace testing_certificates {

inline constexpr uint8_t kUtcTime = 0x17;
inline constexpr uint8_t kGeneralizedTime = 0x18;

// The certificate of pem (its first block) with notAfter of the given tag
// and text, as one PEM block in lines of 64 symbols.
inline std::string withNotAfter(const std::string& pem, uint8_t tag,
                                const std::string& text) {
  namespace der = platform::testutil::der;
  const std::optional<platform::crypto::PemBlock> block =
      platform::crypto::DecodePem(pem);
  EXPECT_TRUE(block && block->type == "CERTIFICATE");
  if (!block) return "";
  der::Node certificate = der::Parse(block->bytes);
  der::Node& notAfter = certificate[0][4][1];
  notAfter.tag = tag;
  notAfter.content = text;
  std::string body;
  platform::text::AppendBase64(body, der::Encode(certificate));
  std::string edited = "-----BEGIN CERTIFICATE-----\n";
  for (size_t at = 0; at < body.size(); at += 64) {
    edited += body.substr(at, 64) + "\n";
  }
  return edited + "-----END CERTIFICATE-----\n";
}

}  // namespace testing_certificates
