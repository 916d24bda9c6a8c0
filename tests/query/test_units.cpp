// Unit tables and conversions of displayed values.
#include <gtest/gtest.h>

#include <cmath>

#include "query/units.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

// Checks the unit tables from both ends: the numbers a display settings object converts to, and
// the names offered for the same choices. Conversions run through a fresh settings object per
// call, so no unit choice carries over between cases. The remaining tests read the shared name
// tables by data type or unit family, including numbers outside the valid range.
double Convert(int type, int units, double value) {
  ZonalisDisplaySettings settings;
  settings[type].Units = units;
  // The offset is added in base units, before scaling. For Fahrenheit the factor is 1.8 and the
  // offset 32/1.8, so 20 gives (20 + 17.78) * 1.8 = 68.
  return (value + settings.UnitOffset(type)) * settings.UnitFactor(type);
}

struct ConversionCase {
  int type;
  int units;
  double base;
  double shown;
};

TEST(Units, ConvertsBaseValuesIntoTheChosenUnit) {
  const ConversionCase cases[] = {
      {SEASURFACETEMPERATURE_DATA, 1, 20.0, 68.0},
      {AIRTEMPERATURE_DATA, 1, 0.0, 32.0},
      {AIRTEMPERATURE_DATA, 1, -40.0, -40.0},
      {AIRTEMPERATURE_DATA, 0, 20.0, 20.0},
      {WIND_DATA, 1, 10.0, 5.144444444444445},
      {WIND_DATA, 2, 10.0, 11.5},
      {CURRENT_DATA, 3, 10.0, 18.5},
      {SEALEVELPRESSURE_DATA, 1, 1013.25, 761.8421052631578},
      {SEADEPTH_DATA, 1, 1000.0, 3280.0},
      // Precipitation is a rate in mm/day; index 2 is no longer a unit of it.
      {PRECIPITATION_DATA, 0, 2.0, 2.0},
      {PRECIPITATION_DATA, 1, 25.4, 1.0},
      {PRECIPITATION_DATA, 2, 2.0, 2.0},
      // Units the dialog does not offer convert with factor 1.
      {CLOUDCOVER_DATA, 2, 55.0, 55.0},
      {RELATIVEHUMIDITY_DATA, 2, 80.0, 80.0},
      {WIND_DATA, 9, 10.0, 10.0},
      {WIND_DATA, -1, 10.0, 10.0},
      {SEASURFACETEMPERATURE_DATA, 2, 20.0, 20.0},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " units " << c.units);
    // The tolerance absorbs floating-point noise only, so the rounded factors are pinned: 10 knots
    // must show 11.5 MPH, and a finer factor such as 1.15078 would fail.
    EXPECT_NEAR(Convert(c.type, c.units, c.base), c.shown, 1e-9);
  }
}

TEST(Units, MissingValuesStayMissingAndBadTypesConvertUnchanged) {
  // NaN compares unequal even to itself, so this case cannot sit in the table above.
  EXPECT_TRUE(std::isnan(Convert(SEASURFACETEMPERATURE_DATA, 1, NAN)));
  ZonalisDisplaySettings settings;
  // Asks for factor and offset directly, because Convert would first write through settings[type].
  // 9 is the first number past the last data type.
  for (int type : {-1, 9, 42}) {
    EXPECT_EQ(settings.UnitFactor(type), 1.0);
    EXPECT_EQ(settings.UnitOffset(type), 0.0);
  }
}

TEST(Units, ChoicesFollowTheFamilyTable) {
  auto names = [](int type) {
    wxArrayString list = UnitChoiceNames(DataTypeUnitFamily(type));
    std::vector<std::string> out;
    for (const wxString& name : list) out.push_back(name.ToStdString());
    return out;
  };
  using V = std::vector<std::string>;
  // A name's position is the Units number used for converting: KPH is at index 3, which turns 10
  // knots into 18.5. Reordering a list would change the meaning of stored numbers.
  EXPECT_EQ(names(WIND_DATA), (V{"Knots", "M/S", "MPH", "KPH"}));
  EXPECT_EQ(names(CURRENT_DATA), (V{"Knots", "M/S", "MPH", "KPH"}));
  EXPECT_EQ(names(SEALEVELPRESSURE_DATA), (V{"MilliBars", "mmHG"}));
  EXPECT_EQ(names(SEASURFACETEMPERATURE_DATA), (V{"Celcius", "Fahrenheit"}));
  EXPECT_EQ(names(CLOUDCOVER_DATA), (V{"Percent"}));
  EXPECT_EQ(names(PRECIPITATION_DATA), (V{"mm/day", "in/day"}));
  EXPECT_EQ(names(SEADEPTH_DATA), (V{"Meters", "Feet", "Inches"}));
  EXPECT_EQ(names(-3), (V{"Unknown"}));
  // Every list ends with an empty name.
  for (int family = 0; family < UNIT_FAMILY_COUNT; ++family)
    EXPECT_STREQ(UnitNames[family][UnitCount(static_cast<UnitFamily>(family))].name, "");
}

TEST(Units, DataTypeNames) {
  const char* config[] = {
      "Wind",           "Current",    "SeaLevelPressure", "SeaSurfaceTemperature",
      "AirTemperature", "CloudCover", "Precipitation",    "RelativeHumidity",
      "Depth"};
  const char* display[] = {"Wind",
                           "Current",
                           "Sea Level Pressure",
                           "Sea Surface Temperature",
                           "Air Temperature",
                           "Cloud Cover",
                           "Precipitation",
                           "Relative Humidity",
                           "Sea Depth"};
  // Both arrays are indexed by type, so a new data type needs an entry in each or the loop reads
  // past their ends.
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    // The two names are separate tables, not one derived from the other: type 8 is "Depth" here
    // but "Sea Depth" on display.
    EXPECT_EQ(DataTypeConfigNames[type], config[type]);
    EXPECT_EQ(DataTypeDisplayName(type), display[type]);
  }
  EXPECT_EQ(DataTypeDisplayName(9), "");
  EXPECT_EQ(DataTypeDisplayName(-1), "");
}

}  // namespace

}  // namespace zonalis
