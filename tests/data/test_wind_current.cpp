// Monthly wind and current files, nearest-cell access, and the whole-year
// records built from hand-made months.
#include <gtest/gtest.h>

#include <cmath>

#include "data/data_store.h"
#include "data/loaders.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {

namespace {

std::unique_ptr<WindRecord> WindFromBytes(const Bytes& bytes) {
  CompressedReader* reader = OpenMemoryReader(bytes.data(), bytes.size());
  auto record = ReadWindRecord(reader);
  CloseCompressed(reader);
  return record;
}

std::unique_ptr<CurrentRecord> CurrentFromBytes(const Bytes& bytes) {
  CompressedReader* reader = OpenMemoryReader(bytes.data(), bytes.size());
  auto record = ReadCurrentRecord(reader);
  CloseCompressed(reader);
  return record;
}

// Counts the notifications the sequence raises.
Bytes Seq(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::vector<uint8_t> Weights(const uint8_t* p, int n) { return std::vector<uint8_t>(p, p + n); }

TEST(WindFile, ReadsCellsIntoOneBlock) {
  // 2 x 2 cells, 3 sectors; the second cell has no data and is one byte.
  Bytes file = WindHeader(2, 2, 3);
  PutWindCell(file, 10, 20, Seq({1, 2, 3}), Seq({4, 5, 6}));
  PutWindCell(file, 255, 0, {}, {});
  PutWindCell(file, 0, 100, Seq({7, 8, 9}), Seq({10, 11, 12}));
  PutWindCell(file, 254, 255, Seq({255, 0, 1}), Seq({2, 255, 0}));
  ASSERT_EQ(file.size(), 6u + 3 * 8 + 1);

  auto record = WindFromBytes(file);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rows, 2);
  EXPECT_EQ(record->cols, 2);
  EXPECT_EQ(record->directionCount, 3);
  ASSERT_EQ(record->CellCount(), 4u);
  const WindCell& first = record->Cell(0);
  EXPECT_EQ(first.galePercent, 10);
  EXPECT_EQ(first.calmPercent, 20);
  EXPECT_EQ(Weights(first.directionWeights, 3), Seq({1, 2, 3}));
  EXPECT_EQ(Weights(first.speedWeights, 3), Seq({4, 5, 6}));
  EXPECT_EQ(record->Cell(1).galePercent, 255);
  EXPECT_EQ(record->Cell(1).directionWeights, nullptr);
  EXPECT_EQ(record->Cell(1).speedWeights, nullptr);
  EXPECT_EQ(Weights(record->Cell(2).speedWeights, 3), Seq({10, 11, 12}));
  EXPECT_EQ(record->Cell(3).galePercent, 254);
  EXPECT_EQ(Weights(record->Cell(3).directionWeights, 3), Seq({255, 0, 1}));

  // Every weight lives in the record's one block, three data cells' worth.
  ASSERT_EQ(record->weightBlock.size(), 3u * 6);
  const uint8_t* begin = record->weightBlock.data();
  for (size_t i = 0; i < record->CellCount(); ++i) {
    const WindCell cell = record->Cell(i);
    if (cell.galePercent == WIND_NO_DATA) continue;
    EXPECT_GE(cell.directionWeights, begin);
    EXPECT_LE(cell.speedWeights + 3, begin + record->weightBlock.size());
  }
  // Moving the record keeps the cells pointing at its block.
  WindRecord moved = std::move(*record);
  EXPECT_EQ(Weights(moved.Cell(2).directionWeights, 3), Seq({7, 8, 9}));
}

TEST(WindFile, HeaderBounds) {
  struct Case {
    unsigned rows, cols, directions;
    bool accepted;
  } cases[] = {
      {2880, 1, 1, true}, {2881, 1, 1, false},
      {1, 5760, 1, true}, {1, 5761, 1, false},
      {1, 1, 64, true},   {1, 1, 65, false},
      {0, 4, 2, false},   {4, 0, 2, false},
      {2, 2, 0, false},   {65535, 65535, 65535, false},
  };
  for (const Case& c : cases) {
    // Accepted headers get every cell, each without data (the smallest file
    // they allow); rejected ones must fail on the header alone, cells or not.
    Bytes file = WindHeader(c.rows, c.cols, c.directions);
    if (c.accepted) file.insert(file.end(), static_cast<size_t>(c.rows) * c.cols, 255);
    EXPECT_EQ(WindFromBytes(file) != nullptr, c.accepted)
        << c.rows << " x " << c.cols << " x " << c.directions;
  }
}

TEST(WindFile, ShortFilesAreCorrupt) {
  const Bytes whole = UniformWindFile(2, 3, 4, 5, 6, 7, 8);
  ASSERT_NE(WindFromBytes(whole), nullptr);
  for (size_t size :
       {size_t{0}, size_t{5}, size_t{6}, size_t{7}, size_t{8}, size_t{15}, whole.size() - 1}) {
    EXPECT_EQ(WindFromBytes(Bytes(whole.begin(), whole.begin() + size)), nullptr) << size;
  }
  // Bytes after the last cell mean the header is not the one that wrote the
  // file: one column less parses, and leaves a row's cells over.
  Bytes longer = whole;
  longer.push_back(1);
  EXPECT_EQ(WindFromBytes(longer), nullptr);
  Bytes narrower = whole;
  narrower[2] = 2;
  EXPECT_EQ(WindFromBytes(narrower), nullptr);
}

TEST(WindFile, LoadWindMonthStoresLogsAndNotifies) {
  ScratchDir dir;
  ASSERT_TRUE(WriteGzipFile(dir / "wind03.gz", UniformWindFile(2, 2, 8, 1, 2, 3, 4)));
  Bytes cut = UniformWindFile(2, 2, 8, 1, 2, 3, 4);
  cut.resize(cut.size() - 3);
  ASSERT_TRUE(WriteFile(dir / "wind04", cut));

  auto storeOwner = MakeStore<RecordingStore>();

  RecordingStore& store = *storeOwner;
  LogCatcher log;
  store.LoadWindMonth(2, dir.wxPath() + "wind03");
  ASSERT_NE(store.m_windRecords[2], nullptr);
  EXPECT_EQ(store.m_windRecords[2]->directionCount, 8);
  EXPECT_EQ(store.m_windState[2], LoadState::Loaded);
  EXPECT_TRUE(log.lines().empty());

  store.LoadWindMonth(3, dir.wxPath() + "wind04");
  EXPECT_EQ(store.m_windRecords[3], nullptr);
  EXPECT_EQ(store.m_windState[3], LoadState::Corrupt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "zonalis_pi: wind data file corrupt: " + dir.wxPath() + "wind04");
  // Both files opened, so the wind box is enabled either way; a corrupt file
  // is not a missing one.
  EXPECT_EQ(store.windOpened, 2);
  EXPECT_FALSE(store.m_loadFailed);

  store.LoadWindMonth(4, dir.wxPath() + "wind05");
  EXPECT_EQ(store.windOpened, 2);
  EXPECT_TRUE(store.m_loadFailed);
  EXPECT_EQ(store.m_windState[4], LoadState::Missing);
}

TEST(WindRecord, CellAtRoundsToTheNearestCell) {
  auto record = WindFromBytes(UniformWindFile(180, 360, 1, 0, 0, 1, 1));
  ASSERT_NE(record, nullptr);
  struct Case {
    double lat, lon;
    long index;  // -1: none
  } cases[] = {
      {-90, 0, 0},
      {-89.4, 0, 1 * 360},
      {-89.51, 0.49, 0},
      {0, 0, 90 * 360},
      {0, 359.4, 90 * 360 + 359},
      {0, 359.5, -1},
      {0, -0.4, 90 * 360},
      {0, -0.6, -1},
      {89.4, 10, 179 * 360 + 10},
      {89.5, 10, -1},
      {-90.3, 0, 0},
      {-90.6, 0, -1},
      {NAN, 0, -1},
      {0, NAN, -1},
      {1e300, 0, -1},
      {0, -1e300, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record->CellIndexAt(c.lat, c.lon), c.index) << c.lat << ", " << c.lon;
    EXPECT_EQ(record->CellAt(c.lat, c.lon).has_value(), c.index >= 0) << c.lat << ", " << c.lon;
  }
}

// Two months of the same single-cell grid.
struct WindYear : ::testing::Test {
  std::unique_ptr<ZonalisDataStore> storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  void SetMonth(int month, const Bytes& file) { store.m_windRecords[month] = WindFromBytes(file); }
  WindCell YearCell(size_t i = 0) {
    const WindRecord& year = *store.m_windRecords[WHOLE_YEAR];
    EXPECT_LT(i, year.CellCount());
    return i < year.CellCount() ? year.Cell(i) : WindCell();
  }
};

TEST_F(WindYear, OneMonthWithDataIsTakenUnchanged) {
  Bytes file = WindHeader(1, 1, 4);
  PutWindCell(file, 12, 34, Seq({10, 20, 30, 40}), Seq({50, 60, 70, 80}));
  SetMonth(5, file);
  for (int m : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11})
    SetMonth(m, UniformWindFile(1, 1, 4, 255, 0, 0, 0));
  store.AverageWind();
  ASSERT_NE(store.m_windRecords[WHOLE_YEAR], nullptr);
  EXPECT_EQ(YearCell().galePercent, 12);
  EXPECT_EQ(YearCell().calmPercent, 34);
  EXPECT_EQ(Weights(YearCell().directionWeights, 4), Seq({10, 20, 30, 40}));
  EXPECT_EQ(Weights(YearCell().speedWeights, 4), Seq({50, 60, 70, 80}));
}

