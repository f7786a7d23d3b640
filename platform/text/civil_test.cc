#include "platform/text/civil.h"

#include <gtest/gtest.h>

#include <ctime>

namespace platform::text {
namespace {

TEST(CivilTest, KnownDates) {
  const struct {
    CivilDate date;
    int64_t days;
  } cases[] = {
      {{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},
      {{2000, 2, 29}, 11016},  {{2000, 3, 1}, 11017},
      {{1900, 3, 1}, -25508},  // 1900 is no leap year
      {{2023, 11, 14}, 19675}, {{0, 1, 1}, -719528},
      {{0, 3, 1}, -719468},    {{9999, 12, 31}, 2932896},
      {{-1, 12, 31}, -719529},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.days, DaysFromCivil(c.date)) << c.date.year;
    EXPECT_EQ(c.date, CivilFromDays(c.days)) << c.days;
  }
}

// The C library's UTC calendar judges every day of four centuries around
// today, and days a prime step apart from year 1 to 9999; the two
// directions agree with each other.
TEST(CivilTest, AgreesWithTheCLibrary) {
  const auto check = [](int64_t first, int64_t last, int64_t step) {
    for (int64_t days = first; days <= last; days += step) {
      const time_t seconds = static_cast<time_t>(days * 86400);
      std::tm utc{};
      ASSERT_NE(nullptr, gmtime_r(&seconds, &utc));
      const CivilDate date{utc.tm_year + int64_t{1900}, utc.tm_mon + 1,
                           utc.tm_mday};
      ASSERT_EQ(date, CivilFromDays(days)) << days;
      ASSERT_EQ(days, DaysFromCivil(date)) << days;
    }
  };
  check(DaysFromCivil({1800, 1, 1}), DaysFromCivil({2200, 12, 31}), 1);
  check(DaysFromCivil({1, 1, 1}), DaysFromCivil({9999, 12, 31}), 97);
}

}  // namespace
}  // namespace platform::text
