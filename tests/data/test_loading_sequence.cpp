// The loading sequence without any window: its step table, and what a full,
// an empty and a cancelled run leave behind and announce.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/data_store.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {

namespace {

// Records every notification in order, as the engine would see them.
TEST(LoadingSequence, StepValuesAndMessages) {
  // Steps and progress values are not one to one: air temperature and cloud cover share 28, while
  // relative humidity, sea depth and the first cyclone basin share 30, so the forty steps end at
  // 36. A new step needs an entry both here and in the messages below, at the same index.
  const int values[LOAD_STEP_COUNT] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                       28, 28, 29, 30, 30, 30, 31, 32, 33, 34, 35, 36};
  std::vector<wxString> messages;
  for (int m = 1; m <= 12; ++m) messages.push_back(wxString::Format("wind%02d", m));
  messages.push_back("averaging wind");
  for (int m = 1; m <= 12; ++m) messages.push_back(wxString::Format("current%02d", m));
  for (const char* text :
       {"averaging current", "sea level presure", "sea surface tempertature", "air tempertature",
        "cloud cover", "precipitation", "relative humidity", "sea depth", "cyclone (east pacific)",
        "cyclone (west pacific)", "cyclone (south pacific)", "cyclone (atlantic)",
        "cyclone (north indian)", "cyclone (south indian)", "el nino years"})
    messages.push_back(text);
  // Must stop the test on a mismatch, because the loop below indexes the vector by step.
  ASSERT_EQ(messages.size(), static_cast<size_t>(LOAD_STEP_COUNT));
  for (int step = 0; step < LOAD_STEP_COUNT; ++step) {
    EXPECT_EQ(ZonalisDataStore::LoadStepValue(step), values[step]) << step;
    EXPECT_EQ(ZonalisDataStore::LoadStepMessage(step), messages[step]) << step;
    // Even the last step, at 36, stays below the maximum.
    EXPECT_LT(values[step], LOAD_PROGRESS_MAXIMUM);
  }
}

