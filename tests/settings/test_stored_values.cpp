// Settings survive a save: integers past 32 bits, doubles of many digits,
// and entries never edited, through a store built from text.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <climits>
#include <memory>

#include "settings/display_settings.h"
#include "settings/stored_values.h"

namespace zonalis {

namespace {

// Checks that a load followed by a save loses nothing: oversized integers are clamped in the field
// while their text stays in the store, and doubles come back bit for bit. Stores are built from
// text in memory, loaded into ZonalisDisplaySettings, sometimes edited, saved and read again as
// raw text. The last test calls StoredValues directly, with a read before the write, because the
// write has to know what was read.
std::unique_ptr<wxFileConfig> ConfigFrom(const wxString& text) {
  wxStringInputStream in(text);
  return std::make_unique<wxFileConfig>(in);
}

wxString Stored(wxFileConfig& config, const wxString& key) {
  config.SetPath(DISPLAY_SETTINGS_GROUP);
  wxString value;
  config.Read(key, &value, "<absent>");
  return value;
}

TEST(StoredValues, IntegersAreReadWholeAndClampedToTheirField) {
  // The toolkit's int read turned 99999999999 into 1215752191.
  auto config = ConfigFrom(
      "[PlugIns/Zonalis]\n"
      "SeaLevelPressureIsoBarSpacing=99999999999\n"
      "WindDirectionArrowsSize=-99999999999\n"
      "CurrentDirectionArrowsSpacing=999999999999999999999999\n"
      "WindIsoBarStep= 3 \n"
      "DepthIsoBarSpacing=twelve\n");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());
  EXPECT_EQ(s[SEALEVELPRESSURE_DATA].IsoBarSpacing, INT_MAX);
  EXPECT_EQ(s[WIND_DATA].DirectionArrowsSize, INT_MIN);
  // This text is too large even for 64 bits and must still end at the limit instead of wrapping or
  // falling back to the default.
  EXPECT_EQ(s[CURRENT_DATA].DirectionArrowsSpacing, INT_MAX);
  EXPECT_EQ(s[WIND_DATA].IsoBarStep, 3);
  EXPECT_EQ(s[SEADEPTH_DATA].IsoBarSpacing, 1000);  // unreadable: the default
}

TEST(StoredValues, WhatWasNeverEditedIsSavedAsRead) {
  auto config = ConfigFrom(
      "[PlugIns/Zonalis]\n"
      "SeaLevelPressureIsoBarSpacing=99999999999\n"
      "WindNumbersSpacing=50.000\n"
      "DepthIsoBarSpacing=twelve\n"
      "CurrentEnabled=7\n");
  ZonalisDisplaySettings s;
  s.LoadDisplaySettings(config.get());
  s[WIND_DATA].IsoBarSpacing = 7;  // edited
  // The fields now hold INT_MAX, 50, 1000 and a bool for the four stored texts. Writing those out
  // would replace what the user had, so the untouched entries must keep their text, even the
  // unreadable "twelve".
  s.SaveDisplaySettings(config.get());
  EXPECT_EQ(Stored(*config, "SeaLevelPressureIsoBarSpacing"), "99999999999");
  EXPECT_EQ(Stored(*config, "WindNumbersSpacing"), "50.000");
  EXPECT_EQ(Stored(*config, "DepthIsoBarSpacing"), "twelve");
  EXPECT_EQ(Stored(*config, "CurrentEnabled"), "7");
  EXPECT_EQ(Stored(*config, "WindIsoBarSpacing"), "7");
  // Entries that were absent are written as their values.
  EXPECT_EQ(Stored(*config, "CloudCoverIsoBarSpacing"), "20");

  // An edit to another value writes the value.
  s[SEALEVELPRESSURE_DATA].IsoBarSpacing = 4;
  s[WIND_DATA].NumbersSpacing = 60;
  s.SaveDisplaySettings(config.get());
  EXPECT_EQ(Stored(*config, "SeaLevelPressureIsoBarSpacing"), "4");
  EXPECT_EQ(Stored(*config, "WindNumbersSpacing"), "60");
}

TEST(StoredValues, DoublesReadBackExactly) {
  // Six significant digits turned 12.3456789 into 12.3457.
  for (double spacing : {12.3456789, 0.1 + 0.2, 1e-300, 123456789012.25, 50.0}) {
    // A fresh store for each value, so no earlier text can be kept in place of the new number.
    auto config = ConfigFrom("");
    ZonalisDisplaySettings s;
    s.LoadDisplaySettings(config.get());
    s[PRECIPITATION_DATA].NumbersSpacing = spacing;
    s.SaveDisplaySettings(config.get());
    // A second object, so the value can come only from the stored text. 0.1 + 0.2 is the hard
    // case: it needs 17 significant digits to differ from 0.3.
    ZonalisDisplaySettings back;
    back.LoadDisplaySettings(config.get());
    EXPECT_EQ(back[PRECIPITATION_DATA].NumbersSpacing, spacing)
        << Stored(*config, "PrecipitationNumbersSpacing");
  }
  // Exactness must not cost readability: no spurious trailing digits, and no decimal point on a
  // whole number.
  EXPECT_EQ(zonalis::StoredValues::DoubleText(12.3456789), "12.3456789");
  EXPECT_EQ(zonalis::StoredValues::DoubleText(50), "50");
}

TEST(StoredValues, TextIsNotExpandedAsEnvironment) {
  auto config = ConfigFrom("[Settings/Zonalis]\nlastdatatype=$HOME\n");
  config->SetPath("/Settings/Zonalis");
  zonalis::StoredValues stored;
  // Starts at a value other than the default, so the 0 below proves that ReadInt assigned it.
  int type = -1;
  stored.ReadInt(config.get(), "lastdatatype", &type, 0);
  EXPECT_EQ(type, 0);
  // Writes back the value just read, which counts as no edit, so the stored text must survive.
  stored.WriteLong(config.get(), "lastdatatype", type);
  // With expansion left on, this read could return the variable's value and hide what is really
  // stored.
  config->SetExpandEnvVars(false);
  EXPECT_EQ(config->Read("lastdatatype", wxString()), "$HOME");
}

}  // namespace

}  // namespace zonalis
