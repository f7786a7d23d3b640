// Dates of the proleptic Gregorian calendar as day counts from 1970-01-01,
// both ways, without the process's time zone getting involved.
#pragma once

#include <cstdint>

namespace platform::text {

struct CivilDate {
  int64_t year;
  int month;  // 1 to 12
  int day;    // 1 to 31

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days from 1970-01-01 to date, negative before it.
int64_t DaysFromCivil(const CivilDate& date);

// The date that lies days after 1970-01-01.
CivilDate CivilFromDays(int64_t days);

}  // namespace platform::text
