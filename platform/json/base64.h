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

// A byte string read from Base64 text, kept in the form it came in when
// that is already the form AppendBase64 writes: then the text goes out again
// unchanged, without a decode and an encode. Other text is kept decoded.
class Base64Bytes {
 public:
  // canonical must pass IsCanonicalBase64. With borrow, only a view is kept
  // and the text must outlive the value; otherwise it is copied.
  static Base64Bytes FromText(std::string_view canonical, bool borrow);
  static Base64Bytes FromBytes(std::string bytes);

  // The bytes, decoded into scratch when they are kept as text.
  std::string_view Decoded(std::string& scratch) const;
  // The canonical Base64 text, encoded into scratch when the bytes are kept.
  std::string_view Encoded(std::string& scratch) const;
  bool IsText() const { return form_ != Form::kBytes; }

 private:
  enum class Form { kBorrowedText, kOwnedText, kBytes };
  std::string_view Text() const;

  Form form_ = Form::kBytes;
  std::string_view borrowed_;
  std::string owned_;  // copied text or decoded bytes
};

}  // namespace platform::json
