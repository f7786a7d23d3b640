// The certificate reader runs once per certificate over archives of a hundred
// thousand, so a certificate it accepts must cost no heap allocation: none
// of its own and none in the library's point check. This program counts
// both kinds, through a replaced operator new and the library's memory
// functions, which must be set before its first allocation: hence a
// program of its own.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/crypto/certificate_check.h"
#include "platform/crypto/pem.h"
#include "platform/testutil/files.h"

namespace {

std::atomic<long> allocations{0};

void* CountedMalloc(size_t size, const char*, int) {
  ++allocations;
  return std::malloc(size);
}
void* CountedRealloc(void* memory, size_t size, const char*, int) {
  ++allocations;
  return std::realloc(memory, size);
}
void CountedFree(void* memory, const char*, int) { std::free(memory); }

// Set while the program starts, before anything calls the library.
const bool libraryCounted =
    CRYPTO_set_mem_functions(CountedMalloc, CountedRealloc, CountedFree) == 1;

}  // namespace

void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

namespace platform::crypto {
namespace {

TEST(CertificateCheckAllocationTest, AnAcceptedCertificateCostsNoAllocation) {
  ASSERT_TRUE(libraryCounted);
  std::vector<std::string> certificates;
  for (const char* fixture :
       {"ec.cert.pem", "rsa.cert.pem", "rsa4096.cert.pem", "secp224r1.cert.pem",
        "secp384r1.cert.pem", "secp521r1.cert.pem", "ed25519.cert.pem",
        "extensions.cert.pem"}) {
    std::optional<PemBlock> block =
        DecodePem(platform::testutil::ReadFixture(fixture));
    ASSERT_TRUE(block) << fixture;
    certificates.push_back(block->bytes);
  }
  // The first check of each curve makes its group and this thread's point
  // once for the process.
  for (const std::string& der : certificates) {
    ASSERT_TRUE(CheckCertificate(der))
        << CheckCertificate(der).error().Message();
  }

  bool accepted[3][8] = {};
  const long before = allocations;
  for (auto& round : accepted) {
    for (size_t i = 0; i < certificates.size(); ++i) {
      round[i] = CheckCertificate(certificates[i]).has_value();
    }
  }
  const long during = allocations - before;
  EXPECT_EQ(0, during);
  for (const auto& round : accepted) {
    for (bool one : round) EXPECT_TRUE(one);
  }

  // Both counters count: the library's allocations and ours.
  const long beforeProbes = allocations;
  BN_free(BN_new());
  EXPECT_LT(beforeProbes, static_cast<long>(allocations));
  const long beforeNew = allocations;
  delete new std::string(100, 'x');
  EXPECT_LT(beforeNew, static_cast<long>(allocations));
}

}  // namespace
}  // namespace platform::crypto
