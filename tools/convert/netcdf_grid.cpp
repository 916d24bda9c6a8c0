/*
 * Reads gridded variables from netCDF files through netCDF-C and turns them into floats, with NaN
 * for missing values unless a caller asks for them as stored. Open comes first, then Select, which
 * finds the latitude, longitude and time dimensions, reads the axes, decodes the dates and
 * collects the packing, fill and valid-range rules in members that the reads share. Select ends by
 * trying two shortcuts that take values straight from the file's bytes; a shortcut is kept only if
 * its first and last rows equal netCDF-C's. The free functions at the top parse CF attributes and
 * convert between dates and day numbers on each CF calendar.
 */
#include "netcdf_grid.h"

#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zonalis::convert {

namespace {

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold for non-ASCII text,
  // hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n\0");
  return text.substr(begin, end - begin + 1);
}

// Gives "" for an attribute that is absent, unreadable, numeric or an array of several strings, so
// callers can compare the result without a separate check. Trailing NULs of a char attribute are
// dropped, since a padded "true" would otherwise not compare equal to "true".
std::string TextAttr(int ncid, int varid, const char* name) {
  nc_type type;
  size_t length;
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR) return "";
  if (type == NC_CHAR) {
    std::string text(length, '\0');
    if (length && nc_get_att_text(ncid, varid, name, &text[0]) != NC_NOERR) return "";
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  if (type == NC_STRING && length == 1) {
    char* value = nullptr;
    if (nc_get_att_string(ncid, varid, name, &value) != NC_NOERR) return "";
    std::string text = value ? value : "";
    // netCDF-C allocated the string, so it has to be released by the library once it is copied.
    nc_free_string(1, &value);
    return text;
  }
  return "";
}

// True means that at least one number was read, so callers may use element 0 without looking at
// the size. An attribute stored as text counts as absent: a scale_factor written as a string
// leaves the scale at its default.
bool NumberAttr(int ncid, int varid, const char* name, std::vector<double>* values) {
  nc_type type;
  size_t length;
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR) return false;
  if (type == NC_CHAR || type == NC_STRING || length == 0) return false;
  values->resize(length);
  return nc_get_att_double(ncid, varid, name, values->data()) == NC_NOERR;
}

// Relies on netCDF numbering its atomic number types in a row from NC_BYTE to NC_UINT64, with
// NC_CHAR the one exception among them. NC_STRING and user-defined types have higher numbers and
// are refused.
bool IsNumeric(nc_type type) { return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR; }

// Bits of the signed integer types that _Unsigned can turn unsigned.
int SignedBits(nc_type type) {
  // The 0 for other types also serves as a flag: Select honours _Unsigned, and considers a valid
  // range in unpacked units, only where the result is above 0.
  switch (type) {
    case NC_BYTE:
      return 8;
    case NC_SHORT:
      return 16;
    case NC_INT:
      return 32;
    default:
      return 0;
  }
}

// NAN stands for "no default": Select then adds no missing value of its own when the variable has
// no _FillValue.
double DefaultFill(nc_type type) {
  switch (type) {
    case NC_SHORT:
      return NC_FILL_SHORT;
    case NC_INT:
      return NC_FILL_INT;
    case NC_FLOAT:
      return NC_FILL_FLOAT;
    case NC_DOUBLE:
      return NC_FILL_DOUBLE;
    case NC_UBYTE:
      return NC_FILL_UBYTE;
    case NC_USHORT:
      return NC_FILL_USHORT;
    case NC_UINT:
      return NC_FILL_UINT;
    default:
      return NAN;  // bytes have no default fill; 64-bit fills are not exact in double
  }
}

// kNone covers the remaining dimensions, such as a level; Select accepts one of those only with
// length 1.
enum class AxisKind { kNone, kLatitude, kLongitude, kTime };

// Tests the strongest evidence first: units, then standard_name, then a "... since ..." time unit,
// then the axis attribute, and the name only as a last resort. A coordinate named "lat" with units
// "degrees_east" is therefore a longitude. Reordering the tests changes which attribute wins when
// they disagree.
AxisKind ClassifyAxis(int ncid, int varid, const std::string& name) {
  const std::string units = Lower(Trim(TextAttr(ncid, varid, "units")));
  static const char* const kLatUnits[] = {"degrees_north", "degree_north", "degree_n",
                                          "degrees_n",     "degreen",      "degreesn"};
  static const char* const kLonUnits[] = {"degrees_east", "degree_east", "degree_e",
                                          "degrees_e",    "degreee",     "degreese"};
  for (const char* u : kLatUnits)
    if (units == u) return AxisKind::kLatitude;
  for (const char* u : kLonUnits)
    if (units == u) return AxisKind::kLongitude;
  const std::string standard = Lower(Trim(TextAttr(ncid, varid, "standard_name")));
  if (standard == "latitude" || standard == "grid_latitude") return AxisKind::kLatitude;
  if (standard == "longitude" || standard == "grid_longitude") return AxisKind::kLongitude;
  if (standard == "time") return AxisKind::kTime;
  if (units.find(" since ") != std::string::npos) return AxisKind::kTime;
  const std::string axis = Lower(Trim(TextAttr(ncid, varid, "axis")));
  if (axis == "y") return AxisKind::kLatitude;
  if (axis == "x") return AxisKind::kLongitude;
  if (axis == "t") return AxisKind::kTime;
  const std::string lower = Lower(name);
  if (lower == "lat" || lower == "latitude") return AxisKind::kLatitude;
  if (lower == "lon" || lower == "longitude") return AxisKind::kLongitude;
  if (lower == "time" || lower == "month" || lower == "t") return AxisKind::kTime;
  return AxisKind::kNone;
}

// Day numbers on each calendar (Julian day numbers for the real ones).
long FloorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Counts years from March so that the leap day comes last: a is 1 for January and February, which
// moves them to the year before as months 10 and 11. For 1970-01-01, yy is 6769 and mm is 10,
// giving 1 + 306 + 2470685 + 1692 - 67 + 16 - 32045 = 2440588. The offset of 4800 years keeps the
// divisions positive for ordinary dates.
long GregorianDay(int y, int m, int d) {
  long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + FloorDiv(yy, 4) - FloorDiv(yy, 100) +
         FloorDiv(yy, 400) - 32045;
}
// The same March-based count without the century rules, and with a constant that puts both
// calendars on one scale: Julian 1582-10-04 gives 2299160, and Gregorian 1582-10-15 gives 2299161.
long JulianDay(int y, int m, int d) {
  long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + FloorDiv(yy, 4) - 32083;
}
// Inverse of GregorianDay: peels off centuries (146097 days in 400 years), then years (1461 days
// in 4), then March-based months. For 2440588, b is 67, d is 69, e is 306 and m is 10, which gives
// day 1, month 1 and year 6700 + 69 - 4800 + 1 = 1970.
void FromGregorianDay(long j, CivilTime* t) {
  long a = j + 32044, b = FloorDiv(4 * a + 3, 146097), c = a - FloorDiv(146097 * b, 4);
  long d = FloorDiv(4 * c + 3, 1461), e = c - FloorDiv(1461 * d, 4), m = (5 * e + 2) / 153;
  t->day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  t->month = static_cast<int>(m + 3 - 12 * (m / 10));
  t->year = static_cast<int>(100 * b + d - 4800 + m / 10);
}
// Inverse of JulianDay; with a leap year every fourth year there is no century step.
void FromJulianDay(long j, CivilTime* t) {
  long c = j + 32082, d = FloorDiv(4 * c + 3, 1461), e = c - FloorDiv(1461 * d, 4);
  long m = (5 * e + 2) / 153;
  t->day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  t->month = static_cast<int>(m + 3 - 12 * (m / 10));
  t->year = static_cast<int>(d - 4800 + m / 10);
}

