// Data-type names, unit families and unit conversions.
#ifndef ZONALIS_QUERY_UNITS_H
#define ZONALIS_QUERY_UNITS_H

#include <wx/string.h>

enum UnitFamily : int { Speed = 0, Pressure = 1, Length = 2, Temperature = 3, Percent = 4, Unknown = 5 };
constexpr int UNIT_FAMILY_COUNT = 6;

// Untranslated configuration-key names by data type.
extern const wxString DataTypeConfigNames[9];
// Translated display names by data type.
wxString DataTypeDisplayName(int type);
UnitFamily DataTypeUnitFamily(int type);

#endif  // ZONALIS_QUERY_UNITS_H
