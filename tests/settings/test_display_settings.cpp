// Per-type display settings: defaults, store keys, and stored nonsense.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <memory>

#include "query/units.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

// Builds a config store in memory from text, loads it into a ZonalisDisplaySettings, and checks
// the fields or the text a save puts back. Empty text stands for a store without entries, so a
// load from it yields the defaults. The tests share no state: each makes its own settings, and its
// own store where it needs one. Where a test saves, it has loaded into the same settings object
// first, so the saved values are defaults, stored values or edits made in between.
std::unique_ptr<wxFileConfig> ConfigFrom(const wxString& text) {
  wxStringInputStream in(text);
  return std::make_unique<wxFileConfig>(in);
}

// Leaves the config's current path at the settings group, so later relative reads in the same test
// also resolve there. The "<absent>" default tells a missing entry from one stored empty.
wxString Read(wxFileConfig& config, const wxString& key) {
  config.SetPath(DISPLAY_SETTINGS_GROUP);
  return config.Read(key, "<absent>");
}

TEST(DisplaySettings, DefaultsOnAStoreWithoutEntries) {
  auto config = ConfigFrom("");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());

  EXPECT_TRUE(s[WIND_DATA].Enabled);
  EXPECT_TRUE(s[CURRENT_DATA].Enabled);
  EXPECT_FALSE(s[WIND_DATA].DirectionArrows);
  EXPECT_TRUE(s[CURRENT_DATA].DirectionArrows);
  for (int type : {WIND_DATA, CURRENT_DATA}) {
    EXPECT_EQ(s[type].DirectionArrowsLengthType, 1);
    EXPECT_EQ(s[type].DirectionArrowsWidth, 2);
    EXPECT_EQ(s[type].DirectionArrowsOpacity, 205);
  }
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsColor, (zonalis::ColourValue{0x00, 0x22, 0xff}));
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsSize, 10);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsSpacing, 24);
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsColor, (zonalis::ColourValue{0xc5, 0x16, 0x12}));
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsSize, 7);
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsSpacing, 18);
  EXPECT_TRUE(s[SEALEVELPRESSURE_DATA].IsoBars);
  EXPECT_EQ(s[SEALEVELPRESSURE_DATA].IsoBarSpacing, 10);

  // Indexed by data type, so it must follow the order of the type constants and grow with
  // DATA_TYPE_COUNT, or the loop reads past its end. For example, the 1000 belongs to
  // SEADEPTH_DATA.
  const int spacing[] = {5, 2, 10, 5, 5, 20, 1, 10, 1000};
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(s[type].Units, 0);
    // This and the overlay check compare type numbers, so they depend on wind and current coming
    // first and on the overlay types starting at SEASURFACETEMPERATURE_DATA. A type inserted
    // between them changes what is expected here.
    EXPECT_EQ(s[type].Enabled, type <= CURRENT_DATA);
    EXPECT_EQ(s[type].OverlayMap, type >= SEASURFACETEMPERATURE_DATA);
    EXPECT_EQ(s[type].OverlayTransparency, 0);
    EXPECT_EQ(s[type].IsoBars, type == SEALEVELPRESSURE_DATA);
    EXPECT_EQ(s[type].IsoBarSpacing, spacing[type]);
    EXPECT_EQ(s[type].IsoBarStep, 2);
    EXPECT_FALSE(s[type].Numbers);
    EXPECT_EQ(s[type].NumbersSpacing, 50.0);
  }
}

TEST(DisplaySettings, NoStoreKeepsDefaultsAndWritesNothing) {
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(nullptr);
  // A null store must be accepted by both calls. The checks below show that the defaults are in
  // place even though there was nothing to read.
  s.SaveDisplaySettings(nullptr);
  EXPECT_TRUE(s[CURRENT_DATA].DirectionArrows);
  EXPECT_TRUE(s[SEADEPTH_DATA].OverlayMap);
  EXPECT_EQ(s[SEADEPTH_DATA].IsoBarSpacing, 1000);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsColor, (zonalis::ColourValue{0x00, 0x22, 0xff}));
}