// Days before the first of each month, in years of 365 and 366 days. DayNumber and FromDayNumber
// must use the same table for a calendar, or dates would not survive the round trip.
const int kCumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int kCumulativeLeapDays[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Numbers are comparable only within one calendar: the real calendars give Julian day numbers, the
// model calendars count from the start of their year 0. The month must be 1 to 12, because it
// indexes the tables; ParseDate makes sure of that for an epoch.
long DayNumber(const CivilTime& t, CfTimeUnits::Calendar calendar) {
  switch (calendar) {
    case CfTimeUnits::kStandard:
      // The Gregorian reform: 1582-10-15 follows 1582-10-04.
      if (t.year > 1582 || (t.year == 1582 && (t.month > 10 || (t.month == 10 && t.day >= 15))))
        return GregorianDay(t.year, t.month, t.day);
      return JulianDay(t.year, t.month, t.day);
    case CfTimeUnits::kProlepticGregorian:
      return GregorianDay(t.year, t.month, t.day);
    case CfTimeUnits::kJulian:
      return JulianDay(t.year, t.month, t.day);
    case CfTimeUnits::kNoLeap:
      return 365L * t.year + kCumulativeDays[t.month - 1] + t.day - 1;
    case CfTimeUnits::kAllLeap:
      return 366L * t.year + kCumulativeLeapDays[t.month - 1] + t.day - 1;
    case CfTimeUnits::k360Day:
      return 360L * t.year + 30L * (t.month - 1) + t.day - 1;
  }
  return 0;
}

// Must be given the same calendar as the DayNumber call the number came from.
void FromDayNumber(long n, CfTimeUnits::Calendar calendar, CivilTime* t) {
  switch (calendar) {
    case CfTimeUnits::kStandard:
      // 2299161 is 1582-10-15, the first Gregorian day, so this is the same switch that DayNumber
      // makes by date. The ten skipped dates never come out.
      if (n >= 2299161)
        FromGregorianDay(n, t);
      else
        FromJulianDay(n, t);
      return;
    case CfTimeUnits::kProlepticGregorian:
      FromGregorianDay(n, t);
      return;
    case CfTimeUnits::kJulian:
      FromJulianDay(n, t);
      return;
    case CfTimeUnits::kNoLeap:
    case CfTimeUnits::kAllLeap: {
      const long length = calendar == CfTimeUnits::kNoLeap ? 365 : 366;
      const int* cumulative =
          calendar == CfTimeUnits::kNoLeap ? kCumulativeDays : kCumulativeLeapDays;
      // Floor division keeps the day of the year from 0 up even for negative years, where plain
      // division would round towards zero.
      t->year = static_cast<int>(FloorDiv(n, length));
      int doy = static_cast<int>(n - length * t->year);
      // Searches backwards for the last month that starts on or before the day. With 365 days, day
      // 59 passes over December to April and stops at m = 2, since 59 days precede March: the
      // result is March 1.
      int m = 11;
      while (m > 0 && cumulative[m] > doy) --m;
      t->month = m + 1;
      t->day = doy - cumulative[m] + 1;
      return;
    }
    case CfTimeUnits::k360Day: {
      t->year = static_cast<int>(FloorDiv(n, 360));
      int doy = static_cast<int>(n - 360L * t->year);
      // Both parts count from 0 before the 1 is added: day 59 of the year is 59 / 30 = 1 and 59 %
      // 30 = 29, so February 30, a valid date on this calendar.
      t->month = doy / 30 + 1;
      t->day = doy % 30 + 1;
      return;
    }
  }
}

// "1800-1-1", "1981-01-01T00:00:00Z", "1970-01-01 00:00:00 UTC", "... +05:30".
bool ParseDate(const std::string& text, CivilTime* t, double* zoneSeconds) {
  const char* p = text.c_str();
  char* end;
  // strtol takes a leading minus as part of the number, so a negative year parses; the '-'
  // required after it is the separator.
  long year = std::strtol(p, &end, 10);
  if (end == p || *end != '-') return false;
  p = end + 1;
  long month = std::strtol(p, &end, 10);
  if (end == p) return false;
  // The day may be left out: "1981-01" means the first of January.
  long day = 1;
  if (*end == '-') {
    p = end + 1;
    day = std::strtol(p, &end, 10);
    if (end == p) return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  t->year = static_cast<int>(year);
  t->month = static_cast<int>(month);
  t->day = static_cast<int>(day);
  t->secondsOfDay = 0;
  *zoneSeconds = 0;
  p = end;
  while (*p == ' ' || *p == 'T' || *p == 't') ++p;
  // Without a digit here there is no clock time, and a sign goes on to the zone below, so
  // "1970-01-01 +05:30" is midnight in that zone.
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    // Minutes and seconds are optional, and a part that is missing stays 0. "6:30" gives 6 * 3600
    // + 30 * 60 = 23400 seconds.
    double parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      parts[i] = std::strtod(p, &end);
      if (end == p) return false;
      p = end;
      if (*p != ':') break;
      ++p;
    }
    t->secondsOfDay = parts[0] * 3600 + parts[1] * 60 + parts[2];
  }
  while (*p == ' ') ++p;
  std::string zone = Lower(Trim(p));
  if (zone.empty() || zone == "z" || zone == "utc" || zone == "gmt") return true;
  // Any other text after the time makes the whole date fail, so a named zone is never silently
  // taken as UTC.
  if (zone[0] != '+' && zone[0] != '-') return false;
  const double sign = zone[0] == '-' ? -1 : 1;
  int hours = 0, minutes = 0;
  if (zone.find(':') != std::string::npos) {
    if (std::sscanf(zone.c_str() + 1, "%d:%d", &hours, &minutes) < 1) return false;
  } else {
    // Without a colon the length tells the two forms apart: "+0530" has more than three characters
    // and splits into 530 / 100 = 5 hours and 530 % 100 = 30 minutes, while "+05" is 5 whole
    // hours.
    int value = std::atoi(zone.c_str() + 1);
    if (zone.size() > 3) {
      hours = value / 100;
      minutes = value % 100;
    } else {
      hours = value;
    }
  }
  *zoneSeconds = sign * (hours * 3600.0 + minutes * 60.0);
  return true;
}

}  // namespace

// Writes *out only on success; on false the caller's value is untouched. The text is lower-cased
// first, so ParseDate gets "t" and "z" here rather than "T" and "Z".
bool ParseCfTimeUnits(const std::string& unitsText, const std::string& calendarText,
                      CfTimeUnits* out) {
  const std::string units = Lower(Trim(unitsText));
  const size_t since = units.find(" since ");
  if (since == std::string::npos) return false;
  const std::string unit = Trim(units.substr(0, since));
  CfTimeUnits parsed;
  // A unit has either a length in seconds or a number of calendar months, with the other 0.
  // DecodeCfTime picks its method by whether the months are above 0.
  struct UnitName {
    const char* name;
    double seconds;
    int months;
  };
  static const UnitName kUnits[] = {
      {"days", 86400, 0}, {"day", 86400, 0}, {"d", 86400, 0}, {"hours", 3600, 0},
      {"hour", 3600, 0},  {"hrs", 3600, 0},  {"hr", 3600, 0}, {"h", 3600, 0},
      {"minutes", 60, 0}, {"minute", 60, 0}, {"mins", 60, 0}, {"min", 60, 0},
      {"seconds", 1, 0},  {"second", 1, 0},  {"secs", 1, 0},  {"sec", 1, 0},
      {"s", 1, 0},        {"months", 0, 1},  {"month", 0, 1}, {"years", 0, 12},
      {"year", 0, 12},
  };
  bool known = false;
  for (const auto& u : kUnits) {
    if (unit == u.name) {
      parsed.secondsPerUnit = u.seconds;
      parsed.unitMonths = u.months;
      known = true;
      break;
    }
  }
  if (!known) return false;
  // The 7 is the length of " since " with both its spaces.
  if (!ParseDate(Trim(units.substr(since + 7)), &parsed.epoch, &parsed.epochZoneSeconds))
    return false;
  const std::string calendar = Lower(Trim(calendarText));
  // A missing calendar attribute means the standard one, the default in CF. An unknown name fails
  // instead, because guessing a calendar could move steps into the wrong month.
  if (calendar.empty() || calendar == "standard" || calendar == "gregorian") {
    parsed.calendar = CfTimeUnits::kStandard;
  } else if (calendar == "proleptic_gregorian") {
    parsed.calendar = CfTimeUnits::kProlepticGregorian;
  } else if (calendar == "julian") {
    parsed.calendar = CfTimeUnits::kJulian;
  } else if (calendar == "noleap" || calendar == "365_day") {
    parsed.calendar = CfTimeUnits::kNoLeap;
  } else if (calendar == "all_leap" || calendar == "366_day") {
    parsed.calendar = CfTimeUnits::kAllLeap;
  } else if (calendar == "360_day") {
    parsed.calendar = CfTimeUnits::k360Day;
  } else {
    return false;
  }
  *out = parsed;
  return true;
}

