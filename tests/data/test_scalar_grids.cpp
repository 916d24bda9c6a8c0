// The seven fixed-size grids: value conversion, missing codes, whole-year
// averages, short files.
#include <gtest/gtest.h>

#include "data/data_store.h"
#include "data/loaders.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {

namespace {

// The mark for no value in a stored grid, whichever code the file uses for it: 0x7FFF, -128 or
// 255.
constexpr int16_t kMissing = 0x7FFF;

// A file of the grid's size, every value `fill`, with some cells of some
// months set: (month, cell index, file value).
struct Poke {
  // Counted from 0, as is the cell, which is an index within that month's grid. The value is what
  // the file holds, before any scaling.
  int month;
  size_t cell;
  int value;
};
// Builds the file in memory with the months laid end to end. The fill is written first, so a poke
// replaces it, and a later poke of the same cell replaces an earlier one.
Bytes GridFile(const ScalarGridSpec& spec, int fill, std::initializer_list<Poke> pokes) {
  const size_t cells = static_cast<size_t>(spec.rows) * spec.cols;
  const size_t size = spec.fileValue == ScalarFileValue::Int16LE ? 2 : 1;
  Bytes file(static_cast<size_t>(spec.fileSize));
  // Takes the index of a value, not of a byte. Two-byte values go low byte first: -1234 is 0xFB2E
  // and is written as 2E FB. One-byte values keep their low eight bits, so -128 becomes 0x80 and
  // 255 becomes 0xFF.
  auto put = [&](size_t at, int value) {
    if (size == 2) {
      file[at * 2] = static_cast<uint8_t>(value & 0xFF);
      file[at * 2 + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    } else {
      file[at] = static_cast<uint8_t>(value);
    }
  };
  for (size_t i = 0; i < file.size() / size; ++i) put(i, fill);
  // In a 90 x 180 grid, month 6 and cell 5 give value 6 * 16200 + 5 = 97205.
  for (const Poke& p : pokes) put(p.month * cells + p.cell, p.value);
  return file;
}

// Reads one stored value. WHOLE_YEAR works as a month because the average lies in the same array,
// behind the months. The type must be in the table, since the lookup result is dereferenced
// unchecked.
int16_t Stored(const ZonalisDataStore& store, int type, int month, size_t cell) {
  const ScalarGridSpec& spec = *FindScalarGridSpec(type);
  return store.ScalarGrid(type)[month * static_cast<size_t>(spec.rows) * spec.cols + cell];
}

TEST(ScalarGrids, TableMatchesTheFileSizes) {
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
    const int valueSize = spec.fileValue == ScalarFileValue::Int16LE ? 2 : 1;
    EXPECT_EQ(spec.fileSize, spec.rows * spec.cols * spec.months * valueSize) << spec.fileName;
    // Compares addresses: the lookup hands out the table's own entry, and two entries of the same
    // type would fail here.
    EXPECT_EQ(FindScalarGridSpec(spec.type), &spec);
  }
  // Types outside the table give null, on either side of the range 2 to 8.
  EXPECT_EQ(FindScalarGridSpec(WIND_DATA), nullptr);
  EXPECT_EQ(FindScalarGridSpec(9), nullptr);
}

TEST(ScalarGrids, NewStoreHoldsNoValues) {
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
    // A monthly grid has a thirteenth block for the whole-year average; a grid without months has
    // a single block.
    const size_t n = static_cast<size_t>(spec.rows) * spec.cols * (spec.months == 12 ? 13 : 1);
    const int16_t* grid = store.ScalarGrid(spec.type);
    // All n values must carry the mark, the average block included.
    EXPECT_EQ(std::count(grid, grid + n, kMissing), static_cast<long>(n)) << spec.fileName;
  }
}