TEST(DisplaySettings, SavesEveryKeyFlatInItsGroup) {
  auto config = ConfigFrom("");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());
  // The store is still empty here, so every entry found below was written by this save.
  s.SaveDisplaySettings(config.get());

  const char* common[] = {"Units",         "Enabled",       "OverlayMap", "OverlayTransparency",
                          "IsoBars",       "IsoBarSpacing", "IsoBarStep", "Numbers",
                          "NumbersSpacing"};
  const char* arrows[] = {"DirectionArrows",        "DirectionArrowsLengthType",
                          "DirectionArrowsWidth",   "DirectionArrowsColor",
                          "DirectionArrowsOpacity", "DirectionArrowsSize",
                          "DirectionArrowsSpacing"};
  config->SetPath(DISPLAY_SETTINGS_GROUP);
  // The type is a prefix of the key, as in "WindUnits", and not a subgroup of its own.
  EXPECT_EQ(config->GetNumberOfGroups(false), 0u);
  size_t expected = 0;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    for (const char* key : common) {
      EXPECT_TRUE(config->HasEntry(DataTypeConfigNames[type] + key))
          << DataTypeConfigNames[type] << key;
      ++expected;
    }
    for (const char* key : arrows) {
      // Checked both ways: a type with arrows must have all seven keys, and a type without them
      // must have none.
      EXPECT_EQ(config->HasEntry(DataTypeConfigNames[type] + key), HasDirectionArrows(type))
          << DataTypeConfigNames[type] << key;
      if (HasDirectionArrows(type)) ++expected;
    }
  }
  // The loops above look up known names and would miss a stray key. The total catches it: nine
  // entries per type, plus seven for each type with arrows.
  EXPECT_EQ(config->GetNumberOfEntries(false), expected);

  EXPECT_EQ(Read(*config, "WindUnits"), "0");
  EXPECT_EQ(Read(*config, "WindEnabled"), "1");
  EXPECT_EQ(Read(*config, "DepthIsoBarSpacing"), "1000");
  EXPECT_EQ(Read(*config, "CurrentDirectionArrowsSpacing"), "18");
  EXPECT_EQ(config->ReadDouble("SeaLevelPressureNumbersSpacing", 0), 50.0);
  // Colours come back in CSS form, not as the stored hex text.
  EXPECT_EQ(Read(*config, "WindDirectionArrowsColor"), "rgb(0, 34, 255)");
  // The default 0xc5, 0x16, 0x12 written in decimal.
  EXPECT_EQ(Read(*config, "CurrentDirectionArrowsColor"), "rgb(197, 22, 18)");
}

TEST(DisplaySettings, ReadsStoredValuesAndNamedColours) {
  auto config = ConfigFrom(
      "[PlugIns/Zonalis]\n"
      "WindUnits=2\nWindEnabled=0\nWindOverlayTransparency=40\nWindNumbersSpacing=75.5\n"
      "WindDirectionArrowsColor=#0022ff\nCurrentDirectionArrowsColor=rgb(1, 2, 3)\n"
      "SeaSurfaceTemperatureUnits=1\nDepthIsoBarStep=4\n");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());
  EXPECT_EQ(s[WIND_DATA].Units, 2);
  EXPECT_FALSE(s[WIND_DATA].Enabled);
  EXPECT_EQ(s[WIND_DATA].OverlayTransparency, 40);
  EXPECT_EQ(s[WIND_DATA].NumbersSpacing, 75.5);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsColor, (zonalis::ColourValue{0, 0x22, 0xff}));
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsColor, (zonalis::ColourValue{1, 2, 3}));
  EXPECT_EQ(s[SEASURFACETEMPERATURE_DATA].Units, 1);
  EXPECT_EQ(s[SEADEPTH_DATA].IsoBarStep, 4);

  s.SaveDisplaySettings(config.get());
  // The colour was not edited, yet its "#0022ff" is rewritten in CSS form. A save keeps the colour
  // but not its spelling.
  EXPECT_EQ(Read(*config, "WindDirectionArrowsColor"), "rgb(0, 34, 255)");
  // Compares the first four characters, so trailing digits after 75.5 would not fail the test.
  EXPECT_EQ(Read(*config, "WindNumbersSpacing").ToStdString().substr(0, 4), "75.5");
  // A colour whose name reads back as that colour is written by its name.
  s[WIND_DATA].DirectionArrowsColor = zonalis::ColourValue{255, 0, 0};
  s.SaveDisplaySettings(config.get());
  EXPECT_EQ(Read(*config, "WindDirectionArrowsColor"), "red");
}

