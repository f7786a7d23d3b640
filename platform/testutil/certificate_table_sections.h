// The sections of the certificate table, each in a file of its own, and
// what their rows share. Only certificate_table*.cc include it.
#pragma once

#include <string>
#include <vector>

#include "platform/testutil/certificate_table.h"

namespace platform::testutil::table {

using namespace platform::testutil::der;
using Fixture = CertificateFixture;
using Row = CertificateRow;
using Section = CertificateSection;

inline constexpr Fixture kEc = Fixture::kEc;
inline constexpr Fixture kRsa = Fixture::kRsa;
inline constexpr Fixture kEd25519 = Fixture::kEd25519;

inline const std::string kAccepted;
// "x509: malformed certificate: <part>: <fault>".
inline std::string Malformed(const std::string& part,
                             const std::string& fault) {
  return "x509: malformed certificate: " + part + ": " + fault;
}

// Where a row's name says "RFC 5280 forbids", the reader accepts what that
// standard forbids; the row holds the reader to it.
inline constexpr const char* kForbidden = " (RFC 5280 forbids it)";

Section ElementSection();
Section CertificateStructureSection();
Section NameSection();
Section TimeSection();
Section PublicKeySection();
std::vector<Section> ExtensionSections();
Section DomainSection();
Section MailboxSection();
Section UriSection();

}  // namespace platform::testutil::table
