/*
 * Compares the encoded record with exact text, checks that a failed append leaves the buffer
 * alone, and has Python parse a record as an independent reader. The records come from Make, and
 * kExpiry is the shared expiry wherever a test does not need a special one.
 */
#include "pkg/acme/cert_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testutil/temp_dir.h"

namespace acme {
namespace {

Certificate Make(types::Domain domain, std::string cert, std::string key,
                 std::string resolver, Time notAfter, std::string configID) {
  Certificate c;
  c.Domain = std::move(domain);
  c.Cert = std::move(cert);
  c.Key = std::move(key);
  c.ResolverName = std::move(resolver);
  c.NotAfter = notAfter;
  c.ConfigID = std::move(configID);
  return c;
}

const Time kExpiry{1700000000, 0, 0};  // 2023-11-14T22:13:20Z

TEST(EncodeCertificateJSON, ExactText) {
  const struct {
    Certificate certificate;
    std::string json;
  } cases[] = {
      {Make({"a.example", {"b.example", "c.example"}}, "CERT\n", "KEY\n",
            "prod-http", kExpiry, "abc"),
       R"({"domain":{"main":"a.example","sans":["b.example","c.example"]},)"
       R"("certificate":"Q0VSVAo=","key":"S0VZCg==","resolverName":"prod-http",)"
       R"("NotAfter":"2023-11-14T22:13:20Z","ConfigID":"abc"})"},
      {Make({}, "C", "", "", kExpiry, ""),
       R"({"domain":{},"certificate":"Qw==","resolverName":"",)"
       R"("NotAfter":"2023-11-14T22:13:20Z","ConfigID":""})"},
      {Make({"", {"only.san"}}, "", "K", "r<&>", {1700000000, 250000000, 3600},
            "id"),
       R"({"domain":{"sans":["only.san"]},"key":"Sw==",)"
       R"("resolverName":"r\u003c\u0026\u003e",)"
       R"("NotAfter":"2023-11-14T23:13:20.25+01:00","ConfigID":"id"})"},
  };
  for (const auto& c : cases) {
    auto got = EncodeCertificateJSON(c.certificate);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(c.json, *got);
  }
}

TEST(EncodeCertificateJSON, YearOutOfRangeFails) {
  const Certificate c =
      Make({"a", {}}, "C", "K", "r", {253402300800, 0, 0}, "id");  // year 10000
  // The year is refused after earlier fields have been appended, so finding just this text
  // afterwards proves they were removed.
  std::string out = "kept";
  platform::errors::Error err = AppendCertificateJSON(out, c);
  ASSERT_TRUE(err);
  EXPECT_EQ("unable to write NotAfter: year outside of range [0,9999]",
            err.Message());
  EXPECT_EQ("kept", out);
  EXPECT_FALSE(EncodeCertificateJSON(c).has_value());
}

// Python's json module reads the record back with its keys in order and the
// PEM bytes intact.
TEST(EncodeCertificateJSON, PythonReadsItBack) {
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // Twenty lines of 64 equal letters, A to T, so a lost or swapped line would show.
  for (int line = 0; line < 20; ++line)
    pem += std::string(64, 'A' + line) + "\n";
  pem += "-----END CERTIFICATE-----\n";
  auto got = EncodeCertificateJSON(
      Make({"a.example", {"b.example"}}, pem, pem, "prod-dns", kExpiry, "x"));
  ASSERT_TRUE(got.has_value());
  // Has to live until the command has run, as Python reads both files from it.
  platform::testutil::TempDir scratch;
  const std::string dir = scratch.path() + "/";
  // The unnamed stream closes at the end of the statement, so the file is complete before Python
  // opens it.
  std::ofstream(dir + "cert.json", std::ios::binary) << *got;
  std::ofstream(dir + "cert.pem", std::ios::binary) << pem;
  const std::string command =
      "/usr/bin/python3 -c \"import json,base64,sys; d=sys.argv[1]; "
      "raw=open(d+'cert.json','rb').read(); assert b'\\n' not in raw; "
      "r=json.loads(raw); pem=open(d+'cert.pem','rb').read(); "
      "assert list(r)==['domain','certificate','key','resolverName',"
      "'NotAfter','ConfigID'], list(r); "
      "assert base64.b64decode(r['certificate'])==pem; "
      "assert base64.b64decode(r['key'])==pem; "
      "assert r['domain']=={'main':'a.example','sans':['b.example']}\" " +
      dir;
  // A failed assert makes Python exit with a nonzero status, so zero means that the key order,
  // both Base64 values and the domain all matched.
  EXPECT_EQ(0, std::system(command.c_str()));
}

}  // namespace
}  // namespace acme
