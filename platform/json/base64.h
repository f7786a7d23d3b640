// JSON byte strings: padded standard Base64 text, decoded with the JSON
// reader's message, or kept as the text itself when it is canonical.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "platform/errors/errors.h"

namespace platform::json {

// Decodes padded Base64. Line feeds and carriage returns anywhere are ignored;
// any other byte outside the alphabet, a missing or misplaced '=', or data
// after the padding fails with the offset of the offending byte. Unused bits
// of the last group need not be zero.
platform::errors::Result<std::string> DecodeBase64(std::string_view text);
// The same into out, whose earlier content is replaced (its buffer reused).
// When the text decodes and canonical is given, it is set to whether the
// text is canonical (platform::text::IsCanonicalBase64), found in the same
// pass.
platform::errors::Error DecodeBase64Into(std::string_view text,
                                         std::string& out,
                                         bool* canonical = nullptr);

// A byte string read from Base64 text, kept as a view of that text when it
// is already in the form platform::text::AppendBase64 writes: then the text
// goes out again unchanged, without a decode and an encode. Otherwise it
// holds the bytes. It may also be absent; it takes no more room than an
// optional string.
class Base64Bytes {
 public:
  Base64Bytes() = default;  // absent
  // canonical must pass platform::text::IsCanonicalBase64 and outlive the
  // value.
  static Base64Bytes FromText(std::string_view canonical);
  static Base64Bytes FromBytes(std::string bytes);

  bool has_value() const { return value_.index() != 0; }
  explicit operator bool() const { return has_value(); }
  bool IsText() const { return value_.index() == 1; }
  // The bytes, decoded into scratch when the value is a view of text; empty
  // when absent.
  std::string_view Decoded(std::string& scratch) const;
  // The canonical Base64 text, encoded into scratch when the value holds
  // bytes; empty when absent.
  std::string_view Encoded(std::string& scratch) const;

 private:
  std::variant<std::monostate, std::string_view, std::string> value_;
};

}  // namespace platform::json