// Separates two kinds of bad input. A finite number out of range is loaded as it stands, and the
// code that uses it must cope; text that gives no usable value is replaced by the default of that
// type and field.
TEST(DisplaySettings, StoredNonsenseLoadsAndIsBoundedWhereUsed) {
  auto config = ConfigFrom(
      "[PlugIns/Zonalis]\n"
      "WindUnits=9\nWindIsoBarStep=99\nWindNumbersSpacing=0\nCurrentNumbersSpacing=-5\n"
      "WindDirectionArrowsSpacing=-1\nWindDirectionArrowsColor=nonsense\n"
      "CurrentEnabled=banana\nCurrentIsoBarSpacing=ten\nCurrentDirectionArrowsColor=\n"
      "SeaLevelPressureNumbersSpacing=wide\nCloudCoverUnits=2\n"
      "AirTemperatureNumbersSpacing=nan\nDepthNumbersSpacing=-inf\n");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());
  // Numbers are kept as stored; their users bound them.
  EXPECT_EQ(s[WIND_DATA].Units, 9);
  // Index 9 is no unit of wind, so the factor falls back to 1 and values stay in their base unit.
  // CloudCoverUnits=2 below ends the same way.
  EXPECT_EQ(s.UnitFactor(WIND_DATA), 1.0);
  EXPECT_EQ(s[WIND_DATA].IsoBarStep, 99);
  // The step is an index into a table of five, so 99 and -1 both fall back to the first entry, 4
  // degrees.
  EXPECT_EQ(IsoBarStepDegrees(s[WIND_DATA].IsoBarStep), 4.0);
  EXPECT_EQ(IsoBarStepDegrees(-1), 4.0);
  EXPECT_EQ(s[WIND_DATA].NumbersSpacing, 0.0);
  EXPECT_EQ(s[CURRENT_DATA].NumbersSpacing, -5.0);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsSpacing, -1);
  EXPECT_EQ(s.UnitFactor(CLOUDCOVER_DATA), 1.0);
  // Unreadable entries take their defaults; unparsable colours the type's.
  EXPECT_TRUE(s[CURRENT_DATA].Enabled);
  EXPECT_EQ(s[CURRENT_DATA].IsoBarSpacing, 2);
  EXPECT_EQ(s[SEALEVELPRESSURE_DATA].NumbersSpacing, 50.0);
  // "nan" and "-inf" count as unreadable and give 50, while the finite 0 and -5 above are kept.
  EXPECT_EQ(s[AIRTEMPERATURE_DATA].NumbersSpacing, 50.0);
  EXPECT_EQ(s[SEADEPTH_DATA].NumbersSpacing, 50.0);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsColor, (zonalis::ColourValue{0x00, 0x22, 0xff}));
  // An empty colour entry is treated like an unreadable one and gives the current's own default,
  // not wind's.
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsColor, (zonalis::ColourValue{0xc5, 0x16, 0x12}));
}

// Each index halves the step before it, so the default index 2 means 1 degree. Index 5 is the
// first past the end and gives 4 degrees again.
TEST(DisplaySettings, IsoBarStepTable) {
  const double steps[] = {4.0, 2.0, 1.0, 0.5, 0.25};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsoBarStepDegrees(i), steps[i]);
  EXPECT_EQ(IsoBarStepDegrees(5), 4.0);
}

}  // namespace

}  // namespace zonalis
