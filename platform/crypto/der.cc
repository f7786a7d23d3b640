/*
 * Reads DER one element at a time from a view, and checks the contents of INTEGER, BOOLEAN, BIT
 * STRING and OBJECT IDENTIFIER values. The typed reads go through Decode, which calls Read and
 * then a content check; Read matches the tag and leaves the header to ReadAny. Once a reader is no
 * longer ok(), further reads return empty values, so a caller can chain several and look at the
 * fault afterwards. The OID functions at namespace level work on content bytes alone.
 */
#include "platform/crypto/der.h"

#include <cstddef>
#include <string>

namespace platform::crypto::der {
namespace {

uint8_t Byte(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

bool IsHighTag(uint8_t tag) { return (tag & 0x1F) == 0x1F; }

Fault BooleanFault(std::string_view content) {
  if (content.size() != 1) return Fault::kInvalidBoolean;
  const uint8_t value = Byte(content, 0);
  return value == 0x00 || value == 0xFF ? Fault::kNone : Fault::kInvalidBoolean;
}

// The value of one arc of an OBJECT IDENTIFIER, from at, which it moves past
// the arc; -1 when the arc is cut short, longer than 5 bytes or not below
// 2^31.
int64_t TakeArc(std::string_view content, size_t& at) {
  // Five bytes carry at most 35 bits, so the shifts cannot overflow before the range test. For
  // example 86 48 gives (6 << 7) | 0x48 = 840. Leading 0x80 bytes are accepted but count towards
  // the five.
  int64_t value = 0;
  for (size_t taken = 0; at < content.size(); ++taken) {
    if (taken == 5) return -1;
    const uint8_t byte = Byte(content, at++);
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value < (int64_t{1} << 31) ? value : -1;
  }
  return -1;
}

Fault IntegerFault(std::string_view content) {
  if (content.empty()) return Fault::kEmptyInteger;
  // Nine leading bits all equal: the first byte only repeats the sign.
  if (content.size() >= 2) {
    const uint8_t first = Byte(content, 0);
    // So 00 7F is refused, since 7F alone is 127, while 00 80 is kept: without the 00 it would
    // read as -128.
    const bool secondHigh = (Byte(content, 1) & 0x80) != 0;
    if ((first == 0x00 && !secondHigh) || (first == 0xFF && secondHigh)) {
      return Fault::kNonMinimalInteger;
    }
  }
  return Fault::kNone;
}

Fault BitStringFault(std::string_view content) {
  if (content.empty()) return Fault::kInvalidBitString;
  const uint8_t unusedBits = Byte(content, 0);
  if (unusedBits > 7) return Fault::kInvalidBitString;
  // With no data bytes there is nothing to leave unused, so only a count of 0 fits.
  if (content.size() == 1) {
    return unusedBits == 0 ? Fault::kNone : Fault::kInvalidBitString;
  }
  // The unused low bits of the last byte must be zero: with 3 unused the mask is 0x07, so A8
  // passes and A4 does not.
  const uint8_t unusedMask = static_cast<uint8_t>((1u << unusedBits) - 1);
  return (Byte(content, content.size() - 1) & unusedMask) == 0
             ? Fault::kNone
             : Fault::kInvalidBitString;
}

}  // namespace

const char* FaultText(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "no fault";
    case Fault::kTruncated:
      return "truncated";
    case Fault::kIndefiniteLength:
      return "indefinite length";
    case Fault::kNonMinimalLength:
      return "length not in minimal form";
    case Fault::kLongLength:
      return "length of more than 4 bytes";
    case Fault::kHighTagNumber:
      return "high tag number";
    case Fault::kMissing:
      return "missing element";
    case Fault::kUnexpectedTag:
      return "unexpected tag";
    case Fault::kExtraContent:
      return "content after the last element";
    case Fault::kEmptyInteger:
      return "empty INTEGER";
    case Fault::kNonMinimalInteger:
      return "INTEGER not in minimal form";
    case Fault::kLargeInteger:
      return "INTEGER too large";
    case Fault::kInvalidBoolean:
      return "BOOLEAN neither 0x00 nor 0xFF";
    case Fault::kInvalidBitString:
      return "invalid BIT STRING";
    case Fault::kInvalidOid:
      return "invalid OBJECT IDENTIFIER";
  }
  return "unknown fault";
}

Fault OidFault(std::string_view content) {
  if (content.empty()) return Fault::kInvalidOid;
  // A successful TakeArc moves at by at least one byte, so the loop ends.
  for (size_t at = 0; at < content.size();) {
    if (TakeArc(content, at) < 0) return Fault::kInvalidOid;
  }
  return Fault::kNone;
}

// Reads the sign from the top bit, then looks for a nonzero byte, so zero and empty content are
// both not positive.
bool IntegerIsPositive(std::string_view content) {
  if (content.empty() || (Byte(content, 0) & 0x80) != 0) return false;
  for (char c : content) {
    if (c != 0) return true;
  }
  return false;
}

bool SameOid(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Without the 0x80 bytes that lead an arc, the same arcs are the same
  // bytes: each is compared as it is walked, and the first difference
  // decides.
  size_t atA = 0;
  // For example 2A 80 03 equals 2A 03: after 2A an arc starts, and the 80 is skipped. In 81 80 01
  // the 80 lies inside an arc and is compared.
  size_t atB = 0;
  bool arcStartsA = true;
  bool arcStartsB = true;
  for (;;) {
    while (arcStartsA && atA < a.size() && Byte(a, atA) == 0x80) ++atA;
    while (arcStartsB && atB < b.size() && Byte(b, atB) == 0x80) ++atB;
    if (atA == a.size() || atB == b.size()) {
      return atA == a.size() && atB == b.size();
    }
    const uint8_t byte = Byte(a, atA);
    if (byte != Byte(b, atB)) return false;
    // The bytes are equal here, so both sides enter or leave an arc together.
    arcStartsA = arcStartsB = (byte & 0x80) == 0;
    ++atA;
    ++atB;
  }
}

bool IsCanonicalOid(std::string_view content) {
  bool arcStarts = true;
  for (char c : content) {
    const auto byte = static_cast<uint8_t>(c);
    if (arcStarts && byte == 0x80) return false;
    arcStarts = (byte & 0x80) == 0;
  }
  return true;
}

std::string CanonicalOid(std::string_view content) {
  std::string canonical;
  bool arcStarts = true;
  for (char c : content) {
    const auto byte = static_cast<uint8_t>(c);
    // arcStarts stays true, so a whole run of leading 0x80 bytes is dropped.
    if (arcStarts && byte == 0x80) continue;
    canonical += c;
    arcStarts = (byte & 0x80) == 0;
  }
  return canonical;
}

Element Reader::ReadAny() {
  if (!ok()) return {};
  if (rest_.empty()) {
    Fail(Fault::kMissing);
    return {};
  }
  const uint8_t tag = Byte(rest_, 0);
  if (IsHighTag(tag)) {
    Fail(Fault::kHighTagNumber);
    return {};
  }
  if (rest_.size() < 2) {
    Fail(Fault::kTruncated);
    return {};
  }
  const uint8_t first = Byte(rest_, 1);
  size_t headerSize = 2;
  size_t length = first;
  if (first >= 0x80) {
    const size_t lengthBytes = first & 0x7F;
    // The order matters: the length bytes must be known to be present before the first of them is
    // inspected.
    Fault fault = Fault::kNone;
    if (lengthBytes == 0) {
      fault = Fault::kIndefiniteLength;
    } else if (lengthBytes > 4) {
      fault = Fault::kLongLength;
    } else if (rest_.size() - 2 < lengthBytes) {
      fault = Fault::kTruncated;
    } else if (Byte(rest_, 2) == 0) {
      fault = Fault::kNonMinimalLength;
    }
    if (fault != Fault::kNone) {
      Fail(fault);
      return {};
    }
    // For example 30 82 01 00 has two length bytes, giving length 256 and a header of 4 bytes.
    length = 0;
    for (size_t i = 0; i < lengthBytes; ++i) {
      length = (length << 8) | Byte(rest_, 2 + i);
    }
    // The short form holds every length below 128.
    if (length < 0x80) {
      Fail(Fault::kNonMinimalLength);
      return {};
    }
    headerSize += lengthBytes;
  }
  // The header is known to fit by now, so the subtraction cannot wrap, whereas adding a large
  // length to headerSize could.
  if (rest_.size() - headerSize < length) {
    Fail(Fault::kTruncated);
    return {};
  }
  const Element element{tag, rest_.substr(headerSize, length),
                        rest_.substr(0, headerSize + length)};
  rest_.remove_prefix(headerSize + length);
  return element;
}

Element Reader::Read(uint8_t tag) {
  if (!ok()) return {};
  // Empty input falls through to ReadAny, which reports it as a missing element.
  if (!rest_.empty() && !NextIs(tag)) {
    // A broken header is reported as such, not as a tag that was not wanted.
    Fail(IsHighTag(Byte(rest_, 0)) ? Fault::kHighTagNumber
                                   : Fault::kUnexpectedTag);
    return {};
  }
  return ReadAny();
}

// The whole element is consumed here, however much of it the inner reader goes on to read. After a
// failed read the inner reader gets empty content along with fault_.
Reader Reader::Enter(uint8_t tag) { return Reader(Read(tag).content, fault_); }

Element Reader::Decode(uint8_t tag, Fault (*check)(std::string_view)) {
  const Element element = Read(tag);
  // Without this test, check would run on the empty content of a failed read and report, say, an
  // empty INTEGER instead of the real fault.
  if (!ok()) return {};
  if (const Fault fault = check(element.content); fault != Fault::kNone) {
    Fail(fault);
    return {};
  }
  return element;
}

std::string_view Reader::Integer() {
  return Decode(kInteger, IntegerFault).content;
}

std::string_view Reader::SmallInteger() {
  const std::string_view content = Integer();
  // Eight bytes hold any signed 64-bit value; 2^63 needs a leading 00 and so a ninth byte. A
  // failed Integer() gives empty content and passes through unchanged.
  if (content.size() > 8) {
    Fail(Fault::kLargeInteger);
    return {};
  }
  return content;
}

bool Reader::Boolean() {
  const Element element = Decode(kBoolean, BooleanFault);
  // A fault also gives false, so the result means something only while the reader is ok().
  return !element.content.empty() && element.content[0] != 0;
}

BitString Reader::Bits() {
  const Element element = Decode(kBitString, BitStringFault);
  // Valid content has at least the count byte, so empty means the read failed. Content of just 00
  // is valid and yields a count of 0 with no data.
  if (element.content.empty()) return {};
  return {Byte(element.content, 0), element.content.substr(1)};
}

std::string_view Reader::Oid() { return Decode(kOid, OidFault).content; }

}  // namespace platform::crypto::der
