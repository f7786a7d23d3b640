// pax extended header records: read in place from a header's data, and
// written one at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::tar {

inline constexpr std::string_view kPaxPath = "path";
inline constexpr std::string_view kPaxLinkpath = "linkpath";
inline constexpr std::string_view kPaxSize = "size";
inline constexpr std::string_view kPaxUid = "uid";
inline constexpr std::string_view kPaxGid = "gid";
inline constexpr std::string_view kPaxUname = "uname";
inline constexpr std::string_view kPaxGname = "gname";
inline constexpr std::string_view kPaxMtime = "mtime";
inline constexpr std::string_view kPaxAtime = "atime";
inline constexpr std::string_view kPaxCtime = "ctime";
inline constexpr std::string_view kPaxGnuSparseMajor = "GNU.sparse.major";
inline constexpr std::string_view kPaxGnuSparseMinor = "GNU.sparse.minor";
inline constexpr std::string_view kPaxGnuSparseName = "GNU.sparse.name";
inline constexpr std::string_view kPaxGnuSparseSize = "GNU.sparse.size";
inline constexpr std::string_view kPaxGnuSparseRealSize = "GNU.sparse.realsize";
inline constexpr std::string_view kPaxGnuSparseNumBlocks =
    "GNU.sparse.numblocks";
inline constexpr std::string_view kPaxGnuSparseMap = "GNU.sparse.map";
inline constexpr std::string_view kPaxGnuSparseOffset = "GNU.sparse.offset";
inline constexpr std::string_view kPaxGnuSparseNumBytes = "GNU.sparse.numbytes";

struct PaxRecord {
  std::string_view key;
  std::string_view value;
};

// The records of one extended header. Keys and values view the header's data.
struct PaxRecords {
  std::vector<PaxRecord> records;
  // The GNU 0.0 sparse map: its repeated offset/numbytes records joined with
  // commas into the later GNU.sparse.map form.
  std::string sparseMapFromPairs;

  // The last value stored under key; empty when there is none, which the
  // format treats the same as an empty value.
  std::string_view Get(std::string_view key) const;
};

// nullopt when any record is malformed: a bad length, no line feed at its
// end, no '=', an empty key, a NUL where none may be, or GNU 0.0 sparse
// records out of order.
std::optional<PaxRecords> ParsePaxRecords(std::string_view data);

struct UnixTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;  // same sign as seconds
};

// Seconds with an optional fraction ("1350244992.023960108"); digits past
// the ninth are dropped.
std::optional<UnixTime> ParsePaxTime(std::string_view text);

// "<length> key=value\n", the length counting the whole record.
std::string FormatPaxRecord(std::string_view key, std::string_view value);

}  // namespace platform::tar