TEST(LoadingSequence, FullDirectoryLoadsEverything) {
  // Both passes must give the same result, so the expectations below do not depend on how the
  // files are stored.
  for (bool gzip : {false, true}) {
    ScratchDir dir;
    WriteSmallDataSet(dir.path(), gzip);
    auto storeOwner = MakeStore<RecordingStore>();
    RecordingStore& store = *storeOwner;
    LogCatcher log;
    std::vector<int> asked;
    // Returning true lets the run go on. The values are collected rather than counted through a
    // set, since several steps report the same one.
    EXPECT_TRUE(store.LoadAll(dir.wxPath(), [&](int value, const wxString&) {
      asked.push_back(value);
      return true;
    }));
    EXPECT_EQ(asked.size(), static_cast<size_t>(LOAD_STEP_COUNT));
    for (int m = 0; m < MONTH_SLOTS; ++m) {
      EXPECT_NE(store.m_windRecords[m], nullptr) << m;
      EXPECT_NE(store.m_currentRecords[m], nullptr) << m;
    }
    // The sum is 78, and 78 / 12 = 6.5 is cut to 6 by the integer division.
    EXPECT_EQ(store.m_windRecords[WHOLE_YEAR]->Cell(0).galePercent, 6);  // (1 + ... + 12) / 12
    // Averaging opens no file, so the count stays at the twelve monthly files although a
    // whole-year record exists too.
    EXPECT_EQ(store.windOpened, 12);
    EXPECT_EQ(store.currentOpened, 12);
    EXPECT_EQ(store.gridsLoaded, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(store.basins.size(), 6u);
    for (int b = 0; b < 6; ++b) {
      // Basins are announced in index order, each with whether it was loaded.
      EXPECT_EQ(store.basins[b], std::make_pair(b, true));
      EXPECT_EQ(store.m_cyclones[b].size(), 1u);
    }
    // Only the south Indian file stores latitudes south-positive.
    EXPECT_DOUBLE_EQ(store.m_cyclones[static_cast<int>(CycloneBasin::SouthIndian)][0].states[0].lat,
                     -15.0);
    EXPECT_DOUBLE_EQ(
        store.m_cyclones[static_cast<int>(CycloneBasin::SouthPacific)][0].states[0].lat, 15.0);
    // Comparing with a one-element vector checks the value and also that the summary was announced
    // exactly once.
    EXPECT_EQ(store.allCyclones, std::vector<bool>{true});
    EXPECT_EQ(store.elNino, std::vector<bool>{true});
    EXPECT_EQ(store.m_elNinoYears.size(), 2u);
    EXPECT_FALSE(store.m_loadFailed);
    // The streamed text is evaluated only when the expectation fails, so an empty log is not
    // indexed.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
  }
}

TEST(LoadingSequence, EmptyDirectoryRunsEveryStepAndFindsNothing) {
  ScratchDir dir;
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  LogCatcher log;
  int asked = 0;
  // The result tells whether the run was allowed to finish, not whether it found anything: with
  // every file missing it is still true.
  EXPECT_TRUE(store.LoadAll(dir.wxPath(), [&](int, const wxString&) {
    ++asked;
    return true;
  }));
  EXPECT_EQ(asked, LOAD_STEP_COUNT);
  for (int m = 0; m < MONTH_SLOTS; ++m) {
    EXPECT_EQ(store.m_windRecords[m], nullptr);
    EXPECT_EQ(store.m_currentRecords[m], nullptr);
  }
  EXPECT_EQ(store.windOpened + store.currentOpened, 0);
  // A grid is announced on success alone, whereas a missing basin is announced with false, as
  // checked below.
  EXPECT_TRUE(store.gridsLoaded.empty());
  // Relies on the grid types being consecutive numbers, the same 2 to 8 that a full load
  // announces.
  for (int type = SEALEVELPRESSURE_DATA; type <= SEADEPTH_DATA; ++type)
    EXPECT_EQ(store.m_gridState[type], LoadState::Missing);
  ASSERT_EQ(store.basins.size(), 6u);
  for (const auto& basin : store.basins) EXPECT_FALSE(basin.second);
  EXPECT_EQ(store.allCyclones, std::vector<bool>{false});
  EXPECT_EQ(store.elNino, std::vector<bool>{false});
  EXPECT_TRUE(store.m_loadFailed);
  // 12 + 12 monthly files, 7 grids and 6 basins missing; the table is
  // reported by its own message.
  EXPECT_EQ(log.Count("zonalis_pi: failed to read file: "), 37u);
  EXPECT_EQ(log.Count("zonalis_pi: failed to open file: "), 1u);
  // 37 + 1 = 38, so no line of another kind was logged.
  EXPECT_EQ(log.lines().size(), 38u);
}

TEST(LoadingSequence, CancelAtFiveStopsBeforeTheSixthWindFile) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path());
  std::filesystem::remove(dir / "cloud");  // a missing file the cancel never reaches
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  std::vector<int> asked;
  // Refusing at value 5 ends the run; the steps before it have already done their work.
  EXPECT_FALSE(store.LoadAll(dir.wxPath(), [&](int value, const wxString&) {
    asked.push_back(value);
    return value != 5;
  }));
  // The question comes before the step's work: at 5, the files of steps 0 to 4 are loaded and the
  // sixth is untouched. Nothing is asked after the refusal.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int m = 0; m < 5; ++m) EXPECT_NE(store.m_windRecords[m], nullptr) << m;
  // The range goes on to the last slot, so five loaded months must not produce a whole-year record
  // either.
  for (int m = 5; m < MONTH_SLOTS; ++m) EXPECT_EQ(store.m_windRecords[m], nullptr) << m;
  for (int m = 0; m < MONTH_SLOTS; ++m) EXPECT_EQ(store.m_currentRecords[m], nullptr) << m;
  EXPECT_EQ(store.windOpened, 5);
  EXPECT_EQ(store.currentOpened, 0);
  EXPECT_TRUE(store.gridsLoaded.empty());
  // NotRead, not Missing: the file was removed, but its step was not reached to find that out.
  EXPECT_EQ(store.m_gridState[CLOUDCOVER_DATA], LoadState::NotRead);
  EXPECT_EQ(store.m_seaDepth[0][0], 0x7FFF);
  for (const auto& basin : store.m_cyclones) EXPECT_TRUE(basin.empty());
  // Empty, unlike after a run through an empty directory, where six basins are announced as false.
  EXPECT_TRUE(store.basins.empty());
  EXPECT_TRUE(store.allCyclones.empty());
  EXPECT_TRUE(store.elNino.empty());
  EXPECT_TRUE(store.m_elNinoYears.empty());
  // Cancelling is not a failure, and the months already loaded stay in the store.
  EXPECT_FALSE(store.m_loadFailed);
}

TEST(LoadingSequence, OnlyTheTableMissingIsNotAFailedLoad) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path(), true);
  // The table keeps this plain name even in the gzip set. The removal reports no error for a name
  // that does not exist, so a wrong one would leave the file in place.
  std::filesystem::remove(dir / "elnino_years.txt");
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  // Without a callback nothing can cancel the run.
  EXPECT_TRUE(store.LoadAll(dir.wxPath()));
  EXPECT_FALSE(store.m_loadFailed);
  EXPECT_EQ(store.elNino, std::vector<bool>{false});
  EXPECT_EQ(store.allCyclones, std::vector<bool>{true});
}

TEST(LoadingSequence, SomeBasinsMissingStillCountAsCyclones) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path());
  // Leaves the south Indian file alone, which is basin 5.
  for (const char* name :
       {"cyclone-epa", "cyclone-wpa", "cyclone-spa", "cyclone-atl", "cyclone-nio"})
    std::filesystem::remove(dir / name);
  auto storeOwner = MakeStore<RecordingStore>();
  RecordingStore& store = *storeOwner;
  EXPECT_TRUE(store.LoadAll(dir.wxPath()));
  // One missing basin is enough to mark the load as failed, yet the cyclone summary below is true
  // as long as one basin loaded.
  EXPECT_TRUE(store.m_loadFailed);
  ASSERT_EQ(store.basins.size(), 6u);
  for (int b = 0; b < 5; ++b) EXPECT_FALSE(store.basins[b].second);
  EXPECT_TRUE(store.basins[5].second);
  EXPECT_EQ(store.allCyclones, std::vector<bool>{true});
}

}  // namespace

}  // namespace zonalis