CivilTime DecodeCfTime(double value, const CfTimeUnits& units) {
  CivilTime t;
  // Months and years are counted on the calendar, not as a mean length in seconds, so monthly
  // steps cannot drift across a month's edge. The day and clock time are simply the epoch's, and
  // its zone is not applied.
  if (units.unitMonths > 0) {
    // Calendar months from the epoch; a fraction stays within its month.
    const long months = static_cast<long>(std::floor(value * units.unitMonths + 1e-9));
    // Months are numbered through from year 0. For 14.5 months since 1800-1-1 the total is 21600 +
    // 0 + 14 = 21614, which is year 1801 and, with 2 left over, March.
    const long total = units.epoch.year * 12L + (units.epoch.month - 1) + months;
    t.year = static_cast<int>(FloorDiv(total, 12));
    t.month = static_cast<int>(total - 12L * t.year) + 1;
    t.day = units.epoch.day;
    t.secondsOfDay = units.epoch.secondsOfDay;
    return t;
  }
  // The zone is subtracted because a zone ahead of UTC reaches its midnight earlier, so the result
  // is in UTC. One day since a midnight at +05:30 gives 86400 - 19800 = 66600 seconds, or 18:30 on
  // the epoch's own date.
  const double seconds =
      value * units.secondsPerUnit + units.epoch.secondsOfDay - units.epochZoneSeconds;
  // Rounded to the millisecond so that "x.99999 days" of float noise lands on its day.
  const double rounded = std::round(seconds * 1000) / 1000;
  // Floor, not truncation, so that times before the epoch work: -21600 seconds is day -1 with
  // 64800 seconds left, 18:00 on the day before.
  const double days = std::floor(rounded / 86400);
  FromDayNumber(DayNumber(units.epoch, units.calendar) + static_cast<long>(days), units.calendar,
                &t);
  t.secondsOfDay = rounded - days * 86400;
  return t;
}

// Brings a longitude into 0 up to but not including 360, so -90 becomes 270.
double NormalizeLongitude(double lon) {
  double r = std::fmod(lon, 360.0);
  if (r < 0) r += 360;
  // A tiny negative remainder plus 360 rounds to exactly 360 in double, which has to become 0 to
  // stay within the range.
  return r >= 360 ? r - 360 : r;
}

NetcdfGrid::~NetcdfGrid() {
  // Open sets the id to -1 when it fails, so only a file that was really opened is closed.
  if (m_ncid >= 0) nc_close(m_ncid);
}

// Returns false in every case, so that a caller can report and leave with "return Fail(...)". The
// variable's name appears in the message once Select has set it; error must not be null.
bool NetcdfGrid::Fail(std::string* error, const std::string& message) const {
  *error = m_path + (m_var.empty() ? "" : ": variable \"" + m_var + "\"") + ": " + message;
  return false;
}

bool NetcdfGrid::Open(const std::string& path, std::string* error) {
  m_path = path;
  int status = nc_open(path.c_str(), NC_NOWRITE, &m_ncid);
  if (status != NC_NOERR) {
    m_ncid = -1;
    *error = path + ": not a readable netCDF file (" + nc_strerror(status) + ")";
    return false;
  }
  int format = 0;
  // The two flags decide which shortcut Select may try: the stored bytes for netCDF-4, the classic
  // reader for the classic formats. If the format cannot be told, both stay false and the reads go
  // through netCDF-C.
  const bool known = nc_inq_format(m_ncid, &format) == NC_NOERR;
  m_netcdf4 = known && (format == NC_FORMAT_NETCDF4 || format == NC_FORMAT_NETCDF4_CLASSIC);
  m_classicFormat = known && (format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET ||
                              format == NC_FORMAT_64BIT_DATA);
  return true;
}

// Lists numeric variables that have both a latitude and a longitude dimension, each with a
// coordinate variable of the same name. Other dimensions are not checked here, so Select may still
// refuse a listed variable, for example one with several levels.
std::vector<std::string> NetcdfGrid::GridVariables() const {
  std::vector<std::string> names;
  int count = 0;
  if (m_ncid < 0 || nc_inq_nvars(m_ncid, &count) != NC_NOERR) return names;
  for (int v = 0; v < count; ++v) {
    char name[NC_MAX_NAME + 1];
    int ndims;
    int dims[NC_MAX_VAR_DIMS];
    nc_type type;
    if (nc_inq_var(m_ncid, v, name, &type, &ndims, dims, nullptr) != NC_NOERR) continue;
    if (!IsNumeric(type) || ndims < 2) continue;
    bool lat = false, lon = false;
    for (int d = 0; d < ndims; ++d) {
      char dimName[NC_MAX_NAME + 1];
      if (nc_inq_dimname(m_ncid, dims[d], dimName) != NC_NOERR) continue;
      int coord;
      AxisKind kind = AxisKind::kNone;
      if (nc_inq_varid(m_ncid, dimName, &coord) == NC_NOERR) {
        int coordDims = 0;
        nc_inq_varndims(m_ncid, coord, &coordDims);
        // Only a one-dimensional coordinate describes an axis; a grid whose positions are
        // two-dimensional arrays is thus not found.
        if (coordDims == 1) kind = ClassifyAxis(m_ncid, coord, dimName);
      }
      lat = lat || kind == AxisKind::kLatitude;
      lon = lon || kind == AxisKind::kLongitude;
    }
    if (lat && lon) names.push_back(name);
  }
  return names;
}

// Standard names win over variable names, and within each list the caller's order wins over the
// file's. The attribute is lower-cased before the comparison, so standardNames must be in lower
// case, while names must match exactly. Returns "" when nothing fits.
std::string NetcdfGrid::FindVariable(const std::vector<std::string>& standardNames,
                                     const std::vector<std::string>& names) const {
  const std::vector<std::string> grids = GridVariables();
  for (const std::string& standard : standardNames) {
    for (const std::string& name : grids) {
      int varid;
      if (nc_inq_varid(m_ncid, name.c_str(), &varid) != NC_NOERR) continue;
      if (Lower(Trim(TextAttr(m_ncid, varid, "standard_name"))) == standard) return name;
    }
  }
  for (const std::string& wanted : names) {
    for (const std::string& name : grids)
      if (name == wanted) return name;
  }
  return "";
}

std::string NetcdfGrid::TextAttribute(const std::string& name) const {
  if (m_ncid < 0 || m_varid < 0) return "";
  return TextAttr(m_ncid, m_varid, name.c_str());
}

bool NetcdfGrid::ReadAxis(int dim, NetcdfAxis* axis, bool spatial, std::string* error) {
  char name[NC_MAX_NAME + 1];
  size_t length;
  nc_inq_dim(m_ncid, dim, name, &length);
  axis->name = name;
  axis->values.clear();
  int coord;
  // Latitude and longitude cannot be placed without coordinates, but a time dimension may lack
  // them: its values stay empty and Select leaves the steps undated.
  if (nc_inq_varid(m_ncid, name, &coord) != NC_NOERR) {
    if (spatial) return Fail(error, std::string("dimension \"") + name + "\" has no coordinates");
    return true;
  }
  nc_type type;
  nc_inq_vartype(m_ncid, coord, &type);
  if (!IsNumeric(type))
    return Fail(error, std::string("coordinate \"") + name + "\" is not numeric");
  axis->values.resize(length);
  // A long time axis of a classic file has one value in each record, which
  // netCDF-C fetches a block at a time.
  const bool fast = !spatial && type == NC_DOUBLE && length > 64 && m_classicFormat &&
                    ReadClassicTimes(coord, &axis->values);
  if (!fast && length && nc_get_var_double(m_ncid, coord, axis->values.data()) != NC_NOERR)
    return Fail(error, std::string("cannot read coordinate \"") + name + "\"");
  // Packed coordinates are rare but legal.
  std::vector<double> scale, offset;
  // Unpacking comes before the checks below, since a negative scale_factor would turn the
  // direction of the axis round.
  const double s = NumberAttr(m_ncid, coord, "scale_factor", &scale) ? scale[0] : 1;
  const double o = NumberAttr(m_ncid, coord, "add_offset", &offset) ? offset[0] : 0;
  for (double& v : axis->values) {
    v = v * s + o;
    if (!std::isfinite(v))
      return Fail(error, std::string("coordinate \"") + name + "\" has missing values");
  }
  // The first two values set the direction and every later pair must keep to it. Equal neighbours
  // fail as well: 90, 89, 89 is refused at index 2. An axis of a single value counts as ascending.
  axis->ascending = length < 2 || axis->values[1] > axis->values[0];
  for (size_t i = 1; i < length; ++i) {
    const bool up = axis->values[i] > axis->values[i - 1];
    const bool down = axis->values[i] < axis->values[i - 1];
    if ((axis->ascending && !up) || (!axis->ascending && !down))
      return Fail(error, std::string("coordinate \"") + name + "\" is not monotonic (at index " +
                             std::to_string(i) + ")");
  }
  return true;
}

