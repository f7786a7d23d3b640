#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::text {
namespace {

// The edges of each sequence length, and the forms that look like UTF-8
// but are not: overlong, surrogates, past U+10FFFF, cut short.
TEST(Utf8Test, DecodesValidSequencesAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    char32_t value;
    size_t size;  // 0: invalid
  };
  const Case cases[] = {
      {std::string(1, '\0'), 0, 1},
      {"A", 'A', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xE2\x82\xAC rest", 0x20AC, 3},
      {"\x80", 0, 0},              // a continuation byte first
      {"\xBF", 0, 0},              // another
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xC1\xBF", 0, 0},          // overlong 0x7F
      {"\xE0\x9F\xBF", 0, 0},      // overlong 0x7FF
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong 0xFFFF
      {"\xED\xA0\x80", 0, 0},      // a high surrogate
      {"\xED\xBF\xBF", 0, 0},      // a low surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // U+110000
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x82", 0, 0},  // cut short
      {"\xC3", 0, 0},
      {"\xC3(x", 0, 0},  // an ASCII byte where a continuation belongs
      {"\xF0\x90\x80(", 0, 0},
  };
  for (const Case& c : cases) {
    const Rune rune = DecodeRune(c.bytes, 0);
    EXPECT_EQ(c.size, rune.size) << testing::PrintToString(c.bytes);
    if (c.size != 0) {
      EXPECT_EQ(c.value, rune.value) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(Utf8Test, DecodesAtAPositionWithinTheText) {
  const std::string text = "a\xC3\xA9\xE2\x82";
  EXPECT_EQ(1u, DecodeRune(text, 0).size);
  EXPECT_EQ(char32_t{0xE9}, DecodeRune(text, 1).value);
  EXPECT_EQ(2u, DecodeRune(text, 1).size);
  EXPECT_EQ(0u, DecodeRune(text, 2).size);  // inside a sequence
  EXPECT_EQ(0u, DecodeRune(text, 3).size);  // cut short by the end
}

TEST(Utf8Test, DecodeUtf8StepsOverABrokenByte) {
  const std::string text = "\xFF\xC3\xA9";
  const CodePoint broken = DecodeUTF8(text, 0);
  EXPECT_FALSE(broken.valid);
  EXPECT_EQ(char32_t{0xFF}, broken.value);
  EXPECT_EQ(1u, broken.size);
  const CodePoint accented = DecodeUTF8(text, 1);
  EXPECT_TRUE(accented.valid);
  EXPECT_EQ(char32_t{0xE9}, accented.value);
  EXPECT_EQ(2u, accented.size);
}

TEST(Utf8Test, AppendsEachLength) {
  struct Case {
    char32_t value;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendRune(out, c.value);
    EXPECT_EQ("x" + c.bytes, out) << std::hex << uint32_t{c.value};
  }
}

}  // namespace
}  // namespace platform::text
