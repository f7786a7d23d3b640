#include "platform/yaml/emit.h"

#include <string_view>

#include "platform/text/utf8.h"
#include "platform/yaml/style.h"

namespace platform::yaml {

using platform::text::CodePoint;
using platform::text::DecodeUTF8;

namespace {

constexpr size_t kFoldColumn = 80;
constexpr size_t kIndentStep = 2;

// The document being written, with the column (in characters) where the
// next character lands, which folding needs.
struct Output {
  std::string bytes;
  size_t column = 0;

  void Put(std::string_view text) {
    for (char c : text) {
      if (c == '\n') {
        column = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column;
      }
    }
    bytes.append(text);
  }
  void Put(char c) { Put(std::string_view(&c, 1)); }
  void Indent(size_t width) { Put(std::string(width, ' ')); }
  void EndLine() {
    if (!bytes.empty() && bytes.back() != '\n') Put('\n');
  }
  // Continues the current text on a new line at the given indentation.
  void Fold(size_t indent) {
    Put('\n');
    Indent(indent);
  }
  bool PastFoldColumn() const { return column > kFoldColumn; }
};

struct Escape {
  char32_t character;
  std::string_view text;
};
constexpr Escape kEscapes[] = {
    {0x00, "\\0"}, {0x07, "\\a"},   {0x08, "\\b"},   {0x09, "\\t"},
    {0x0A, "\\n"}, {0x0B, "\\v"},   {0x0C, "\\f"},   {0x0D, "\\r"},
    {0x1B, "\\e"}, {'"', "\\\""},   {'\\', "\\\\"},  {0x85, "\\N"},
    {0xA0, "\\_"}, {0x2028, "\\L"}, {0x2029, "\\P"},
};

std::string EscapeOf(char32_t c) {
  for (const Escape& e : kEscapes) {
    if (e.character == c) return std::string(e.text);
  }
  const auto [prefix, digits] = c <= 0xFF     ? std::pair{"\\x", 2}
                                : c <= 0xFFFF ? std::pair{"\\u", 4}
                                              : std::pair{"\\U", 8};
  std::string out = prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += "0123456789ABCDEF"[(c >> shift) & 0xF];
  }
  return out;
}

bool SpaceAt(std::string_view text, size_t pos) {
  return pos < text.size() && text[pos] == ' ';
}

// Plain and single-quoted texts fold only at a lone space: the reader turns
// the line break back into that one space and would drop any others.
void WritePlain(Output& out, std::string_view text, size_t indent,
                bool mayFold) {
  bool afterSpace = false;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == ' ') {
      if (mayFold && !afterSpace && out.PastFoldColumn() &&
          !SpaceAt(text, pos + 1)) {
        out.Fold(indent);
      } else {
        out.Put(' ');
      }
      afterSpace = true;
    } else {
      out.Put(text[pos]);
      afterSpace = false;
    }
  }
}

void WriteSingleQuoted(Output& out, std::string_view text, size_t indent,
                       bool mayFold) {
  out.Put('\'');
  bool afterSpace = false;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == ' ') {
      if (mayFold && !afterSpace && out.PastFoldColumn() && pos != 0 &&
          pos + 1 != text.size() && !SpaceAt(text, pos + 1)) {
        out.Fold(indent);
      } else {
        out.Put(' ');
      }
      afterSpace = true;
    } else {
      out.Put(text[pos] == '\'' ? std::string_view("''")
                                : std::string_view(&text[pos], 1));
      afterSpace = false;
    }
  }
  out.Put('\'');
}

// In double quotes a following space can survive a fold: the backslash that
// starts the continuation line escapes it.
void WriteDoubleQuoted(Output& out, std::string_view text, size_t indent,
                       bool mayFold) {
  out.Put('"');
  bool afterSpace = false;
  for (size_t pos = 0; pos < text.size();) {
    const CodePoint c = DecodeUTF8(text, pos);
    const size_t next = pos + c.size;
    if (NeedsEscape(c.value, c.valid)) {
      out.Put(EscapeOf(c.value));
      afterSpace = false;
    } else if (c.value == ' ') {
      if (mayFold && !afterSpace && out.PastFoldColumn() && pos != 0 &&
          next != text.size()) {
        out.Fold(indent);
        if (SpaceAt(text, next)) out.Put('\\');
      } else {
        out.Put(' ');
      }
      afterSpace = true;
    } else {
      out.Put(text.substr(pos, c.size));
      afterSpace = false;
    }
    pos = next;
  }
  out.Put('"');
}

