// Data-type names, unit families and unit conversions.
//
// One table per family drives both the conversion of displayed values and the
// unit choices the configuration dialog offers, so the two cannot drift apart:
// a unit's index in its family's table is the stored `Units` setting.
#ifndef ZONALIS_QUERY_UNITS_H
#define ZONALIS_QUERY_UNITS_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include "zonalis_types.h"

namespace zonalis {

enum class UnitFamily : int {
  Speed = 0,
  Pressure = 1,
  Length = 2,
  Temperature = 3,
  Percent = 4,
  Unknown = 5,
  // Precipitation is a rate (the climatologies give millimetres per day),
  // not a length: metres, feet and inches would mislabel it.
  PrecipitationRate = 6
};
constexpr int UNIT_FAMILY_COUNT = 7;

// One unit of a family: a base-unit value v shows as (v + offset) * factor.
struct UnitDefinition {
  const char* name;  // untranslated; "" ends a family's list
  double factor;
  double offset;
};

// Per family, the units in choice order, each list ended by an entry whose
// name is empty. Entry 0 is the family's base unit (what look-ups answer in).
extern const UnitDefinition* const UnitNames[UNIT_FAMILY_COUNT];

// Untranslated configuration-key names by data type.
extern const wxString DataTypeConfigNames[DATA_TYPE_COUNT];
// Untranslated display names by data type; DataTypeDisplayName translates.
extern const char* const DataTypeDisplayNames[DATA_TYPE_COUNT];

// Translated display name; empty for an index outside 0..8.
wxString DataTypeDisplayName(int type);
// Unknown for an index outside 0..8.
UnitFamily DataTypeUnitFamily(int type);

// Number of units a family offers (0 for a family outside the table).
int UnitCount(UnitFamily family);
// Translated unit names of a family in table order, up to the end marker.
wxArrayString UnitChoiceNames(UnitFamily family);
// Conversion of one unit; a unit not in the family's list converts with
// factor 1 and offset 0.
double UnitFactor(UnitFamily family, int unit);
double UnitOffset(UnitFamily family, int unit);

}  // namespace zonalis

#endif  // ZONALIS_QUERY_UNITS_H
