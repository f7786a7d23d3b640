#include "platform/crypto/der.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testutil/der_tree.h"

namespace platform::crypto::der {
namespace {

using platform::testutil::der::Bytes;

struct ElementCase {
  const char* name;
  std::string bytes;
  Fault fault;
  std::string content;  // when read
};

// One element read from the front of bytes with ReadAny.
TEST(DerReaderTest, ReadsStrictElementsOnly) {
  const std::string content200(200, 'x');
  const ElementCase cases[] = {
      {"short length", Bytes({0x04, 0x02, 'a', 'b'}), Fault::kNone, "ab"},
      {"empty content", Bytes({0x04, 0x00}), Fault::kNone, ""},
      {"long length", Bytes({0x04, 0x81, 0xC8}) + content200, Fault::kNone,
       content200},
      {"long length for a short one", Bytes({0x04, 0x81, 0x02, 'a', 'b'}),
       Fault::kNonMinimalLength, ""},
      {"long length with a leading zero",
       Bytes({0x04, 0x82, 0x00, 0xC8}) + content200, Fault::kNonMinimalLength,
       ""},
      {"indefinite length", Bytes({0x30, 0x80, 0x00, 0x00}),
       Fault::kIndefiniteLength, ""},
      {"high tag number", Bytes({0x1F, 0x20, 0x00}), Fault::kHighTagNumber, ""},
      {"high context tag number", Bytes({0xBF, 0x20, 0x00}),
       Fault::kHighTagNumber, ""},
      {"tag zero", Bytes({0x00, 0x00}), Fault::kReservedTag, ""},
      {"SEQUENCE", Bytes({0x30, 0x03, 0x05, 0x01, 0x00}), Fault::kNone,
       Bytes({0x05, 0x01, 0x00})},
      {"primitive SEQUENCE", Bytes({0x10, 0x00}), Fault::kWrongForm, ""},
      {"primitive SET", Bytes({0x11, 0x00}), Fault::kWrongForm, ""},
      {"constructed INTEGER", Bytes({0x22, 0x03, 0x02, 0x01, 0x01}),
       Fault::kWrongForm, ""},
      {"constructed OCTET STRING", Bytes({0x24, 0x03, 0x04, 0x01, 'a'}),
       Fault::kWrongForm, ""},
      {"constructed ENUMERATED", Bytes({0x2A, 0x00}), Fault::kWrongForm, ""},
      {"constructed UTF8String", Bytes({0x2C, 0x00}), Fault::kWrongForm, ""},
      {"constructed EXTERNAL", Bytes({0x28, 0x00}), Fault::kNone, ""},
      {"context tags in either form", Bytes({0xA4, 0x02, 0x84, 0x00}),
       Fault::kNone, Bytes({0x84, 0x00})},
      {"application tag constructed", Bytes({0x62, 0x00}), Fault::kNone, ""},
      {"nothing", "", Fault::kMissing, ""},
      {"no length", Bytes({0x04}), Fault::kTruncated, ""},
      {"content cut short", Bytes({0x04, 0x03, 'a', 'b'}), Fault::kTruncated,
       ""},
      {"length bytes cut short", Bytes({0x04, 0x82, 0x01}), Fault::kTruncated,
       ""},
      {"nine length bytes", Bytes({0x04, 0x89, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
       Fault::kTruncated, ""},
      {"length past the end", Bytes({0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xFF}),
       Fault::kTruncated, ""},
      // Content rules of the primitive types.
      {"INTEGER zero", Bytes({0x02, 0x01, 0x00}), Fault::kNone, Bytes({0x00})},
      {"INTEGER 128", Bytes({0x02, 0x02, 0x00, 0x80}), Fault::kNone,
       Bytes({0x00, 0x80})},
      {"INTEGER -128", Bytes({0x02, 0x01, 0x80}), Fault::kNone, Bytes({0x80})},
      {"INTEGER -129", Bytes({0x02, 0x02, 0xFF, 0x7F}), Fault::kNone,
       Bytes({0xFF, 0x7F})},
      {"INTEGER empty", Bytes({0x02, 0x00}), Fault::kEmptyInteger, ""},
      {"INTEGER padded with zero", Bytes({0x02, 0x02, 0x00, 0x7F}),
       Fault::kNonMinimalInteger, ""},
      {"INTEGER padded with ones", Bytes({0x02, 0x02, 0xFF, 0x80}),
       Fault::kNonMinimalInteger, ""},
      {"BOOLEAN true", Bytes({0x01, 0x01, 0xFF}), Fault::kNone, Bytes({0xFF})},
      {"BOOLEAN false", Bytes({0x01, 0x01, 0x00}), Fault::kNone, Bytes({0x00})},
      {"BOOLEAN one", Bytes({0x01, 0x01, 0x01}), Fault::kInvalidBoolean, ""},
      {"BOOLEAN empty", Bytes({0x01, 0x00}), Fault::kInvalidBoolean, ""},
      {"BOOLEAN two bytes", Bytes({0x01, 0x02, 0xFF, 0xFF}),
       Fault::kInvalidBoolean, ""},
      {"BIT STRING empty", Bytes({0x03, 0x01, 0x00}), Fault::kNone,
       Bytes({0x00})},
      {"BIT STRING with 7 unused zero bits", Bytes({0x03, 0x02, 0x07, 0x80}),
       Fault::kNone, Bytes({0x07, 0x80})},
      {"BIT STRING with 8 unused bits", Bytes({0x03, 0x02, 0x08, 0x00}),
       Fault::kInvalidBitString, ""},
      {"BIT STRING empty with unused bits", Bytes({0x03, 0x01, 0x01}),
       Fault::kInvalidBitString, ""},
      {"BIT STRING without its count", Bytes({0x03, 0x00}),
       Fault::kInvalidBitString, ""},
      {"BIT STRING with an unused bit set", Bytes({0x03, 0x02, 0x01, 0x01}),
       Fault::kInvalidBitString, ""},
      {"BIT STRING with the highest unused bit set",
       Bytes({0x03, 0x02, 0x07, 0x40}), Fault::kInvalidBitString, ""},
      {"OID", Bytes({0x06, 0x03, 0x55, 0x1D, 0x11}), Fault::kNone,
       Bytes({0x55, 0x1D, 0x11})},
      {"OID with a long arc", Bytes({0x06, 0x03, 0x2A, 0x86, 0x48}),
       Fault::kNone, Bytes({0x2A, 0x86, 0x48})},
      {"OID empty", Bytes({0x06, 0x00}), Fault::kInvalidOid, ""},
      {"OID arc with a leading 0x80", Bytes({0x06, 0x03, 0x2A, 0x80, 0x01}),
       Fault::kInvalidOid, ""},
      {"OID starting with 0x80", Bytes({0x06, 0x02, 0x80, 0x01}),
       Fault::kInvalidOid, ""},
      {"OID whose last byte continues", Bytes({0x06, 0x02, 0x2A, 0x86}),
       Fault::kInvalidOid, ""},
      {"NULL", Bytes({0x05, 0x00}), Fault::kNone, ""},
      {"NULL with content", Bytes({0x05, 0x01, 0x00}), Fault::kInvalidNull, ""},
      // Implicitly tagged elements carry no universal content rule.
      {"context INTEGER padded", Bytes({0x80, 0x02, 0x00, 0x01}), Fault::kNone,
       Bytes({0x00, 0x01})},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.bytes);
    Element element;
    ASSERT_EQ(c.fault, reader.ReadAny(element)) << FaultText(c.fault);
    if (c.fault == Fault::kNone) {
      EXPECT_EQ(c.content, element.content);
      EXPECT_EQ(c.bytes, element.encoding);
      EXPECT_EQ(static_cast<uint8_t>(c.bytes[0]), element.tag);
      EXPECT_TRUE(reader.AtEnd());
    }
  }
}

// An element inside this many constructed SEQUENCEs.
std::string Nested(int levels, std::string inner) {
  for (int i = 0; i < levels; ++i) {
    inner = Bytes({0x30, static_cast<int>(inner.size())}) + inner;
  }
  return inner;
}

// The pieces of an EXTERNAL, EMBEDDED PDV or CHARACTER STRING: whole
// elements, five levels of them at most; any other element has none.
TEST(DerReaderTest, ChecksThePiecesOfTheStructuredStrings) {
  const std::string octets = Bytes({0x04, 0x01, 'x'});
  const struct {
    const char* name;
    std::string bytes;
    Fault fault;
  } cases[] = {
      {"empty CHARACTER STRING", Bytes({0x3D, 0x00}), Fault::kNone},
      {"EXTERNAL of two pieces",
       Bytes({0x28, 0x06}) + octets + Bytes({0x13, 0x01, 'y'}), Fault::kNone},
      {"EMBEDDED PDV five deep", Bytes({0x2B, 0x0D}) + Nested(5, octets),
       Fault::kNone},
      {"EMBEDDED PDV six deep", Bytes({0x2B, 0x0F}) + Nested(6, octets),
       Fault::kNestedTooDeep},
      {"CHARACTER STRING of no pieces", Bytes({0x3D, 0x03, 0x2A, 0x86, 0x48}),
       Fault::kWrongForm},
      {"CHARACTER STRING of a piece cut short",
       Bytes({0x3D, 0x03, 0x04, 0x05, 'a'}), Fault::kTruncated},
      {"EXTERNAL of an end-of-contents piece", Bytes({0x28, 0x02, 0x00, 0x00}),
       Fault::kReservedTag},
      {"EXTERNAL of an indefinite piece",
       Bytes({0x28, 0x04, 0x24, 0x80, 0x00, 0x00}), Fault::kWrongForm},
      {"CHARACTER STRING with a piece in a long length",
       Bytes({0x3D, 0x04, 0x04, 0x81, 0x01, 'x'}), Fault::kNonMinimalLength},
      // Pieces have their headers judged, not their content.
      {"CHARACTER STRING of a padded INTEGER",
       Bytes({0x3D, 0x04, 0x02, 0x02, 0x00, 0x01}), Fault::kNone},
      // Other elements hold no pieces, whatever their content.
      {"SEQUENCE of no elements", Bytes({0x30, 0x03, 0x2A, 0x86, 0x48}),
       Fault::kNone},
      {"context tag of no elements", Bytes({0xA0, 0x03, 0x2A, 0x86, 0x48}),
       Fault::kNone},
      {"OCTET STRING", octets, Fault::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.bytes);
    Element element;
    ASSERT_EQ(Fault::kNone, reader.ReadAny(element));
    ASSERT_TRUE(reader.AtEnd());
    EXPECT_EQ(c.fault, CheckPieces(element)) << FaultText(c.fault);
  }
}

TEST(DerReaderTest, ReadsElementsInTurnAndFindsTheRest) {
  const std::string bytes = Bytes({0x02, 0x01, 0x05, 0x04, 0x00, 0x05, 0x00});
  Reader reader(bytes);
  Element element;
  EXPECT_TRUE(reader.NextIs(kInteger));
  ASSERT_EQ(Fault::kNone, reader.Read(kInteger, element));
  EXPECT_EQ(Bytes({0x05}), element.content);
  EXPECT_EQ(Fault::kUnexpectedTag, reader.Read(kInteger, element));
  EXPECT_EQ(Fault::kExtraContent, reader.Finish());
  ASSERT_EQ(Fault::kNone, reader.Read(kOctetString, element));
  ASSERT_EQ(Fault::kNone, reader.Read(kNull, element));
  EXPECT_EQ(Fault::kNone, reader.Finish());
  EXPECT_FALSE(reader.NextIs(kNull));
  EXPECT_EQ(Fault::kMissing, reader.Read(kNull, element));
}

TEST(DerReaderTest, ReportsABrokenHeaderBeforeAnUnwantedTag) {
  const struct {
    std::string bytes;
    Fault fault;
  } cases[] = {
      {Bytes({0x1F, 0x02, 0x00}), Fault::kHighTagNumber},
      {Bytes({0x00, 0x00}), Fault::kReservedTag},
      {Bytes({0x04, 0x00}), Fault::kUnexpectedTag},
  };
  for (const auto& c : cases) {
    Reader reader(c.bytes);
    Element element;
    EXPECT_EQ(c.fault, reader.Read(kSequence, element));
  }
}

TEST(DerReaderTest, FrameLeavesTheContentRuleToTheCaller) {
  const std::string bytes = Bytes({0x03, 0x02, 0x01, 0x01});
  Element element;
  EXPECT_EQ(Fault::kInvalidBitString, Reader(bytes).Read(kBitString, element));
  Reader framing(bytes);
  ASSERT_EQ(Fault::kNone, framing.Frame(kBitString, element));
  EXPECT_EQ(Fault::kInvalidBitString,
            CheckContent(kBitString, element.content));
}

TEST(DerIntegerTest, TellsPositiveValues) {
  const struct {
    std::string content;
    bool positive;
  } cases[] = {
      {Bytes({0x01}), true},        {Bytes({0x00, 0x80}), true},
      {Bytes({0x7F, 0xFF}), true},  {Bytes({0x00}), false},
      {Bytes({0x80}), false},       {Bytes({0xFF}), false},
      {Bytes({0xFF, 0x7F}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.positive, IntegerIsPositive(c.content))
        << ::testing::PrintToString(c.content);
  }
}

}  // namespace
}  // namespace platform::crypto::der