// Each case puts one file value into an otherwise zero file and reads it back. It covers the ends
// of the ranges, where a signed byte taken for an unsigned one, or the reverse, would show.
TEST(ScalarGrids, ValuesAreScaledAndMissingCodesMarked) {
  struct Case {
    int type;
    int fileValue;
    // The cases imply factors of 200 for sea surface temperature, 40 for cloud cover and 100 for
    // precipitation. The largest product here, 25400, still fits 16 bits and stays clear of the
    // missing mark 32767.
    int16_t stored;
  } cases[] = {
      {SEALEVELPRESSURE_DATA, -1234, -1234},
      {SEALEVELPRESSURE_DATA, 0x7FFF, kMissing},
      {SEASURFACETEMPERATURE_DATA, -5, -1000},
      {SEASURFACETEMPERATURE_DATA, 127, 25400},
      {SEASURFACETEMPERATURE_DATA, -128, kMissing},
      {AIRTEMPERATURE_DATA, -40, -40},
      {AIRTEMPERATURE_DATA, -128, kMissing},
      {CLOUDCOVER_DATA, 254, 10160},
      {CLOUDCOVER_DATA, 255, kMissing},
      {PRECIPITATION_DATA, 254, 25400},
      {PRECIPITATION_DATA, 255, kMissing},
      {RELATIVEHUMIDITY_DATA, 200, 200},
      {RELATIVEHUMIDITY_DATA, 255, kMissing},
      {SEADEPTH_DATA, 39, 39},
      {SEADEPTH_DATA, -128, kMissing},
  };
  for (const Case& c : cases) {
    const ScalarGridSpec& spec = *FindScalarGridSpec(c.type);
    // The last month is used so that the offset over all the months before it is tested too; for a
    // grid with one month this is month 0.
    const Bytes file = GridFile(spec, 0, {{spec.months - 1, 77, c.fileValue}});
    auto storeOwner = MakeStore<ZonalisDataStore>();
    ZonalisDataStore& store = *storeOwner;
    CompressedReader* reader = OpenMemoryReader(file.data(), file.size());
    ASSERT_TRUE(ReadScalarGrid(spec, reader, store.ScalarGrid(c.type)));
    CloseCompressed(reader);
    EXPECT_EQ(Stored(store, c.type, spec.months - 1, 77), c.stored)
        << spec.fileName << " " << c.fileValue;
    // The next cell, in the first month, keeps the fill, so the value did not spill into other
    // places.
    EXPECT_EQ(Stored(store, c.type, 0, 78), 0) << spec.fileName;
  }
}

TEST(ScalarGrids, WholeYearAveragesStoredValuesOfMonthsWithData) {
  const ScalarGridSpec& at = *FindScalarGridSpec(AIRTEMPERATURE_DATA);
  const ScalarGridSpec& slp = *FindScalarGridSpec(SEALEVELPRESSURE_DATA);
  const ScalarGridSpec& sst = *FindScalarGridSpec(SEASURFACETEMPERATURE_DATA);
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  struct Load {
    // A reference into the static table, which outlives this array.
    const ScalarGridSpec& spec;
    Bytes file;
  } loads[] = {
      // Cell 5: 10 and 11, the rest missing: 21 / 2 = 10. Cell 6: nothing.
      {at, GridFile(at, -128, {{0, 5, 10}, {6, 5, 11}})},
      // -7 / 2 truncates toward zero.
      {slp, GridFile(slp, 0x7FFF, {{1, 9, -3}, {11, 9, -4}})},
      // Stored values, not file values, are averaged: (-1000 + 200) / 2.
      {sst, GridFile(sst, -128, {{2, 0, -5}, {3, 0, 1}})},
  };
  // Reading a grid also fills its whole-year block; there is no separate averaging call, unlike
  // for wind and current.
  for (const Load& load : loads) {
    CompressedReader* reader = OpenMemoryReader(load.file.data(), load.file.size());
    ASSERT_TRUE(ReadScalarGrid(load.spec, reader, store.ScalarGrid(load.spec.type)));
    CloseCompressed(reader);
  }
  // Divided by the two months that have data, not by twelve, which would give 1.
  EXPECT_EQ(Stored(store, AIRTEMPERATURE_DATA, WHOLE_YEAR, 5), 10);
  EXPECT_EQ(Stored(store, AIRTEMPERATURE_DATA, WHOLE_YEAR, 6), kMissing);
  EXPECT_EQ(Stored(store, SEALEVELPRESSURE_DATA, WHOLE_YEAR, 9), -3);
  EXPECT_EQ(Stored(store, SEASURFACETEMPERATURE_DATA, WHOLE_YEAR, 0), -400);
}

