// libcrypto keeps its built-in settings whatever configuration file the
// environment names.
#include "platform/crypto/library_init.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/crypto/pem.h"
#include "platform/crypto/x509.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace platform::crypto {
namespace {

using platform::testutil::ReadFixture;

// Activates the built-in null provider instead of the default one and makes
// FIPS-only algorithms the default: both show in the library's state.
constexpr const char kHostileConfiguration[] = R"(openssl_conf = openssl_init
[openssl_init]
providers = provider_sect
alg_section = algorithm_sect
[provider_sect]
null = null_sect
[null_sect]
activate = 1
[algorithm_sect]
default_properties = fips=yes
)";

// The library is initialized once per process, so each case runs in a fresh
// one: the threadsafe death-test style re-executes this program for it.
class LibraryInitDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    configuration_ = scratch_.file("hostile-openssl.cnf");
    std::ofstream(configuration_) << kHostileConfiguration;
    std::optional<PemBlock> block = DecodePem(ReadFixture("ec.cert.pem"));
    ASSERT_TRUE(block.has_value());
    der_ = block->bytes;
  }
  platform::testutil::TempDir scratch_;
  std::string configuration_;
  std::string der_;
};

// Exit status 0 when the library shows none of the configuration's effects.
[[noreturn]] void ExitWithLibraryState() {
  bool fipsDefault = EVP_default_properties_is_fips_enabled(nullptr) == 1;
  bool nullProvider = OSSL_PROVIDER_available(nullptr, "null") == 1;
  bool defaultProvider = OSSL_PROVIDER_available(nullptr, "default") == 1;
  std::_Exit((fipsDefault ? 1 : 0) | (nullProvider ? 2 : 0) |
             (defaultProvider ? 0 : 4));
}

TEST_F(LibraryInitDeathTest, CertificateParsingIgnoresOpensslConf) {
  EXPECT_EXIT(
      {
        setenv("OPENSSL_CONF", configuration_.c_str(), 1);
        if (!ParseCertificateNotAfter(der_)) std::_Exit(8);
        if (!ParseCertificateDer(der_)) std::_Exit(8);
        ExitWithLibraryState();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryInitDeathTest, InitLibraryIgnoresOpensslConf) {
  EXPECT_EXIT(
      {
        setenv("OPENSSL_CONF", configuration_.c_str(), 1);
        InitLibrary();
        ExitWithLibraryState();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::crypto
