/*
 * Turns findings into lines of text or JSON and tallies them for the closing totals. A finding
 * goes both to findingCounts::add and to one of the two line writers; summaryLine or countsJson
 * then formats the tally, so they belong after the last add. The formatters return strings and
 * leave the writing, and its failures, to the caller.
 */
#include "check/report.h"

#include "platform/json/writer.h"

namespace check {

namespace {

bool holdsControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, the 0xC3 that starts a UTF-8 é would be negative and count as below
    // 0x20, so such names would be quoted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

const char* kindName(finding::kind what) {
  switch (what) {
    case finding::kind::kFailure:
      return "failure";
    case finding::kind::kWarning:
      return "warning";
    case finding::kind::kNote:
      return "note";
  }
  // For a value outside the enumerators; without it the function could end without a return.
  return "failure";
}

// The key is written unescaped, so it must hold no quote, backslash or control character; the
// callers pass literals.
void appendMember(std::string& out, std::string_view key, size_t value) {
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace

std::string counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string findingLine(const finding& found) {
  std::string line = holdsControlCharacter(found.entry)
                         ? platform::errors::Quote(found.entry)
                         : std::string(found.entry);
  line += ": ";
  if (found.what != finding::kind::kFailure) {
    line += kindName(found.what);
    line += ": ";
  }
  line += found.message.Message();
  line += '\n';
  return line;
}

std::string findingJson(const finding& found) {
  std::string line = "{\"entry\":";
  platform::json::AppendString(line, found.entry);
  line += ",\"kind\":";
  platform::json::AppendString(line, kindName(found.what));
  line += ",\"message\":";
  platform::json::AppendString(line, found.message.Message());
  line += "}\n";
  return line;
}

void findingCounts::add(const finding& found) {
  switch (found.what) {
    case finding::kind::kFailure:
      ++failures;
      break;
    case finding::kind::kWarning:
      ++warnings;
      break;
    case finding::kind::kNote:
      ++notes;
      // One note can cover many certificates: notes of 1 and 2137 leave notes at 2 and this sum at
      // 2138.
      certificatesNotMigrated += found.certificates;
      break;
  }
}

std::string summaryLine(const findingCounts& counts) {
  return counted(counts.failures, "entry would", "entries would") +
         " stop the migration; " +
         counted(counts.warnings, "warning", "warnings") + "; " +
         counted(counts.certificatesNotMigrated, "certificate would",
                 "certificates would") +
         " not be migrated\n";
}

std::string countsJson(const findingCounts& counts) {
  std::string line = "{";
  appendMember(line, "failures", counts.failures);
  line += ',';
  appendMember(line, "warnings", counts.warnings);
  line += ',';
  appendMember(line, "notes", counts.notes);
  line += ',';
  appendMember(line, "certificatesNotMigrated", counts.certificatesNotMigrated);
  line += "}\n";
  return line;
}

}  // namespace check
