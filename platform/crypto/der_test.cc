#include "platform/crypto/der.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testutil/der_tree.h"

namespace platform::crypto::der {
namespace {

using platform::testutil::der::Bytes;

// The header of one element read from the front of bytes. The rules as a
// certificate meets them are the certificate table's "elements" section;
// these are the edges of the header alone.
TEST(DerReaderTest, ReadsSoundHeadersOnly) {
  const std::string content200(200, 'x');
  const struct {
    const char* name;
    std::string bytes;
    Fault fault;
    std::string content;  // when read
  } cases[] = {
      {"short length", Bytes({0x04, 0x02, 'a', 'b'}), Fault::kNone, "ab"},
      {"empty content", Bytes({0x04, 0x00}), Fault::kNone, ""},
      {"long length", Bytes({0x04, 0x81, 0xC8}) + content200, Fault::kNone,
       content200},
      {"tag zero", Bytes({0x00, 0x00}), Fault::kNone, ""},
      {"a universal type in the other form", Bytes({0x22, 0x01, 'x'}),
       Fault::kNone, "x"},
      {"high tag number", Bytes({0x1F, 0x20, 0x00}), Fault::kHighTagNumber, ""},
      {"high context tag number", Bytes({0xBF, 0x20, 0x00}),
       Fault::kHighTagNumber, ""},
      {"nothing", "", Fault::kMissing, ""},
      {"no length", Bytes({0x04}), Fault::kTruncated, ""},
      {"length bytes cut short", Bytes({0x04, 0x82, 0x01}), Fault::kTruncated,
       ""},
      {"four length bytes past the end",
       Bytes({0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xFF}), Fault::kTruncated, ""},
      {"nine length bytes", Bytes({0x04, 0x89, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
       Fault::kLongLength, ""},
      {"127 length bytes", Bytes({0x04, 0xFF}), Fault::kLongLength, ""},
      {"the long form of zero", Bytes({0x04, 0x81, 0x00}),
       Fault::kNonMinimalLength, ""},
      {"indefinite length", Bytes({0x30, 0x80, 0x00, 0x00}),
       Fault::kIndefiniteLength, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.bytes);
    const Element element = reader.ReadAny();
    EXPECT_EQ(c.fault, reader.fault()) << FaultText(reader.fault());
    EXPECT_EQ(c.content, element.content);
    if (c.fault == Fault::kNone) {
      EXPECT_EQ(c.bytes, element.encoding);
      EXPECT_FALSE(reader.More());
    }
  }
}

TEST(DerReaderTest, TheFirstFaultSticks) {
  // INTEGER 5, then OCTET STRING, then NULL.
  const std::string bytes = Bytes({0x02, 0x01, 0x05, 0x04, 0x00, 0x05, 0x00});
  Reader reader(bytes);
  EXPECT_TRUE(reader.NextIs(kInteger));
  EXPECT_EQ(Bytes({0x05}), reader.Integer());
  EXPECT_TRUE(reader.ok());
  // The OCTET STRING is not an INTEGER: the fault is kept, and every read
  // after it gives nothing and keeps it.
  EXPECT_EQ("", reader.Integer());
  EXPECT_EQ(Fault::kUnexpectedTag, reader.fault());
  EXPECT_FALSE(reader.More());
  EXPECT_FALSE(reader.NextIs(kOctetString));
  EXPECT_EQ("", reader.ReadAny().encoding);
  reader.Fail(Fault::kTruncated);
  reader.Finish();
  EXPECT_EQ(Fault::kUnexpectedTag, reader.fault());
}

TEST(DerReaderTest, AReaderOfContentSharesItsParentsFault) {
  // SEQUENCE { BOOLEAN 0x01 }, then NULL.
  const std::string bytes = Bytes({0x30, 0x03, 0x01, 0x01, 0x01, 0x05, 0x00});
  Reader outer(bytes);
  Reader inner = outer.Enter(kSequence);
  EXPECT_TRUE(inner.More());
  inner.Boolean();
  EXPECT_EQ(Fault::kInvalidBoolean, inner.fault());
  EXPECT_EQ(Fault::kInvalidBoolean, outer.fault());
  EXPECT_FALSE(outer.NextIs(kNull));

  // A fault of the parent stops the reader of its content as well.
  const std::string two = Bytes({0x30, 0x00, 0x30, 0x00});
  Reader parent(two);
  Reader first = parent.Enter(kSequence);
  parent.Read(kInteger);
  EXPECT_EQ(Fault::kUnexpectedTag, first.fault());
}

TEST(DerReaderTest, FinishRefusesWhatFollows) {
  const std::string bytes = Bytes({0x05, 0x00, 0x05, 0x00});
  Reader reader(bytes);
  reader.Read(kNull);
  reader.Finish();
  EXPECT_EQ(Fault::kExtraContent, reader.fault());
  Reader whole(bytes);
  whole.Read(kNull);
  whole.Read(kNull);
  whole.Finish();
  EXPECT_TRUE(whole.ok());
}

TEST(DerReaderTest, ABrokenHeaderIsReportedBeforeAnUnwantedTag) {
  const std::string highTagBytes = Bytes({0x1F, 0x02, 0x00});
  Reader highTag(highTagBytes);
  highTag.Read(kSequence);
  EXPECT_EQ(Fault::kHighTagNumber, highTag.fault());
  const std::string otherTagBytes = Bytes({0x04, 0x00});
  Reader otherTag(otherTagBytes);
  otherTag.Read(kSequence);
  EXPECT_EQ(Fault::kUnexpectedTag, otherTag.fault());
}

TEST(DerOidTest, IdentifiersAreTheSameByTheirArcs) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {Bytes({0x55, 0x1D, 0x11}), Bytes({0x55, 0x1D, 0x11}), true},
      {Bytes({0x55, 0x1D, 0x11}), Bytes({0x55, 0x1D, 0x80, 0x11}), true},
      {Bytes({0x80, 0x55, 0x1D}), Bytes({0x55, 0x80, 0x80, 0x1D}), true},
      {Bytes({0x2A, 0x86, 0x48}), Bytes({0x2A, 0x80, 0x86, 0x48}), true},
      {Bytes({0x55, 0x1D, 0x11}), Bytes({0x55, 0x1D, 0x12}), false},
      {Bytes({0x55, 0x1D}), Bytes({0x55, 0x1D, 0x11}), false},
      {Bytes({0x55, 0x1D, 0x11}), Bytes({0x55, 0x1D}), false},
      // 0x81 0x00 is arc 128, not arc 0.
      {Bytes({0x55, 0x81, 0x00}), Bytes({0x55, 0x00}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameOid(c.a, c.b)) << ::testing::PrintToString(c.a) << " "
                                         << ::testing::PrintToString(c.b);
  }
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
