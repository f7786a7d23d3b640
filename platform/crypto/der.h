// A bounded reader of DER elements as the certificate loader reads them:
// a sound header for every element read, and the content rules of INTEGER,
// BOOLEAN, BIT STRING and OBJECT IDENTIFIER for an element decoded. It never
// copies and never allocates.
#pragma once

#include <cstdint>
#include <string>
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
  kLongLength,
  kHighTagNumber,
  kMissing,
  kUnexpectedTag,
  kExtraContent,
  kEmptyInteger,
  kNonMinimalInteger,
  kLargeInteger,
  kInvalidBoolean,
  kInvalidBitString,
  kInvalidOid,
};

// The fault in words, for messages ("length not in minimal form").
const char* FaultText(Fault fault);

struct Element {
  uint8_t tag = 0;
  std::string_view content;
  std::string_view encoding;  // identifier, length and content
};

struct BitString {
  uint8_t unusedBits = 0;  // of the last byte, 0 to 7
  std::string_view bytes;  // after the unused-bits count
};

// The OBJECT IDENTIFIER rule, for content read as a whole elsewhere (an
// algorithm's parameters): kNone when the content is one.
Fault OidFault(std::string_view content);

// Whether the content of a well-formed INTEGER is above zero.
bool IntegerIsPositive(std::string_view content);

// Whether two well-formed OBJECT IDENTIFIERs name the same arcs: an arc may
// be written with leading 0x80 bytes, which add nothing to its value.
bool SameOid(std::string_view a, std::string_view b);

// Whether a well-formed OBJECT IDENTIFIER has no arc led by 0x80 bytes; the
// same arcs are then the same bytes. CanonicalOid writes it so.
bool IsCanonicalOid(std::string_view content);
std::string CanonicalOid(std::string_view content);

// Reads the elements of one content front to back. The first fault sticks:
// it is kept, and from then on every read, on this reader and on every
// reader of an element's content made from it (Enter), gives an empty
// element, so a check makes a group of reads and looks once.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes), fault_(&own_) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Fault fault() const { return *fault_; }
  bool ok() const { return *fault_ == Fault::kNone; }
  // Whether an element follows: false at the end and after a fault.
  bool More() const { return ok() && !rest_.empty(); }
  // Whether the next element's identifier is tag; its length is not looked
  // at. False at the end and after a fault. Optional fields are told apart
  // by their tag.
  bool NextIs(uint8_t tag) const {
    return More() && static_cast<uint8_t>(rest_.front()) == tag;
  }

  // The next element with a sound header, whatever its tag; kMissing at the
  // end.
  Element ReadAny();
  // The next element, which must carry tag (kUnexpectedTag otherwise).
  Element Read(uint8_t tag);
  // A reader of the content of the next element, which must carry tag. Its
  // faults are this reader's: it lives no longer than this one.
  Reader Enter(uint8_t tag);

  // The next element of this tag, decoded: the content of a minimal
  // INTEGER; of one that is also small (at most 8 content bytes, a signed
  // 64-bit value); a BOOLEAN of 0x00 or 0xFF; a BIT STRING; an OBJECT
  // IDENTIFIER's content.
  std::string_view Integer();
  std::string_view SmallInteger();
  bool Boolean();
  BitString Bits();
  std::string_view Oid();

  // kExtraContent unless every byte has been read: where an element must
  // hold its parts and nothing else.
  void Finish() {
    if (More()) Fail(Fault::kExtraContent);
  }
  // A check's own verdict on what it read; the first fault sticks.
  void Fail(Fault fault) {
    if (ok()) *fault_ = fault;
    rest_ = {};
  }

 private:
  Reader(std::string_view bytes, Fault* fault) : rest_(bytes), fault_(fault) {}
  // Element with the content rule `check` applied; fault and empty element
  // when it fails.
  Element Decode(uint8_t tag, Fault (*check)(std::string_view));

  std::string_view rest_;
  Fault own_ = Fault::kNone;
  Fault* fault_;
};

}  // namespace platform::crypto::der
