// The table of certificates that the certificate reader's tests and the
// end-to-end tests both run: for each rule the reader follows, rows it
// accepts and rows it refuses, grouped in one section per part of the
// rules. Each row is a valid fixture edited (certificate_edits.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/testutil/certificate_edits.h"

namespace platform::testutil {

// The certificates the rows are made from, all v3 with extensions.
enum class CertificateFixture {
  kEc,       // P-256; extensions: subject and authority key identifiers,
             // critical basic constraints
  kRsa,      // RSA 2048, the same extensions
  kEd25519,  // the same extensions
  kP224,
  kP384,
  kP521,
};

struct ExpectedTime {
  int64_t unixSeconds;
  int32_t offsetSeconds;
};

struct CertificateRow {
  std::string name;
  CertificateFixture fixture;
  der::Maker make;
  // The reader's message, "x509: ..."; empty when the row is accepted.
  std::string message;
  // An accepted row's expiry, when its edit changed it from the fixture's.
  std::optional<ExpectedTime> notAfter = std::nullopt;
};

struct CertificateSection {
  std::string name;
  std::vector<CertificateRow> rows;
};

// Every section, in the order of the rules.
std::vector<CertificateSection> CertificateTable();

// The DER of a fixture's certificate, and its expiry.
std::string CertificateFixtureDer(CertificateFixture fixture);
ExpectedTime CertificateFixtureNotAfter(CertificateFixture fixture);

// A row's certificate, and the expiry an accepted row gives.
std::string RowDer(const CertificateRow& row);
ExpectedTime RowNotAfter(const CertificateRow& row);

}  // namespace platform::testutil
