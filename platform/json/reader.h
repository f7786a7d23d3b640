// A strict pull reader over one JSON document (RFC 8259): values are handed
// out one at a time with their raw text, without building a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace platform::json {

using platform::errors::Error;
using platform::errors::Result;

enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

// "null", "bool", "number", "string", "array", "object".
std::string_view KindName(Kind kind);

// Containers may nest this deep; deeper input fails instead of exhausting
// memory or the stack.
inline constexpr size_t kMaxDepth = 10000;

// Walks the document front to back. Every read skips the white space before
// its value. Failures say what was expected and at which byte offset.
class Reader {
 public:
  explicit Reader(std::string_view document) : doc_(document) {}

  // The kind of the next value, judged by its first byte; nothing is consumed
  // but white space.
  Result<Kind> Peek();

  Error ReadNull();
  Result<bool> ReadBool();
  // The number's text, checked against the grammar.
  Result<std::string_view> ReadNumber();
  // The decoded text: escapes resolved, each invalid UTF-8 byte and each lone
  // surrogate replaced by U+FFFD. The view points into the document when
  // nothing needed decoding, else into a buffer that the next ReadString
  // reuses; inDocument, when given, is set to say which.
  Result<std::string_view> ReadString(bool* inDocument = nullptr);

  // Objects: BeginObject, then NextMember until it gives false; after each
  // true the member's value must be read or skipped. The name is decoded like
  // ReadString, into a buffer of its own.
  Error BeginObject();
  Result<bool> NextMember(std::string_view& name);
  // Arrays: BeginArray, then NextElement until it gives false.
  Error BeginArray();
  Result<bool> NextElement();

  // Checks one whole value of any kind and gives its exact text.
  Result<std::string_view> Skip();
  // Only white space may follow the top-level value.
  Error Finish();

  size_t Offset() const { return pos_; }

 private:
  void SkipSpace();
  Error Unexpected(std::string_view context) const;
  Error Literal(std::string_view word);
  Result<std::string_view> ScanString(std::string& buffer, bool decode,
                                      bool* inDocument = nullptr);
  Error ScanEscape(std::string& buffer, bool decode);
  Error ExpectMemberName(std::string_view* name, bool decode);
  Result<bool> AdvanceMember(std::string_view* name, bool decode);
  // Steps into an object or array opened by the character open.
  Error BeginContainer(char open, std::string_view context);
  // Steps past a separating comma, or the closing character (giving false).
  Result<bool> AdvanceInContainer(char close, std::string_view afterItem);

  std::string_view doc_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  bool containerJustOpened_ = false;
  std::string stringBuffer_;
  std::string nameBuffer_;
};

// Whether text is one complete, valid JSON document.
Error Validate(std::string_view document);

}  // namespace platform::json
