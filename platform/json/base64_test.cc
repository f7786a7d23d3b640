#include "platform/json/base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/testutil/temp_dir.h"

namespace platform::json {
namespace {

TEST(Base64, CanonicalIsExactlyWhatTheEncoderWrites) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},        {"QQ==", true},    {"QUI=", true},  {"QUJD", true},
      {"+/8=", true},    {"QR==", false},  // unused bits set
      {"QUJ=", false},                     // unused bits set
      {"QUJDQ", false},                    // not whole groups
      {"QQ", false},                       // padding missing
      {"QU\nJD", false}, {"QUJD\n", false}, {"Q===", false}, {"====", false},
      {"QQ=A", false},   {"Q-_D", false},  // the URL alphabet
  };
  for (const auto& [text, canonical] : cases) {
    EXPECT_EQ(canonical, IsCanonicalBase64(text)) << text;
    // Whatever passes decodes and encodes back to itself.
    if (canonical) {
      std::string encoded;
      AppendBase64(encoded, DecodeBase64(text).value());
      EXPECT_EQ(text, encoded);
    }
  }
}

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

// Python's base64 module judges the encoding of every length up to 3 groups
// past a block and every byte value.
TEST(Base64, EncodingMatchesPython) {
  std::string lines;
  for (int length = 0; length <= 40; ++length) {
    std::string bytes;
    for (int k = 0; k < length; ++k) {
      bytes += static_cast<char>((k * 37 + length * 11) & 0xFF);
    }
    std::string hex;
    for (unsigned char c : bytes) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[c >> 4];
      hex += kHex[c & 0xF];
    }
    std::string encoded;
    AppendBase64(encoded, bytes);
    auto back = DecodeBase64(encoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(bytes, *back);
    lines += hex + " " + encoded + "\n";
  }
  platform::testutil::TempDir scratch;
  const std::string path = scratch.file("base64_cases.txt");
  std::ofstream(path) << lines;
  const std::string script =
      "import base64,sys\n"
      "for line in open(sys.argv[1]):\n"
      "  h, _, e = line.rstrip('\\n').partition(' ')\n"
      "  assert base64.b64encode(bytes.fromhex(h)).decode() == e, line\n";
  const std::string command = "/usr/bin/python3 -c \"$SCRIPT\" " + path;
  setenv("SCRIPT", script.c_str(), 1);
  EXPECT_EQ(0, std::system(command.c_str()));
}

}  // namespace
}  // namespace platform::json