TEST_F(WindYear, SumsBeyondAByteAreHalvedKeepingMeanSpeeds) {
  // Direction 200 twice is 400: halved once to 200, and the speed sum 300
  // (mean speed 0.75) scaled with it to 150.
  Bytes a = WindHeader(1, 1, 2), b = WindHeader(1, 1, 2);
  PutWindCell(a, 10, 3, Seq({200, 4}), Seq({100, 6}));
  PutWindCell(b, 11, 4, Seq({200, 4}), Seq({200, 6}));
  SetMonth(0, a);
  SetMonth(7, b);
  store.AverageWind();
  EXPECT_EQ(YearCell().galePercent, 10);  // 21 / 2 truncated
  EXPECT_EQ(YearCell().calmPercent, 3);   // 7 / 2 truncated
  EXPECT_EQ(Weights(YearCell().directionWeights, 2), Seq({200, 4}));
  EXPECT_EQ(Weights(YearCell().speedWeights, 2), Seq({150, 6}));
}

TEST_F(WindYear, OtherSectorCountsAreResampled) {
  // The first month has 16 sectors, so the year has 16; the 8-sector month
  // feeds sector i from its sector i / 2.
  Bytes sixteen = WindHeader(1, 1, 16), eight = WindHeader(1, 1, 8);
  PutWindCell(sixteen, 0, 0, Bytes(16, 0), Bytes(16, 0));
  PutWindCell(eight, 0, 0, Seq({1, 2, 3, 4, 5, 6, 7, 8}), Seq({10, 20, 30, 40, 50, 60, 70, 80}));
  SetMonth(1, sixteen);
  SetMonth(2, eight);
  store.AverageWind();
  ASSERT_EQ(store.m_windRecords[WHOLE_YEAR]->directionCount, 16);
  const auto d = Weights(YearCell().directionWeights, 16);
  const auto s = Weights(YearCell().speedWeights, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d[i], i / 2 + 1) << i;
    EXPECT_EQ(s[i], (i / 2 + 1) * 10) << i;
  }
}

