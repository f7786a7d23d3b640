/*
 * Checks the JSON Base64 decoder and the byte string value with tables of texts, expected bytes
 * and exact error messages. The decoder is tried through both entry points, which must agree on
 * the bytes. The value is tried in its text, bytes and absent forms, with a used scratch buffer to
 * show that old content is replaced.
 */
#include "platform/json/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::json {
namespace {

TEST(Base64, Decodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"+/8=", "\xfb\xff"},
      {"AA==", std::string(1, '\0')},
      {"QU\r\nJD\n", "ABC"},  // line breaks are ignored anywhere
      {"QQ=\n=", "A"},
      {"QR==", "A"},  // unused bits need not be zero
  };
  for (const auto& [text, bytes] : cases) {
    auto got = DecodeBase64(text);
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().Message();
    EXPECT_EQ(bytes, *got) << text;
  }
}

// The offset depends on what is wrong. A group cut short without padding is reported at its first
// byte, so QUJDQ gives 4, where the second group starts. A missing second '=' is reported where it
// should stand, so QQ= gives 3, the end of the text.
TEST(Base64, RefusesBadText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Q", "illegal base64 data at input byte 0"},
      {"QUJDQ", "illegal base64 data at input byte 4"},
      {"QQ", "illegal base64 data at input byte 0"},
      {"QQ=", "illegal base64 data at input byte 3"},
      {"QQ=A", "illegal base64 data at input byte 3"},
      {"=QQ=", "illegal base64 data at input byte 0"},
      {"Q===", "illegal base64 data at input byte 1"},
      {"QUJD=", "illegal base64 data at input byte 4"},
      {"QQ==QQ==", "illegal base64 data at input byte 4"},
      {"QU I=", "illegal base64 data at input byte 2"},
      {"QU-_", "illegal base64 data at input byte 2"},
  };
  for (const auto& [text, message] : cases) {
    auto got = DecodeBase64(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(message, got.error().Message()) << text;
  }
}

// Either form gives the same bytes and the same text.
TEST(Base64Bytes, BothFormsGiveTheSameBytes) {
  // 32 bytes are ten groups of three and two over, so the text has 11 groups of four, 44
  // characters, with one '=' at the end.
  const std::string bytes = "a byte string of 32 bytes, then\xff";
  ASSERT_EQ(32u, bytes.size());
  const std::string text = "YSBieXRlIHN0cmluZyBvZiAzMiBieXRlcywgdGhlbv8=";
  for (const Base64Bytes& value :
       {Base64Bytes::FromText(text), Base64Bytes::FromBytes(bytes)}) {
    SCOPED_TRACE(value.IsText() ? "text" : "bytes");
    std::string scratch = "earlier content";
    EXPECT_EQ(bytes, value.Decoded(scratch));
    EXPECT_EQ(text, value.Encoded(scratch));
  }
  std::string scratch;
  const Base64Bytes absent;
  EXPECT_FALSE(absent.has_value());
  EXPECT_EQ("", absent.Decoded(scratch));
  EXPECT_EQ("", absent.Encoded(scratch));
}

// The one pass that decodes also says whether the text was canonical; a
// failure says nothing of it.
TEST(Base64, DecodeIntoSaysWhetherTheTextWasCanonical) {
  const struct {
    std::string text;
    bool canonical;
  } cases[] = {
      {"", true},          {"QUJD", true},
      {"QQ==", true},      {"QR==", false},  // unused bits set
      {"QU\r\nJD", false},                   // line breaks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "earlier content";
    // Starts as the opposite of what is expected, so the check passes only if the call really sets
    // it.
    bool canonical = !c.canonical;
    ASSERT_FALSE(DecodeBase64Into(c.text, out, &canonical));
    EXPECT_EQ(c.canonical, canonical);
    EXPECT_EQ(*DecodeBase64(c.text), out);
  }
  std::string out = "earlier content";
  bool canonical = true;
  EXPECT_EQ("illegal base64 data at input byte 2",
            DecodeBase64Into("QU-_", out, &canonical).Message());
  // The earlier content is gone even though the decode failed, and the first group, which holds
  // the bad byte, added nothing.
  EXPECT_EQ("", out);
}

}  // namespace
}  // namespace platform::json
