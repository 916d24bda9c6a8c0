// Value look-up and interpolation over records and grids filled by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "data/data_store.h"
#include "data/loaders.h"
#include "data/scalar_grids.h"
#include "query/lookup.h"
#include "support/data_files.h"
#include "support/record_fixtures.h"

namespace zonalis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN expected means "no value"; anything else must match to the last bits.
void ExpectValue(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << "got " << actual;
  } else {
    EXPECT_DOUBLE_EQ(actual, expected);
  }
}

// The store is large (every month of every grid); one per test on the heap.
std::unique_ptr<ZonalisDataStore> EmptyStore() { return std::make_unique<ZonalisDataStore>(); }

// Currents of 17 rows (80 N to 80 S in 10-degree steps) and 36 columns
// (10-degree steps from 0 E).
std::unique_ptr<CurrentRecord> CurrentGrid() { return MissingCurrents(17, 36); }

}  // namespace

TEST(NormalizeDegrees, BringsEveryFiniteValueIntoRangeAndNeverLoops) {
  const struct {
    double in, out;
  } cases[] = {
      {0, 0},
      {359.5, 359.5},
      {360, 0},
      {-0.5, 359.5},
      {-360, 0},
      {-370, 350},
      {725, 5},
      {-1e-20, 0},  // 360 - 1e-20 rounds to 360
      {1e6 + 0.25, std::fmod(1e6 + 0.25, 360)},
      {kNaN, kNaN},
      {kInf, kNaN},
      {-kInf, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ExpectValue(NormalizeDegrees(c.in), c.out);
  }
  // Adding 360 at a time would never finish at these magnitudes.
  for (double huge : {1e300, -1e300, std::numeric_limits<double>::max(),
                      -std::numeric_limits<double>::max(), 1e17 + 3}) {
    SCOPED_TRACE(huge);
    const double r = NormalizeDegrees(huge);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 360);
  }
}