TEST(ScalarGrids, EveryGridLoadsFromItsFileNameInEitherForm) {
  ScratchDir dir;
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
    const Bytes file = GridFile(spec, 1, {});
    // Even types are written as gzip and odd ones plain, so one run covers both forms.
    const bool gzip = spec.type % 2 == 0;
    ASSERT_TRUE(gzip ? WriteGzipFile(dir / (std::string(spec.fileName) + ".gz"), file)
                     : WriteFile(dir / spec.fileName, file));
  }
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  LogCatcher log;
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
    // The path has no suffix even where the file on disk ends in .gz; finding that form is up to
    // the loader.
    EXPECT_TRUE(store.LoadScalarGrid(spec, dir.wxPath() + spec.fileName)) << spec.fileName;
    EXPECT_EQ(store.m_gridState[spec.type], LoadState::Loaded);
    // The file holds 1 everywhere, so the stored value is the scale itself.
    EXPECT_EQ(Stored(store, spec.type, 0, 0), spec.scale) << spec.fileName;
  }
  EXPECT_EQ(store.gridsLoaded, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(store.m_loadFailed);
}

TEST(ScalarGrids, ShortFileLogsItsMessageAndLeavesTheGridMissing) {
  ScratchDir dir;
  const ScalarGridSpec& spec = *FindScalarGridSpec(PRECIPITATION_DATA);
  Bytes file = GridFile(spec, 3, {});
  // A single missing byte is enough to refuse the file.
  file.pop_back();  // 124,415 bytes
  ASSERT_TRUE(WriteFile(dir / "precipitation", file));
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  LogCatcher log;
  EXPECT_FALSE(store.LoadScalarGrid(PRECIPITATION_DATA, dir.wxPath() + "precipitation"));
  ASSERT_EQ(log.lines().size(), 1u);
  // The text names the grid in short and gives no path, unlike the messages for corrupt or
  // overlong files.
  EXPECT_EQ(log.lines()[0], "zonalis_pi: precip file truncated");
  // The file does hold a 3 for this cell, so a failed read must not leave the part it managed to
  // read in the grid.
  EXPECT_EQ(Stored(store, PRECIPITATION_DATA, 0, 0), kMissing);
  EXPECT_EQ(store.m_gridState[PRECIPITATION_DATA], LoadState::Truncated);
  EXPECT_TRUE(store.gridsLoaded.empty());
  // The flag stands for files that are missing; a truncated one was found, so it stays unset.
  EXPECT_FALSE(store.m_loadFailed);
}

