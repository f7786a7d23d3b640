#include "platform/testutil/certificate_table.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/testutil/certificate_table_sections.h"
#include "platform/testutil/files.h"

namespace platform::testutil {
namespace {

struct FixtureFile {
  CertificateFixture fixture;
  const char* name;  // in platform/crypto/testdata
};
constexpr FixtureFile kFixtureFiles[] = {
    {CertificateFixture::kEc, "ec.cert.pem"},
    {CertificateFixture::kRsa, "rsa.cert.pem"},
    {CertificateFixture::kEd25519, "ed25519.cert.pem"},
    {CertificateFixture::kP224, "secp224r1.cert.pem"},
    {CertificateFixture::kP384, "secp384r1.cert.pem"},
    {CertificateFixture::kP521, "secp521r1.cert.pem"},
};

const char* FixtureName(CertificateFixture fixture) {
  for (const FixtureFile& file : kFixtureFiles) {
    if (file.fixture == fixture) return file.name;
  }
  ADD_FAILURE() << "no file for the fixture";
  return "";
}

std::string FixturePath(const std::string& name) {
  return std::string(ACME_CERTIFICATE_FIXTURES) + "/" + name;
}

}  // namespace

std::vector<CertificateSection> CertificateTable() {
  std::vector<CertificateSection> sections = {
      table::ElementSection(), table::CertificateStructureSection(),
      table::NameSection(), table::TimeSection(), table::PublicKeySection()};
  for (CertificateSection& section : table::ExtensionSections()) {
    sections.push_back(std::move(section));
  }
  sections.push_back(table::DomainSection());
  sections.push_back(table::MailboxSection());
  sections.push_back(table::UriSection());
  return sections;
}

std::string CertificateFixtureDer(CertificateFixture fixture) {
  return PemBlockDer(ReadFile(FixturePath(FixtureName(fixture))));
}

// The expiries make.sh wrote down with `date` when it made the fixtures.
ExpectedTime CertificateFixtureNotAfter(CertificateFixture fixture) {
  static const std::map<std::string, int64_t> expiries = [] {
    std::map<std::string, int64_t> read;
    std::istringstream lines(ReadFile(FixturePath("certificates.notafter")));
    std::string name;
    int64_t notAfter;
    while (lines >> name >> notAfter) read[name] = notAfter;
    return read;
  }();
  const auto found = expiries.find(FixtureName(fixture));
  if (found == expiries.end()) {
    ADD_FAILURE() << "no expiry for " << FixtureName(fixture);
    return {0, 0};
  }
  return {found->second, 0};
}

std::string RowDer(const CertificateRow& row) {
  return row.make(der::Parse(CertificateFixtureDer(row.fixture)));
}

ExpectedTime RowNotAfter(const CertificateRow& row) {
  return row.notAfter.value_or(CertificateFixtureNotAfter(row.fixture));
}

}  // namespace platform::testutil
