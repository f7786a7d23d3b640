#include "platform/text/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/testutil/pem.h"
#include "platform/testutil/temp_dir.h"

namespace platform::text {
namespace {

// The bytes of text, or "error at N".
std::string Decode(std::string_view text, Base64Blanks blanks) {
  std::string out = "kept:";
  const std::optional<size_t> illegal = AppendDecodedBase64(out, text, blanks);
  if (illegal) {
    EXPECT_EQ("kept:", out) << "a failure leaves out as it was";
    return "error at " + std::to_string(*illegal);
  }
  EXPECT_TRUE(out.starts_with("kept:")) << "decoding appends";
  return out.substr(5);
}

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
      const std::string bytes = Decode(text, Base64Blanks::kLineBreaks);
      std::string encoded;
      AppendBase64(encoded, bytes);
      EXPECT_EQ(text, encoded);
    }
  }
}

// JSON passes over line breaks only; PEM bodies also over spaces and tabs.
// Offsets name the first byte out of place, or the end of a text that stops
// inside a group.
TEST(Base64, BlanksAreTheCallersAndTheRestIsStrict) {
  struct Case {
    std::string text;
    std::string lineBreaks, whitespace;
  } cases[] = {
      {"", "", ""},
      {"QUJD", "ABC", "ABC"},
      {"QU\r\nJD\n", "ABC", "ABC"},
      {"QQ=\n=", "A", "A"},
      {"QR==", "A", "A"},  // unused bits need not be zero
      {"QU JD", "error at 2", "ABC"},
      {"QU\tI=\t", "error at 2", "AB"},
      {"QQ= =", "error at 3", "A"},
      {"QUI= ", "error at 4", "AB"},
      {"Q", "error at 0", "error at 0"},
      {"QUJDQ", "error at 4", "error at 4"},
      {"QQ=", "error at 3", "error at 3"},
      {"QQ=A", "error at 3", "error at 3"},
      {"=QQ=", "error at 0", "error at 0"},
      {"Q===", "error at 1", "error at 1"},
      {"QUJD=", "error at 4", "error at 4"},
      {"QQ==QQ==", "error at 4", "error at 4"},
      {"QUI==", "error at 4", "error at 4"},
      {"QU-_", "error at 2", "error at 2"},
      {"QU\vJD", "error at 2", "error at 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lineBreaks, Decode(c.text, Base64Blanks::kLineBreaks))
        << c.text;
    EXPECT_EQ(c.whitespace, Decode(c.text, Base64Blanks::kWhitespace))
        << c.text;
  }
}

// The decoder's own verdict on the form of the text it decoded: canonical
// only for what AppendBase64 writes (no blank, padded, zero unused bits),
// whichever blanks it passes over, and nothing for text that fails.
TEST(Base64, TheDecodeSaysWhetherTheTextWasCanonical) {
  struct Case {
    std::string text;
    std::optional<bool> canonical;  // nullopt: the text does not decode
    std::string bytes;              // what a text that decodes stands for
  } cases[] = {
      {"", true, ""},
      {"QQ==", true, "A"},
      {"QUI=", true, "AB"},
      {"QUJD", true, "ABC"},
      {"+/8=", true, "\xfb\xff"},
      {"AAAA", true, std::string(3, '\0')},
      {"QUJDREVG", true, "ABCDEF"},
      // Blanks: a line end, a carriage return, between or after the padding.
      {"QU\nJD", false, "ABC"},
      {"QUJD\n", false, "ABC"},
      {"\rQUJD", false, "ABC"},
      {"QQ=\n=", false, "A"},
      {"QUI=\r\n", false, "AB"},
      // Unused bits: every one of the four after one byte, of the two after
      // two bytes.
      {"QR==", false, "A"},
      {"QS==", false, "A"},
      {"QU==", false, "A"},
      {"QY==", false, "A"},
      {"QUJ=", false, "AB"},
      {"QUK=", false, "AB"},
      {"QUI=QUJD", std::nullopt, ""},  // data after the padding
      {"QQ", std::nullopt, ""},        // padding missing
      {"QUI", std::nullopt, ""},
      {"QQ=", std::nullopt, ""},
      {"Q===", std::nullopt, ""},
      {"QU-_", std::nullopt, ""},  // the URL alphabet
      {"QU JD", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.canonical == true, IsCanonicalBase64(c.text));
    std::string out = "kept:";
    bool canonical = !c.canonical.value_or(false);  // the opposite, to see
    const std::optional<size_t> illegal =
        AppendDecodedBase64(out, c.text, Base64Blanks::kLineBreaks, &canonical);
    ASSERT_EQ(c.canonical.has_value(), !illegal.has_value());
    if (!c.canonical) {
      EXPECT_EQ("kept:", out);
      continue;
    }
    EXPECT_EQ(*c.canonical, canonical);
    EXPECT_EQ("kept:" + c.bytes, out);
  }
  // Spaces are blanks only where the caller says so, and never canonical.
  bool canonical = true;
  std::string out;
  ASSERT_FALSE(AppendDecodedBase64(out, "QU JD\t", Base64Blanks::kWhitespace,
                                   &canonical));
  EXPECT_EQ("ABC", out);
  EXPECT_FALSE(canonical);
}

// Random bytes of every length around the fast path's groups, in one line
// (canonical) and in lines (not): the one-pass decode gives the bytes the
// reference decoder gives, and says which form it read.
TEST(Base64, TheOnePassDecodeAgreesWithAReferenceDecoder) {
  std::mt19937 random(11);
  for (size_t length = 0; length <= 200; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string encoded;
    AppendBase64(encoded, bytes);
    std::string lines;
    for (size_t at = 0; at < encoded.size(); at += 64) {
      lines += encoded.substr(at, 64) + "\n";
    }
    for (const auto& [text, wanted] :
         {std::pair<std::string, bool>{encoded, true}, {lines, false}}) {
      if (text.empty() && !wanted) continue;  // no line to break
      SCOPED_TRACE(text);
      // The tests' own decoder, written apart from the one under test.
      const std::string reference = platform::testutil::DecodeBase64(text);
      ASSERT_EQ(bytes, reference) << "the reference itself";
      std::string out;
      bool canonical = !wanted;
      ASSERT_FALSE(AppendDecodedBase64(out, text, Base64Blanks::kLineBreaks,
                                       &canonical));
      EXPECT_EQ(reference, out);
      EXPECT_EQ(wanted, canonical);
    }
  }
}

// PEM bodies break their text every 64 symbols; the decoder takes its fast
// path again after each break, and a break inside a group changes nothing.
TEST(Base64, BrokenLinesDecodeLikeOneLine) {
  std::mt19937 random(7);
  for (size_t length : {0u, 1u, 2u, 47u, 48u, 49u, 1000u, 1001u, 1002u}) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string encoded;
    AppendBase64(encoded, bytes);
    for (size_t width : {1u, 3u, 64u, 76u}) {
      std::string broken;
      for (size_t at = 0; at < encoded.size(); at += width) {
        broken += encoded.substr(at, width) + "\r\n";
      }
      EXPECT_EQ(bytes, Decode(broken, Base64Blanks::kLineBreaks))
          << length << " bytes in lines of " << width;
    }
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
    EXPECT_EQ(bytes, Decode(encoded, Base64Blanks::kLineBreaks));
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
}  // namespace platform::text
