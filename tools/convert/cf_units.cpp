/*
 * Turns the text of a unit into a factor and an offset that lead to the one target unit of its
 * quantity. FindUnitConversion() brings the text into a common form with Canonical() and then
 * searches the constant table kSpellings, whose rows are written in that same form. A spelling
 * without a row is refused, not guessed at. TargetUnitName() and AcceptedUnits() return fixed text
 * and do not read the table, so a change of target unit or of spellings has to be made in both
 * places.
 */
#include "cf_units.h"

#include <cctype>

namespace zonalis::convert {

namespace {

struct UnitSpelling {
  Quantity quantity;
  // A row written in any other form could never match, because Canonical() changes the text being
  // looked up but not this column.
  const char* spelling;  // canonical form: lower case, no blanks, '*' or '^'
  // 300 K becomes 300 - 273.15 = 26.85 degC, 6 oktas become 6 * 12.5 = 75 percent, and 0.0001 kg
  // m-2 s-1 of water becomes 0.0001 * 86400 = 8.64 mm/day, as 1 kg on a square metre stands 1 mm
  // deep. Each row has a factor of 1 or an offset of 0, so the order of the two steps makes no
  // difference so far; a row with both would change that.
  double factor;
  double offset;
};

// A nautical mile is 1852 m, so 10 m/s is 36000 / 1852, about 19.44 knots. The rows for cm/s
// divide this by 100, and those for km/h need only 1000 / 1852.
constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;

// One row per spelling, after Canonical(); first row of a quantity is its
// target unit.
const UnitSpelling kSpellings[] = {
    {Quantity::kTemperature, "degc", 1, 0},
    {Quantity::kTemperature, "c", 1, 0},
    {Quantity::kTemperature, "deg_c", 1, 0},
    {Quantity::kTemperature, "degreec", 1, 0},
    {Quantity::kTemperature, "degreesc", 1, 0},
    {Quantity::kTemperature, "degree_c", 1, 0},
    {Quantity::kTemperature, "degrees_c", 1, 0},
    {Quantity::kTemperature, "celsius", 1, 0},
    {Quantity::kTemperature, "degree_celsius", 1, 0},
    {Quantity::kTemperature, "degrees_celsius", 1, 0},
    {Quantity::kTemperature,
     "\xc2\xb0"
     "c",
     1, 0},
    {Quantity::kTemperature, "k", 1, -273.15},
    {Quantity::kTemperature, "degk", 1, -273.15},
    {Quantity::kTemperature, "deg_k", 1, -273.15},
    {Quantity::kTemperature, "degreek", 1, -273.15},
    {Quantity::kTemperature, "degreesk", 1, -273.15},
    {Quantity::kTemperature, "kelvin", 1, -273.15},
    {Quantity::kTemperature, "kelvins", 1, -273.15},
    {Quantity::kPressure, "mb", 1, 0},
    {Quantity::kPressure, "mbar", 1, 0},
    {Quantity::kPressure, "millibar", 1, 0},
    {Quantity::kPressure, "millibars", 1, 0},
    {Quantity::kPressure, "hpa", 1, 0},
    {Quantity::kPressure, "hectopascal", 1, 0},
    {Quantity::kPressure, "hectopascals", 1, 0},
    {Quantity::kPressure, "pa", 0.01, 0},
    {Quantity::kPressure, "pascal", 0.01, 0},
    {Quantity::kPressure, "pascals", 0.01, 0},
    {Quantity::kPercent, "percent", 1, 0},
    {Quantity::kPercent, "%", 1, 0},
    {Quantity::kPercent, "okta", 12.5, 0},
    {Quantity::kPercent, "oktas", 12.5, 0},
    {Quantity::kPercent, "fraction", 100, 0},
    {Quantity::kPercent, "(0-1)", 100, 0},
    {Quantity::kPercent, "0-1", 100, 0},
    {Quantity::kPrecipitation, "mm/day", 1, 0},
    {Quantity::kPrecipitation, "mm/d", 1, 0},
    {Quantity::kPrecipitation, "mmday-1", 1, 0},
    {Quantity::kPrecipitation, "mmd-1", 1, 0},
    {Quantity::kPrecipitation, "millimeters/day", 1, 0},
    {Quantity::kPrecipitation, "millimetres/day", 1, 0},
    {Quantity::kPrecipitation, "kgm-2s-1", 86400, 0},
    {Quantity::kPrecipitation, "kg/m2/s", 86400, 0},
    {Quantity::kPrecipitation, "kg/m2s", 86400, 0},
    {Quantity::kPrecipitation, "kg/(m2s)", 86400, 0},
    {Quantity::kPrecipitation, "kgm-2day-1", 1, 0},
    {Quantity::kPrecipitation, "kg/m2/day", 1, 0},
    {Quantity::kSpeed, "knots", 1, 0},
    {Quantity::kSpeed, "knot", 1, 0},
    {Quantity::kSpeed, "kt", 1, 0},
    {Quantity::kSpeed, "kts", 1, 0},
    {Quantity::kSpeed, "ms-1", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "m/s", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "m/sec", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "meters/second", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "metres/second", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "meterssecond-1", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "metressecond-1", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "meter/second", kKnotsPerMetrePerSecond, 0},
    {Quantity::kSpeed, "cms-1", kKnotsPerMetrePerSecond / 100, 0},
    {Quantity::kSpeed, "cm/s", kKnotsPerMetrePerSecond / 100, 0},
    {Quantity::kSpeed, "km/h", 1000.0 / 1852.0, 0},
    {Quantity::kSpeed, "kmh-1", 1000.0 / 1852.0, 0},
    {Quantity::kLength, "m", 1, 0},
    {Quantity::kLength, "meter", 1, 0},
    {Quantity::kLength, "meters", 1, 0},
    {Quantity::kLength, "metre", 1, 0},
    {Quantity::kLength, "metres", 1, 0},
};

// Lower case without blanks, "**" and "^", so "m s**-1", "m s^-1" and
// "m s-1" meet; "degrees C" meets "degreesc".
std::string Canonical(const std::string& units) {
  std::string out;
  for (char c : units) {
    // Minus signs, slashes and brackets are kept, since they tell units apart: "kg m-2 s-1"
    // becomes "kgm-2s-1" and "kg/(m2 s)" becomes "kg/(m2s)", each with a row of its own.
    if (c == ' ' || c == '\t' || c == '*' || c == '^') continue;
    // tolower() is undefined for negative values, and the bytes of a UTF-8 degree sign can be
    // negative as plain char, hence the cast. In the default C locale those bytes pass through
    // unchanged, so the degree sign followed by "C" still finds its row.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

// Returns false for an unknown spelling and leaves *conversion as it was, so the caller must test
// the result before using it. Empty text matches no row and is refused as well.
bool FindUnitConversion(Quantity quantity, const std::string& units, UnitConversion* conversion) {
  const std::string canonical = Canonical(units);
  for (const UnitSpelling& s : kSpellings) {
    // The quantity is part of the match, so a unit of the wrong kind is refused even though it is
    // in the table: "m" is found for a length but not for a temperature.
    if (s.quantity == quantity && canonical == s.spelling) {
      conversion->factor = s.factor;
      conversion->offset = s.offset;
      return true;
    }
  }
  return false;
}

// Each name must belong to a row with factor 1 and offset 0 for its quantity. It is written for
// people to read, hence "degC" where the table has "degc".
const char* TargetUnitName(Quantity quantity) {
  switch (quantity) {
    case Quantity::kTemperature:
      return "degC";
    case Quantity::kPressure:
      return "mb";
    case Quantity::kPercent:
      return "percent";
    case Quantity::kPrecipitation:
      return "mm/day";
    case Quantity::kSpeed:
      return "knots";
    case Quantity::kLength:
      return "m";
  }
  // Reached only by a value that none of the cases handles. As there is no default case, a
  // compiler that checks switches can point out a quantity added later.
  return "";
}

// Each spelling listed has to be one that FindUnitConversion() accepts once it is in canonical
// form, as "kg m-2 s-1" is through "kgm-2s-1". When a row is removed from the table, this text
// needs a look too.
std::string AcceptedUnits(Quantity quantity) {
  // The usual spellings only; the table accepts more.
  switch (quantity) {
    case Quantity::kTemperature:
      return "K, degK, degC, celsius";
    case Quantity::kPressure:
      return "Pa, hPa, mb, millibars";
    case Quantity::kPercent:
      return "%, percent, okta, fraction";
    case Quantity::kPrecipitation:
      return "mm/day, kg m-2 s-1";
    case Quantity::kSpeed:
      return "m s-1, m/s, cm/s, knots";
    case Quantity::kLength:
      return "m, meters";
  }
  return "";
}

}  // namespace zonalis::convert
