// A bounded reader of strict DER (X.690) elements: definite lengths in
// minimal form, low tag numbers, and the content rules of the primitive types
// a certificate uses. It never copies and never allocates.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::crypto::der {

// Identifier octets (class, constructed bit and a tag number below 31).
inline constexpr uint8_t kBoolean = 0x01;
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kBitString = 0x03;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kOid = 0x06;
inline constexpr uint8_t kUtf8String = 0x0C;
inline constexpr uint8_t kNumericString = 0x12;
inline constexpr uint8_t kPrintableString = 0x13;
inline constexpr uint8_t kT61String = 0x14;
inline constexpr uint8_t kIa5String = 0x16;
inline constexpr uint8_t kUtcTime = 0x17;
inline constexpr uint8_t kGeneralizedTime = 0x18;
inline constexpr uint8_t kBmpString = 0x1E;
inline constexpr uint8_t kSequence = 0x30;
inline constexpr uint8_t kSet = 0x31;

// A context-specific tag [number], primitive or constructed.
constexpr uint8_t ContextPrimitive(uint8_t number) { return 0x80 | number; }
constexpr uint8_t ContextConstructed(uint8_t number) { return 0xA0 | number; }

// What is wrong with an encoding; kNone when nothing is.
enum class Fault : uint8_t {
  kNone,
  kTruncated,
  kIndefiniteLength,
  kNonMinimalLength,
  kHighTagNumber,
  kReservedTag,
  kWrongForm,
  kMissing,
  kUnexpectedTag,
  kExtraContent,
  kEmptyInteger,
  kNonMinimalInteger,
  kInvalidBoolean,
  kInvalidBitString,
  kInvalidOid,
  kInvalidNull,
  kNestedTooDeep,
};

// The fault in words, for messages ("length not in minimal form").
const char* FaultText(Fault fault);

struct Element {
  uint8_t tag = 0;
  std::string_view content;
  std::string_view encoding;  // identifier, length and content
};

// The content rule of a primitive type, applied by tag: INTEGER, BOOLEAN,
// BIT STRING, OBJECT IDENTIFIER and NULL; any other tag has none. Callers of
// an implicitly tagged INTEGER or BIT STRING apply it with the universal tag.
Fault CheckContent(uint8_t universalTag, std::string_view content);

// Whether the content of a well-formed INTEGER is above zero.
bool IntegerIsPositive(std::string_view content);

// How deep the pieces of an element may nest (CheckPieces).
inline constexpr int kMaxPieceDepth = 5;

// Where any type may stand in an algorithm's parameters, the library takes
// the content of a constructed EXTERNAL, EMBEDDED PDV or CHARACTER STRING
// for the pieces of a string: a series of elements, the constructed ones in
// turn made of elements, at most kMaxPieceDepth levels of them. The fault
// of an element of those tags whose content is not so; kNone for any other
// element.
Fault CheckPieces(const Element& element);

// Reads the elements of one content front to back. Every element read has
// its header checked, and a universal primitive type its content rule, so an
// element handed out is always well formed at its own level.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool AtEnd() const { return rest_.empty(); }

  // Whether the next element starts with this identifier octet; false at
  // the end. Optional fields are told apart by their tag.
  bool NextIs(uint8_t tag) const {
    return !rest_.empty() && static_cast<uint8_t>(rest_.front()) == tag;
  }

  // The next element, whatever its tag.
  Fault ReadAny(Element& element);

  // The next element, which must carry this tag: kMissing at the end,
  // kUnexpectedTag for another tag.
  Fault Read(uint8_t tag, Element& element);

  // Read without the content rule, for a caller that must judge the
  // content later than its place (CheckContent).
  Fault Frame(uint8_t tag, Element& element);

  // kExtraContent unless every byte has been read: an element's content is
  // made of its parts and nothing else.
  Fault Finish() const {
    return rest_.empty() ? Fault::kNone : Fault::kExtraContent;
  }

 private:
  friend Fault CheckPieces(const Element& element);

  Fault Take(uint8_t tag, bool checkContent, Element& element);
  Fault TakeAny(bool checkContent, Element& element);
  // The pieces of content, with depth more levels of them allowed.
  static Fault CheckPieces(std::string_view content, int depth);

  std::string_view rest_;
};

}  // namespace platform::crypto::der
