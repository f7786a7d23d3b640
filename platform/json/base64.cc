/*
 * Wraps the shared Base64 routines for JSON use. A refused byte becomes an error that gives its
 * offset in the text, and a byte string value holds nothing, a view of text or owned bytes in one
 * variant. Its accessors return the held form as it is and convert the other form into the
 * caller's scratch.
 */
#include "platform/json/base64.h"

#include "platform/text/base64.h"

namespace platform::json {

namespace errors = platform::errors;
namespace text = platform::text;

errors::Result<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  if (errors::Error err = DecodeBase64Into(text, out)) {
    return errors::Fail(err);
  }
  return out;
}

errors::Error DecodeBase64Into(std::string_view text, std::string& out,
                               bool* canonical) {
  out.clear();
  // The parameter text does not hide the namespace alias here: a name before :: is looked up only
  // among namespaces and types.
  const std::optional<size_t> illegal = text::AppendDecodedBase64(
      out, text, text::Base64Blanks::kLineBreaks, canonical);
  if (!illegal) return {};
  return errors::New("illegal base64 data at input byte " +
                     std::to_string(*illegal));
}

Base64Bytes Base64Bytes::FromText(std::string_view canonical) {
  Base64Bytes value;
  value.value_ = canonical;
  return value;
}

Base64Bytes Base64Bytes::FromBytes(std::string bytes) {
  Base64Bytes value;
  value.value_ = std::move(bytes);
  return value;
}

// The result points into this value or into scratch, so it is good only while both stay unchanged.
std::string_view Base64Bytes::Decoded(std::string& scratch) const {
  if (const auto* bytes = std::get_if<std::string>(&value_)) return *bytes;
  const auto* text = std::get_if<std::string_view>(&value_);
  if (text == nullptr) return {};
  // Canonical text always decodes.
  scratch.clear();
  text::AppendDecodedBase64(scratch, *text, text::Base64Blanks::kLineBreaks);
  return scratch;
}

std::string_view Base64Bytes::Encoded(std::string& scratch) const {
  if (const auto* text = std::get_if<std::string_view>(&value_)) return *text;
  const auto* bytes = std::get_if<std::string>(&value_);
  if (bytes == nullptr) return {};
  scratch.clear();
  text::AppendBase64(scratch, *bytes);
  return scratch;
}

}  // namespace platform::json