TEST(InterpolateLinear, ExactHitNeedsNoOtherNeighbour) {
  const struct {
    double x, x0, x1, y0, y1, out;
  } cases[] = {
      {2, 2, 3, 5, kNaN, 5},  // on x0: a missing y1 does not matter
      {3, 2, 3, kNaN, 7, 7},  // on x1: a missing y0 does not matter
      {2.3, 2, 3, 5, kNaN, kNaN}, {2.25, 2, 3, 0, 8, 2}, {kNaN, 2, 3, 0, 8, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    ExpectValue(InterpolateLinear(c.x, c.x0, c.x1, c.y0, c.y1), c.out);
  }
}

TEST(InterpolateGrid, MissingNeighboursAndEdges) {
  // 3 rows by 4 columns.
  const int16_t M = GRID_MISSING;
  const int16_t grid[3 * 4] = {
      10, 20, M,  40,  //
      50, 60, 70, 80,  //
      M,  M,  M,  M,
  };
  const struct {
    double row, column, out;
  } cases[] = {
      {0, 1, 20},      // on a point whose eastern neighbour is missing
      {0, 1.3, kNaN},  // between it and the missing one
      {0, 0.5, 15},    {0.5, 0.5, 35},  {1, 3.5, 65},  // column 3 wraps to column 0: (80 + 50) / 2
      {0, 3.25, 32.5},                                 // 40 + 0.25 * (10 - 40)
      {1, 0, 50},                     // exactly on a row whose southern neighbours are missing
      {1.5, 0, kNaN},  {2, 0, kNaN},  // last row, itself missing
      {-0.5, 0, kNaN},                // north of the grid
      {2.5, 0, kNaN},                 // south of the grid: no row to read
      {3, 0, kNaN},    {kNaN, 0, kNaN}, {0, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
    ExpectValue(InterpolateGrid(c.row, c.column, grid, 4, 3), c.out);
  }
  // On the last row itself there is no row below to need.
  const int16_t twoRows[2 * 2] = {1, 2, 3, 5};
  ExpectValue(InterpolateGrid(1, 0.5, twoRows, 2, 2), 4);
  ExpectValue(InterpolateGrid(1.01, 0.5, twoRows, 2, 2), kNaN);
}

TEST(DepthFromLevel, InterpolatesBetweenLevelsAndClampsTheEnds) {
  const struct {
    double level, metres;
  } cases[] = {
      {3.5, 40},   {0, 0},         {12, 400}, {24.5, 1875}, {39, 10000}, {39.2, 10000},
      {40, 10000}, {1e300, 10000}, {-0.5, 0}, {-1e300, 0},  {kNaN, 0},  // a land cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ExpectValue(DepthFromLevel(c.level), c.metres);
  }
}

// Land inside a loaded depth grid is 0 m deep; where there is no grid, or
// no row of it, the depth is unknown, not 0 m.
TEST(LookupValue, DepthIsUnknownWithoutAGridOrOutsideIt) {
  auto store = EmptyStore();
  std::fill(&store->m_seaDepth[0][0], &store->m_seaDepth[0][0] + 180 * 360, int16_t{9});
  store->m_seaDepth[100][10] = GRID_MISSING;  // a land cell at 10 S, 10.5 E
  const auto depth = [&](double lat, double lon) {
    return store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, lat, lon);
  };
  for (LoadState state :
       {LoadState::NotRead, LoadState::Missing, LoadState::Truncated, LoadState::Corrupt}) {
    store->m_gridState[SEADEPTH_DATA] = state;
    ExpectValue(depth(10, 10), kNaN);
  }
  store->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  const struct {
    double lat, lon, metres;
  } cases[] = {
      {10, 10, 200},    {90, 0, 200},   {-89, 0, 200},  // the first and last rows
      {-10, 10.5, 0},   {-10, 10.7, 0},                 // land, and beside it
      {-89.5, 0, kNaN}, {-90, 0, kNaN}, {90.5, 0, kNaN}, {kNaN, 0, kNaN}, {0, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
    ExpectValue(depth(c.lat, c.lon), c.metres);
  }
}

TEST(LookupValue, ScalarGridGeometryAndScaling) {
  // One stored value per grid at a point that a position hits exactly;
  // every other point stays missing, so a wrong row or column gives NaN.
  const struct {
    int type;
    double lat, lon;
    int row, column;
    int16_t stored;
    double value;
  } cases[] = {
      {SEALEVELPRESSURE_DATA, 59, 11.5, 15, 5, 1325, 1013.2499997038394},
      {SEASURFACETEMPERATURE_DATA, 10.5, -29.5, 79, 330, 5000, 20.000000237487257},
      {AIRTEMPERATURE_DATA, 59, 10.5, 15, 5, 61, 61.0 / 3},
      {CLOUDCOVER_DATA, -31, 200.5, 60, 100, 4000, 50.000002374872565},
      {PRECIPITATION_DATA, 40, -48, 20, 124, 1000, 2.0000000949949026},
      {RELATIVEHUMIDITY_DATA, 80, 20.5, 10, 20, 151, 75.5},
      {SEADEPTH_DATA, -60, 0.5, 150, 0, 9, 200},
  };
  auto store = EmptyStore();
  store->m_selectedMonth = 6;
  store->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    int16_t* cell = nullptr;
    switch (c.type) {
      case SEALEVELPRESSURE_DATA:
        cell = &store->m_seaLevelPressure[6][c.row][c.column];
        break;
      case SEASURFACETEMPERATURE_DATA:
        cell = &store->m_seaTemperature[6][c.row][c.column];
        break;
      case AIRTEMPERATURE_DATA:
        cell = &store->m_airTemperature[6][c.row][c.column];
        break;
      case CLOUDCOVER_DATA:
        cell = &store->m_cloudCover[6][c.row][c.column];
        break;
      case PRECIPITATION_DATA:
        cell = &store->m_precipitation[6][c.row][c.column];
        break;
      case RELATIVEHUMIDITY_DATA:
        cell = &store->m_relativeHumidity[6][c.row][c.column];
        break;
      case SEADEPTH_DATA:
        cell = &store->m_seaDepth[c.row][c.column];
        break;
    }
    *cell = c.stored;
    ExpectValue(store->LookupValue(ValueKind::Magnitude, c.type, c.lat, c.lon), c.value);
    // The same point reached from the other side of the date line.
    ExpectValue(store->LookupValue(ValueKind::Magnitude, c.type, c.lat, c.lon + 360), c.value);
    // Scalars have no components or directions.
    for (ValueKind kind :
         {ValueKind::U, ValueKind::V, ValueKind::Direction, ValueKind::ReverseDirection}) {
      ExpectValue(store->LookupValue(kind, c.type, c.lat, c.lon), kNaN);
    }
  }
  // The pressure is the single-precision factor's, not 1013.25.
  EXPECT_NE(store->LookupValue(ValueKind::Magnitude, SEALEVELPRESSURE_DATA, 59, 11.5), 1013.25);
}

TEST(LookupValue, ExactHitBesideAMissingEasternNeighbour) {
  auto store = EmptyStore();
  store->m_relativeHumidity[0][10][20] = 100;  // 50 %; column 21 stays missing
  ExpectValue(store->LookupValue(ValueKind::Magnitude, RELATIVEHUMIDITY_DATA, 80, 20.5), 50);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, RELATIVEHUMIDITY_DATA, 80, 20.8), kNaN);
}

