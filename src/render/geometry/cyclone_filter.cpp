#include "render/geometry/cyclone_filter.h"

#include <algorithm>
#include <cmath>

void CycloneMonthCache::MonthOf(const wxDateTime& time, int* month, int* year) {
  wxLongLong ms = time.GetValue();
  if (!m_valid || ms < m_from || ms >= m_to) {
    wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
    m_month = tm.mon;
    m_year = tm.year;
    wxDateTime from(1, tm.mon, tm.year, 0, 0, 0, 0);
    wxDateTime to = from;
    to.Add(wxDateSpan::Month());
    m_from = from.GetValue();
    m_to = to.GetValue();
    // A time zone change inside the month could leave the time outside what
    // was just computed; then keep no interval and break every time down.
    m_valid = ms >= m_from && ms < m_to;
  }
  *month = m_month;
  *year = m_year;
}

namespace {

bool ElNinoClassShown(const CycloneFilter& filter, const ElNinoYears& elNinoYears, int year,
                      int month) {
  auto entry = elNinoYears.find(year);
  if (entry == elNinoYears.end()) return filter.notAvailable;
  double v = entry->second[month];
  if (std::isnan(v)) return filter.notAvailable;
  if (v >= 1.0) return filter.elNino;
  if (v <= -1.0) return filter.laNina;
  return filter.neutral;
}

bool StormTypeShown(const CycloneFilter& filter, CycloneStateType type) {
  switch (type) {
    case Tropical:
      return filter.tropical;
    case SubTropical:
      return filter.subTropical;
    case ExtraTropical:
      return filter.extraTropical;
    case Remanent:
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
    case Tropical:
      *red = i;
      break;
    case SubTropical:
      *red = *green = half;
      break;
    case ExtraTropical:
      *green = i;
      break;
    case Remanent:
      *blue = i;
      break;
    default:
      break;
  }
}

bool CrossesOppositeMeridian(double centreLon, double from, double to) {
  // A six-hourly step is short, so a jump of more than half a turn is a
  // longitude stored wrapped at the date line: take the step the short way.
  double delta = std::remainder(to - from, 360.0);
  double lo = std::min(from, from + delta), hi = std::max(from, from + delta);
  // Any copy of the opposite meridian counts, so a centre given outside
  // [-180, 180] still hides the wrapping step.
  double opposite = centreLon + 180;
  double k = std::ceil((lo - opposite) / 360);
  return opposite + 360 * k <= hi;
}
