/*
 * Parses the data of a pax extended header into key and value views, and formats single records
 * for writing. ParsePaxRecords takes records off the front one at a time and gives up on the whole
 * header at the first bad one. Repeated GNU 0.0 sparse pairs are folded into one comma-separated
 * string as they pass; the rest stay in archive order for Get to search. Keys and values point
 * into the caller's data, which must outlive the result.
 */
#include "platform/tar/pax.h"

#include "platform/text/decimal.h"

namespace platform::tar {
namespace {

bool HasNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Texts that end up in a C string on the far side may not hold a NUL.
bool ValidPaxRecord(std::string_view key, std::string_view value) {
  if (key.empty() || key.find('=') != std::string_view::npos) return false;
  if (key == kPaxPath || key == kPaxLinkpath || key == kPaxUname ||
      key == kPaxGname) {
    return !HasNul(value);
  }
  return !HasNul(key);
}

// One record from the front of data; rest receives what follows it.
std::optional<PaxRecord> ParsePaxRecord(std::string_view data,
                                        std::string_view& rest) {
  size_t space = data.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto length = platform::text::ParseSignedDecimal(data.substr(0, space));
  // The length counts its own digits, the space and the line feed, so 5 is the least: "5 a=\n".
  // Requiring it to exceed space + 1 keeps the body length below from wrapping around.
  if (!length || *length < 5 || static_cast<uint64_t>(*length) > data.size() ||
      static_cast<size_t>(*length) <= space + 1) {
    return std::nullopt;
  }
  size_t end = static_cast<size_t>(*length);
  if (data[end - 1] != '\n') return std::nullopt;
  std::string_view body = data.substr(space + 1, end - 1 - (space + 1));
  size_t equals = body.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  PaxRecord record{body.substr(0, equals), body.substr(equals + 1)};
  if (!ValidPaxRecord(record.key, record.value)) return std::nullopt;
  rest = data.substr(end);
  return record;
}

}  // namespace

std::string_view PaxRecords::Get(std::string_view key) const {
  // This view points into the object itself, not the header's data, so it lives no longer than the
  // PaxRecords.
  if (key == kPaxGnuSparseMap && !sparseMapFromPairs.empty()) {
    return sparseMapFromPairs;
  }
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->key == key) return it->value;
  }
  return {};
}

std::optional<PaxRecords> ParsePaxRecords(std::string_view data) {
  PaxRecords parsed;
  size_t sparseValues = 0;
  while (!data.empty()) {
    std::optional<PaxRecord> record = ParsePaxRecord(data, data);
    if (!record) return std::nullopt;
    bool isOffset = record->key == kPaxGnuSparseOffset;
    bool isNumBytes = record->key == kPaxGnuSparseNumBytes;
    if (!isOffset && !isNumBytes) {
      parsed.records.push_back(*record);
      continue;
    }
    // Offsets and byte counts must alternate, offset first.
    bool expectOffset = sparseValues % 2 == 0;
    // A comma inside a value would shift the later numbers in the joined map.
    if (isOffset != expectOffset ||
        record->value.find(',') != std::string_view::npos) {
      return std::nullopt;
    }
    if (sparseValues > 0) parsed.sparseMapFromPairs += ',';
    parsed.sparseMapFromPairs += record->value;
    ++sparseValues;
  }
  return parsed;
}

std::optional<UnixTime> ParsePaxTime(std::string_view text) {
  size_t dot = text.find('.');
  const auto seconds = platform::text::ParseSignedDecimal(text.substr(0, dot));
  if (!seconds) return std::nullopt;
  UnixTime time{*seconds, 0};
  if (dot == std::string_view::npos) return time;
  std::string_view fraction = text.substr(dot + 1);
  int64_t nanoseconds = 0;
  for (size_t i = 0; i < fraction.size(); ++i) {
    char c = fraction[i];
    if (c < '0' || c > '9') return std::nullopt;
    if (i < 9) nanoseconds = nanoseconds * 10 + (c - '0');
  }
  for (size_t i = fraction.size(); i < 9; ++i) nanoseconds *= 10;
  // The sign comes from the text because "-0.5" leaves seconds at 0: it gives 0 and -500000000.
  time.nanoseconds = text.starts_with('-') ? -nanoseconds : nanoseconds;
  return time;
}

std::string FormatPaxRecord(std::string_view key, std::string_view value) {
  std::string body = " ";
  body += key;
  body += '=';
  body += value;
  body += '\n';
  // The length counts its own digits, so adding them may add one more.
  size_t length = body.size() + std::to_string(body.size()).size();
  // For " path=xy\n" the body is 9 bytes: 9 + 1 gives 10, which has two digits, so the length
  // becomes 11.
  if (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

}  // namespace platform::tar