TEST(LookupValue, RelativeHumidityWrapsAtTheDateLine) {
  auto store = EmptyStore();
  store->m_relativeHumidity[0][10][359] = 0;
  store->m_relativeHumidity[0][10][0] = 100;
  // Column 359.4: 40 % of the way from column 359 to column 0, in percent.
  EXPECT_NEAR(store->LookupValue(ValueKind::Magnitude, RELATIVEHUMIDITY_DATA, 80, 359.9), 20, 1e-9);
  EXPECT_NEAR(store->LookupValue(ValueKind::Magnitude, RELATIVEHUMIDITY_DATA, 80, -0.1), 20, 1e-9);
}

TEST(LookupValue, MonthComesFromTheDateOrTheSelection) {
  auto store = EmptyStore();
  for (int month = 0; month < MONTH_SLOTS; month++) {
    std::fill(&store->m_seaTemperature[month][0][0],
              &store->m_seaTemperature[month][0][0] + 180 * 360,
              static_cast<int16_t>(month * 1000));
  }
  std::fill(&store->m_seaDepth[0][0], &store->m_seaDepth[0][0] + 180 * 360, int16_t{9});
  store->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  auto sst = [&](const wxDateTime* date) {
    return store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 10, 10, date);
  };
  const double march = 2 * 1000 * static_cast<double>(0.001f) + 15;
  const wxDateTime lateMarch(31, wxDateTime::Mar, 2024, 23, 59, 59);
  const wxDateTime firstMarch(1, wxDateTime::Mar, 2024, 0, 0, 0);
  store->m_selectedMonth = 7;
  ExpectValue(sst(&lateMarch), march);
  ExpectValue(sst(&firstMarch), march);
  ExpectValue(sst(nullptr), 7 * 1000 * static_cast<double>(0.001f) + 15);
  store->m_selectedMonth = WHOLE_YEAR;
  ExpectValue(sst(nullptr), 12 * 1000 * static_cast<double>(0.001f) + 15);
  // Sea depth has no months.
  for (const wxDateTime* date : {&lateMarch, static_cast<const wxDateTime*>(nullptr)}) {
    ExpectValue(store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, 10, 10, date), 200);
  }
  // Nothing to answer with.
  const wxDateTime invalid;
  ExpectValue(sst(&invalid), kNaN);
  store->m_selectedMonth = 13;
  ExpectValue(sst(nullptr), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, 10, 10), 200);
  store->m_selectedMonth = 0;
  ExpectValue(store->LookupValue(ValueKind::Magnitude, 9, 10, 10), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, -1, 10, 10), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, WIND_DATA, 10, 10), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, CURRENT_DATA, 10, 10), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, kNaN, 10), kNaN);
  ExpectValue(store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 10, kInf), kNaN);
}

