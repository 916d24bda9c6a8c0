// Whole days of the proleptic Gregorian calendar, without the C library's
// time zone or its range limits.
#ifndef ZONALIS_DATA_CIVIL_DAYS_H
#define ZONALIS_DATA_CIVIL_DAYS_H

#include <cstdint>

namespace zonalis {

// Days from 1970-01-01 to a civil date.
inline int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace zonalis

#endif  // ZONALIS_DATA_CIVIL_DAYS_H