TEST_F(WindYear, OtherResolutionsTakePartThroughTheNearestCell) {
  // A 2 x 2 first month and a 1 x 1 month: every year cell finds the one
  // cell of the coarse month at its position, or none beyond its reach.
  Bytes fine = WindHeader(2, 2, 1), coarse = WindHeader(1, 1, 1);
  for (int i = 0; i < 4; ++i) PutWindCell(fine, 0, 0, Seq({10}), Seq({10}));
  PutWindCell(coarse, 0, 0, Seq({30}), Seq({30}));
  SetMonth(0, fine);
  SetMonth(1, coarse);
  store.AverageWind();
  // Row 0 of the year lies at -90, which the coarse month maps to its row 0;
  // row 1 lies at 0, beyond its one row.
  EXPECT_EQ(YearCell(0).directionWeights[0], 40);
  EXPECT_EQ(YearCell(2).directionWeights[0], 10);
}

TEST_F(WindYear, CellsWithoutAnyDataStayWithout) {
  Bytes a = WindHeader(1, 2, 1), b = WindHeader(1, 2, 1);
  PutWindCell(a, 255, 0, {}, {});
  PutWindCell(a, 1, 1, Seq({0}), Seq({200}));
  PutWindCell(b, 255, 0, {}, {});
  PutWindCell(b, 1, 1, Seq({0}), Seq({200}));
  SetMonth(3, a);
  SetMonth(4, b);
  store.AverageWind();
  EXPECT_EQ(YearCell(0).galePercent, 255);
  // Speed sums beyond a byte with no direction weight to halve: no data.
  EXPECT_EQ(YearCell(1).galePercent, 255);
  EXPECT_EQ(YearCell(1).directionWeights, nullptr);
}

