#include "platform/crypto/certificate_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/library_reading.h"
#include "platform/testutil/certificate_table.h"

namespace platform::crypto {
namespace {

using platform::testutil::CertificateRow;
using platform::testutil::CertificateSection;
using platform::testutil::CertificateTable;
using platform::testutil::RowDer;
using platform::testutil::RowNotAfter;

// Every row of every section: the reader accepts exactly the rows it must,
// with their expiry, and refuses the others with their message. Each
// section holds rows on both sides.
TEST(CertificateReaderTest, AcceptsAndRefusesEachRowOfTheTable) {
  for (const CertificateSection& section : CertificateTable()) {
    SCOPED_TRACE(section.name);
    size_t accepted = 0;
    size_t refused = 0;
    for (const CertificateRow& row : section.rows) {
      SCOPED_TRACE(row.name);
      auto validity = CheckCertificate(RowDer(row));
      if (!row.message.empty()) {
        ++refused;
        if (validity) {
          ADD_FAILURE() << "accepted";
          continue;
        }
        EXPECT_EQ(row.message, validity.error().Message());
        continue;
      }
      ++accepted;
      if (!validity) {
        ADD_FAILURE() << validity.error().Message();
        continue;
      }
      EXPECT_EQ(RowNotAfter(row).unixSeconds, validity->notAfter.unixSeconds);
      EXPECT_EQ(RowNotAfter(row).offsetSeconds,
                validity->notAfter.offsetSeconds);
    }
    EXPECT_LT(0u, accepted);
    EXPECT_LT(0u, refused);
  }
}

// The library's own parser decides nothing; where it reads a certificate
// the reader accepts, and reads its expiry, the two expiries are the same
// instant.
TEST(CertificateReaderTest, TheExpiryIsTheLibrarysWhereverItReadsOne) {
  size_t compared = 0;
  for (const CertificateSection& section : CertificateTable()) {
    for (const CertificateRow& row : section.rows) {
      if (!row.message.empty()) continue;
      const std::string der = RowDer(row);
      const std::optional<int64_t> libraryNotAfter = LibraryNotAfter(der);
      if (!libraryNotAfter) continue;
      ++compared;
      auto validity = CheckCertificate(der);
      ASSERT_TRUE(validity) << row.name;
      EXPECT_EQ(*libraryNotAfter, validity->notAfter.unixSeconds) << row.name;
    }
  }
  EXPECT_LT(100u, compared);
}

}  // namespace
}  // namespace platform::crypto
