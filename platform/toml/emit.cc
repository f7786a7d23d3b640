/*
 * Renders a mapping tree as TOML text by recursion, appending to one string. Each table writes its
 * plain values first and then descends into its sub-mappings, with a shared path vector holding
 * the keys that lead to the current table. Keys and texts go through the same quoting.
 */
#include "platform/toml/emit.h"

#include <string_view>
#include <vector>

#include "platform/text/utf8.h"

namespace platform::toml {
namespace {

constexpr size_t kIndentStep = 2;

using platform::text::CodePoint;
using platform::text::DecodeUTF8;

// A basic string. Control characters other than tab, line feed and carriage
// return (DEL included) would make the file invalid, so they become \u
// escapes; so do bytes that are not UTF-8, which TOML cannot hold raw.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    const CodePoint c = DecodeUTF8(text, pos);
    // An invalid byte is switched on a number that no case matches, so it falls to the default
    // branch.
    switch (c.valid ? c.value : 0xFFFFFFFF) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (!c.valid || c.value < 0x20 || c.value == 0x7F) {
          out += "\\u00";
          out += "0123456789ABCDEF"[(c.value >> 4) & 0xF];
          out += "0123456789ABCDEF"[c.value & 0xF];
        } else {
          out.append(text.substr(pos, c.size));
        }
    }
    pos += c.size;
  }
  out += '"';
  return out;
}

// The empty key is not bare, so KeyText writes it as "".
bool IsBareKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool bare = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!bare) return false;
  }
  return true;
}

std::string KeyText(std::string_view key) {
  return IsBareKey(key) ? std::string(key) : Quoted(key);
}

// Must not be given a Mapping: whatever is not a text, flag or integer is read as a TextList, and
// std::get throws on another type. WriteTable keeps mappings away from here.
std::string ValueText(const Node& node) {
  if (const auto* text = std::get_if<std::string>(&node.value)) {
    return Quoted(*text);
  }
  if (const auto* flag = std::get_if<bool>(&node.value)) {
    return *flag ? "true" : "false";
  }
  if (const auto* number = std::get_if<int64_t>(&node.value)) {
    return std::to_string(*number);
  }
  std::string out = "[";
  const TextList& list = std::get<TextList>(node.value);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i != 0) out += ", ";
    out += Quoted(list[i]);
  }
  out += ']';
  return out;
}

// Writes the key lines of a table at path, then its
// sub-tables, each after its own header.
void WriteTable(std::string& out, const Mapping& table,
                std::vector<std::string>& path) {
  const std::string keyIndent(path.size() * kIndentStep, ' ');
  for (const Entry& entry : table) {
    // Left for the second loop, because a key line written after a sub-table's header would belong
    // to that sub-table.
    if (std::holds_alternative<Mapping>(entry.value.value)) continue;
    out +=
        keyIndent + KeyText(entry.key) + " = " + ValueText(entry.value) + '\n';
  }
  for (const Entry& entry : table) {
    const auto* sub = std::get_if<Mapping>(&entry.value.value);
    if (sub == nullptr) continue;
    // Parts are stored already quoted, so a key such as a.b stays one part when the path is joined
    // with dots. The header uses keyIndent, computed before this push, and so stands level with
    // the parent's keys.
    path.push_back(KeyText(entry.key));
    out += keyIndent + '[';
    for (size_t i = 0; i < path.size(); ++i) {
      if (i != 0) out += '.';
      out += path[i];
    }
    out += "]\n";
    WriteTable(out, *sub, path);
    // Restores the path, so that the next sibling's header does not carry this key.
    path.pop_back();
  }
}

}  // namespace

std::string Emit(const Mapping& document) {
  std::string out;
  std::vector<std::string> path;
  WriteTable(out, document, path);
  return out;
}

}  // namespace platform::toml
