// The attributes of one tar entry, as read from an archive or given to the
// writer, and the type flags that the codec treats specially.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace platform::tar {

inline constexpr char kTypeReg = '0';
inline constexpr char kTypeRegA = '\0';  // legacy regular file
inline constexpr char kTypeLink = '1';
inline constexpr char kTypeSymlink = '2';
inline constexpr char kTypeChar = '3';
inline constexpr char kTypeBlock = '4';
inline constexpr char kTypeDir = '5';
inline constexpr char kTypeFifo = '6';
inline constexpr char kTypeXHeader = 'x';        // pax: attributes of the next
inline constexpr char kTypeXGlobalHeader = 'g';  // pax: global attributes
inline constexpr char kTypeGNULongName = 'L';
inline constexpr char kTypeGNULongLink = 'K';
inline constexpr char kTypeGNUSparse = 'S';

struct Header {
  // Full stored name: prefix, a slash and name; or a pax path / GNU long name.
  std::string Name;
  std::string Linkname;
  char Typeflag = kTypeReg;
  // Logical size of the content: the expanded size of a sparse file, 0 for
  // entries that carry no data (links, directories, devices, fifos).
  int64_t Size = 0;
  int64_t Mode = 0;
  int64_t Uid = 0;
  int64_t Gid = 0;
  std::string Uname;
  std::string Gname;
  int64_t Devmajor = 0;
  int64_t Devminor = 0;
  std::chrono::system_clock::time_point ModTime;
};

// Entries of these types have no data, whatever their size field says.
inline bool IsHeaderOnlyType(char typeflag) {
  switch (typeflag) {
    case kTypeLink:
    case kTypeSymlink:
    case kTypeChar:
    case kTypeBlock:
    case kTypeDir:
    case kTypeFifo:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::tar
