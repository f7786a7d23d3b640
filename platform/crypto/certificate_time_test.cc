#include "platform/crypto/certificate_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace platform::crypto {
namespace {

// The tests spell out the tag numbers themselves, so a changed constant in der.h makes cases fail
// instead of moving the tests along with it.
constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;

// ReadCertificateTime's time, nullopt when it refuses the text.
std::optional<CertificateTime> Read(uint8_t tag, std::string_view text) {
  CertificateTime time{};
  if (ReadCertificateTime(tag, text, time)) return std::nullopt;
  return time;
}

// A time text generated with its fields, and what libc makes of it.
struct Generated {
  // expected is filled in even when valid is false, from whatever instant timegm normalized the
  // fields to, so it means something only when valid is true.
  uint8_t tag;
  std::string text;
  bool valid;
  CertificateTime expected;
};

// Draws a field from its range, or a quarter of the time from values at
// and beyond its edges (a day of 29 to 31 is beyond the edge of some
// months only).
int DrawField(std::mt19937& random, int low, int high,
              std::initializer_list<int> edges) {
  if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
    // edges must not be empty: size() - 1 would wrap around to the largest size_t and the pick
    // would index far outside the list.
    const size_t pick =
        std::uniform_int_distribution<size_t>(0, edges.size() - 1)(random);
    return edges.begin()[pick];
  }
  return std::uniform_int_distribution<int>(low, high)(random);
}

Generated Generate(std::mt19937& random) {
  const int form = std::uniform_int_distribution<int>(0, 2)(random);
  const bool generalized = form == 2;
  const bool withSeconds = form != 1;
  // One text in eight falls on 29 February, half of those of a
  // generalized year in a century, where only every fourth one is a leap
  // year.
  const bool leapDay = std::uniform_int_distribution<int>(0, 7)(random) == 0;
  int year = generalized ? std::uniform_int_distribution<int>(0, 9999)(random)
                         : std::uniform_int_distribution<int>(0, 99)(random);
  if (leapDay && generalized &&
      std::uniform_int_distribution<int>(0, 1)(random) == 0) {
    year -= year % 100;
  }
  const int month = leapDay ? 2 : DrawField(random, 1, 12, {0, 1, 12, 13, 99});
  const int day =
      leapDay ? 29 : DrawField(random, 1, 31, {0, 28, 29, 30, 31, 32});
  const int hour = DrawField(random, 0, 23, {0, 23, 24, 99});
  const int minute = DrawField(random, 0, 59, {0, 59, 60, 99});
  const int second =
      withSeconds ? DrawField(random, 0, 59, {0, 59, 60, 99}) : 0;

  char text[40];
  int length = generalized ? std::snprintf(text, sizeof text, "%04d", year)
                           : std::snprintf(text, sizeof text, "%02d", year);
  length += std::snprintf(text + length, sizeof text - length,
                          "%02d%02d%02d%02d", month, day, hour, minute);
  if (withSeconds) {
    length +=
        std::snprintf(text + length, sizeof text - length, "%02d", second);
  }
  int offset = 0;
  bool offsetValid = true;
  if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
    std::snprintf(text + length, sizeof text - length, "Z");
  } else {
    const bool east = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const int offsetHours = DrawField(random, 0, 24, {0, 23, 24, 25, 99});
    const int offsetMinutes = DrawField(random, 0, 59, {0, 59, 60, 99});
    std::snprintf(text + length, sizeof text - length, "%c%02d%02d",
                  east ? '+' : '-', offsetHours, offsetMinutes);
    offset = (east ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
    offsetValid = offsetHours <= 24 && offsetMinutes <= 59 && offset != 0;
  }

  // libc's timegm normalizes fields out of range (a 31 April becomes
  // 1 May), so the fields are valid exactly when it leaves them alone.
  const int fullYear =
      generalized ? year : (year >= 50 ? 1900 + year : 2000 + year);
  std::tm fields{};
  fields.tm_year = fullYear - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  std::tm normalized = fields;
  const int64_t local = timegm(&normalized);
  const bool fieldsValid = normalized.tm_year == fields.tm_year &&
                           normalized.tm_mon == fields.tm_mon &&
                           normalized.tm_mday == fields.tm_mday &&
                           normalized.tm_hour == fields.tm_hour &&
                           normalized.tm_min == fields.tm_min &&
                           normalized.tm_sec == fields.tm_sec;
  return {generalized ? kGeneralizedTime : kUtcTime, text,
          fieldsValid && offsetValid, CertificateTime{local - offset, offset}};
}

// Texts that differ from a valid one in a way no valid text does.
std::vector<std::string> BrokenVariants(const Generated& valid) {
  std::vector<std::string> variants;
  const std::string& text = valid.text;
  // Only digits stand before the zone, so the first of these characters is where it starts. Every
  // generated text has one.
  const size_t zone = text.find_first_of("Z+-");
  // A non-digit in each digit position.
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') continue;
    // '/' and ':' are the neighbours of '0' and '9' in ASCII and catch a range check that is off
    // by one. '\xB2' is '2' with the top bit set, and '\0' would end a C string early.
    for (char c : {' ', 'a', '/', ':', 'Z', '+', '-', '\0', '\xB2'}) {
      std::string broken = text;
      broken[at] = c;
      variants.push_back(broken);
    }
  }
  variants.push_back(text.substr(0, text.size() - 1));
  variants.push_back(text + "0");
  variants.push_back(text + "Z");
  // A zero offset names the same instant as "Z" but is a second way to write it, so it is refused
  // even though its fields are in range.
  variants.push_back(text.substr(0, zone) + "+0000");
  variants.push_back(text.substr(0, zone) + "-0000");
  variants.push_back(text.substr(0, zone) + "z");
  variants.push_back(text.substr(0, zone));
  // Dropping the seconds must stay limited to GeneralizedTime, because a UTCTime without them is a
  // valid text. A fraction is refused even when it is ".000" and changes nothing.
  if (valid.tag == kGeneralizedTime) {
    variants.push_back(text.substr(0, zone) + ".5" + text.substr(zone));
    variants.push_back(text.substr(0, zone) + ".000" + text.substr(zone));
    // The seconds left out.
    variants.push_back(text.substr(0, zone - 2) + text.substr(zone));
  }
  return variants;
}

TEST(CertificateTimeTest, AgreesWithLibcOnGeneratedTexts) {
  std::mt19937 random(20240229);
  int accepted = 0;
  int refused = 0;
  int brokenVariants = 0;
  for (int i = 0; i < 10000; ++i) {
    const Generated generated = Generate(random);
    SCOPED_TRACE(generated.text);
    const auto time = Read(generated.tag, generated.text);
    ASSERT_EQ(generated.valid, time.has_value());
    if (!time) {
      ++refused;
      continue;
    }
    ++accepted;
    ASSERT_EQ(generated.expected.unixSeconds, time->unixSeconds);
    ASSERT_EQ(generated.expected.offsetSeconds, time->offsetSeconds);
    for (const std::string& broken : BrokenVariants(generated)) {
      ++brokenVariants;
      ASSERT_FALSE(Read(generated.tag, broken))
          << ::testing::PrintToString(broken);
    }
  }
  // Both kinds in numbers, so neither side of the comparison is empty.
  EXPECT_GT(accepted, 2500);
  EXPECT_GT(refused, 2500);
  EXPECT_GT(brokenVariants, 50000);
}

}  // namespace
}  // namespace platform::crypto