TEST(ScalarGrids, LongerFilesHaveTheirTailIgnoredAndMissingFilesAreFlagged) {
  ScratchDir dir;
  const ScalarGridSpec& spec = *FindScalarGridSpec(SEADEPTH_DATA);
  Bytes file = GridFile(spec, 7, {});
  file.insert(file.end(), 100, 0x55);
  ASSERT_TRUE(WriteBzip2File(dir / "seadepth.bz2", file));
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  {
    LogCatcher log;
    // Here the path carries its suffix, and the message below repeats it as given.
    EXPECT_TRUE(store.LoadScalarGrid(spec, dir.wxPath() + "seadepth.bz2"));
    // The last cell of the grid, so the extra bytes neither shifted nor replaced the end of the
    // data.
    EXPECT_EQ(Stored(store, SEADEPTH_DATA, 0, 180 * 360 - 1), 7);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "zonalis_pi: file longer than expected, extra bytes ignored: " +
                                  dir.wxPath() + "seadepth.bz2");
  }
  // The same for gzip, whose stream is read to its end to be checked.
  Bytes air = GridFile(*FindScalarGridSpec(AIRTEMPERATURE_DATA), 9, {});
  // Far more than the grid itself needs, yet the load below still succeeds.
  air.insert(air.end(), 200000, 0x66);
  ASSERT_TRUE(WriteGzipFile(dir / "airtemperature.gz", air));
  EXPECT_TRUE(store.LoadScalarGrid(AIRTEMPERATURE_DATA, dir.wxPath() + "airtemperature"));
  EXPECT_EQ(Stored(store, AIRTEMPERATURE_DATA, 11, 90 * 180 - 1), 9);
  // Only a checked stream counts, and one that goes on for more than 64 MiB
  // past its grid is not read to its end: it is not taken for the file.
  air.resize(air.size() + (size_t{65} << 20), 0);
  // Replaces the file loaded just before, under the same name and for the same store.
  ASSERT_TRUE(WriteGzipFile(dir / "airtemperature.gz", air, 1));
  {
    LogCatcher bombLog;
    EXPECT_FALSE(store.LoadScalarGrid(AIRTEMPERATURE_DATA, dir.wxPath() + "airtemperature"));
    // The state follows the latest attempt: it was Loaded after the previous call and is now
    // Corrupt.
    EXPECT_EQ(store.m_gridState[AIRTEMPERATURE_DATA], LoadState::Corrupt);
    EXPECT_EQ(
        bombLog.Count("zonalis_pi: grid data file corrupt: " + dir.wxPath() + "airtemperature"),
        1u);
  }

  LogCatcher log;
  // No cloud file was written to this directory, so this is the missing case, which does set the
  // failure flag.
  EXPECT_FALSE(store.LoadScalarGrid(CLOUDCOVER_DATA, dir.wxPath() + "cloud"));
  EXPECT_TRUE(store.m_loadFailed);
  EXPECT_EQ(store.m_gridState[CLOUDCOVER_DATA], LoadState::Missing);
  EXPECT_EQ(log.Count("failed to read file: "), 1u);
}

// A finer grid dropped into the folder loads its first bytes as present,
// with a word in the log, in either form the loading sequence reads; one
// byte too many is enough.
TEST(ScalarGrids, LongerFileIsLoggedWithItsPath) {
  const ScalarGridSpec& spec = *FindScalarGridSpec(SEASURFACETEMPERATURE_DATA);
  for (const bool gzip : {false, true}) {
    ScratchDir dir;
    Bytes file = GridFile(spec, -5, {});
    // One byte past the expected size, the smallest excess there is.
    file.push_back(0);
    ASSERT_TRUE(gzip ? WriteGzipFile(dir / "seasurfacetemperature.gz", file)
                     : WriteFile(dir / "seasurfacetemperature", file));
    auto store = std::make_unique<RecordingStore>();
    LogCatcher log;
    EXPECT_TRUE(store->LoadScalarGrid(spec, dir.wxPath() + "seasurfacetemperature"));
    EXPECT_EQ(store->m_gridState[spec.type], LoadState::Loaded);
    // The last cell of December: -5 * 200 = -1000, so the whole grid was read in spite of the
    // extra byte.
    EXPECT_EQ(Stored(*store, spec.type, 11, 180 * 360 - 1), -1000);
    ASSERT_EQ(log.lines().size(), 1u) << gzip;
    // The path is logged as it was passed in, without .gz, so the text is the same for both forms.
    EXPECT_EQ(log.lines()[0], "zonalis_pi: file longer than expected, extra bytes ignored: " +
                                  dir.wxPath() + "seasurfacetemperature");
  }
}

}  // namespace

}  // namespace zonalis
