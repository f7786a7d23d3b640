/*
 * Fills a message's phrase in one pass from left to right; inserted text is never scanned again,
 * so a '<' inside a part stays as it is.
 */
#include "platform/errors/message_table.h"

namespace platform::errors {

std::string Fill(const Message& message,
                 std::initializer_list<std::string_view> parts) {
  const std::string_view phrase = message.Phrase();
  std::string text;
  const std::string_view* part = parts.begin();
  for (size_t i = 0; i < phrase.size(); ++i) {
    // Once the parts run out, a remaining '<' is copied as fixed text.
    if (phrase[i] != '<' || part == parts.end()) {
      text += phrase[i];
      continue;
    }
    // The constructor of Message saw to it that a '>' closes every '<'.
    const size_t close = phrase.find('>', i);
    const bool quoted = i > 0 && phrase[i - 1] == '"' &&
                        close + 1 < phrase.size() && phrase[close + 1] == '"';
    if (quoted) {
      // The opening quote is already in text and Quote() brings its own pair, so it is taken back
      // here, and the closing one is skipped by the jump to close + 1.
      text.pop_back();
      text += Quote(*part);
      i = close + 1;
    } else {
      text += *part;
      i = close;
    }
    ++part;
  }
  return text;
}

}  // namespace platform::errors
