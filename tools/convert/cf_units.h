// Units of netCDF variables (their `units` attribute, or what --units says)
// turned into the units the plug-in's files hold: degrees Celsius,
// millibars, percent, millimetres per day, knots and metres.
#ifndef ZONALIS_TOOLS_CONVERT_CF_UNITS_H
#define ZONALIS_TOOLS_CONVERT_CF_UNITS_H

#include <string>

namespace zonalis::convert {

enum class Quantity {
  kTemperature,    // to degrees Celsius
  kPressure,       // to millibars
  kPercent,        // to percent
  kPrecipitation,  // to millimetres per day
  kSpeed,          // to knots
  kLength,         // to metres
};

// target = value * factor + offset
struct UnitConversion {
  double factor = 1;
  double offset = 0;
  double Apply(double value) const { return value * factor + offset; }
};

// The conversion of `units` (spelled as CF files and udunits do: "K",
// "degK", "Pa", "hPa", "mb", "okta", "fraction", "kg m-2 s-1", "m s**-1",
// "mm/day", ...) into the quantity's target unit. False when the spelling
// is unknown or belongs to another quantity.
bool FindUnitConversion(Quantity quantity, const std::string& units, UnitConversion* conversion);

// The target unit's name, for messages ("degC", "mb", ...).
const char* TargetUnitName(Quantity quantity);
// The spellings accepted for a quantity, comma-separated, for messages.
std::string AcceptedUnits(Quantity quantity);

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_CF_UNITS_H