void NetcdfGrid::LimitChunkCache(const int* dims) {
  // Each chunk is read once, step after step: the library's cache need hold
  // no more than the chunks one step touches (all of the step's across
  // latitude and longitude, one chunk's length along time), instead of its
  // default of tens of megabytes.
  std::vector<size_t> chunks(static_cast<size_t>(m_ndims));
  int storage = 0;
  if (m_ndims <= 0 || nc_inq_var_chunking(m_ncid, m_varid, &storage, chunks.data()) != NC_NOERR)
    return;
  size_t typeSize = 0;
  if (nc_inq_type(m_ncid, static_cast<nc_type>(m_type), nullptr, &typeSize) != NC_NOERR) return;
  size_t bytes = typeSize, count = 1;
  for (int d = 0; d < m_ndims; ++d) {
    size_t length = 0;
    nc_inq_dimlen(m_ncid, dims[d], &length);
    // At least 1, since the length is divided by it below.
    const size_t chunk = std::max<size_t>(chunks[static_cast<size_t>(d)], 1);
    if (d == m_timeDim) {
      bytes *= chunk;
    } else {
      // Whole chunks are counted, because the library unpacks whole chunks: 721 rows in chunks of
      // 100 take 8 chunks and so room for 800 rows.
      bytes *= (length + chunk - 1) / chunk * chunk;
      count *= (length + chunk - 1) / chunk;
    }
  }
  size_t size = 0, slots = 0;
  float preemption = 0;
  if (nc_get_var_chunk_cache(m_ncid, m_varid, &size, &slots, &preemption) != NC_NOERR) return;
  // The cache is only ever made smaller; where a step needs as much as the present size or more,
  // that size stays.
  if (bytes >= size) return;
  // More than two slots per chunk keep chunks from pushing each other out of the hash table, and a
  // preemption of 1 drops chunks that have been read in full first.
  nc_set_var_chunk_cache(m_ncid, m_varid, bytes, std::max<size_t>(slots, 2 * count + 1), 1.0f);
}

// Prepares all that the reads rely on, so they may be called only after it has returned true. The
// order matters: the dimensions come before the axes and the chunk cache, and the packing and
// missing values before the two shortcuts at the end, which test them. It may be called again for
// another variable of the same file.
bool NetcdfGrid::Select(const std::string& var, std::string* error) {
  m_var = var;
  // The table and both direct readers belong to the variable chosen before; left in place they
  // would supply its values for the new one.
  m_shortValues.clear();
  m_classic.Close();
  m_stored.Close();
  if (nc_inq_varid(m_ncid, var.c_str(), &m_varid) != NC_NOERR) {
    m_varid = -1;
    return Fail(error, "not in the file");
  }
  nc_type type;
  int dims[NC_MAX_VAR_DIMS];
  nc_inq_var(m_ncid, m_varid, nullptr, &type, &m_ndims, dims, nullptr);
  m_type = type;
  int storage = NC_CONTIGUOUS;
  m_chunked =
      nc_inq_var_chunking(m_ncid, m_varid, &storage, nullptr) == NC_NOERR && storage == NC_CHUNKED;
  if (!IsNumeric(type)) return Fail(error, "is not numeric");
  m_latDim = m_lonDim = m_timeDim = -1;
  for (int d = 0; d < m_ndims; ++d) {
    char name[NC_MAX_NAME + 1];
    size_t length;
    nc_inq_dim(m_ncid, dims[d], name, &length);
    int coord;
    AxisKind kind = AxisKind::kNone;
    if (nc_inq_varid(m_ncid, name, &coord) == NC_NOERR) {
      int coordDims = 0;
      nc_inq_varndims(m_ncid, coord, &coordDims);
      if (coordDims == 1) kind = ClassifyAxis(m_ncid, coord, name);
    } else {
      // A bare dimension named time or month still counts as time, as in a climatology of 12 steps
      // without a coordinate variable. MonthOfSteps then takes the steps as January to December.
      const std::string lower = Lower(name);
      if (lower == "time" || lower == "month") kind = AxisKind::kTime;
    }
    int* slot = kind == AxisKind::kLatitude    ? &m_latDim
                : kind == AxisKind::kLongitude ? &m_lonDim
                : kind == AxisKind::kTime      ? &m_timeDim
                                               : nullptr;
    // Only the first dimension of each kind is taken. A second one, or one of no known kind,
    // passes if its length is 1, and the reads then use its index 0.
    if (slot && *slot < 0) {
      *slot = d;
    } else if (length != 1) {
      return Fail(error, std::string("has a dimension \"") + name + "\" of " +
                             std::to_string(length) +
                             " that is not latitude, longitude or time (only a single level "
                             "can be read)");
    }
  }
  if (m_latDim < 0 || m_lonDim < 0)
    return Fail(error, "needs a latitude and a longitude dimension");
  // Waits until the dimensions are known, because the time dimension is sized by one chunk and the
  // others by their full length.
  if (m_chunked) LimitChunkCache(dims);
  if (!ReadAxis(dims[m_latDim], &m_lat, true, error) ||
      !ReadAxis(dims[m_lonDim], &m_lon, true, error))
    return false;
  if (m_lat.values.empty() || m_lon.values.empty()) return Fail(error, "has an empty grid");
  // The small margin lets through poles that are off by rounding.
  for (double lat : m_lat.values)
    if (lat < -90.0001 || lat > 90.0001) return Fail(error, "has latitudes beyond the poles");
  // The axis may run either way, so the span is tested in both directions; as it is monotonic, its
  // ends give the whole span.
  if (m_lon.values.back() - m_lon.values.front() > 360.0001 ||
      m_lon.values.front() - m_lon.values.back() > 360.0001)
    return Fail(error, "has longitudes spanning more than 360 degrees");

  // A variable without a time dimension is one step, number 0, so that the reads need no case of
  // their own for it.
  m_timeSteps = 1;
  m_timesDecoded = false;
  m_times.clear();
  if (m_timeDim >= 0) {
    size_t length;
    nc_inq_dimlen(m_ncid, dims[m_timeDim], &length);
    m_timeSteps = static_cast<int>(length);
    if (m_timeSteps == 0) return Fail(error, "has no time steps");
    NetcdfAxis time;
    if (!ReadAxis(dims[m_timeDim], &time, false, error)) return false;
    int coord;
    if (!time.values.empty() && nc_inq_varid(m_ncid, time.name.c_str(), &coord) == NC_NOERR) {
      CfTimeUnits units;
      const std::string unitsText = TextAttr(m_ncid, coord, "units");
      // Other units, such as a plain month number, are allowed and leave the steps undated. Text
      // with " since " that cannot be parsed is an error instead, because the dates are there but
      // would be lost.
      if (ParseCfTimeUnits(unitsText, TextAttr(m_ncid, coord, "calendar"), &units)) {
        m_timesDecoded = true;
        for (double value : time.values) m_times.push_back(DecodeCfTime(value, units));
      } else if (unitsText.find(" since ") != std::string::npos) {
        return Fail(error, "time units \"" + unitsText + "\" or their calendar are not understood");
      }
    }
  }

  m_units = Trim(TextAttr(m_ncid, m_varid, "units"));
  std::vector<double> values;
  m_scale = NumberAttr(m_ncid, m_varid, "scale_factor", &values) ? values[0] : 1;
  m_offset = NumberAttr(m_ncid, m_varid, "add_offset", &values) ? values[0] : 0;
  const std::string unsignedText = Lower(Trim(TextAttr(m_ncid, m_varid, "_Unsigned")));
  const int bits = SignedBits(type);
  m_unsigned = bits > 0 && unsignedText == "true";
  // Attributes of a signed type are moved to the unsigned range in the same way as the values, or
  // they would never match: with 16 bits a fill of -32767 becomes 32769.
  auto raw = [&](double v) { return m_unsigned && v < 0 ? v + std::ldexp(1.0, bits) : v; };
  // The order is fixed: _FillValue or the type's default first, missing_value after it. The fast
  // float paths look at two entries only, which is why they require a list of at most two.
  m_missing.clear();
  if (NumberAttr(m_ncid, m_varid, "_FillValue", &values)) {
    for (double v : values) m_missing.push_back(raw(v));
  } else if (!std::isnan(DefaultFill(type))) {
    m_missing.push_back(DefaultFill(type));
  }
  if (NumberAttr(m_ncid, m_varid, "missing_value", &values))
    for (double v : values) m_missing.push_back(raw(v));
  m_hasValidMin = m_hasValidMax = false;
  if (NumberAttr(m_ncid, m_varid, "valid_range", &values) && values.size() == 2) {
    m_hasValidMin = m_hasValidMax = true;
    m_validMin = raw(values[0]);
    m_validMax = raw(values[1]);
  }
  // Read after valid_range, so that a separate valid_min or valid_max replaces that end of the
  // range.
  if (NumberAttr(m_ncid, m_varid, "valid_min", &values)) {
    m_hasValidMin = true;
    m_validMin = raw(values[0]);
  }
  if (NumberAttr(m_ncid, m_varid, "valid_max", &values)) {
    m_hasValidMax = true;
    m_validMax = raw(values[0]);
  }
  // A valid range in floating point on an integer variable that is packed
  // describes the unpacked values (the packed type cannot hold fractions).
  m_validUnpacked = false;
  // With a scale of 0.01, a valid_max of 40.0 written as a float is then compared with the
  // unpacked 40.0 and not with the stored 4000.
  if ((m_hasValidMin || m_hasValidMax) && bits > 0 && (m_scale != 1 || m_offset != 0)) {
    for (const char* name : {"valid_range", "valid_min", "valid_max"}) {
      nc_type attType;
      if (nc_inq_atttype(m_ncid, m_varid, name, &attType) == NC_NOERR &&
          (attType == NC_FLOAT || attType == NC_DOUBLE))
        m_validUnpacked = true;
    }
  }
  // A zero scale would turn every value into the offset.
  if (!std::isfinite(m_scale) || !std::isfinite(m_offset) || m_scale == 0)
    return Fail(error, "has an unusable scale_factor or add_offset");
  FindStoredValues(dims);
  UseClassicReader(dims);
  return true;
}

