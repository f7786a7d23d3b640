/*
 * Reads three encodings of a sparse map into one list of fragments, checks that list, and rebuilds
 * the full content from it. The parsers look only at form: whether the numbers are readable and
 * enough of them are present. Order, overlap and the expanded size are left to ValidSparseMap, so
 * a parsed map has to pass it before ExpandSparse, which indexes with the map's values unchecked.
 */
#include "platform/tar/sparse.h"

#include <limits>

#include "platform/tar/block.h"
#include "platform/tar/pax.h"
#include "platform/tar/reader.h"
#include "platform/text/decimal.h"

namespace platform::tar {

using platform::errors::Fail;
using platform::errors::Result;

// Appends, so one map can be gathered over several calls. Entries read before an unreadable one
// stay in map, and a tail shorter than one entry is ignored.
bool AppendOldGnuSparseEntries(std::string_view entries, SparseMap& map) {
  for (size_t at = 0; at + kSparseEntrySize <= entries.size();
       at += kSparseEntrySize) {
    std::string_view entry = entries.substr(at, kSparseEntrySize);
    if (entry[0] == '\0') break;  // the end mark GNU and BSD tar agree on
    std::optional<int64_t> offset = ParseNumeric(entry.substr(0, 12));
    std::optional<int64_t> length = ParseNumeric(entry.substr(12, 12));
    if (!offset || !length) return false;
    map.push_back({*offset, *length});
  }
  return true;
}

std::optional<SparseMap> ParseSparseMap0x1(std::string_view numBlocks,
                                           std::string_view mapText) {
  const auto count = platform::text::ParseSignedDecimal(numBlocks);
  if (!count || *count < 0 ||
      *count > std::numeric_limits<int64_t>::max() / 2) {
    return std::nullopt;
  }
  // The count is trusted only once the text holds that many numbers.
  size_t numbers = mapText.empty() ? 0 : 1;
  for (char c : mapText) numbers += c == ',' ? 1 : 0;
  // "0,5,10,3" holds four numbers, which fits a count of 2. The match also bounds the reserve
  // below by the text's length.
  if (static_cast<uint64_t>(numbers) != 2 * static_cast<uint64_t>(*count)) {
    return std::nullopt;
  }
  SparseMap map;
  map.reserve(static_cast<size_t>(*count));
  while (!mapText.empty()) {
    size_t comma = mapText.find(',');
    const auto offset =
        platform::text::ParseSignedDecimal(mapText.substr(0, comma));
    // The total is even, so a comma always follows an offset.
    mapText = mapText.substr(comma + 1);
    comma = mapText.find(',');
    const auto length =
        platform::text::ParseSignedDecimal(mapText.substr(0, comma));
    // After the last length npos + 1 would wrap to 0 and keep the same text, so an empty view ends
    // the loop.
    mapText = comma == std::string_view::npos ? std::string_view()
                                              : mapText.substr(comma + 1);
    if (!offset || !length) return std::nullopt;
    map.push_back({*offset, *length});
  }
  return map;
}

Result<SparseMap1x0> ParseSparseMap1x0(std::string_view data) {
  size_t at = 0;
  // Moves at past the newline it finds; without one, at stays where it was.
  auto nextLine = [&]() -> std::optional<std::string_view> {
    size_t newline = data.find('\n', at);
    if (newline == std::string_view::npos) return std::nullopt;
    std::string_view line = data.substr(at, newline - at);
    at = newline + 1;
    return line;
  };

  std::optional<std::string_view> countLine = nextLine();
  if (!countLine) return Fail(platform::errors::UnexpectedEOF());
  const auto count = platform::text::ParseSignedDecimal(*countLine);
  if (!count || *count < 0 ||
      *count > std::numeric_limits<int64_t>::max() / 2) {
    return Fail(ErrHeader());
  }
  // Each fragment grows the map only after its two lines have been found.
  SparseMap1x0 parsed;
  for (int64_t i = 0; i < *count; ++i) {
    std::optional<std::string_view> offsetLine = nextLine();
    std::optional<std::string_view> lengthLine = nextLine();
    if (!offsetLine || !lengthLine) {
      return Fail(platform::errors::UnexpectedEOF());
    }
    const auto offset = platform::text::ParseSignedDecimal(*offsetLine);
    const auto length = platform::text::ParseSignedDecimal(*lengthLine);
    if (!offset || !length) return Fail(ErrHeader());
    parsed.map.push_back({*offset, *length});
  }
  // The map is read in whole blocks, so its last block must be there too.
  parsed.blocksBytes =
      at + static_cast<size_t>(BlockPadding(static_cast<int64_t>(at)));
  if (parsed.blocksBytes > data.size()) {
    return Fail(platform::errors::UnexpectedEOF());
  }
  return parsed;
}

bool ValidSparseMap(const SparseMap& map, int64_t size) {
  if (size < 0) return false;
  int64_t previousEnd = 0;
  for (const SparseFragment& fragment : map) {
    if (fragment.offset < 0 || fragment.length < 0) return false;
    // Compared by subtraction, since the sum itself could overflow.
    if (fragment.offset >
        std::numeric_limits<int64_t>::max() - fragment.length) {
      return false;
    }
    int64_t end = fragment.offset + fragment.length;
    // Fragments may touch: {0,5} then {5,3} passes for size 8, while {0,5} then {4,1} fails
    // because 5 > 4.
    if (end > size || previousEnd > fragment.offset) return false;
    previousEnd = end;
  }
  return true;
}

void ExpandSparse(const SparseMap& map, int64_t size, std::string_view dense,
                  std::string& content) {
  content.assign(static_cast<size_t>(size), '\0');
  size_t from = 0;
  for (const SparseFragment& fragment : map) {
    size_t length = static_cast<size_t>(fragment.length);
    // Equal lengths on both sides keep content at size. With {0,2}, {5,3}, size 10 and dense
    // "abcde", "ab" lands at 0 and "cde" at 5.
    content.replace(static_cast<size_t>(fragment.offset), length,
                    dense.substr(from, length));
    from += length;
  }
}

}  // namespace platform::tar