TEST(WindCellValue, SectorsToComponentsSpeedAndDirection) {
  const struct {
    std::vector<uint8_t> direction, speed;
    double u, v, magnitude, dir, reverse;
  } cases[] = {
      // Everything from the first sector: along U, direction 90.
      {{1, 0, 0, 0}, {10, 0, 0, 0}, 10, 0, 10, 90, 270},
      // Sectors 1 and 7 of 8 at speed 5: the running sum is truncated after
      // each sector (3, then 6), not once at the end (7).
      {{0, 1, 0, 0, 0, 0, 0, 1}, {0, 5, 0, 0, 0, 0, 0, 5}, 3, 0, 5, 90, 270},
      // Along V only: direction 0, reversed 180.
      {{0, 2, 0, 0}, {0, 30, 0, 0}, 0, 15, 15, 0, 180},
      // A rose without observations has no value at all.
      {{0, 0, 0, 0}, {10, 20, 0, 0}, kNaN, kNaN, kNaN, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sectors " << c.direction.size() << " speed " << c.magnitude);
    const int n = static_cast<int>(c.direction.size());
    WindFixture fixture(1, 1, n);
    fixture.SetCell(0, 0, c.direction, c.speed);
    const WindCell cell = fixture.record->Cell(0);
    ExpectValue(WindCellValue(cell, ValueKind::U, n), c.u);
    ExpectValue(WindCellValue(cell, ValueKind::V, n), c.v);
    ExpectValue(WindCellValue(cell, ValueKind::Magnitude, n), c.magnitude);
    ExpectValue(WindCellValue(cell, ValueKind::Direction, n), c.dir);
    ExpectValue(WindCellValue(cell, ValueKind::ReverseDirection, n), c.reverse);
  }
  // A cell marked as without data.
  const WindCell empty;
  ExpectValue(WindCellValue(empty, ValueKind::Magnitude, 4), kNaN);
}

// Many roses at once give each rose's own U and V, bit for bit, NaN where
// a rose has none: runs not a multiple of the roses read side by side,
// empty roses and cells without data among them, 8 and 16 sectors.
TEST(WindCellComponents, AreWindCellValueRoseByRose) {
  std::vector<uint8_t> weights(2 * 16 * 11);
  uint32_t state = 12345;
  for (uint8_t& w : weights) {
    state = state * 1103515245u + 12345u;
    w = static_cast<uint8_t>(state >> 24);
  }
  for (int n : {8, 16}) {
    std::vector<WindCell> cells(11);
    for (size_t k = 0; k < cells.size(); ++k) {
      cells[k].galePercent = k == 4 ? WIND_NO_DATA : 3;
      cells[k].directionWeights = &weights[k * 2 * n];
      cells[k].speedWeights = &weights[k * 2 * n + n];
    }
    std::fill(weights.begin() + 6 * 2 * n, weights.begin() + 6 * 2 * n + n, uint8_t{0});
    std::vector<double> u(cells.size()), v(cells.size());
    WindCellComponents(cells.data(), static_cast<int>(cells.size()), n, u.data(), v.data());
    for (size_t k = 0; k < cells.size(); ++k) {
      SCOPED_TRACE(testing::Message() << n << " sectors, rose " << k);
      const double wantU = WindCellValue(cells[k], ValueKind::U, n);
      const double wantV = WindCellValue(cells[k], ValueKind::V, n);
      EXPECT_EQ(std::isnan(u[k]), std::isnan(wantU));
      EXPECT_EQ(std::isnan(v[k]), std::isnan(wantV));
      if (!std::isnan(wantU)) {
        EXPECT_EQ(u[k], wantU);
      }
      if (!std::isnan(wantV)) {
        EXPECT_EQ(v[k], wantV);
      }
    }
    EXPECT_TRUE(std::isnan(u[4]) && std::isnan(u[6]));
  }
}

TEST(WindValueAt, RowsRunNorthwardsAndEndAtTheOuterRowCentres) {
  // 18 rows of 10 degrees: row r is centred on latitude 10 r - 85. 36
  // columns: column c is centred on longitude 10 c + 3.5.
  WindFixture fixture(18, 36, 4);
  fixture.SetAll({1, 0, 0, 0}, {10, 0, 0, 0});
  fixture.SetCell(9, 4, {1, 0, 0, 0}, {20, 0, 0, 0});  // centred on 5 N, 43.5 E
  const WindRecord& record = *fixture.record;
  const struct {
    double lat, lon, magnitude;
  } cases[] = {
      {5, 43.5, 20},      // on the cell's centre
      {5, 38.5, 15},      // halfway to its western neighbour
      {0, 43.5, 15},      // halfway to its southern neighbour
      {85, 3.5, 10},      // on the centre of the northernmost row
      {85.5, 3.5, kNaN},  // north of it: no row to interpolate with
      {-85, 3.5, 10},    {-85.5, 3.5, kNaN},
      {-30, 358, 10},  // between the last column and the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
    ExpectValue(WindValueAt(record, ValueKind::Magnitude, c.lat, c.lon), c.magnitude);
  }
  ExpectValue(WindValueAt(record, ValueKind::Direction, 5, 38.5), 90);
  ExpectValue(WindValueAt(record, ValueKind::ReverseDirection, 5, 38.5), 270);

  // Through the store, by month.
  auto store = EmptyStore();
  store->m_windRecords[4] = std::move(fixture.record);
  store->m_selectedMonth = 4;
  ExpectValue(store->LookupValue(ValueKind::Magnitude, WIND_DATA, 5, 43.5), 20);
  ExpectValue(store->LookupValue(ValueKind::U, WIND_DATA, 5, 43.5), 20);
  ExpectValue(store->LookupValue(ValueKind::Direction, WIND_DATA, 5, 43.5), 90);
  store->m_selectedMonth = 5;
  ExpectValue(store->LookupValue(ValueKind::Magnitude, WIND_DATA, 5, 43.5), kNaN);
}

TEST(CurrentValueAt, EdgeRowsWrapAndKinds) {
  auto record = CurrentGrid();
  for (int c = 0; c < 36; c++) {
    SetCurrent(*record, 0, c, 3, 4);    // 80 N
    SetCurrent(*record, 1, c, 1, 0);    // 70 N
    SetCurrent(*record, 16, c, 0, -2);  // 80 S
  }
  SetCurrent(*record, 8, 35, 2, 0);  // equator, 350 E
  SetCurrent(*record, 8, 0, 4, 0);   // equator, 0 E
  const struct {
    double lat, lon;
    ValueKind kind;
    double value;
  } cases[] = {
      {80, 0, ValueKind::U, 3},  // exactly on the first row
      {80, 0, ValueKind::V, 4},
      {80, 5, ValueKind::Magnitude, 5},
      {80.5, 0, ValueKind::Magnitude, kNaN},
      {75, 0, ValueKind::U, 2},
      {-80, 10, ValueKind::Direction, 180},
      {-80.5, 10, ValueKind::Magnitude, kNaN},
      {0, 355, ValueKind::U, 3},  // across the last column to the first
      {0, -5, ValueKind::U, 3},
      {0, 5, ValueKind::U, kNaN},  // column 1 is missing
      {0, 0, ValueKind::Direction, 90},
      {80, 0, ValueKind::ReverseDirection, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.lat << ", " << c.lon << " kind " << static_cast<int>(c.kind));
    ExpectValue(CurrentValueAt(*record, c.kind, c.lat, c.lon), c.value);
  }
  ExpectValue(CurrentCellValue(*record, ValueKind::U, -1, 0), kNaN);
  ExpectValue(CurrentCellValue(*record, ValueKind::U, 17, 0), kNaN);
}

TEST(CurrentValueAt, DirectionsMeetAcrossNorth) {
  // 350 and 10 degrees side by side: halfway is north, not south.
  auto record = CurrentGrid();
  const double d = 10 * M_PI / 180;
  SetCurrent(*record, 8, 0, static_cast<float>(-std::sin(d)), static_cast<float>(std::cos(d)));
  SetCurrent(*record, 8, 1, static_cast<float>(std::sin(d)), static_cast<float>(std::cos(d)));
  const double halfway = CurrentValueAt(*record, ValueKind::Direction, 0, 5);
  EXPECT_NEAR(std::remainder(halfway, 360), 0, 1e-5);
  EXPECT_GE(halfway, 0);
  EXPECT_LT(halfway, 360);
  EXPECT_NEAR(CurrentValueAt(*record, ValueKind::Direction, 0, 2.5), 355, 1e-5);
  EXPECT_NEAR(CurrentValueAt(*record, ValueKind::Direction, 0, 7.5), 5, 1e-5);
}

namespace {

// Same bits, or both NaN.
bool SameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Positions on, between and beyond grid lines of the small records below.
std::vector<double> TestLatitudes() {
  std::vector<double> lats = {-90, -81, -80, 0, 80, 80.0001, 81, 90};
  for (double lat = -85; lat <= 85; lat += 0.37) lats.push_back(lat);
  for (int k = 0; k <= 8; ++k) lats.push_back(80 - 20.0 * k);
  return lats;
}
std::vector<double> TestLongitudes() {
  std::vector<double> lons = {-30, -0.0001, 0, 359.99, 360, 725, kNaN};
  for (double lon = -10; lon <= 370; lon += 1.3) lons.push_back(lon);
  for (int k = 0; k <= 12; ++k) lons.push_back(30.0 * k);
  return lons;
}

// A little generator for codes, so the records have every kind of neighbour.
struct Codes {
  uint32_t state = 12345;
  uint8_t Next() {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  }
};

}  // namespace

// A texture build names its month: the point and row look-ups of a given
// month give that month's values whatever month is selected.
TEST(LookupInMonth, IgnoresTheSelectedMonth) {
  const int rows = 9, cols = 12;
  auto store = EmptyStore();
  for (int month : {0, 4}) {
    Bytes file;
    PutU16(file, rows);
    PutU16(file, cols);
    PutU16(file, 7);
    for (int i = 0; i < 2 * rows * cols; ++i)
      file.push_back(static_cast<uint8_t>((i * 7 + month * 31) % 200));
    CompressedReader* reader = OpenMemoryReader(file.data(), file.size());
    store->m_currentRecords[month] = ReadCurrentRecord(reader);
    CloseCompressed(reader);
    ASSERT_NE(store->m_currentRecords[month], nullptr);
  }
  const std::vector<double> lons = TestLongitudes();
  const int n = static_cast<int>(lons.size());
  std::vector<double> wanted(n), other(n), row(n), fixedRow(n);
  int differing = 0;
  for (double lat : TestLatitudes()) {
    store->m_selectedMonth = 0;
    store->LookupRow(ValueKind::Magnitude, CURRENT_DATA, lat, lons.data(), n, wanted.data());
    store->m_selectedMonth = 4;
    store->LookupRow(ValueKind::Magnitude, CURRENT_DATA, lat, lons.data(), n, other.data());
    store->LookupRowInMonth(ValueKind::Magnitude, CURRENT_DATA, 0, lat, lons.data(), n, row.data());
    ZonalisDataStore::RowLookup fixed(*store, ValueKind::Magnitude, CURRENT_DATA, lons.data(), n,
                                      0);
    fixed.Row(lat, fixedRow.data());
    for (int i = 0; i < n; ++i) {
      if (!SameValue(other[i], wanted[i])) ++differing;
      EXPECT_TRUE(SameValue(row[i], wanted[i])) << lat << ", " << lons[i];
      EXPECT_TRUE(SameValue(fixedRow[i], wanted[i])) << lat << ", " << lons[i];
      EXPECT_TRUE(
          SameValue(store->LookupValueInMonth(ValueKind::Magnitude, CURRENT_DATA, lat, lons[i], 0),
                    wanted[i]))
          << lat << ", " << lons[i];
    }
  }
  EXPECT_GT(differing, 0);  // the two months differ, so the checks can tell
}

// The quick paths (current planes kept as the file's bytes, a row of
// currents at once, wind speeds of 8 and 16 sectors) give the general
// path's values to the last bit, missing neighbours and edges included.
TEST(LookupFastPaths, GiveTheGeneralValuesBitForBit) {
  const int rows = 9, cols = 12;
  Bytes file;
  PutU16(file, rows);
  PutU16(file, cols);
  PutU16(file, 7);
  Codes codes;
  for (int i = 0; i < 2 * rows * cols; ++i) {
    const uint8_t b = codes.Next();
    file.push_back(b % 5 == 0 ? 0x80 : b);  // a fifth missing
  }
  CompressedReader* reader = OpenMemoryReader(file.data(), file.size());
  std::unique_ptr<CurrentRecord> bytes = ReadCurrentRecord(reader);
  CloseCompressed(reader);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(bytes->u.form(), CurrentPlane::Form::Bytes);
  // The same values as plain floats, which take the general path.
  CurrentRecord floats;
  floats.rows = rows;
  floats.cols = cols;
  floats.u.assign(static_cast<size_t>(rows) * cols, 0);
  floats.v.assign(static_cast<size_t>(rows) * cols, 0);
  for (size_t i = 0; i < floats.u.size(); ++i) {
    floats.u[i] = static_cast<const CurrentRecord&>(*bytes).u[i];
    floats.v[i] = static_cast<const CurrentRecord&>(*bytes).v[i];
  }

  auto store = EmptyStore();
  store->m_currentRecords[0] = std::move(bytes);
  const CurrentRecord& loaded = *store->m_currentRecords[0];
  const std::vector<double> lons = TestLongitudes();
  ZonalisDataStore::RowLookup rowLookup(*store, ValueKind::Magnitude, CURRENT_DATA, lons.data(),
                                        static_cast<int>(lons.size()));
  std::vector<double> row(lons.size());
  for (double lat : TestLatitudes()) {
    rowLookup.Row(lat, row.data());
    for (size_t i = 0; i < lons.size(); ++i) {
      const double lon = lons[i];
      for (ValueKind kind :
           {ValueKind::U, ValueKind::V, ValueKind::Magnitude, ValueKind::Direction})
        EXPECT_TRUE(SameValue(CurrentValueAt(loaded, kind, lat, lon),
                              CurrentValueAt(floats, kind, lat, lon)))
            << static_cast<int>(kind) << " at " << lat << ", " << lon;
      EXPECT_TRUE(SameValue(row[i], CurrentValueAt(floats, ValueKind::Magnitude, lat, lon)))
          << lat << ", " << lon;
    }
  }

  for (int sectors : {8, 16}) {
    Bytes wind = WindHeader(rows, cols, sectors);
    for (int i = 0; i < rows * cols; ++i) {
      if (codes.Next() % 6 == 0) {
        wind.push_back(255);  // no data
        continue;
      }
      Bytes direction(sectors), speed(sectors);
      const bool calm = codes.Next() % 9 == 0;  // no observations at all
      for (int k = 0; k < sectors; ++k) {
        direction[k] = calm ? 0 : codes.Next() % 40;
        speed[k] = codes.Next();
      }
      PutWindCell(wind, 3, 4, direction, speed);
    }
    reader = OpenMemoryReader(wind.data(), wind.size());
    std::unique_ptr<WindRecord> record = ReadWindRecord(reader);
    CloseCompressed(reader);
    ASSERT_NE(record, nullptr);
    for (double lat : TestLatitudes()) {
      for (double lon : lons) {
        const double r = rows * (0.5 - (90.0 / rows - lat) / 180);
        const double c = NormalizeDegrees(lon - 135.0 / cols + 0.25) * cols / 360;
        const double general = InterpolateBilinear(r, c, rows, cols, false, [&](int i, int j) {
          return WindCellValue(record->Cell(static_cast<size_t>(i) * cols + j),
                               ValueKind::Magnitude, sectors);
        });
        EXPECT_TRUE(SameValue(WindValueAt(*record, ValueKind::Magnitude, lat, lon), general))
            << sectors << " sectors at " << lat << ", " << lon;
      }
    }
  }
}

// Rows and lists of positions give the point look-up's values to the last
// bit for every type, kind and month, valid or not: missing cells, both
// poles, the date line, NaN positions, no record.
TEST(LookupRowsAndLists, GiveThePointValuesOfEveryTypeAndMonth) {
  auto store = EmptyStore();
  store->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  Codes codes;
  for (int type = FIRST_SCALAR_GRID; type < FIRST_SCALAR_GRID + SCALAR_GRID_COUNT; ++type) {
    int16_t* grid = store->ScalarGrid(type);
    for (int i = 0; i < ScalarGridOf(type).StoredValues(); ++i) {
      const uint8_t b = codes.Next();
      grid[i] = b % 7 == 0 ? GRID_MISSING : static_cast<int16_t>(b * 37 - 2000);
    }
  }
  const int rows = 9, cols = 12;
  Bytes current;
  PutU16(current, rows);
  PutU16(current, cols);
  PutU16(current, 7);
  for (int i = 0; i < 2 * rows * cols; ++i) {
    const uint8_t b = codes.Next();
    current.push_back(b % 5 == 0 ? 0x80 : b);
  }
  CompressedReader* reader = OpenMemoryReader(current.data(), current.size());
  store->m_currentRecords[6] = ReadCurrentRecord(reader);
  CloseCompressed(reader);
  ASSERT_NE(store->m_currentRecords[6], nullptr);
  Bytes wind = WindHeader(rows, cols, 8);
  for (int i = 0; i < rows * cols; ++i) {
    Bytes direction(8), speed(8);
    for (int k = 0; k < 8; ++k) {
      direction[k] = codes.Next() % 40;
      speed[k] = codes.Next();
    }
    PutWindCell(wind, 3, 4, direction, speed);
  }
  reader = OpenMemoryReader(wind.data(), wind.size());
  store->m_windRecords[6] = ReadWindRecord(reader);
  CloseCompressed(reader);
  ASSERT_NE(store->m_windRecords[6], nullptr);

  std::vector<double> lats, lons;
  for (double lat : TestLatitudes())
    for (double lon : TestLongitudes()) {
      lats.push_back(lat);
      lons.push_back(lon);
    }
  lats.push_back(kNaN);
  lons.push_back(10);
  const int n = static_cast<int>(lats.size());
  const std::vector<double> rowLons = TestLongitudes();
  const int rowCount = static_cast<int>(rowLons.size());
  std::vector<double> list(n), row(rowCount);
  int present = 0;
  for (int month : {6, 12, 3, -1, 13}) {
    store->m_selectedMonth = month;
    for (int type = -1; type <= DATA_TYPE_COUNT; ++type) {
      for (ValueKind kind : {ValueKind::Magnitude, ValueKind::U, ValueKind::Direction}) {
        SCOPED_TRACE(testing::Message() << "month " << month << ", type " << type << ", kind "
                                        << static_cast<int>(kind));
        store->LookupPoints(kind, type, lats.data(), lons.data(), n, list.data());
        for (int i = 0; i < n; ++i) {
          const double wanted = store->LookupValue(kind, type, lats[i], lons[i]);
          if (!std::isnan(wanted)) ++present;
          EXPECT_TRUE(SameValue(list[i], wanted)) << lats[i] << ", " << lons[i];
        }
        for (double lat : {-90.0, -33.3, 0.0, 59.0, 90.0, kNaN}) {
          store->LookupRow(kind, type, lat, rowLons.data(), rowCount, row.data());
          for (int i = 0; i < rowCount; ++i)
            EXPECT_TRUE(SameValue(row[i], store->LookupValue(kind, type, lat, rowLons[i])))
                << lat << ", " << rowLons[i];
        }
      }
    }
  }
  EXPECT_GT(present, n * 9);  // most types have values, so the comparison tells
}

}  // namespace zonalis