// Reads a time axis through ClassicVariable. False is not an error for the caller: ReadAxis then
// reads the whole axis with netCDF-C, which also overwrites anything left by a partial read.
bool NetcdfGrid::ReadClassicTimes(int coord, std::vector<double>* values) {
  char name[NC_MAX_NAME + 1];
  if (nc_inq_varname(m_ncid, coord, name) != NC_NOERR) return false;
  ClassicVariable time;
  if (!time.Open(m_path, name) || time.type() != ClassicVariable::kDouble ||
      time.shape().size() != 1 || time.shape()[0] != values->size())
    return false;
  // Each value is a read of its own (they lie a record apart): a long axis
  // is read in parts on a few threads.
  constexpr size_t kValuesPerThread = 256;
  const size_t n = values->size();
  // One thread per 256 values, from 1 to 4: 1000 values give 3 threads with the parts 0 to 333,
  // 333 to 666 and 666 to 1000. The bounds are computed by multiplying first, so the parts meet
  // without gaps.
  const size_t threads = std::clamp<size_t>(n / kValuesPerThread, 1, 4);
  std::vector<std::thread> readers;
  // One char per thread and not vector<bool>, whose elements share bytes and so could not be
  // written from several threads at once.
  std::vector<char> ok(threads, 0);
  auto readPart = [&](size_t part) {
    const size_t first = n * part / threads, last = n * (part + 1) / threads;
    std::string error;
    ok[part] = time.ReadDoubles(first, last - first, values->data() + first, &error);
  };
  // The calling thread does part 0 itself. All the others are joined before ok is looked at, and
  // before the vectors they write to can go away.
  for (size_t part = 1; part < threads; ++part) readers.emplace_back(readPart, part);
  readPart(0);
  for (std::thread& t : readers) t.join();
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
  // The first and the last value must be netCDF-C's, or the layout was
  // not understood.
  for (const size_t index : {size_t{0}, values->size() - 1}) {
    // Compared as bytes, so that a NaN matches itself and any other difference in the bits counts.
    // ReadAxis calls this only for more than 64 values, so the last index exists.
    double value;
    if (nc_get_var1_double(m_ncid, coord, &index, &value) != NC_NOERR ||
        std::memcmp(&value, &(*values)[index], sizeof value) != 0)
      return false;
  }
  return true;
}

// Opens the direct reader only where its values can replace netCDF-C's. Every way out before the
// end leaves m_classic closed, which is what ReadSteps looks at to choose its source, so a refusal
// costs speed and not correctness. Floats with a valid range are accepted, since MaskMissingFloats
// applies it.
void NetcdfGrid::UseClassicReader(const int* dims) {
  m_classic.Close();
  // Steps first, then rows, then columns (other dimensions of size 1), so
  // that a step's values lie together as ReadSteps returns them.
  // Floats are served only as they are stored (no packing); the reads of
  // 16-bit values unpack through the table.
  const bool plainFloat =
      m_type == NC_FLOAT && !m_unsigned && m_missing.size() <= 2 && m_scale == 1 && m_offset == 0;
  if (!m_classicFormat || m_timeDim != 0 || m_latDim > m_lonDim ||
      (!plainFloat && m_type != NC_SHORT && m_type != NC_USHORT))
    return;
  if (!m_classic.Open(m_path, m_var)) return;
  // The header as read directly has to agree with netCDF-C on type, number of dimensions, steps
  // and values per step before any values are compared.
  bool agrees = static_cast<int>(m_classic.type()) == m_type &&
                m_classic.shape().size() == static_cast<size_t>(m_ndims) &&
                m_classic.steps() == static_cast<uint64_t>(m_timeSteps) &&
                m_classic.stepValues() == static_cast<uint64_t>(rows()) * columns();
  for (int d = 0; d < m_ndims && agrees; ++d) {
    size_t length;
    agrees = nc_inq_dimlen(m_ncid, dims[d], &length) == NC_NOERR &&
             m_classic.shape()[d] == static_cast<uint64_t>(length);
  }
  // The first and the last row of the variable as netCDF-C reads them must
  // be what the file holds where the header says (only those rows are read:
  // a grid's step may be megabytes).
  const size_t cols = static_cast<size_t>(columns());
  const size_t stepSize = static_cast<size_t>(rows()) * cols;
  std::string error;
  // The first pass compares row 0 of step 0, the second the last row of the last step, so a wrong
  // start or a wrong distance between steps shows up. With 181 rows of 360 columns the last row
  // starts at value 65160 - 360 = 64800.
  for (int last = 0; last < 2 && agrees; ++last) {
    size_t start[NC_MAX_VAR_DIMS] = {0}, count[NC_MAX_VAR_DIMS];
    for (int d = 0; d < m_ndims; ++d) count[d] = 1;
    count[m_lonDim] = cols;
    const int step = last ? m_timeSteps - 1 : 0;
    start[m_timeDim] = static_cast<size_t>(step);
    if (last) start[m_latDim] = static_cast<size_t>(rows() - 1);
    const size_t offset = last ? stepSize - cols : 0;
    if (m_type == NC_FLOAT) {
      std::vector<float> row(cols), stored(cols);
      agrees = m_classic.ReadFloats(step, 1, offset, cols, stored.data(), &error) &&
               nc_get_vara_float(m_ncid, m_varid, start, count, row.data()) == NC_NOERR &&
               std::memcmp(row.data(), stored.data(), cols * sizeof(float)) == 0;
    } else {
      // Both 16-bit types are compared as bit patterns, the form in which they later index the
      // table.
      std::vector<uint16_t> row(cols), stored(cols);
      const int status = m_type == NC_SHORT
                             ? nc_get_vara_short(m_ncid, m_varid, start, count,
                                                 reinterpret_cast<short*>(row.data()))
                             : nc_get_vara_ushort(m_ncid, m_varid, start, count, row.data());
      agrees = m_classic.Read16(step, 1, offset, cols, stored.data(), &error) &&
               status == NC_NOERR &&
               std::memcmp(row.data(), stored.data(), cols * sizeof(uint16_t)) == 0;
    }
  }
  if (!agrees) {
    m_classic.Close();
    return;
  }
  // Built now, so that reads on several threads only look values up.
  if (m_type != NC_FLOAT) BuildShortTable();
}