// The header says what the reader cannot infer: the indentation when the
// first line starts with a space or is empty, and how many final line
// breaks belong to the text.
std::string LiteralHeader(std::string_view text) {
  std::string header = "|";
  if (text.front() == ' ' || text.front() == '\n') header += '2';
  if (text.back() != '\n') {
    header += '-';
  } else if (text.size() == 1 || text[text.size() - 2] == '\n') {
    header += '+';
  }
  return header;
}

void WriteLiteral(Output& out, std::string_view text, size_t indent) {
  out.Put(LiteralHeader(text));
  out.Put('\n');
  bool lineStart = true;
  for (char c : text) {
    if (c == '\n') {
      out.Put('\n');
      lineStart = true;
      continue;
    }
    if (lineStart) out.Indent(indent);
    out.Put(c);
    lineStart = false;
  }
}

// Writes text where the cursor stands; continuation lines (folds, block
// lines) start at indent.
void WriteText(Output& out, std::string_view text, size_t indent,
               bool mayFold) {
  switch (ChooseStyle(text)) {
    case Style::kPlain:
      return WritePlain(out, text, indent, mayFold);
    case Style::kSingleQuoted:
      return WriteSingleQuoted(out, text, indent, mayFold);
    case Style::kDoubleQuoted:
      return WriteDoubleQuoted(out, text, indent, mayFold);
    case Style::kLiteral:
      return WriteLiteral(out, text, indent);
  }
}

void WriteMapping(Output& out, const Mapping& mapping, size_t indent,
                  bool firstOnCurrentLine);

void WriteList(Output& out, const TextList& items, size_t indent,
               bool firstOnCurrentLine) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != 0 || !firstOnCurrentLine) out.Indent(indent);
    out.Put("- ");
    WriteText(out, items[i], indent + kIndentStep, true);
    out.EndLine();
  }
}

// Writes the value of a key at keyIndent, from just after its colon. After
// an explicit key the value's first line shares the colon's line.
void WriteValue(Output& out, const Node& node, size_t keyIndent,
                bool afterExplicitKey) {
  const size_t inner = keyIndent + kIndentStep;
  if (const auto* text = std::get_if<std::string>(&node.value)) {
    out.Put(' ');
    WriteText(out, *text, inner, true);
  } else if (const auto* flag = std::get_if<bool>(&node.value)) {
    out.Put(*flag ? " true" : " false");
  } else if (const auto* number = std::get_if<int64_t>(&node.value)) {
    out.Put(' ');
    out.Put(std::to_string(*number));
  } else if (const auto* list = std::get_if<TextList>(&node.value)) {
    if (list->empty()) {
      out.Put(" []");
    } else if (afterExplicitKey) {
      out.Put(' ');
      WriteList(out, *list, inner, true);
    } else {
      out.EndLine();
      WriteList(out, *list, keyIndent, false);
    }
  } else if (const auto* mapping = std::get_if<Mapping>(&node.value)) {
    if (mapping->empty()) {
      out.Put(" {}");
    } else if (afterExplicitKey) {
      out.Put(' ');
      WriteMapping(out, *mapping, inner, true);
    } else {
      out.EndLine();
      WriteMapping(out, *mapping, inner, false);
    }
  }
  out.EndLine();
}

void WriteMapping(Output& out, const Mapping& mapping, size_t indent,
                  bool firstOnCurrentLine) {
  for (size_t i = 0; i < mapping.size(); ++i) {
    const Entry& entry = mapping[i];
    if (i != 0 || !firstOnCurrentLine) out.Indent(indent);
    if (NeedsExplicitKey(entry.key)) {
      out.Put("? ");
      WriteText(out, entry.key, indent + kIndentStep, true);
      out.EndLine();
      out.Indent(indent);
      out.Put(':');
      WriteValue(out, entry.value, indent, true);
    } else {
      // A simple key must stay on one line.
      WriteText(out, entry.key, indent + kIndentStep, false);
      out.Put(':');
      WriteValue(out, entry.value, indent, false);
    }
  }
}

}  // namespace

std::string Emit(const Mapping& document) {
  if (document.empty()) return "{}\n";
  Output out;
  WriteMapping(out, document, 0, false);
  return std::move(out.bytes);
}

}  // namespace platform::yaml
