/*
 * Reads and writes the fields of a tar header block held as a string. Detection first proves the
 * checksum and only then looks at the magic, so arbitrary data is not taken for a header. Numbers
 * are octal text where they fit and base-256 otherwise, with the high bit of the first byte
 * telling the two apart. When writing, SetChecksum must come last, because a later change to
 * another field makes the stored sum stale.
 */
#include "platform/tar/block.h"

#include <algorithm>

namespace platform::tar {
namespace {

constexpr std::string_view kTrailerStar("tar\0", 4);

struct Sums {
  int64_t unsignedSum = 0;
  int64_t signedSum = 0;
};

// Old writers summed signed chars, so both sums are accepted.
Sums ComputeChecksums(std::string_view block) {
  Sums sums;
  for (size_t i = 0; i < block.size(); ++i) {
    bool inChecksum = i >= kChecksumField.offset &&
                      i < kChecksumField.offset + kChecksumField.size;
    // The checksum field counts as eight spaces whatever it holds, so the same sum comes out
    // before and after it is filled in.
    char c = inChecksum ? ' ' : block[i];
    sums.unsignedSum += static_cast<unsigned char>(c);
    sums.signedSum += static_cast<signed char>(c);
  }
  return sums;
}

// An 8-byte field has 7 digits of 3 bits, so it holds values up to 2097151.
bool FitsInOctal(size_t digits, int64_t value) {
  // digits is at most 11 here, so the shift cannot overflow.
  return value >= 0 && value < (int64_t{1} << (3 * digits));
}

bool FitsInBase256(size_t fieldSize, int64_t value) {
  // The first byte is set aside for the marker, which leaves 56 bits in an 8-byte field.
  size_t bits = (fieldSize - 1) * 8;
  if (bits >= 63) return true;
  int64_t limit = int64_t{1} << bits;
  return value >= -limit && value < limit;
}

}  // namespace

Format DetectFormat(std::string_view block) {
  std::optional<int64_t> stored = ParseOctal(FieldOf(block, kChecksumField));
  Sums sums = ComputeChecksums(block);
  // A block of zeros ends here: its checksum field reads as 0, but the eight assumed spaces sum to
  // 8 * 32 = 256.
  if (!stored || (*stored != sums.unsignedSum && *stored != sums.signedSum)) {
    return Format::kUnknown;
  }
  std::string_view magic = FieldOf(block, kMagicField);
  if (magic == kMagicUstar) {
    // star shares the ustar magic, so only the trailer at the end of the block separates them.
    return FieldOf(block, kStarTrailerField) == kTrailerStar ? Format::kStar
                                                             : Format::kUstar;
  }
  if (magic == kMagicGnu && FieldOf(block, kVersionField) == kVersionGnu) {
    return Format::kGnu;
  }
  return Format::kV7;
}

std::string_view ParseString(std::string_view field) {
  size_t nul = field.find('\0');
  return nul == std::string_view::npos ? field : field.substr(0, nul);
}

std::optional<int64_t> ParseOctal(std::string_view field) {
  size_t first = field.find_first_not_of(std::string_view(" \0", 2));
  // A field of nothing but padding counts as 0, not as an error.
  if (first == std::string_view::npos) return 0;
  size_t last = field.find_last_not_of(std::string_view(" \0", 2));
  // Padding is already trimmed, so a NUL found here lies inside the text and ends the number; an
  // inner space makes it unreadable.
  std::string_view digits = ParseString(field.substr(first, last - first + 1));
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '7') return std::nullopt;
    if (value >> 61) return std::nullopt;  // another digit would overflow
    value = value * 8 + static_cast<uint64_t>(c - '0');
  }
  return static_cast<int64_t>(value);
}

std::optional<int64_t> ParseNumeric(std::string_view field) {
  if (field.empty() || (static_cast<unsigned char>(field[0]) & 0x80) == 0) {
    return ParseOctal(field);
  }
  // Two's complement, big-endian, after the marker bit; a negative value is
  // read inverted so that the magnitude check works for both signs.
  unsigned char invert =
      (static_cast<unsigned char>(field[0]) & 0x40) != 0 ? 0xff : 0x00;
  uint64_t value = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]) ^ invert;
    // Drops the marker bit, which is not part of the number.
    if (i == 0) c &= 0x7f;
    // The next shift would push out the top byte, so it must still be empty.
    if (value >> 56) return std::nullopt;
    value = (value << 8) | c;
  }
  if (value >> 63) return std::nullopt;
  int64_t magnitude = static_cast<int64_t>(value);
  // Undoes the inversion: a field of all 0xff bytes reads as magnitude 0, and ~0 is -1.
  return invert ? ~magnitude : magnitude;
}

void FormatString(std::string& block, Field f, std::string_view text) {
  size_t n = std::min(text.size(), f.size);
  block.replace(f.offset, n, text.data(), n);
  // A text that exactly fills the field gets no NUL; ParseString accepts that.
  if (text.size() < f.size) block[f.offset + text.size()] = '\0';
  // A cut that ends in a slash would make some readers see a directory, so
  // the first of those trailing slashes becomes the terminating NUL.
  if (text.size() > f.size && text[f.size - 1] == '/') {
    // For ab///x in a 4-byte field the cut is ab//; the last other byte is at 1, so the NUL goes
    // to 2 and ab remains. A cut of slashes alone becomes empty.
    size_t kept = text.substr(0, f.size).find_last_not_of('/');
    block[f.offset + (kept == std::string_view::npos ? 0 : kept + 1)] = '\0';
  }
}

bool FormatNumeric(std::string& block, Field f, int64_t value) {
  size_t digits = f.size - 1;
  if (FitsInOctal(digits, value)) {
    uint64_t rest = static_cast<uint64_t>(value);
    // Fills from the last digit back, which pads with zeros: mode 0600 in an 8-byte field becomes
    // 0000600 and a NUL.
    for (size_t i = digits; i-- > 0;) {
      block[f.offset + i] = static_cast<char>('0' + (rest & 7));
      rest >>= 3;
    }
    block[f.offset + digits] = '\0';
    return true;
  }
  if (!FitsInBase256(f.size, value)) return false;
  uint64_t bits = static_cast<uint64_t>(value);
  for (size_t i = f.size; i-- > 0;) {
    block[f.offset + i] = static_cast<char>(bits & 0xff);
    bits >>= 8;
  }
  block[f.offset] = static_cast<char>(block[f.offset] | 0x80);
  return true;
}

void SetChecksum(std::string& block) {
  // The largest sum is 512 * 255, which fits in six octal digits, at most 262143.
  int64_t sum = ComputeChecksums(block).unsignedSum;  // at most 130560
  // A field shortened to 7 bytes makes FormatNumeric write six digits and the NUL, leaving the
  // eighth byte for the space.
  Field digits{kChecksumField.offset, 7};
  FormatNumeric(block, digits, sum);
  block[kChecksumField.offset + 7] = ' ';
}

}  // namespace platform::tar
