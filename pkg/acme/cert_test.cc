/*
 * Runs Validate on certificate and key fixtures and compares the exact message, with an empty one
 * meaning valid. The rows cover its three checks in their order: resolver name, domain, then the
 * key pair. A second test looks beneath the wrapping phrase at the pair check's own error.
 */
#include "pkg/acme/cert.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testutil/files.h"

namespace acme {
namespace {

using platform::testutil::ReadFixture;

TEST(CertificateTest, Validate) {
  struct Case {
    const char* name;
    std::string resolver;
    types::Domain domain;
    std::string certFile, keyFile;
    std::string message;  // empty: valid
  };
  const types::Domain main{"example.org", {}};
  // The row with everything empty fails all three checks, so its message shows which one runs
  // first. The two wrong-key rows differ in kind: one key has the certificate's type but belongs
  // to another pair, the other has a different type.
  const Case cases[] = {
      {"ec pair", "le-http", main, "ec.cert.pem", "ec.key.pem", ""},
      {"rsa pkcs1", "le-http", main, "rsa.cert.pem", "rsa.key.pem", ""},
      {"rsa pkcs8", "le-http", main, "rsa.cert.pem", "rsa.pkcs8.key.pem", ""},
      {"leaf and chain", "le-http", main, "leaf.chain.pem", "leaf.key.pem", ""},
      {"only SANs",
       "le-http",
       {"", {"a.example.org"}},
       "ec.cert.pem",
       "ec.key.pem",
       ""},
      {"resolver checked first", "", {}, "", "", "resolver name is empty"},
      {"no domain",
       "le-http",
       {},
       "ec.cert.pem",
       "ec.key.pem",
       "at least a domain or a SAN is required"},
      {"other key", "le-http", main, "ec.cert.pem", "leaf.key.pem",
       "certificate and key missmatch: tls: private key does not match "
       "public key"},
      {"issuer's key for the leaf", "le-http", main, "leaf.chain.pem",
       "rsa.key.pem",
       "certificate and key missmatch: tls: private key type does not match "
       "public key type"},
      {"key and certificate swapped", "le-http", main, "ec.key.pem",
       "ec.cert.pem",
       "certificate and key missmatch: tls: failed to find certificate PEM "
       "data in certificate input, but did find a private key; PEM inputs "
       "may have been switched"},
      {"no key", "le-http", main, "ec.cert.pem", "",
       "certificate and key missmatch: tls: failed to find any PEM data in "
       "key input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Certificate cert;
    cert.ResolverName = c.resolver;
    cert.Domain = c.domain;
    // An empty file name means the field stays empty, which is how the missing key is set up.
    if (!c.certFile.empty()) cert.Cert = ReadFixture(c.certFile);
    if (!c.keyFile.empty()) cert.Key = ReadFixture(c.keyFile);
    EXPECT_EQ(c.message, cert.Validate().Message());
  }
}

// The pair check's reason stays reachable behind the phrase.
TEST(CertificateTest, ValidateWrapsPairReason) {
  // Key is left empty so that the first two checks pass and the pair check fails.
  Certificate cert;
  cert.ResolverName = "le-http";
  cert.Domain.Main = "example.org";
  cert.Cert = ReadFixture("ec.cert.pem");
  platform::errors::Error err = cert.Validate();
  ASSERT_TRUE(err);
  // Cause gives the inner error, without the phrase Validate puts in front.
  EXPECT_EQ("tls: failed to find any PEM data in key input",
            err.Cause().Message());
}

}  // namespace
}  // namespace acme