// Looks for a variable whose floats lie in the file as one plain run, which ReadStoredRows can
// then read without netCDF-C. A valid range rules it out, because that method returns values
// unmasked and storedFills can describe fills only, not limits.
void NetcdfGrid::FindStoredValues(const int* dims) {
  const bool plain = !m_unsigned && m_missing.size() <= 2 && m_scale == 1 && m_offset == 0 &&
                     !m_hasValidMin && !m_hasValidMax;
  // Steps, rows and columns in this order (other dimensions have size 1),
  // so that rows of a step follow one another in the file.
  const bool stepMajor = (m_timeDim < 0 || m_timeDim < m_latDim) && m_latDim < m_lonDim;
  if (!m_netcdf4 || m_chunked || m_type != NC_FLOAT || !plain || !stepMajor) return;
  std::vector<size_t> lengths(m_ndims);
  for (int d = 0; d < m_ndims; ++d)
    if (nc_inq_dimlen(m_ncid, dims[d], &lengths[d]) != NC_NOERR) return;
  if (!m_stored.FindNetcdf4Floats(m_path, m_var, lengths)) return;
  // The first and the last row of the variable as netCDF-C reads them must
  // be what the file's bytes there hold, or they are not these values.
  const size_t cols = static_cast<size_t>(columns());
  std::vector<float> row(cols), stored(cols);
  for (int last = 0; last < 2; ++last) {
    size_t start[NC_MAX_VAR_DIMS] = {0}, count[NC_MAX_VAR_DIMS];
    for (int d = 0; d < m_ndims; ++d) count[d] = 1;
    count[m_lonDim] = cols;
    if (last) {
      start[m_latDim] = static_cast<size_t>(rows() - 1);
      if (m_timeDim >= 0) start[m_timeDim] = static_cast<size_t>(m_timeSteps - 1);
    }
    // The last row is placed by the total count of values, so a run of a different length fails
    // the comparison too.
    if (nc_get_vara_float(m_ncid, m_varid, start, count, row.data()) != NC_NOERR ||
        !m_stored.Read(last ? m_stored.count() - cols : 0, cols, stored.data()) ||
        std::memcmp(row.data(), stored.data(), cols * sizeof(float)) != 0) {
      m_stored.Close();
      return;
    }
  }
}

// Returns the bytes as they are, with fill values still in place; the caller has to treat the
// values of storedFills as missing. Works only where FindStoredValues succeeded, and out must have
// room for rowCount * columns() floats.
bool NetcdfGrid::ReadStoredRows(int step, int firstRow, int rowCount, float* out,
                                std::string* error) const {
  if (!m_stored.found()) return Fail(error, "not read from the file's bytes");
  if (step < 0 || step >= m_timeSteps || firstRow < 0 || rowCount < 0 ||
      firstRow + rowCount > rows())
    return Fail(error, "read outside the grid");
  const size_t cols = static_cast<size_t>(columns());
  // Rows of all steps are numbered through. Step 2, row 10 of a grid with 181 rows and 360 columns
  // starts at (2 * 181 + 10) * 360 = 133920.
  const size_t first = (static_cast<size_t>(step) * rows() + firstRow) * cols;
  if (!m_stored.Read(first, static_cast<size_t>(rowCount) * cols, out))
    return Fail(error, "cannot read rows " + std::to_string(firstRow) + " to " +
                           std::to_string(firstRow + rowCount - 1) + " of step " +
                           std::to_string(step) +
                           ": the file is shorter than it was or unreadable");
  return true;
}

NetcdfGrid::FillValues NetcdfGrid::storedFills() const {
  // An unused slot is NaN, which equals nothing, so a caller can compare with both slots in any
  // case.
  FillValues fills;
  fills.a = m_missing.empty() ? NAN : static_cast<float>(m_missing[0]);
  fills.b = m_missing.size() < 2 ? NAN : static_cast<float>(m_missing[1]);
  return fills;
}

// Gives each step its calendar month, 0 to 11, or -1 for a step outside the chosen years, so that
// the indices in months stay those of the steps. *years is the number of years covered. Both ends
// of the year range are included, and 0, 0 takes all steps.
bool NetcdfGrid::MonthOfSteps(std::vector<int>* months, int* years, std::string* error,
                              int firstYear, int lastYear) const {
  months->clear();
  const bool chosen = firstYear != 0 || lastYear != 0;
  if (chosen && !m_timesDecoded)
    return Fail(error, "choosing years needs CF time units (\"days since ...\") on the time axis");
  int n = m_timeSteps;
  if (chosen) {
    n = 0;
    for (const CivilTime& t : m_times) n += t.year >= firstYear && t.year <= lastYear;
  }
  const std::string steps = std::to_string(n) + (chosen ? " steps in the years chosen" : " steps");
  if (m_timeDim < 0 || n < 12)
    return Fail(error, "has no time axis of monthly values (" + steps + ")");
  if (n % 12 != 0)
    return Fail(
        error,
        "a time axis of " + steps + " is neither 12 months nor whole years of monthly values" +
            (chosen || !m_timesDecoded ? "" : " (--years chooses whole years of a longer series)"));
  if (!m_timesDecoded) {
    if (n != 12)
      return Fail(error, "a time axis of " + steps +
                             " needs CF time units (\"days since ...\") to find its months");
    // Without dates, only a series of exactly 12 steps can be placed, and its order is taken as
    // January to December.
    for (int i = 0; i < 12; ++i) months->push_back(i);
    *years = 1;
    return true;
  }
  int count[12] = {0};
  for (const CivilTime& t : m_times) {
    const bool in = !chosen || (t.year >= firstYear && t.year <= lastYear);
    months->push_back(in ? t.month - 1 : -1);
    if (in) ++count[t.month - 1];
  }
  for (int m = 0; m < 12; ++m) {
    // A count divisible by 12 is not enough: 12 daily steps in January would pass it, but here
    // January has 12 where 12 / 12 = 1 is expected. For 360 steps each month must occur 30 times.
    // The months are cleared on failure so that no partial result is used.
    if (count[m] != n / 12) {
      months->clear();
      return Fail(error, "a time axis of " + steps + " holds " + std::to_string(count[m]) +
                             " for calendar month " + std::to_string(m + 1) +
                             ": neither 12 months nor whole years of monthly values" +
                             (chosen ? "" : " (--years chooses whole years of a longer series)"));
    }
  }
  *years = n / 12;
  return true;
}

bool NetcdfGrid::ReadRows(int step, int firstRow, int rowCount, std::vector<float>* out,
                          std::string* error) {
  // A negative count gives an empty vector instead of a huge size, and Read then reports it as
  // outside the grid.
  out->resize(static_cast<size_t>(std::max(rowCount, 0)) * columns());
  return Read(step, firstRow, rowCount, out->data(), nullptr, error);
}

