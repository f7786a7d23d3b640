/*
 * Takes DER elements one at a time off the front of a byte view, checking identifier, length and,
 * where asked, content before handing anything out. Read and Frame go through Take, which compares
 * the tag first, while ReadAny goes straight to TakeAny, where the header is decoded. Only an
 * element that passes every check moves the reader on, so after a fault both the reader and the
 * caller's element are as they were. Elements are views into the input, which must outlive them.
 */
#include "platform/crypto/der.h"

#include <cstddef>

namespace platform::crypto::der {
namespace {

// char may be signed, and 0x80 would then compare as negative. There is no bounds check here:
// callers establish the size first.
uint8_t Byte(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

Fault CheckInteger(std::string_view content) {
  if (content.empty()) return Fault::kEmptyInteger;
  // Nine leading bits all equal: the first byte only repeats the sign.
  if (content.size() >= 2) {
    // 00 7F is refused because 7F alone is 127, but 00 80 stays, since 80 alone would be -128.
    // Likewise FF 80 is refused and FF 7F stays.
    const uint8_t first = Byte(content, 0);
    const bool secondHigh = (Byte(content, 1) & 0x80) != 0;
    if ((first == 0x00 && !secondHigh) || (first == 0xFF && secondHigh)) {
      return Fault::kNonMinimalInteger;
    }
  }
  return Fault::kNone;
}

Fault CheckBoolean(std::string_view content) {
  if (content.size() != 1) return Fault::kInvalidBoolean;
  const uint8_t value = Byte(content, 0);
  return value == 0x00 || value == 0xFF ? Fault::kNone : Fault::kInvalidBoolean;
}

Fault CheckBitString(std::string_view content) {
  if (content.empty()) return Fault::kInvalidBitString;
  const uint8_t unusedBits = Byte(content, 0);
  if (unusedBits > 7) return Fault::kInvalidBitString;
  // With no data byte after the count there are no bits to leave unused, so an empty bit string
  // must give 0.
  if (content.size() == 1) {
    return unusedBits == 0 ? Fault::kNone : Fault::kInvalidBitString;
  }
  // The unused bits are the low ones of the last byte and must be zero. With 3 unused the mask is
  // 0x07: a last byte of A8 passes and A9 does not.
  const uint8_t unusedMask = static_cast<uint8_t>((1u << unusedBits) - 1);
  return (Byte(content, content.size() - 1) & unusedMask) == 0
             ? Fault::kNone
             : Fault::kInvalidBitString;
}

Fault CheckOid(std::string_view content) {
  if (content.empty()) return Fault::kInvalidOid;
  bool subidentifierStarts = true;
  for (char c : content) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // A leading 0x80 adds nothing to a base-128 number.
    if (subidentifierStarts && byte == 0x80) return Fault::kInvalidOid;
    // A set top bit means the number goes on in the next byte. In 2A 86 48, 2A is a number of its
    // own and 86 48 is another; 2A 86 would end inside a number and is refused below.
    subidentifierStarts = (byte & 0x80) == 0;
  }
  return subidentifierStarts ? Fault::kNone : Fault::kInvalidOid;
}

// Whether a universal tag has the one form DER gives its type: constructed
// for SEQUENCE, SET and the other structured types (EXTERNAL, EMBEDDED PDV,
// CHARACTER STRING), primitive for every other, strings included.
bool HasItsForm(uint8_t tag) {
  // Bit 0x20 marks the constructed form. SEQUENCE passes as 0x30 and fails as 0x10, and an OCTET
  // STRING split into parts (0x24) fails too. The numbers have this meaning in the universal class
  // only, so callers test the class first.
  const uint8_t number = tag & 0x1F;
  const bool structured = number == 8 || number == 11 || number == 16 ||
                          number == 17 || number == 29;
  return ((tag & 0x20) != 0) == structured;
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
    case Fault::kHighTagNumber:
      return "high tag number";
    case Fault::kReservedTag:
      return "reserved tag";
    case Fault::kWrongForm:
      return "universal type in the wrong form";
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
    case Fault::kInvalidBoolean:
      return "BOOLEAN neither 0x00 nor 0xFF";
    case Fault::kInvalidBitString:
      return "invalid BIT STRING";
    case Fault::kInvalidOid:
      return "invalid OBJECT IDENTIFIER";
    case Fault::kInvalidNull:
      return "NULL with content";
    case Fault::kNestedTooDeep:
      return "elements nested too deep";
  }
  return "unknown fault";
}

Fault CheckContent(uint8_t universalTag, std::string_view content) {
  switch (universalTag) {
    case kInteger:
      return CheckInteger(content);
    case kBoolean:
      return CheckBoolean(content);
    case kBitString:
      return CheckBitString(content);
    case kOid:
      return CheckOid(content);
    case kNull:
      return content.empty() ? Fault::kNone : Fault::kInvalidNull;
    // kNone here means that no rule applies, not that the bytes were examined: the contents of
    // strings and times are left to the code that reads them.
    default:
      return Fault::kNone;
  }
}

// The top bit of the first byte is the sign, so 00 80 is positive (128) and 80 is not. The loop
// then tells zero from the rest. Empty content counts as not positive.
bool IntegerIsPositive(std::string_view content) {
  if (content.empty() || (Byte(content, 0) & 0x80) != 0) return false;
  for (char c : content) {
    if (c != 0) return true;
  }
  return false;
}

Fault CheckPieces(const Element& element) {
  constexpr uint8_t kConstructed = 0x20;
  constexpr uint8_t kExternal = 8, kEmbeddedPdv = 11, kCharacterString = 29;
  // Whole identifier octets are compared (0x28, 0x2B and 0x3D), so a context-specific tag with the
  // same number is not taken for one of these types.
  if (element.tag != (kConstructed | kExternal) &&
      element.tag != (kConstructed | kEmbeddedPdv) &&
      element.tag != (kConstructed | kCharacterString)) {
    return Fault::kNone;
  }
  return Reader::CheckPieces(element.content, kMaxPieceDepth);
}

// Called with 5 at the top, this follows five levels of constructed pieces and refuses a sixth,
// which also bounds the recursion whatever the input. Empty content has no pieces and passes.
Fault Reader::CheckPieces(std::string_view content, int depth) {
  Reader pieces(content);
  while (!pieces.AtEnd()) {
    Element piece;
    // Their headers alone: the library copies the pieces' bytes and looks
    // no further.
    if (Fault fault = pieces.TakeAny(false, piece); fault != Fault::kNone) {
      return fault;
    }
    // Primitive pieces are passed over before the depth is tested, so they may still stand at the
    // deepest level.
    if ((piece.tag & 0x20) == 0) continue;
    if (depth == 0) return Fault::kNestedTooDeep;
    if (Fault fault = CheckPieces(piece.content, depth - 1);
        fault != Fault::kNone) {
      return fault;
    }
  }
  return Fault::kNone;
}

Fault Reader::ReadAny(Element& element) { return TakeAny(true, element); }

Fault Reader::Read(uint8_t tag, Element& element) {
  return Take(tag, true, element);
}

Fault Reader::Frame(uint8_t tag, Element& element) {
  return Take(tag, false, element);
}

Fault Reader::TakeAny(bool checkContent, Element& element) {
  if (rest_.empty()) return Fault::kMissing;
  const uint8_t tag = Byte(rest_, 0);
  // Tag 0 belongs to the end-of-contents marker of indefinite lengths.
  if (tag == 0) return Fault::kReservedTag;
  if ((tag & 0x1F) == 0x1F) return Fault::kHighTagNumber;
  // Only the universal class fixes a form for each number. For the other classes the form depends
  // on the definition being read.
  if ((tag & 0xC0) == 0 && !HasItsForm(tag)) return Fault::kWrongForm;
  if (rest_.size() < 2) return Fault::kTruncated;
  const uint8_t first = Byte(rest_, 1);
  size_t headerSize = 2;
  uint64_t length = first;
  if (first == 0x80) return Fault::kIndefiniteLength;
  // Long form: the low seven bits count the length bytes that follow. 82 01 00 means two bytes and
  // a length of 256, with a header of 4 bytes.
  if (first > 0x80) {
    const size_t lengthBytes = first & 0x7F;
    // At least one length byte is announced here, so passing this check also guarantees the byte
    // at index 2 that is read next.
    if (rest_.size() - 2 < lengthBytes) return Fault::kTruncated;
    if (Byte(rest_, 2) == 0) return Fault::kNonMinimalLength;
    // Nine or more significant bytes: more than any input can hold.
    if (lengthBytes > sizeof(uint64_t)) return Fault::kTruncated;
    length = 0;
    for (size_t i = 0; i < lengthBytes; ++i) {
      length = (length << 8) | Byte(rest_, 2 + i);
    }
    // A length below 128 belongs in the single-byte form: 81 7F is refused because 7F says the
    // same.
    if (length < 0x80) return Fault::kNonMinimalLength;
    headerSize += lengthBytes;
  }
  // Subtracting keeps this exact: headerSize + length could wrap around for a length near 2^64.
  // Once it holds, length is at most the input's size and the cast to size_t loses nothing.
  if (rest_.size() - headerSize < length) return Fault::kTruncated;
  const size_t total = headerSize + static_cast<size_t>(length);
  const std::string_view content = rest_.substr(headerSize, total - headerSize);
  // The mask covers class and form, so only universal primitive types get a content rule. An
  // implicitly tagged INTEGER passes unchecked here.
  if (checkContent && (tag & 0xE0) == 0) {
    if (Fault fault = CheckContent(tag, content); fault != Fault::kNone) {
      return fault;
    }
  }
  // The views are taken before rest_ moves, as encoding starts at its front. 02 01 05 gives the
  // content 05, an encoding of all three bytes, and a reader three bytes further on.
  element = {tag, content, rest_.substr(0, total)};
  rest_.remove_prefix(total);
  return Fault::kNone;
}

Fault Reader::Take(uint8_t tag, bool checkContent, Element& element) {
  if (rest_.empty()) return Fault::kMissing;
  if (!NextIs(tag)) {
    // A broken header is reported as such, not as a tag that was not wanted.
    const uint8_t next = Byte(rest_, 0);
    // Only faults visible in the identifier octet alone are told apart here. A SEQUENCE in
    // primitive form (0x10) where 0x30 is wanted is reported as kUnexpectedTag, not kWrongForm.
    if (next == 0) return Fault::kReservedTag;
    if ((next & 0x1F) == 0x1F) return Fault::kHighTagNumber;
    return Fault::kUnexpectedTag;
  }
  return TakeAny(checkContent, element);
}

}  // namespace platform::crypto::der
