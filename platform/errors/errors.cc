#include "platform/errors/errors.h"

#include <cstdint>

#include "platform/errors/messages.h"
#include "platform/text/utf8.h"

namespace platform::errors {

const std::string& Error::Message() const {
  static const std::string kEmpty;
  return node_ ? node_->message : kEmpty;
}

Error Error::Cause() const { return node_ ? Error(node_->cause) : Error(); }

Error New(std::string message) {
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(message), nullptr}));
}

Error Wrap(std::string_view phrase, const Error& cause) {
  std::string message(phrase);
  message += ": ";
  message += cause.Message();
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(message), cause.node_}));
}

Error Describe(std::string_view phrase, const Error& cause) {
  std::string message(phrase);
  message += ": ";
  message += cause.Message();
  return New(std::move(message));
}

Error Describe(const Error& kind, const Error& cause) {
  std::string message = kind.Message();
  message += ": ";
  message += cause.Message();
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(message), kind.node_}));
}

bool Is(const Error& err, const Error& target) {
  for (Error e = err; e; e = e.Cause()) {
    if (e == target) return true;
  }
  return !err && !target;
}

const Error& EndOfStream() {
  static const Error kEndOfStream = New<Msg::kEndOfStream>();
  return kEndOfStream;
}

const Error& UnexpectedEOF() {
  static const Error kUnexpectedEOF = New<Msg::kUnexpectedEOF>();
  return kUnexpectedEOF;
}

namespace {

// Printable outside ASCII: everything but the C1 controls, format and
// separator characters that are commonly invisible, and non-characters.
bool IsPrintableNonASCII(char32_t cp) {
  if (cp < 0xA0) return false;
  if (cp == 0xAD || cp == 0x61C || cp == 0x180E) return false;
  if (cp >= 0x2000 && cp <= 0x200F) return cp < 0x200B;
  if (cp >= 0x2028 && cp <= 0x202F) return false;
  if (cp >= 0x205F && cp <= 0x206F) return false;
  if (cp == 0x3000 || cp == 0xFEFF) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;
  if (cp >= 0xF0000) return false;
  return true;
}

void AppendHex(std::string& out, char prefix, uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kHex[(value >> shift) & 0xF];
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto [cp, len] = platform::text::DecodeRune(text, i);
    if (len == 0) {
      AppendHex(out, 'x', static_cast<uint8_t>(text[i]), 2);
      ++i;
      continue;
    }
    // clang-format off
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      // clang-format on
      default:
        if (cp < 0x80) {
          if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
          } else {
            AppendHex(out, 'x', cp, 2);
          }
        } else if (IsPrintableNonASCII(cp)) {
          out.append(text.substr(i, len));
        } else if (cp < 0x10000) {
          AppendHex(out, 'u', cp, 4);
        } else {
          AppendHex(out, 'U', cp, 8);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace platform::errors
