#include "platform/crypto/uri.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::crypto {
namespace {

TEST(UriReferenceTest, AcceptsReferences) {
  const char* const accepted[] = {
      "https://example.com",
      "https://example.com/",
      "https://user:secret@example.com:8443/a/b;c?x=1&y=%2F#frag/?",
      "http://192.0.2.1/",
      "http://[2001:db8::1]:80/",
      "http://[::]/",
      "http://[::ffff:192.0.2.1]/",
      "http://[1:2:3:4:5:6:7:8]/",
      "http://[1:2:3:4:5:6:192.0.2.1]/",
      "http://[1::]/",
      "http://[v1.fe80::a+b]/",
      "http://example.com:/",
      "http://@example.com",
      "file:///etc/hosts",
      "mailto:ops@example.com",
      "urn:uuid:6e8bc430-9c3a-11d9-9669-0800200c9a66",
      "spiffe://cluster.local/ns/default/sa/web",
      "a+b-c.d:rest",
      "this:that/x",
      "",
      "relative/path",
      "/absolute/path",
      "//example.com/path",
      "?query",
      "#fragment",
      "path/with:colon",
      "./this:that",
      "%41%7e",
      "!$&'()*+,;=",
  };
  for (const char* uri : accepted) {
    EXPECT_EQ(nullptr, UriReferenceFault(uri)) << uri;
  }
}

TEST(UriReferenceTest, RefusesWhatTheSyntaxDoesNot) {
  const struct {
    std::string uri;
    std::string fault;
  } refused[] = {
      {"1http://example.com", "invalid scheme"},
      {":no-scheme", "invalid scheme"},
      {"ht_tp://example.com", "invalid scheme"},
      {"http://exa mple.com/", "invalid host"},
      {"http://example.com:80:81/", "invalid port"},
      {"http://example.com:8a/", "invalid port"},
      {"http://a@b@example.com/", "invalid host"},
      {"http://us[er@example.com/", "invalid user information"},
      {"http://[2001:db8::1/", "invalid IP literal"},
      {"http://[2001:db8::1]x/", "invalid host"},
      {"http://[2001:db8:::1]/", "invalid IP literal"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IP literal"},
      {"http://[1:2:3:4:5:6:7]/", "invalid IP literal"},
      {"http://[1:2:3:4::5:6:7:8]/", "invalid IP literal"},
      {"http://[12345::]/", "invalid IP literal"},
      {"http://[::192.0.2.256]/", "invalid IP literal"},
      {"http://[::192.0.02.1]/", "invalid IP literal"},
      {"http://[192.0.2.1::]/", "invalid IP literal"},
      {"http://[v.abc]/", "invalid IP literal"},
      {"http://[v1.]/", "invalid IP literal"},
      {"http://[example.com]/", "invalid IP literal"},
      {"http://ex%2gample.com/", "invalid percent-escape"},
      {"http://us%er@example.com/", "invalid percent-escape"},
      {"http://example.com/%", "invalid percent-escape"},
      {"http://example.com/%4", "invalid percent-escape"},
      {"http://example.com/%zz", "invalid percent-escape"},
      {"http://example.com/a b", "invalid character in path"},
      {"http://example.com/a[b]", "invalid character in path"},
      {"http://example.com/\xC3\xA9", "invalid character in path"},
      {"http://example.com/a\"b", "invalid character in path"},
      {"http://example.com/a\\b", "invalid character in path"},
      {"http://example.com/?a b", "invalid character in query"},
      {"http://example.com/?a#b#c", "invalid character in fragment"},
      {"http://example.com/#a b", "invalid character in fragment"},
      {std::string("http://example.com/\0", 20), "invalid character in path"},
  };
  for (const auto& c : refused) {
    const char* fault = UriReferenceFault(c.uri);
    EXPECT_EQ(c.fault, fault == nullptr ? "" : fault) << c.uri;
  }
}

}  // namespace
}  // namespace platform::crypto
