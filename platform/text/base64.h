// Standard Base64 (RFC 4648: the alphabet with + and /, padded with =), the
// one codec behind JSON byte strings and PEM bodies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Appends the encoding of bytes, without line breaks.
void AppendBase64(std::string& out, std::string_view bytes);

// Whether text is exactly what AppendBase64 gives for some bytes: the
// standard alphabet, padded, no line breaks, zero unused bits.
bool IsCanonicalBase64(std::string_view text);

// The bytes a decoder passes over wherever they stand.
enum class Base64Blanks {
  kLineBreaks,  // \n and \r, as in JSON
  kWhitespace,  // \n, \r, space and tab, as in PEM bodies
};

// Decodes padded Base64 onto the end of out. Besides the blanks, only the
// alphabet may stand before the padding: one '=' after three symbols of the
// last group, two after two, and nothing but blanks after it. Unused bits of
// the last group need not be zero. Gives the offset of the first byte out of
// place (the text's length when it ends inside a group), with out as it was;
// nullopt when the whole text decoded. When the text decodes and canonical is
// given, it is set to IsCanonicalBase64(text), found in the same pass: no
// blank anywhere and zero unused bits.
std::optional<size_t> AppendDecodedBase64(std::string& out,
                                          std::string_view text,
                                          Base64Blanks blanks,
                                          bool* canonical = nullptr);

}  // namespace platform::text