bool NetcdfGrid::ReadRowsKeepingFills(int step, int firstRow, int rowCount, std::vector<float>* out,
                                      FillValues* fills, std::string* error) {
  out->resize(static_cast<size_t>(std::max(rowCount, 0)) * columns());
  return ReadRowsKeepingFills(step, firstRow, rowCount, out->data(), fills, error);
}

// out must have room for rowCount * columns() floats. The fills are reset first, because Read sets
// them only on the path that leaves fill values in place; on the other paths the values come back
// already masked as NaN.
bool NetcdfGrid::ReadRowsKeepingFills(int step, int firstRow, int rowCount, float* out,
                                      FillValues* fills, std::string* error) {
  *fills = FillValues();
  return Read(step, firstRow, rowCount, out, fills, error);
}

// Takes one of three ways: plain floats directly into out, 16-bit values through the lookup table,
// and everything else by way of double. The result is in rows of longitudes whichever order the
// file has. The buffers m_raw and m_raw16 are members reused from call to call, so calls on one
// object must not overlap.
bool NetcdfGrid::Read(int step, int firstRow, int rowCount, float* out, FillValues* fills,
                      std::string* error) {
  const int cols = columns();
  if (step < 0 || step >= m_timeSteps || firstRow < 0 || rowCount < 0 ||
      firstRow + rowCount > rows())
    return Fail(error, "read outside the grid");
  size_t start[NC_MAX_VAR_DIMS], count[NC_MAX_VAR_DIMS];
  for (int d = 0; d < m_ndims; ++d) {
    start[d] = 0;
    count[d] = 1;
  }
  start[m_latDim] = static_cast<size_t>(firstRow);
  count[m_latDim] = static_cast<size_t>(rowCount);
  count[m_lonDim] = static_cast<size_t>(cols);
  if (m_timeDim >= 0) start[m_timeDim] = static_cast<size_t>(step);
  const size_t total = static_cast<size_t>(rowCount) * cols;
  if (total == 0) return true;
  // With longitude before latitude in the file, the values of one column come together and have to
  // be put back into rows.
  const bool transposed = m_lonDim < m_latDim;
  const bool plain = !m_unsigned && m_missing.size() <= 2 && m_scale == 1 && m_offset == 0;
  int status;
  if (m_type == NC_FLOAT && plain && !transposed) {
    // The common case reads straight into the result and checks in place.
    status = nc_get_vara_float(m_ncid, m_varid, start, count, out);
    if (status != NC_NOERR) return Fail(error, std::string("read failed: ") + nc_strerror(status));
    const float m0 = m_missing.empty() ? NAN : static_cast<float>(m_missing[0]);
    const float m1 = m_missing.size() < 2 ? NAN : static_cast<float>(m_missing[1]);
    // Only without a valid range, since the caller is given two values to compare with and would
    // not know the limits.
    if (fills && !m_hasValidMin && !m_hasValidMax) {
      fills->a = m0;
      fills->b = m1;
      return true;
    }
    const float lo = m_hasValidMin ? static_cast<float>(m_validMin) : -INFINITY;
    const float hi = m_hasValidMax ? static_cast<float>(m_validMax) : INFINITY;
    float* p = out;
    // NaN stays NaN. Four at a time where the baseline instruction set allows.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 v0 = _mm_set1_ps(m0), v1 = _mm_set1_ps(m1), nan = _mm_set1_ps(NAN);
    const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    const bool ranged = m_hasValidMin || m_hasValidMax;
    for (; i + 4 <= total; i += 4) {
      const __m128 v = _mm_loadu_ps(p + i);
      __m128 missing = _mm_or_ps(_mm_cmpeq_ps(v, v0), _mm_cmpeq_ps(v, v1));
      // The "not greater or equal" and "not less or equal" comparisons are also true for NaN, so a
      // NaN in the file stays missing. The scalar loops below express the same with a negated test
      // and finish what is left over: of 10 values, 8 are done here and 2 there.
      if (ranged)
        missing = _mm_or_ps(missing, _mm_or_ps(_mm_cmpnge_ps(v, vlo), _mm_cmpnle_ps(v, vhi)));
      // Selects without a branch: the value's bits where the mask is clear, NaN's bits where it is
      // set.
      _mm_storeu_ps(p + i, _mm_or_ps(_mm_andnot_ps(missing, v), _mm_and_ps(missing, nan)));
    }
#endif
    if (m_hasValidMin || m_hasValidMax) {
      for (; i < total; ++i) {
        const float v = p[i];
        const bool missing = (v == m0) | (v == m1) | !(v >= lo) | !(v <= hi);
        p[i] = missing ? NAN : v;
      }
    } else {
      for (; i < total; ++i) {
        const float v = p[i];
        p[i] = (v == m0) | (v == m1) ? NAN : v;
      }
    }
    return true;
  }
  if (m_type == NC_SHORT || m_type == NC_USHORT) {
    // Sixteen-bit values (packed shorts, as most reanalyses ship) are read
    // as stored and looked up in a table of what each of the 65536 stored
    // values means, built once by the rules of the loop below.
    if (m_shortValues.empty()) BuildShortTable();
    m_raw16.resize(total);
    status = m_type == NC_SHORT ? nc_get_vara_short(m_ncid, m_varid, start, count,
                                                    reinterpret_cast<short*>(m_raw16.data()))
                                : nc_get_vara_ushort(m_ncid, m_varid, start, count, m_raw16.data());
    if (status != NC_NOERR) return Fail(error, std::string("read failed: ") + nc_strerror(status));
    const float* table = m_shortValues.data();
    const uint16_t* raw = m_raw16.data();
    if (transposed) {
      // The file runs through the rows of one longitude before the next. With 3 rows, value 7 is
      // longitude 7 / 3 = 2 and row 7 % 3 = 1.
      for (size_t i = 0; i < total; ++i) {
        const size_t lon = i / rowCount, row = i % rowCount;
        out[row * cols + lon] = table[raw[i]];
      }
    } else {
      for (size_t i = 0; i < total; ++i) out[i] = table[raw[i]];
    }
    return true;
  }
  // The general way, for bytes, 32 and 64-bit integers, doubles, and floats that are packed or
  // transposed: netCDF-C converts to double and the rules are applied value by value.
  m_raw.resize(total);
  status = nc_get_vara_double(m_ncid, m_varid, start, count, m_raw.data());
  if (status != NC_NOERR) return Fail(error, std::string("read failed: ") + nc_strerror(status));
  const int bits = SignedBits(static_cast<nc_type>(m_type));
  const double wrap = m_unsigned ? std::ldexp(1.0, bits) : 0;
  // A float file's fill compares in float, as it was written.
  const bool isFloat = m_type == NC_FLOAT;
  const double lo = m_hasValidMin ? m_validMin : -INFINITY;
  const double hi = m_hasValidMax ? m_validMax : INFINITY;
  for (size_t i = 0; i < total; ++i) {
    double v = m_raw[i];
    // Undoes the sign before anything else uses the value: a stored byte of -1 becomes 255 when
    // _Unsigned is set, as the missing values and limits did in Select.
    if (v < 0 && m_unsigned) v += wrap;
    const double unpacked = v * m_scale + m_offset;
    const double ranged = m_validUnpacked ? unpacked : v;
    bool missing = !(ranged >= lo && ranged <= hi);
    // Missing values are compared with the stored value, not the unpacked one, because that is how
    // _FillValue and missing_value are given.
    for (double m : m_missing)
      missing = missing || v == m || (isFloat && static_cast<float>(v) == static_cast<float>(m));
    const float value = missing ? NAN : static_cast<float>(unpacked);
    if (transposed) {
      const size_t lon = i / rowCount, row = i % rowCount;
      out[row * cols + lon] = value;
    } else {
      out[i] = value;
    }
  }
  return true;
}

