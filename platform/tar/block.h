// The 512-byte tar header block: where its fields lie, how numbers and texts
// are stored in them, the checksum, and which format a block announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::tar {

inline constexpr size_t kBlockSize = 512;

// The zero bytes that fill an entry of size bytes up to a whole block.
inline constexpr int64_t BlockPadding(int64_t size) {
  return -size & static_cast<int64_t>(kBlockSize - 1);
}

struct Field {
  size_t offset;
  size_t size;
};

// Fields shared by every format (the v7 layout) and the ustar additions.
inline constexpr Field kNameField{0, 100};
inline constexpr Field kModeField{100, 8};
inline constexpr Field kUidField{108, 8};
inline constexpr Field kGidField{116, 8};
inline constexpr Field kSizeField{124, 12};
inline constexpr Field kModTimeField{136, 12};
inline constexpr Field kChecksumField{148, 8};
inline constexpr Field kTypeflagField{156, 1};
inline constexpr Field kLinknameField{157, 100};
inline constexpr Field kMagicField{257, 6};
inline constexpr Field kVersionField{263, 2};
inline constexpr Field kUnameField{265, 32};
inline constexpr Field kGnameField{297, 32};
inline constexpr Field kDevmajorField{329, 8};
inline constexpr Field kDevminorField{337, 8};
inline constexpr Field kUstarPrefixField{345, 155};

// The magic (and version) that tell the formats apart.
inline constexpr std::string_view kMagicUstar("ustar\0", 6);
inline constexpr std::string_view kMagicGnu("ustar ", 6);
inline constexpr std::string_view kVersionGnu(" \0", 2);

// GNU: times where ustar keeps its prefix, and the in-header sparse map.
inline constexpr Field kGnuAccessTimeField{345, 12};
inline constexpr Field kGnuChangeTimeField{357, 12};
inline constexpr Field kGnuSparseMapField{386, 4 * 24};
inline constexpr Field kGnuIsExtendedField{482, 1};
inline constexpr Field kGnuRealSizeField{483, 12};

// A GNU sparse extension block: 21 more map entries and a continuation flag.
inline constexpr Field kSparseExtensionMapField{0, 21 * 24};
inline constexpr Field kSparseExtensionIsExtendedField{504, 1};
inline constexpr size_t kSparseEntrySize = 24;  // offset(12) + length(12)

// star: a shorter prefix and a trailer that tells it apart from ustar.
inline constexpr Field kStarPrefixField{345, 131};
inline constexpr Field kStarTrailerField{508, 4};

inline std::string_view FieldOf(std::string_view block, Field f) {
  return block.substr(f.offset, f.size);
}

enum class Format { kUnknown, kV7, kUstar, kGnu, kStar };

// kUnknown when the checksum field is unreadable or matches neither the
// unsigned nor the signed sum of the block.
Format DetectFormat(std::string_view block);

// The text up to the first NUL; the whole field when it has none.
std::string_view ParseString(std::string_view field);

// Octal text, optionally padded with spaces or NULs on either side, or
// base-256 when the first byte has its high bit set. nullopt when unreadable.
std::optional<int64_t> ParseNumeric(std::string_view field);
std::optional<int64_t> ParseOctal(std::string_view field);

// Writing into a block of kBlockSize bytes that starts out all zeros.

// Copies text, cut to the field; a shorter text is followed by a NUL.
void FormatString(std::string& block, Field f, std::string_view text);

// Octal digits filling all but the field's last byte, then a NUL; base-256
// when octal cannot hold the value. False when neither can.
bool FormatNumeric(std::string& block, Field f, int64_t value);

// Fills the checksum field: six octal digits, a NUL and a space.
void SetChecksum(std::string& block);

}  // namespace platform::tar
