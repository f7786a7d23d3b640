// Standard Base64 (RFC 4648 alphabet with + and /, padded with =).
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::json {

// Appends the encoding of bytes, without line breaks.
void AppendBase64(std::string& out, std::string_view bytes);

// Decodes padded Base64. Line feeds and carriage returns anywhere are ignored;
// any other byte outside the alphabet, a missing or misplaced '=', or data
// after the padding fails with the offset of the offending byte. Unused bits
// of the last group need not be zero.
platform::errors::Result<std::string> DecodeBase64(std::string_view text);
// The same into out, whose earlier content is replaced (its buffer reused).
platform::errors::Error DecodeBase64Into(std::string_view text,
                                         std::string& out);

// Whether text is exactly what AppendBase64 gives for some bytes: the
// standard alphabet, padded, no line breaks, zero unused bits.
bool IsCanonicalBase64(std::string_view text);

// A byte string read from Base64 text, kept as a view of that text when it
// is already in the form AppendBase64 writes: then the text goes out again
// unchanged, without a decode and an encode. Otherwise it holds the bytes.
class Base64Bytes {
 public:
  // canonical must pass IsCanonicalBase64 and outlive the value.
  static Base64Bytes FromText(std::string_view canonical);
  static Base64Bytes FromBytes(std::string bytes);

  // The bytes, decoded into scratch when the value is a view of text.
  std::string_view Decoded(std::string& scratch) const;
  // The canonical Base64 text, encoded into scratch when the value holds
  // bytes.
  std::string_view Encoded(std::string& scratch) const;
  bool IsText() const { return isText_; }

 private:
  bool isText_ = false;
  std::string_view text_;
  std::string bytes_;
};

}  // namespace platform::json