// Indexed by the stored 16 bits: for NC_SHORT, index 65535 is -1, or 65535 again when _Unsigned is
// set. It depends on the packing, missing values and limits, so it can be built only after Select
// has set them. Its rules must stay the same as in Read's general loop, or one value would mean
// two things.
void NetcdfGrid::BuildShortTable() {
  m_shortValues.resize(size_t{1} << 16);
  const int bits = SignedBits(static_cast<nc_type>(m_type));
  const double wrap = m_unsigned ? std::ldexp(1.0, bits) : 0;
  const double lo = m_hasValidMin ? m_validMin : -INFINITY;
  const double hi = m_hasValidMax ? m_validMax : INFINITY;
  for (uint32_t stored = 0; stored < (uint32_t{1} << 16); ++stored) {
    // The value as nc_get_vara_double gives it, then as Read treats it.
    double v = m_type == NC_SHORT ? static_cast<double>(static_cast<int16_t>(stored))
                                  : static_cast<double>(stored);
    if (v < 0 && m_unsigned) v += wrap;
    const double unpacked = v * m_scale + m_offset;
    const double ranged = m_validUnpacked ? unpacked : v;
    bool missing = !(ranged >= lo && ranged <= hi);
    for (double m : m_missing) missing = missing || v == m;
    m_shortValues[stored] = missing ? NAN : static_cast<float>(unpacked);
  }
}

// Meant for unpacked floats only: it compares stored values with the limits and with the first two
// missing values. ReadSteps and ReadStepPartsAsStored use it after a read that does not mask.
void NetcdfGrid::MaskMissingFloats(float* values, size_t count) const {
  const float m0 = m_missing.empty() ? NAN : static_cast<float>(m_missing[0]);
  const float m1 = m_missing.size() < 2 ? NAN : static_cast<float>(m_missing[1]);
  const float lo = m_hasValidMin ? static_cast<float>(m_validMin) : -INFINITY;
  const float hi = m_hasValidMax ? static_cast<float>(m_validMax) : INFINITY;
  // This pass runs over every value read and must stay well below the cost
  // of the read: without branches and in blocks of a fixed size, so that
  // the compiler vectorises it even at -O2.
  constexpr size_t kBlock = 16;
  // Handles the values left after the last full block: of 100, six blocks of 16 take 96 and this
  // takes 4. Its test must match the one in the block loop.
  auto mask = [&](float* block, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const float v = block[i];
      const bool missing = (v == m0) | (v == m1) | !((v >= lo) & (v <= hi));
      block[i] = missing ? NAN : v;
    }
  };
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    float* block = values + i;
    for (size_t j = 0; j < kBlock; ++j) {
      const float v = block[j];
      const bool missing = (v == m0) | (v == m1) | !((v >= lo) & (v <= hi));
      block[j] = missing ? NAN : v;
    }
  }
  mask(values + i, count - i);
}

// Tells whether a caller that already ignores NaN and magnitudes from bound upwards can do without
// masking. With a bound of 1e30 the default float fill, about 9.97e36, qualifies, while a fill of
// -999 does not. A valid range or packing rules it out, as those need a look at each value.
bool NetcdfGrid::MissingOnlyBeyond(double bound) const {
  if (m_type != NC_FLOAT || m_unsigned || m_scale != 1 || m_offset != 0 || m_hasValidMin ||
      m_hasValidMax)
    return false;
  for (double m : m_missing)
    if (!std::isnan(m) && !(std::fabs(static_cast<float>(m)) >= static_cast<float>(bound)))
      return false;
  return true;
}

bool NetcdfGrid::ReadStepsAsStored(int firstStep, int stepCount, double bound,
                                   std::vector<float>* out, std::string* error) {
  if (!MissingOnlyBeyond(bound)) return ReadSteps(firstStep, stepCount, out, error);
  // The flag is a member that ReadSteps looks at, so it is cleared again whether or not the read
  // worked; left set, later reads would return fill values as data.
  m_skipMask = true;
  const bool ok = ReadSteps(firstStep, stepCount, out, error);
  m_skipMask = false;
  return ok;
}

// Reads the same stretch of values from each of several steps. It changes no members, so several
// threads may read different parts at once; the table it uses was built in UseClassicReader for
// that reason. out must have room for stepCount * valueCount floats.
bool NetcdfGrid::ReadStepPartsAsStored(int firstStep, int stepCount, size_t firstValue,
                                       size_t valueCount, double bound, float* out,
                                       std::string* error) const {
  if (!m_classic.open()) return Fail(error, "not read from the file directly");
  if (firstStep < 0 || stepCount < 0) return Fail(error, "read outside the grid");
  const size_t total = static_cast<size_t>(stepCount) * valueCount;
  if (m_type == NC_FLOAT) {
    if (!m_classic.ReadFloats(firstStep, stepCount, firstValue, valueCount, out, error))
      return false;
    if (!MissingOnlyBeyond(bound)) MaskMissingFloats(out, total);
    return true;
  }
  // Each thread keeps its own buffer, which is reused between calls instead of being allocated for
  // each part.
  thread_local std::vector<uint16_t> raw;
  raw.resize(total);
  if (!m_classic.Read16(firstStep, stepCount, firstValue, valueCount, raw.data(), error))
    return false;
  const float* table = m_shortValues.data();
  for (size_t i = 0; i < total; ++i) out[i] = table[raw[i]];
  return true;
}

// Fills out with whole steps one after another, so row r of the i-th step read starts at (i *
// rows() + r) * columns(). Plain floats in file order are read in one go, 16-bit values of a
// classic file go through the table, and the rest is read step by step.
bool NetcdfGrid::ReadSteps(int firstStep, int stepCount, std::vector<float>* out,
                           std::string* error) {
  if (firstStep < 0 || stepCount < 0 || firstStep + stepCount > m_timeSteps)
    return Fail(error, "read outside the grid");
  const size_t stepSize = static_cast<size_t>(rows()) * columns();
  const bool plain = !m_unsigned && m_missing.size() <= 2 && m_scale == 1 && m_offset == 0;
  // Time, latitude, longitude in this order (other dimensions have size 1):
  // the steps lie in the file as the result wants them.
  const bool stepMajor = m_timeDim >= 0 && m_timeDim < m_latDim && m_latDim < m_lonDim;
  if (m_type == NC_FLOAT && plain && stepMajor) {
    size_t start[NC_MAX_VAR_DIMS], count[NC_MAX_VAR_DIMS];
    for (int d = 0; d < m_ndims; ++d) {
      start[d] = 0;
      count[d] = 1;
    }
    start[m_timeDim] = static_cast<size_t>(firstStep);
    count[m_timeDim] = static_cast<size_t>(stepCount);
    count[m_latDim] = static_cast<size_t>(rows());
    count[m_lonDim] = static_cast<size_t>(columns());
    out->resize(stepSize * stepCount);
    if (m_classic.open()) {
      std::string why;
      if (!m_classic.ReadFloats(firstStep, stepCount, out->data(), &why)) {
        *error = why;
        return false;
      }
    } else {
      const int status = nc_get_vara_float(m_ncid, m_varid, start, count, out->data());
      if (status != NC_NOERR)
        return Fail(error, std::string("read failed: ") + nc_strerror(status));
    }
    // Neither source above masks its values, so this is the one place where fills become NaN on
    // this path.
    if (!m_skipMask) MaskMissingFloats(out->data(), out->size());
    return true;
  }
  out->resize(stepSize * stepCount);
  if (m_classic.open() && (m_type == NC_SHORT || m_type == NC_USHORT)) {
    // Packed steps as stored, then through the table Read uses.
    if (m_shortValues.empty()) BuildShortTable();
    m_raw16.resize(out->size());
    std::string why;
    if (!m_classic.Read16(firstStep, stepCount, m_raw16.data(), &why)) {
      *error = why;
      return false;
    }
    const float* table = m_shortValues.data();
    float* values = out->data();
    // No reordering is needed, since UseClassicReader refuses a variable with longitude before
    // latitude.
    for (size_t i = 0; i < m_raw16.size(); ++i) values[i] = table[m_raw16[i]];
    return true;
  }
  // Covers packed floats, other number types, transposed grids and 16-bit values without the
  // classic reader. A failed step ends the read, and out then holds only the steps before it.
  std::vector<float> one;
  for (int i = 0; i < stepCount; ++i) {
    if (!ReadStep(firstStep + i, &one, error)) return false;
    std::copy(one.begin(), one.end(), out->begin() + static_cast<std::ptrdiff_t>(stepSize * i));
  }
  return true;
}

}  // namespace zonalis::convert
