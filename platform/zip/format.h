// Record layouts shared by the zip reader and writer: signatures, fixed
// lengths, flag bits, and bounded little-endian field access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::zip::format {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kEnd64Signature = 0x06064b50;
inline constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074b50;

inline constexpr size_t kLocalHeaderLength = 30;
inline constexpr size_t kCentralHeaderLength = 46;
inline constexpr size_t kEndLength = 22;
inline constexpr size_t kEnd64Length = 56;
inline constexpr size_t kEnd64LocatorLength = 20;
inline constexpr size_t kDataDescriptorLength = 16;
inline constexpr size_t kDataDescriptor64Length = 24;
inline constexpr size_t kZip64ExtraLength = 28;  // id, size, three sizes

inline constexpr uint16_t kZip64ExtraId = 0x0001;
inline constexpr uint16_t kVersion20 = 20;
inline constexpr uint16_t kVersion45 = 45;  // needed for zip64 fields
inline constexpr uint16_t kHostUnix = 3;    // "version made by", high byte
inline constexpr uint32_t kUnixRegularFile = 0100000;  // S_IFREG
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUTF8 = 0x0800;
inline constexpr uint16_t kMethodStore = 0;
inline constexpr uint16_t kMethodDeflate = 8;

inline constexpr uint64_t kUint16Max = 0xFFFF;
inline constexpr uint64_t kUint32Max = 0xFFFFFFFF;

// Reads little-endian fields in order from a byte range. A read that asks
// for more than is left gives zero or an empty view and clears ok, so a
// caller checks once after a group of reads instead of before each one.
struct FieldReader {
  std::string_view rest;
  bool ok = true;

  uint64_t Uint(size_t width) {
    if (rest.size() < width) {
      ok = false;
      rest = {};
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) {
      value = (value << 8) | static_cast<unsigned char>(rest[i]);
    }
    rest.remove_prefix(width);
    return value;
  }
  uint16_t U16() { return static_cast<uint16_t>(Uint(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Uint(4)); }
  uint64_t U64() { return Uint(8); }
  std::string_view Bytes(size_t length) {
    if (rest.size() < length) {
      ok = false;
      rest = {};
      return {};
    }
    std::string_view taken = rest.substr(0, length);
    rest.remove_prefix(length);
    return taken;
  }
  void Skip(size_t length) { Bytes(length); }
};

// Appends a little-endian field of the given width to out.
inline void PutUint(std::string& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}
inline void PutU16(std::string& out, uint64_t value) { PutUint(out, value, 2); }
inline void PutU32(std::string& out, uint64_t value) { PutUint(out, value, 4); }
inline void PutU64(std::string& out, uint64_t value) { PutUint(out, value, 8); }

}  // namespace platform::zip::format
