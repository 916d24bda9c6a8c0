// The unit and data-type name tables, and conversions over them.
#include "query/units.h"

#include <wx/intl.h>

namespace zonalis {

namespace {

// wxTRANSLATE marks the names for the catalogue; they are translated when
// shown, so the catalogue the host loads in Init is the one that applies.
// TRANSLATORS: the unit names are shown in the unit choices; M/S is metres per
// second, MPH statute miles and KPH kilometres per hour.
const UnitDefinition kSpeedUnits[] = {
    {wxTRANSLATE("Knots"), 1.0, 0.0},
    {wxTRANSLATE("M/S"), 1852.0 / 3600.0, 0.0},
    {wxTRANSLATE("MPH"), 1.15, 0.0},
    {wxTRANSLATE("KPH"), 1.85, 0.0},
    {"", 1.0, 0.0},
};
// TRANSLATORS: pressure in millibars (hectopascals) or millimetres of mercury.
const UnitDefinition kPressureUnits[] = {
    {wxTRANSLATE("MilliBars"), 1.0, 0.0},
    {wxTRANSLATE("mmHG"), 1.0 / 1.33, 0.0},
    {"", 1.0, 0.0},
};
const UnitDefinition kLengthUnits[] = {
    {wxTRANSLATE("Meters"), 1.0, 0.0},
    {wxTRANSLATE("Feet"), 3.28, 0.0},
    {wxTRANSLATE("Inches"), 39.37, 0.0},
    {"", 1.0, 0.0},
};
const UnitDefinition kTemperatureUnits[] = {
    {wxTRANSLATE("Celcius"), 1.0, 0.0},
    {wxTRANSLATE("Fahrenheit"), 1.8, 32.0 / 1.8},
    {"", 1.0, 0.0},
};
const UnitDefinition kPercentUnits[] = {
    {wxTRANSLATE("Percent"), 1.0, 0.0},
    {"", 1.0, 0.0},
};
const UnitDefinition kPrecipitationUnits[] = {
    {wxTRANSLATE("mm/day"), 1.0, 0.0},
    {wxTRANSLATE("in/day"), 1.0 / 25.4, 0.0},
    {"", 1.0, 0.0},
};
const UnitDefinition kUnknownUnits[] = {
    {wxTRANSLATE("Unknown"), 1.0, 0.0},
    {"", 1.0, 0.0},
};

const UnitFamily kDataTypeFamilies[DATA_TYPE_COUNT] = {
    UnitFamily::Speed,
    UnitFamily::Speed,
    UnitFamily::Pressure,
    UnitFamily::Temperature,
    UnitFamily::Temperature,
    UnitFamily::Percent,
    UnitFamily::PrecipitationRate,
    UnitFamily::Percent,
    UnitFamily::Length,
};

const UnitDefinition* FindUnit(UnitFamily family, int unit) {
  if (unit < 0 || unit >= UnitCount(family)) return nullptr;
  return &UnitNames[static_cast<int>(family)][unit];
}

}  // namespace

const UnitDefinition* const UnitNames[UNIT_FAMILY_COUNT] = {
    kSpeedUnits,   kPressureUnits, kLengthUnits,        kTemperatureUnits,
    kPercentUnits, kUnknownUnits,  kPrecipitationUnits,
};

const wxString DataTypeConfigNames[DATA_TYPE_COUNT] = {
    "Wind",           "Current",    "SeaLevelPressure", "SeaSurfaceTemperature",
    "AirTemperature", "CloudCover", "Precipitation",    "RelativeHumidity",
    "Depth",
};

const char* const DataTypeDisplayNames[DATA_TYPE_COUNT] = {
    wxTRANSLATE("Wind"),
    wxTRANSLATE("Current"),
    wxTRANSLATE("Sea Level Pressure"),
    wxTRANSLATE("Sea Surface Temperature"),
    wxTRANSLATE("Air Temperature"),
    wxTRANSLATE("Cloud Cover"),
    wxTRANSLATE("Precipitation"),
    wxTRANSLATE("Relative Humidity"),
    wxTRANSLATE("Sea Depth"),
};

wxString DataTypeDisplayName(int type) {
  if (!IsValidDataType(type)) return wxString();
  return wxGetTranslation(DataTypeDisplayNames[type]);
}

UnitFamily DataTypeUnitFamily(int type) {
  return IsValidDataType(type) ? kDataTypeFamilies[type] : UnitFamily::Unknown;
}

int UnitCount(UnitFamily family) {
  const int index = static_cast<int>(family);
  if (index < 0 || index >= UNIT_FAMILY_COUNT) return 0;
  int count = 0;
  while (UnitNames[static_cast<int>(family)][count].name[0] != '\0') ++count;
  return count;
}

wxArrayString UnitChoiceNames(UnitFamily family) {
  wxArrayString names;
  for (int unit = 0; unit < UnitCount(family); ++unit)
    names.Add(wxGetTranslation(UnitNames[static_cast<int>(family)][unit].name));
  return names;
}

double UnitFactor(UnitFamily family, int unit) {
  const UnitDefinition* definition = FindUnit(family, unit);
  return definition ? definition->factor : 1.0;
}

double UnitOffset(UnitFamily family, int unit) {
  const UnitDefinition* definition = FindUnit(family, unit);
  return definition ? definition->offset : 0.0;
}

}  // namespace zonalis