TEST_F(WindYear, NoMonthsNoYear) {
  store.AverageWind();
  EXPECT_EQ(store.m_windRecords[WHOLE_YEAR], nullptr);
}

TEST(CurrentFile, ConvertsBytesByTheDivisor) {
  Bytes file;
  PutU16(file, 1);
  PutU16(file, 3);
  PutU16(file, 10);
  for (int b : {-127, 0x80, 127}) file.push_back(static_cast<uint8_t>(b));
  for (int b : {5, -5, 0}) file.push_back(static_cast<uint8_t>(b));
  auto record = CurrentFromBytes(file);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rows, 1);
  EXPECT_EQ(record->cols, 3);
  EXPECT_EQ(record->divisor, 10);
  EXPECT_FLOAT_EQ(record->u[0], -12.7f);
  EXPECT_TRUE(std::isnan(record->u[1]));
  EXPECT_FLOAT_EQ(record->u[2], 12.7f);
  EXPECT_FLOAT_EQ(record->v[0], 0.5f);
  EXPECT_FLOAT_EQ(record->v[1], -0.5f);
  EXPECT_FLOAT_EQ(record->v[2], 0.0f);
}

TEST(CurrentFile, DamagedFilesAreRejected) {
  const Bytes whole = UniformCurrentFile(3, 4, 2, 1, 1);
  ASSERT_NE(CurrentFromBytes(whole), nullptr);
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"short header", Bytes(whole.begin(), whole.begin() + 5)},
      {"header only", Bytes(whole.begin(), whole.begin() + 6)},
      {"short u plane", Bytes(whole.begin(), whole.begin() + 6 + 11)},
      {"short v plane", Bytes(whole.begin(), whole.end() - 1)},
      {"one byte more",
       [&] {
         Bytes longer = whole;
         longer.push_back(0);
         return longer;
       }()},
      // A single flipped bit: the grid of another shape is a row short of
      // the file, and every value would land in the wrong place.
      {"header of one row less",
       [&] {
         Bytes flipped = whole;
         flipped[0] ^= 0x01;
         return flipped;
       }()},
      {"no rows", UniformCurrentFile(0, 4, 2, 1, 1)},
      {"no columns", UniformCurrentFile(3, 0, 2, 1, 1)},
      {"divisor 0", UniformCurrentFile(3, 4, 0, 1, 1)},
      {"rows beyond bound", UniformCurrentFile(2881, 1, 1, 1, 1)},
      {"columns beyond bound", UniformCurrentFile(1, 5761, 1, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(CurrentFromBytes(c.file), nullptr) << c.what;
  EXPECT_NE(CurrentFromBytes(UniformCurrentFile(2880, 1, 1, 1, 1)), nullptr);
  EXPECT_NE(CurrentFromBytes(UniformCurrentFile(1, 5760, 1, 1, 1)), nullptr);
}

TEST(CurrentFile, LoadCurrentMonthDiscardsACorruptMonthAndLogsIt) {
  ScratchDir dir;
  ASSERT_TRUE(WriteGzipFile(dir / "current01.gz", UniformCurrentFile(2, 2, 1, 3, 4)));
  ASSERT_TRUE(WriteFile(dir / "current02", UniformCurrentFile(2, 2, 0, 3, 4)));
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  LogCatcher log;
  store.LoadCurrentMonth(0, dir.wxPath() + "current01");
  store.LoadCurrentMonth(1, dir.wxPath() + "current02");
  ASSERT_NE(store.m_currentRecords[0], nullptr);
  EXPECT_FLOAT_EQ(store.m_currentRecords[0]->v[3], 4.0f);
  EXPECT_EQ(store.m_currentRecords[1], nullptr);
  EXPECT_EQ(store.m_currentState[1], LoadState::Corrupt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "zonalis_pi: current data file corrupt: " + dir.wxPath() + "current02");
  EXPECT_EQ(store.currentOpened, 2);
  EXPECT_FALSE(store.m_loadFailed);
}

// The one test in this program that averages fewer than twelve months, since
// the notice is given once per process.
TEST(CurrentYear, AveragesMatchingMonthsAndSaysSoOnce) {
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  store.m_currentRecords[2] = CurrentFromBytes(UniformCurrentFile(1, 2, 1, 2, -2));
  store.m_currentRecords[3] = CurrentFromBytes(UniformCurrentFile(1, 3, 1, 100, 100));
  Bytes withGap = UniformCurrentFile(1, 2, 1, 4, -4);
  withGap[6] = 0x80;  // u of the first point missing
  store.m_currentRecords[9] = CurrentFromBytes(withGap);
  LogCatcher log;
  store.AverageCurrent();
  const CurrentRecord* year = store.m_currentRecords[WHOLE_YEAR].get();
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->rows, 1);
  EXPECT_EQ(year->cols, 2);
  EXPECT_EQ(year->divisor, 1);
  // The 1 x 3 month is left out; a gap in any month is a gap in the year.
  EXPECT_TRUE(std::isnan(year->u[0]));
  EXPECT_FLOAT_EQ(year->u[1], 3.0f);
  EXPECT_FLOAT_EQ(year->v[0], -3.0f);
  EXPECT_FLOAT_EQ(year->v[1], -3.0f);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "zonalis_pi: Average Current includes only 2 months");

  auto againOwner = MakeStore<ZonalisDataStore>();

  ZonalisDataStore& again = *againOwner;
  again.m_currentRecords[0] = CurrentFromBytes(UniformCurrentFile(1, 1, 1, 1, 1));
  again.AverageCurrent();
  EXPECT_NE(again.m_currentRecords[WHOLE_YEAR], nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(CurrentYear, TwelveMonthsSayNothingAndNoneBuildNothing) {
  auto noneOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& none = *noneOwner;
  none.AverageCurrent();
  EXPECT_EQ(none.m_currentRecords[WHOLE_YEAR], nullptr);

  auto fullOwner = MakeStore<ZonalisDataStore>();

  ZonalisDataStore& full = *fullOwner;
  for (int m = 0; m < 12; ++m)
    full.m_currentRecords[m] = CurrentFromBytes(UniformCurrentFile(1, 1, 1, m, -m));
  full.AverageCurrent();
  EXPECT_FLOAT_EQ(full.m_currentRecords[WHOLE_YEAR]->u[0], 5.5f);
  EXPECT_FLOAT_EQ(full.m_currentRecords[WHOLE_YEAR]->v[0], -5.5f);
}

}  // namespace

}  // namespace zonalis
