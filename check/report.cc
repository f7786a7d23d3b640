/*
 * Builds the checker's text as strings and leaves the writing to the caller. An entry name with a
 * control character in it is quoted whole, while the message is appended as given.
 */
#include "check/report.h"

#include "platform/errors/errors.h"

namespace check {

namespace {

bool holdsControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, UTF-8 bytes such as 0xC3 are negative and would pass for control
    // characters without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// "1 entry", "2 entries".
std::string counted(size_t count, std::string_view one, std::string_view many) {
  // Zero takes the plural too, as in "0 entries".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string findingLine(std::string_view entry, std::string_view message) {
  std::string line = holdsControlCharacter(entry)
                         ? platform::errors::Quote(entry)
                         : std::string(entry);
  line += ": ";
  line += message;
  line += '\n';
  return line;
}

std::string summaryLine(size_t failures, size_t notes) {
  return counted(failures, "entry would", "entries would") +
         " stop the migration; " +
         counted(notes, "certificate would", "certificates would") +
         " not be migrated\n";
}

}  // namespace check
