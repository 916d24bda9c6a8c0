#include "render/geometry/cyclone_filter.h"

#include <algorithm>
#include <cmath>

namespace zonalis {

namespace {

using MonthStarts = std::array<wxLongLong, 13>;

// Local midnight of the first of each month of a year, and of the next
// January. Asking the C library for local time costs a time-zone file check
// each call, far too slow for every track point, so each year's boundaries
// are worked out once for the life of the library.
const MonthStarts& LocalMonthStarts(int year) {
  static std::map<int, MonthStarts> s_years;
  auto found = s_years.find(year);
  if (found != s_years.end()) return found->second;
  MonthStarts starts;
  for (int m = 0; m < 12; ++m)
    starts[m] = wxDateTime(1, wxDateTime::Month(m), year, 0, 0, 0, 0).GetValue();
  starts[12] = wxDateTime(1, wxDateTime::Jan, year + 1, 0, 0, 0, 0).GetValue();
  return s_years.emplace(year, starts).first->second;
}

// Calendar year of an instant in UTC: the local year is this one or a
// neighbour. Days-to-civil arithmetic, no library call.
int UtcYear(wxLongLong ms) {
  long long days = ms.GetValue() / 86400000;
  if (ms.GetValue() % 86400000 < 0) --days;
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  return int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void CycloneMonthCache::MonthOf(const wxDateTime& time, int* month, int* year) {
  const wxLongLong ms = time.GetValue();
  if (m_valid && ms >= m_from && ms < m_to) {
    *month = m_month;
    *year = m_year;
    return;
  }
  m_valid = false;
  const int guess = UtcYear(ms);
  for (int y : {guess, guess - 1, guess + 1}) {
    if (y < 1 || y > 9999) continue;  // beyond the calendar the toolkit handles
    const MonthStarts& starts = LocalMonthStarts(y);
    if (ms < starts[0] || ms >= starts[12]) continue;
    int m = int(std::upper_bound(starts.begin(), starts.end(), ms) - starts.begin()) - 1;
    m_from = starts[m];
    m_to = starts[m + 1];
    m_month = m;
    m_year = y;
    m_valid = true;
    break;
  }
  if (!m_valid) {
    wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
    m_month = tm.mon;
    m_year = tm.year;
  }
  *month = m_month;
  *year = m_year;
}

ElNinoClass ClassifyElNino(const ElNinoYears& elNinoYears, int year, int month) {
  auto entry = elNinoYears.find(year);
  if (entry == elNinoYears.end() || month < 0 || month > 11) return ElNinoClass::NotAvailable;
  const double v = entry->second[month];
  if (std::isnan(v)) return ElNinoClass::NotAvailable;
  if (v >= 1.0) return ElNinoClass::ElNino;
  if (v <= -1.0) return ElNinoClass::LaNina;
  return ElNinoClass::Neutral;
}

namespace {

bool ElNinoClassShown(const CycloneFilter& filter, const ElNinoYears& elNinoYears, int year,
                      int month) {
  switch (zonalis::ClassifyElNino(elNinoYears, year, month)) {
    case zonalis::ElNinoClass::ElNino:
      return filter.elNino;
    case zonalis::ElNinoClass::LaNina:
      return filter.laNina;
    case zonalis::ElNinoClass::Neutral:
      return filter.neutral;
    case zonalis::ElNinoClass::NotAvailable:
      break;
  }
  return filter.notAvailable;
}

bool StormTypeShown(const CycloneFilter& filter, CycloneStateType type) {
  switch (type) {
    case CycloneStateType::Tropical:
      return filter.tropical;
    case CycloneStateType::SubTropical:
      return filter.subTropical;
    case CycloneStateType::ExtraTropical:
      return filter.extraTropical;
    case CycloneStateType::Remanent:
      return filter.remanent;
    default:  // waves and unknown codes are never tracks
      return false;
  }
}

}  // namespace

bool CyclonePointPasses(const CycloneState& point, const CycloneFilter& filter,
                        const ElNinoYears& elNinoYears, CycloneMonthCache* cache) {
  if (!point.time.IsValid()) return false;
  int month = 0, year = 0;
  cache->MonthOf(point.time, &month, &year);
  if (filter.month != 12 && month != filter.month) return false;
  if (filter.start.IsValid() && point.time.IsEarlierThan(filter.start)) return false;
  if (filter.end.IsValid() && point.time.IsLaterThan(filter.end)) return false;
  if (!ElNinoClassShown(filter, elNinoYears, year, month)) return false;
  if (!StormTypeShown(filter, point.type)) return false;
  if (!(point.windSpeed >= filter.minWindSpeed)) return false;
  if (!(point.pressure <= filter.maxPressure)) return false;
  return true;
}

void CycloneColour(const CycloneState& point, unsigned char* red, unsigned char* green,
                   unsigned char* blue) {
  double twice = 2 * point.windSpeed;
  int intensity = twice >= 255 ? 255 : twice > 0 ? int(twice) : 0;
  auto i = static_cast<unsigned char>(intensity);
  auto half = static_cast<unsigned char>(intensity / 2);
  *red = *green = *blue = 0;
  switch (point.type) {
    case CycloneStateType::Tropical:
      *red = i;
      break;
    case CycloneStateType::SubTropical:
      *red = *green = half;
      break;
    case CycloneStateType::ExtraTropical:
      *green = i;
      break;
    case CycloneStateType::Remanent:
      *blue = i;
      break;
    default:
      break;
  }
}

bool CrossesOppositeMeridian(double centreLon, double from, double to) {
  // A six-hourly step is short, so a jump of more than half a turn is a
  // longitude stored wrapped at the date line: take the step the short way.
  // Within half a turn the remainder is the step itself, exactly.
  double delta = to - from;
  if (!(std::fabs(delta) <= 180.0)) delta = std::remainder(delta, 360.0);
  double lo = std::min(from, from + delta), hi = std::max(from, from + delta);
  // Any copy of the opposite meridian counts, so a centre given outside
  // [-180, 180] still hides the wrapping step.
  double opposite = centreLon + 180;
  double k = std::ceil((lo - opposite) / 360);
  return opposite + 360 * k <= hi;
}

}  // namespace zonalis
