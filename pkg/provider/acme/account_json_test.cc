/*
 * Pins the encoder's output byte for byte: member order, omitted empty members, null as against
 * empty, and escaped characters. A second test covers the raw binding, once as the literal null
 * and once as text that ends too early.
 */
#include "pkg/provider/acme/account_json.h"

#include <gtest/gtest.h>

#include <string>

namespace provider::acme {
namespace {

TEST(EncodeAccountJSON, ExactText) {
  RegistrationRecord full;
  full.Body.Status = "valid";
  full.Body.Contact = {"mailto:a@example.com", "mailto:b@example.com"};
  full.Body.TermsOfServiceAgreed = true;
  full.Body.Orders = "https://ca.example/orders?a=1&b=2";
  full.Body.OnlyReturnExisting = true;
  full.Body.ExternalAccountBinding =
      "{\n  \"protected\" : \"a<b\",\n  \"payload\": \"\\u0041 x\",\n"
      "  \"signature\": [1, 2]\n}";
  full.URI = "https://ca.example/acct/1";

  // Setting the members to their defaults must give the same result as leaving them alone: a body
  // of {}.
  RegistrationRecord emptyBody;
  emptyBody.Body.Contact = {};
  emptyBody.Body.TermsOfServiceAgreed = false;

  RegistrationRecord uriOnly;
  uriOnly.URI = "u";

  // In the third case the bytes 00 FF 10 become AP8Q, with no padding because there are exactly
  // three. The explicit length 3 is needed there, or the string would end at its leading NUL.
  const struct {
    Account account;
    std::string json;
  } cases[] = {
      {{"a@example.com", std::nullopt, std::nullopt, "4096"},
       R"({"Email":"a@example.com","Registration":null,"PrivateKey":null,)"
       R"("KeyType":"4096"})"},
      {{"", std::nullopt, std::string(), ""},
       R"({"Email":"","Registration":null,"PrivateKey":"","KeyType":""})"},
      {{"<a>&b", emptyBody, std::string("\x00\xff\x10", 3), "RSA4096"},
       R"({"Email":"\u003ca\u003e\u0026b","Registration":{"body":{}},)"
       R"("PrivateKey":"AP8Q","KeyType":"RSA4096"})"},
      {{"x", uriOnly, std::nullopt, ""},
       R"({"Email":"x","Registration":{"body":{},"uri":"u"},)"
       R"("PrivateKey":null,"KeyType":""})"},
      {{"x", full, std::nullopt, ""},
       R"({"Email":"x","Registration":{"body":{"status":"valid",)"
       R"("contact":["mailto:a@example.com","mailto:b@example.com"],)"
       R"("termsOfServiceAgreed":true,)"
       R"("orders":"https://ca.example/orders?a=1\u0026b=2",)"
       R"("onlyReturnExisting":true,"externalAccountBinding":)"
       R"({"protected":"a\u003cb","payload":"\u0041 x","signature":[1,2]}},)"
       R"("uri":"https://ca.example/acct/1"},"PrivateKey":null,"KeyType":""})"},
  };
  for (const auto& c : cases) {
    auto got = EncodeAccountJSON(c.account);
    // This has to stop the test on failure, since the next check dereferences got.
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(c.json, *got);
  }
}

TEST(EncodeAccountJSON, BindingKeepsNullAndFailsWhenNotJSON) {
  RegistrationRecord registration;
  registration.Body.ExternalAccountBinding = "null";
  std::string out;
  // An Error is true when it holds a failure, so false means the text was written.
  EXPECT_FALSE(AppendRegistrationRecordJSON(out, registration));
  EXPECT_EQ(R"({"body":{"externalAccountBinding":null}})", out);

  // The object breaks off after its colon. The failure must pass through both functions, with the
  // prefix that the inner one adds.
  registration.Body.ExternalAccountBinding = "{\"a\":";
  auto got = EncodeAccountJSON(Account{"", registration, std::nullopt, ""});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ("invalid externalAccountBinding: unexpected end of JSON input",
            got.error().Message());
}

}  // namespace
}  // namespace provider::acme
