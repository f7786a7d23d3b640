// The validity's two times: their forms, fields and offsets. The expiries
// below were worked out apart from the reader (with Python's datetime).
#include "platform/testutil/certificate_table_sections.h"

namespace platform::testutil::table {
namespace {

// Replaces the whole expiry, tag and text, and leaves the start alone. Nothing checks that the
// text suits the tag, which lets a row put a four-digit year under UTCTime or a time under an
// OCTET STRING.
Maker ExpiryAs(uint8_t tag, std::string text) {
  return Edit([tag, text](Node& c) { NotAfter(c) = Primitive(tag, text); });
}

// The whole message for a time whose text breaks a rule. It does not say which of the two times
// was at fault, nor which rule. A wrong tag or a missing time is reported through
// Malformed("validity", ...) instead, before any text is read.
const std::string kMalformedValidity = "x509: malformed validity";

// A row of an expiry that the reader accepts, with the instant and offset
// it must give.
Row AcceptedExpiry(std::string name, uint8_t tag, std::string text,
                   int64_t unixSeconds, int32_t offsetSeconds) {
  // The instant is in UTC, so the offset is subtracted from the written time: 361201000000 is
  // 2111702400 as UTC, and with +0100 it is 2111702400 - 3600 = 2111698800. Offsets east are
  // positive, so -0130 is -5400 and the instant falls 5400 seconds later. The instant needs 64
  // bits, as year 9999 ends at 253402300799.
  return {std::move(name), kEc, ExpiryAs(tag, std::move(text)), kAccepted,
          ExpectedTime{unixSeconds, offsetSeconds}};
}

// Every refused text gives the same message, so a row cannot show which rule stopped it. Each text
// should therefore break one rule and be good in all else, or the row would go on passing after
// the rule it names was lost. No ExpectedTime is given, since a refused certificate has no expiry
// to compare.
Row RefusedExpiry(std::string name, uint8_t tag, std::string text) {
  return {std::move(name), kEc, ExpiryAs(tag, std::move(text)),
          kMalformedValidity};
}

}  // namespace

// Limits are tested from both sides where they have two: year 50 is 1950 and 49 is 2049, and an
// offset of +2459 is accepted, 24 * 3600 + 59 * 60 = 89940 seconds, while +2500 is refused. The
// rows ask for no order between the two times: an expiry in year 0000 is accepted with the
// fixture's start left as it is.
Section TimeSection() {
  // Some texts are chosen to catch one particular shortcut. ':' follows '9' in ASCII, so ':' - '0'
  // is 10, and "0:" would pass as hour 10 if only the range of the hour were checked. The year
  // 2000 is a leap year because 400 divides it, and 2100 is not, because 100 does and 400 does
  // not. The last second of 9999 at 24:59 west falls in year 10000 in UTC, so the limit on years
  // applies to the time as written.
  return {
      "times",
      {
          // The four forms of UTCTime, and their years.
          AcceptedExpiry("UTCTime with seconds and Z, the fixture's", kUtcTime,
                         "361213013356Z", 2112744836, 0),
          AcceptedExpiry("UTCTime without seconds", kUtcTime, "3612010000Z",
                         2111702400, 0),
          AcceptedExpiry("UTCTime with an offset", kUtcTime,
                         "361201000000+0100", 2111698800, 3600),
          AcceptedExpiry("UTCTime without seconds, with an offset", kUtcTime,
                         "3612010000-0130", 2111707800, -5400),
          AcceptedExpiry("UTCTime year 50 is 1950", kUtcTime, "500101000000Z",
                         -631152000, 0),
          AcceptedExpiry("UTCTime year 49 is 2049", kUtcTime, "491231235959Z",
                         2524607999, 0),
          RefusedExpiry("UTCTime with a fraction", kUtcTime, "361201000000.5Z"),
          RefusedExpiry("UTCTime without its zone", kUtcTime, "361201000000"),
          RefusedExpiry("UTCTime with one digit of seconds", kUtcTime,
                        "36120100000Z"),
          RefusedExpiry("UTCTime followed by more", kUtcTime, "361201000000Zx"),
          RefusedExpiry("UTCTime with a four-digit year", kUtcTime,
                        "20361201000000Z"),
          RefusedExpiry("UTCTime without minutes", kUtcTime, "36120100Z"),
          RefusedExpiry("UTCTime with a zone cut short", kUtcTime,
                        "3612010000+0Z"),
          RefusedExpiry("UTCTime empty", kUtcTime, ""),
          AcceptedExpiry("UTCTime on 29 February 2000", kUtcTime,
                         "000229000000Z", 951782400, 0),
          // GeneralizedTime: seconds, no fraction, years 0000 to 9999.
          AcceptedExpiry("GeneralizedTime with Z", kGeneralizedTime,
                         "20500101000000Z", 2524608000, 0),
          AcceptedExpiry("GeneralizedTime with an offset", kGeneralizedTime,
                         "20361201000000+0001", 2111702340, 60),
          AcceptedExpiry("GeneralizedTime in year 0000", kGeneralizedTime,
                         "00000101000000Z", -62167219200, 0),
          AcceptedExpiry("GeneralizedTime in year 9999", kGeneralizedTime,
                         "99991231235959Z", 253402300799, 0),
          RefusedExpiry("GeneralizedTime without seconds", kGeneralizedTime,
                        "203612010000Z"),
          RefusedExpiry("GeneralizedTime with a fraction", kGeneralizedTime,
                        "20361201000000.5Z"),
          RefusedExpiry("GeneralizedTime with a fraction of zero",
                        kGeneralizedTime, "20361201000000.0Z"),
          RefusedExpiry("GeneralizedTime with a two-digit year",
                        kGeneralizedTime, "361201000000Z"),
          AcceptedExpiry("GeneralizedTime 23:59 east", kGeneralizedTime,
                         "19991231235959+2359", 946598459, 86340),
          // Any other tag.
          {"an expiry as an OCTET STRING", kEc, ExpiryAs(0x04, "361201000000Z"),
           Malformed("validity", "unexpected tag")},
          {"no expiry", kEc,
           Edit([](Node& c) { Field(c, kValidity).children.resize(1); }),
           Malformed("validity", "missing element")},
          {std::string("a third time, not looked at") + kForbidden, kEc,
           Edit([](Node& c) {
             // A lone 0xFF is a tag without its number and cannot be read as an element, so the
             // row passes only if the reader stops after the second time.
             Field(c, kValidity).children.push_back(Raw("\xFF"));
           }),
           kAccepted},
          // The fields: digits, each within its range.
          RefusedExpiry("a letter among the digits", kUtcTime, "3612a1000000Z"),
          RefusedExpiry("a sign among the digits", kUtcTime, "36+201000000Z"),
          RefusedExpiry("a space for a digit", kUtcTime, " 61201000000Z"),
          RefusedExpiry("a colon for a digit, ten past '9'", kUtcTime,
                        "3612010:0000Z"),
          RefusedExpiry("month 00", kUtcTime, "360001000000Z"),
          RefusedExpiry("month 13", kUtcTime, "361301000000Z"),
          RefusedExpiry("day 00", kUtcTime, "361200000000Z"),
          RefusedExpiry("day 31 of November", kUtcTime, "361131000000Z"),
          AcceptedExpiry("29 February of a leap year", kGeneralizedTime,
                         "20280229120000Z", 1835438400, 0),
          AcceptedExpiry("29 February 2000, a leap year by the 400 rule",
                         kGeneralizedTime, "20000229000000Z", 951782400, 0),
          RefusedExpiry("29 February 2100, no leap year by the 100 rule",
                        kGeneralizedTime, "21000229000000Z"),
          RefusedExpiry("29 February of a common year", kUtcTime,
                        "370229000000Z"),
          RefusedExpiry("hour 24", kUtcTime, "361201240000Z"),
          RefusedExpiry("minute 60", kUtcTime, "361201006000Z"),
          RefusedExpiry("second 60, a leap second", kUtcTime, "361231235960Z"),
          RefusedExpiry("a lower-case z", kUtcTime, "361201000000z"),
          // The offset: up to 24 hours 59, never zero.
          AcceptedExpiry(std::string("an offset of +2400") + kForbidden,
                         kUtcTime, "361201000000+2400", 2111616000, 86400),
          AcceptedExpiry(std::string("an offset of +2459") + kForbidden,
                         kUtcTime, "361201000000+2459", 2111612460, 89940),
          AcceptedExpiry(std::string("an offset of -2400") + kForbidden,
                         kUtcTime, "361201000000-2400", 2111788800, -86400),
          AcceptedExpiry("the last second of 9999, 24:59 west",
                         kGeneralizedTime, "99991231235959-2459", 253402390739,
                         -89940),
          RefusedExpiry("an offset of +2500", kUtcTime, "361201000000+2500"),
          RefusedExpiry("an offset of 60 minutes", kUtcTime,
                        "361201000000+0060"),
          RefusedExpiry("an offset of +0000", kUtcTime, "361201000000+0000"),
          RefusedExpiry("an offset of -0000", kUtcTime, "361201000000-0000"),
          RefusedExpiry("an offset of three digits", kUtcTime,
                        "361201000000+010"),
          RefusedExpiry("an offset with a letter", kUtcTime,
                        "361201000000+01a0"),
          RefusedExpiry("an offset of five digits", kUtcTime,
                        "361201000000+01000"),
          RefusedExpiry("Z twice", kUtcTime, "361201000000ZZ"),
          // The start is read by the same rules.
          {"a start in month 13", kEc,
           Edit([](Node& c) { NotBefore(c).content = "261301000000Z"; }),
           kMalformedValidity},
          {"a start with an offset", kEc,
           Edit([](Node& c) { NotBefore(c).content = "261216023356+0100"; }),
           kAccepted},
      },
  };
}

}  // namespace platform::testutil::table
