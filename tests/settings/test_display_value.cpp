// Look-ups converted into the units chosen per data type: every conversion
// goes through the same path as the dialog's value fields.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "data/data_store.h"
#include "support/record_fixtures.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

struct DisplayValueTest : ::testing::Test {
  std::unique_ptr<ZonalisDataStore> store = std::make_unique<ZonalisDataStore>();
  ZonalisDisplaySettings settings;

  void SetUp() override {
    store->m_displaySettings = &settings;
    store->m_selectedMonth = 3;
    // 10 knots along U everywhere: Direction 90, ReverseDirection 270.
    WindFixture wind(18, 36, 4);
    wind.SetAll({1, 0, 0, 0}, {10, 0, 0, 0});
    store->m_windRecords[3] = std::move(wind.record);
  }
  template <typename Grid>
  static void Fill(Grid& grid, int16_t stored) {
    std::fill(&grid[0][0], &grid[0][0] + sizeof(grid) / sizeof(int16_t), stored);
  }
  double Shown(ValueKind kind, int type) { return store->LookupDisplayValue(kind, type, 10, -30); }
};

}  // namespace

TEST_F(DisplayValueTest, MagnitudesInTheChosenUnit) {
  const struct {
    int type;
    int16_t stored;  // for the scalar grids
    int units;
    double shown, tolerance;
  } cases[] = {
      // Air temperature is stored in thirds of a degree: 60 is 20 C.
      {AIRTEMPERATURE_DATA, 60, 1, 68, 1e-12},
      {AIRTEMPERATURE_DATA, 0, 1, 32, 1e-12},
      {AIRTEMPERATURE_DATA, -120, 1, -40, 1e-12},
      {AIRTEMPERATURE_DATA, 60, 0, 20, 0},
      {WIND_DATA, 0, 1, 5.144444444444445, 1e-15},
      {WIND_DATA, 0, 2, 11.5, 1e-12},
      {WIND_DATA, 0, 3, 18.5, 1e-12},
      {WIND_DATA, 0, 0, 10, 0},
      // 1325 is 1013.2499997 mbar with the single-precision factor.
      {SEALEVELPRESSURE_DATA, 1325, 1, 761.8421052631578, 1e-6},
      // Level 18 is 1000 m.
      {SEADEPTH_DATA, 18, 1, 3280, 1e-9},
      // 1000 is 2.0000001 with the single-precision factor.
      {PRECIPITATION_DATA, 1000, 1, 2.0 / 25.4, 1e-7},
      // Precipitation has two units; index 2 converts with factor 1.
      {PRECIPITATION_DATA, 1000, 2, 2.0, 1e-6},
      // Units the dialog does not offer convert with factor 1.
      {CLOUDCOVER_DATA, 4000, 2, 50, 1e-5},
      {RELATIVEHUMIDITY_DATA, 150, 2, 75, 0},
      {SEASURFACETEMPERATURE_DATA, 5000, 7, 20, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " units " << c.units);
    Fill(store->m_airTemperature[3], c.stored);
    Fill(store->m_seaLevelPressure[3], c.stored);
    Fill(store->m_precipitation[3], c.stored);
    Fill(store->m_cloudCover[3], c.stored);
    Fill(store->m_relativeHumidity[3], c.stored);
    Fill(store->m_seaTemperature[3], c.stored);
    std::fill(&store->m_seaDepth[0][0], &store->m_seaDepth[0][0] + 180 * 360, c.stored);
    store->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
    settings[c.type].Units = c.units;
    EXPECT_NEAR(Shown(ValueKind::Magnitude, c.type), c.shown, c.tolerance);
  }
}

TEST_F(DisplayValueTest, ComponentsConvertDirectionsDoNot) {
  for (int units = 0; units < 4; units++) {
    SCOPED_TRACE(units);
    settings[WIND_DATA].Units = units;
    const double factor = settings.UnitFactor(WIND_DATA);
    EXPECT_DOUBLE_EQ(Shown(ValueKind::U, WIND_DATA), 10 * factor);
    EXPECT_DOUBLE_EQ(Shown(ValueKind::V, WIND_DATA), 0);
    EXPECT_DOUBLE_EQ(Shown(ValueKind::Direction, WIND_DATA), 90);
    EXPECT_DOUBLE_EQ(Shown(ValueKind::ReverseDirection, WIND_DATA), 270);
  }
}

TEST_F(DisplayValueTest, MissingStaysMissing) {
  settings[AIRTEMPERATURE_DATA].Units = 1;  // an offset, which must not make NaN a number
  EXPECT_TRUE(std::isnan(Shown(ValueKind::Magnitude, AIRTEMPERATURE_DATA)));
  EXPECT_TRUE(std::isnan(Shown(ValueKind::Magnitude, CURRENT_DATA)));
  EXPECT_TRUE(std::isnan(store->LookupDisplayValue(ValueKind::Magnitude, 9, 10, -30)));
  EXPECT_TRUE(std::isnan(store->LookupDisplayValue(ValueKind::Magnitude, -1, 10, -30)));
  // The date-free look-up follows the selected month.
  store->m_selectedMonth = 4;
  EXPECT_TRUE(std::isnan(Shown(ValueKind::Magnitude, WIND_DATA)));
}

TEST_F(DisplayValueTest, WithoutSettingsValuesStayInBaseUnits) {
  settings[WIND_DATA].Units = 1;
  store->m_displaySettings = nullptr;
  EXPECT_DOUBLE_EQ(Shown(ValueKind::Magnitude, WIND_DATA), 10);
}

}  // namespace zonalis
