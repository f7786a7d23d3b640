// Messages an operator can see, each declared once in a table and made from
// there.
//
// Each library whose messages reach an operator declares them in its
// messages.h: an enumeration Msg that names them, a table kMessages that
// gives each name its text, and MessageOf(), which finds a name's entry.
// Its code makes a message by its name alone, with New<>, Wrap<>,
// Describe<>, Kind<> or Text<> below, which fill in the varying parts.
// Each program lists the tables of every message it can show in its
// diagnostics.h, and tests/docs_test.cc holds those tables and the
// DIAGNOSTICS section of the program's manual page to the same texts.
//
// A message that never reaches an operator (the normal end of a walk, a
// misuse the callers rule out) is made with New() or Wrap() of errors.h,
// with a comment beside it that says why no operator sees it.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace platform::errors {

namespace message_text {

// Called only where a text breaks the rules below: a call outside constant
// evaluation, so that such a text does not compile.
void BrokenMessageText();

// Called only where a name has no entry in its table, to the same end.
void NameMissingFromItsTable();

constexpr std::string_view kCause = ": <cause>";

constexpr bool IsPartNameChar(char c) {
  return (c >= 'a' && c <= 'z') || c == ' ';
}

}  // namespace message_text

// The text of a message, written as the tag of the manual page's
// DIAGNOSTICS section reads: fixed text, and each varying part as <name>,
// with the word the page sets in italics. A part written between double
// quotes ("<name>") is quoted by Quote(), which gives those quotes. A text
// that ends in ": <cause>" is followed by the message of another error, its
// cause; <cause> stands nowhere else. A name is lower-case letters and
// spaces; the fixed text holds no '<' or '>'.
class Message {
 public:
  // At compile time only: a text that breaks the rules does not compile.
  // Implicit, so that a table's entry gives its text alone.
  consteval Message(const char* text) : text_(text) {
    takesCause_ = text_.ends_with(message_text::kCause);
    const std::string_view phrase = Phrase();
    for (size_t i = 0; i < phrase.size(); ++i) {
      if (phrase[i] == '>') message_text::BrokenMessageText();
      if (phrase[i] != '<') continue;
      const size_t close = phrase.find('>', i);
      if (close == std::string_view::npos || close == i + 1) {
        message_text::BrokenMessageText();
      }
      const std::string_view name = phrase.substr(i + 1, close - i - 1);
      for (char c : name) {
        if (!message_text::IsPartNameChar(c)) {
          message_text::BrokenMessageText();
        }
      }
      if (name == "cause") message_text::BrokenMessageText();
      ++parts_;
      i = close;
    }
  }

  // The whole text, as the manual page writes it.
  constexpr std::string_view Text() const { return text_; }

  // The text without its ": <cause>".
  constexpr std::string_view Phrase() const {
    return takesCause_
               ? text_.substr(0, text_.size() - message_text::kCause.size())
               : text_;
  }

  // The number of varying parts of the phrase.
  constexpr size_t Parts() const { return parts_; }

  // Whether the message of a cause follows.
  constexpr bool TakesCause() const { return takesCause_; }

 private:
  std::string_view text_;
  size_t parts_ = 0;
  bool takesCause_ = false;
};

// The phrase of message with parts in the place of its varying parts, in
// order; a quoted part goes through Quote(). The functions below check the
// number of parts at compile time.
std::string Fill(const Message& message,
                 std::initializer_list<std::string_view> parts);

// One entry of a library's table: the name its code makes the message by,
// and its text.
template <typename Id>
struct MessageEntry {
  Id id;
  Message message;
};

// The message of id in table; a name without an entry does not compile
// where it is made.
template <typename Id, size_t N>
constexpr const Message& Find(const MessageEntry<Id> (&table)[N], Id id) {
  for (const MessageEntry<Id>& entry : table) {
    if (entry.id == id) return entry.message;
  }
  message_text::NameMissingFromItsTable();
  return table[0].message;
}

// Whether each name and each text of table stands in it once.
template <typename Id, size_t N>
constexpr bool EachOnce(const MessageEntry<Id> (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      if (table[i].id == table[j].id) return false;
      if (table[i].message.Text() == table[j].message.Text()) return false;
    }
  }
  return true;
}

// The message named id, found in its library's table by MessageOf(id),
// which stands beside the table.
template <auto id>
inline constexpr const Message& kNamed = MessageOf(id);

template <typename Part>
concept MessagePart = std::convertible_to<const Part&, std::string_view>;

// The phrase of the message named id, which takes a cause or not as
// takesCause says, with its parts; a call that gives the message otherwise
// does not compile.
template <auto id, bool takesCause, MessagePart... Parts>
std::string Phrase(const Parts&... parts) {
  constexpr const Message& message = kNamed<id>;
  static_assert(message.TakesCause() == takesCause,
                "New and Text make a message that no cause follows; Wrap, "
                "Describe and Kind one that a cause follows");
  static_assert(message.Parts() == sizeof...(Parts), "one part per <name>");
  return Fill(message, {std::string_view(parts)...});
}

// The text of the message named id, which takes no cause, with its parts.
template <auto id, MessagePart... Parts>
std::string Text(const Parts&... parts) {
  return Phrase<id, false>(parts...);
}

// A new error of the message named id, which takes no cause.
template <auto id, MessagePart... Parts>
Error New(const Parts&... parts) {
  return New(Text<id>(parts...));
}

// The message named id, which takes a cause, with cause after it, reachable
// for Is (as Wrap(phrase, cause)).
template <auto id, MessagePart... Parts>
Error Wrap(const Error& cause, const Parts&... parts) {
  return Wrap(Phrase<id, true>(parts...), cause);
}

// The same with the cause as text only (as Describe(phrase, cause)).
template <auto id, MessagePart... Parts>
Error Describe(const Error& cause, const Parts&... parts) {
  return Describe(Phrase<id, true>(parts...), cause);
}

// The phrase of the message named id, which takes a cause, as an error of
// its own: the kind of Describe(kind, cause), which gives the message whole.
template <auto id, MessagePart... Parts>
Error Kind(const Parts&... parts) {
  return New(Phrase<id, true>(parts...));
}

// The texts of one table, named by the header that declares it: what a
// program's diagnostics.h lists.
struct MessageTable {
  std::string_view header;
  std::vector<Message> messages;
};

template <typename Id, size_t N>
MessageTable TableOf(std::string_view header,
                     const MessageEntry<Id> (&table)[N]) {
  MessageTable texts{header, {}};
  for (const MessageEntry<Id>& entry : table) {
    texts.messages.push_back(entry.message);
  }
  return texts;
}

}  // namespace platform::errors
