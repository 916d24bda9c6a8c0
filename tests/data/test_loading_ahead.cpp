// Reading the month files ahead on worker threads, and sharing the
// whole-year averages out between threads, change when and where the work
// is done, nothing else: every record (the whole year's bit for bit), state,
// notification and log line is the one a load on one thread gives, whatever
// the files hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "data/files_ahead.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {
namespace {

// Takes months from 0 and writes them from 01, as the files are named: month 0 of "wind" is
// wind01. The longest name used here, current12, fits the buffer with room to spare.
std::string MonthName(const char* kind, int month) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%02d", kind, month + 1);
  return name;
}

// Months that differ from each other, on grids large enough to take a
// worker a while.
void WriteMonths(const ScratchDir& dir, bool gzip) {
  for (int m = 0; m < MONTH_COUNT; ++m) {
    Bytes wind = WindHeader(36, 72, 8);
    for (int i = 0; i < 36 * 72; ++i) {
      // Some cells hold the single byte 255 and no sectors. The month shifts which ones: month 0
      // has them at 0, 7 and 14, month 1 at 6 and 13. The whole-year average therefore meets cells
      // that only some months fill.
      if ((i + m) % 7 == 0) {
        wind.push_back(255);
        continue;
      }
      Bytes directions(8), speeds(8);
      for (int s = 0; s < 8; ++s) {
        directions[s] = static_cast<uint8_t>((i * 3 + s * 11 + m * 5) % 200);
        speeds[s] = static_cast<uint8_t>((i + s * 7 + m) % 90);
      }
      PutWindCell(wind, static_cast<uint8_t>((i + m) % 40), static_cast<uint8_t>(m + 1), directions,
                  speeds);
    }
    // The uniform file supplies a valid header, and the loop starts at byte 6 to leave that header
    // alone. The month term keeps the files apart: byte 6 is 78 in month 0 and 107 in month 1, so
    // records swapped between months would be noticed.
    Bytes current = UniformCurrentFile(20, 40, 7, 0, 0);
    for (size_t i = 6; i < current.size(); ++i)
      current[i] = static_cast<uint8_t>((i * 13 + static_cast<size_t>(m) * 29) % 256);
    const std::string windName = dir / MonthName("wind", m);
    const std::string currentName = dir / MonthName("current", m);
    if (gzip) {
      WriteGzipFile(windName + ".gz", wind);
      WriteGzipFile(currentName + ".gz", current);
    } else {
      WriteFile(windName, wind);
      WriteFile(currentName, current);
    }
  }
}

// Each notification and each progress question, in the order raised.
struct EventStore : RecordingStore {
  // Load adds the progress questions to the same list, so the order between notifications and
  // progress steps is compared too, not just each kind by itself.
  std::vector<std::string> events;
  void OnWindFileOpened() override {
    // The base version runs first so that the counts RecordingStore keeps stay correct in this
    // subclass.
    RecordingStore::OnWindFileOpened();
    events.push_back("wind opened");
  }
  void OnCurrentFileOpened() override {
    RecordingStore::OnCurrentFileOpened();
    events.push_back("current opened");
  }
  void OnScalarGridLoaded(int type) override {
    RecordingStore::OnScalarGridLoaded(type);
    events.push_back("grid " + std::to_string(type));
  }
};

struct Outcome {
  // The store is held by pointer, so returning an Outcome hands over ownership without moving the
  // store itself, and it outlives the call that loaded it.
  std::unique_ptr<EventStore> store = MakeStore<EventStore>();
  std::vector<std::string> log;
};

// Runs one complete load into a fresh store and returns what it left behind. With -1 workers
// nothing is read ahead, which gives the reference the other runs are compared with. A budget of 0
// keeps the store's own limit. Both settings have to be in place before LoadAll starts.
Outcome Load(const ScratchDir& dir, int workers, size_t budget = 0) {
  Outcome outcome;
  EventStore& store = *outcome.store;
  store.m_loadWorkers = workers;
  if (budget) store.m_memoryBudgetBytes = budget;
  LogCatcher log;
  // LoadAll must return true even for damaged data sets: damage shows in the states and the log,
  // while false is the answer to a cancel. This callback does not cancel.
  EXPECT_TRUE(store.LoadAll(dir.wxPath(), [&](int value, const wxString& message) {
    store.events.push_back(std::to_string(value) + " " + message.ToStdString());
    return true;
  }));
  // The "fewer months" notice is given once per session, to whichever load
  // comes first, so it is left out of the comparison.
  for (const wxString& line : log.lines())
    if (!line.Contains("Average Current includes only")) outcome.log.push_back(line.ToStdString());
  return outcome;
}

// Compares the bytes because == would be wrong both ways: it calls 0.0 and -0.0 equal, and a NaN
// different from itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameRecords(const ZonalisDataStore& a, const ZonalisDataStore& b,
                       const std::string& what) {
  // Runs over MONTH_SLOTS rather than MONTH_COUNT, so that the whole-year averages are compared
  // along with the twelve months.
  for (int m = 0; m < MONTH_SLOTS; ++m) {
    SCOPED_TRACE(what + ", month " + std::to_string(m));
    const WindRecord* wa = a.m_windRecords[m].get();
    const WindRecord* wb = b.m_windRecords[m].get();
    // Both must be present or both absent. This ends the function on a mismatch, so the code below
    // can use the second pointer after testing only the first.
    ASSERT_EQ(wa == nullptr, wb == nullptr);
    if (wa) {
      EXPECT_EQ(wa->rows, wb->rows);
      EXPECT_EQ(wa->cols, wb->cols);
      EXPECT_EQ(wa->directionCount, wb->directionCount);
      EXPECT_EQ(wa->percents, wb->percents);
      EXPECT_EQ(wa->dataMask, wb->dataMask);
      EXPECT_EQ(wa->dataBefore, wb->dataBefore);
      EXPECT_EQ(wa->weightBlock, wb->weightBlock);
    }
    const CurrentRecord* ca = a.m_currentRecords[m].get();
    const CurrentRecord* cb = b.m_currentRecords[m].get();
    ASSERT_EQ(ca == nullptr, cb == nullptr);
    if (ca) {
      EXPECT_EQ(ca->rows, cb->rows);
      EXPECT_EQ(ca->cols, cb->cols);
      EXPECT_EQ(ca->divisor, cb->divisor);
      // The sizes have to match before the loop, which indexes both records with the first one's
      // size.
      ASSERT_EQ(ca->u.size(), cb->u.size());
      ASSERT_EQ(ca->v.size(), cb->v.size());
      EXPECT_EQ(ca->u.form(), cb->u.form());
      // Differences are counted and checked once, so a broken grid gives one failure with a total
      // instead of one for each value.
      size_t differing = 0;
      for (size_t i = 0; i < ca->u.size(); ++i)
        differing += !SameBits(ca->u[i], cb->u[i]) || !SameBits(ca->v[i], cb->v[i]);
      EXPECT_EQ(differing, 0u);
    }
  }
  EXPECT_EQ(a.m_windState, b.m_windState) << what;
  EXPECT_EQ(a.m_currentState, b.m_currentState) << what;
  EXPECT_EQ(a.m_gridState, b.m_gridState) << what;
  EXPECT_EQ(a.m_loadFailed, b.m_loadFailed) << what;
  EXPECT_EQ(a.DataBytes(), b.DataBytes()) << what;
}

void ExpectSameLoad(const Outcome& ahead, const Outcome& atSteps, const std::string& what) {
  ExpectSameRecords(*ahead.store, *atSteps.store, what);
  EXPECT_EQ(ahead.store->events, atSteps.store->events) << what;
  EXPECT_EQ(ahead.log, atSteps.log) << what;
}

// Damage of every kind a step reports, each on its own data set.
struct Damage {
  const char* what;
  size_t logLines;  // what the steps report of it
  // Runs on a data set that is already complete and compressed, so the paths end in .gz. It has to
  // come after the month files are written, or they would undo the damage.
  std::function<void(const ScratchDir&)> apply;
};

void Cut(const std::string& path, size_t keep) {
  Bytes bytes = ReadFileBytes(path);
  // The minimum keeps resize from lengthening a file shorter than the limit, which would pad it
  // with zeros instead of cutting it.
  bytes.resize(std::min(bytes.size(), keep));
  WriteFile(path, bytes);
}

const Damage kDamages[] = {
    {"nothing", 0, [](const ScratchDir&) {}},
    {"files missing", 3,
     [](const ScratchDir& dir) {
       std::filesystem::remove(dir / "wind03.gz");
       std::filesystem::remove(dir / "current07.gz");
       std::filesystem::remove(dir / "current01.gz");
     }},
    {"a wind file cut short", 1, [](const ScratchDir& dir) { Cut(dir / "wind05.gz", 900); }},
    {"a current file with a byte more", 1,
     [](const ScratchDir& dir) {
       Bytes current = UniformCurrentFile(20, 40, 7, 3, 4);
       current.push_back(0);
       std::filesystem::remove(dir / "current02.gz");
       WriteGzipFile(dir / "current02.gz", current);
     }},
    {"headers out of bounds", 2,
     [](const ScratchDir& dir) {
       // A wind grid with no rows, and in the next line a current file whose third header value is
       // 0 where the good files have 7. Each is refused with one log line.
       WriteGzipFile(dir / "wind01.gz", UniformWindFile(0, 72, 8, 1, 1, 1, 1));
       WriteGzipFile(dir / "current12.gz", UniformCurrentFile(20, 40, 0, 1, 1));
     }},
    {"a damaged stream", 1,
     [](const ScratchDir& dir) {
       Bytes current = UniformCurrentFile(20, 40, 7, 3, 4);
       // Level 0 stores the data without compressing it, so the changed byte in the middle alters
       // a value but leaves the stream readable. The loader gets the full length and learns of the
       // damage only from the checksum at the end.
       WriteGzipFile(dir / "current04.gz", current, 0);
       Bytes stored = ReadFileBytes(dir / "current04.gz");
       stored[stored.size() / 2] ^= 0x55;  // only the checksum can tell
       WriteFile(dir / "current04.gz", stored);
     }},
    {"months of another grid", 0,
     [](const ScratchDir& dir) {
       // These files are valid, only on coarser grids, so no log line is expected. They make the
       // whole-year average combine months whose cells do not line up.
       WriteGzipFile(dir / "wind11.gz", UniformWindFile(18, 36, 16, 5, 6, 7, 8));
       WriteGzipFile(dir / "current09.gz", UniformCurrentFile(10, 20, 3, 2, 1));
     }},
    {"grids missing, short, longer and damaged", 4,
     [](const ScratchDir& dir) {
       // Four log lines: one grid missing, one cut to 40 bytes, one 3 bytes too long, and one with
       // a changed byte that only its checksum reveals.
       std::filesystem::remove(dir / "cloud.gz");
       Cut(dir / "precipitation.gz", 40);
       const ScalarGridSpec& humidity = ScalarGridOf(RELATIVEHUMIDITY_DATA);
       WriteGzipFile(dir / (std::string(humidity.fileName) + ".gz"),
                     Bytes(static_cast<size_t>(humidity.fileSize) + 3, 2));
       const ScalarGridSpec& depth = ScalarGridOf(SEADEPTH_DATA);
       WriteGzipFile(dir / (std::string(depth.fileName) + ".gz"),
                     Bytes(static_cast<size_t>(depth.fileSize), 3), 0);
       Bytes stored = ReadFileBytes(dir / (std::string(depth.fileName) + ".gz"));
       stored[stored.size() / 2] ^= 0x21;
       WriteFile(dir / (std::string(depth.fileName) + ".gz"), stored);
     }},
    {"tracks missing, with points left out, damaged", 4,
     [](const ScratchDir& dir) {
       std::filesystem::remove(dir / "cyclone-atl.gz");
       Bytes storms;
       // Month 13 is an impossible date and latitude 950 is 95.0 degrees, so this storm loses both
       // points for different reasons, with one log line for each. The missing and the damaged
       // file bring the total to four.
       PutStorm(storms, 1990,
                {{'*', 40, 13, 150, 1300, 60, 985}, {'E', 44, 9, 950, 1290, 50, 990}});
       PutStorm(storms, 1991, {{'W', 48, 8, -150, 300, 40, 1000}});
       WriteGzipFile(dir / "cyclone-epa.gz", storms);
       WriteGzipFile(dir / "cyclone-nio.gz", storms, 0);
       Bytes stored = ReadFileBytes(dir / "cyclone-nio.gz");
       stored[stored.size() / 2] ^= 0x10;
       WriteFile(dir / "cyclone-nio.gz", stored);
     }},
    {"a file plain, not compressed", 0,
     [](const ScratchDir& dir) {
       // With the .gz file gone the loader falls back to the plain one, which is a normal case and
       // logs nothing.
       std::filesystem::remove(dir / "wind06.gz");
       WriteFile(dir / "wind06", UniformWindFile(36, 72, 8, 9, 9, 9, 9));
     }},
};

TEST(LoadingAhead, EveryRecordStateNotificationAndLogLineIsTheOneEachStepGives) {
  for (const Damage& damage : kDamages) {
    ScratchDir dir;
    WriteSmallDataSet(dir.path(), true);
    WriteMonths(dir, true);
    damage.apply(dir);
    const Outcome atSteps = Load(dir, -1);
    // Checks that the damage was noticed at all. Without it, two loads that both overlooked the
    // damage would compare as equal.
    EXPECT_EQ(atSteps.log.size(), damage.logLines) << damage.what;
    for (int workers : {0, 1, 3, 8})
      ExpectSameLoad(Load(dir, workers), atSteps,
                     std::string(damage.what) + ", " + std::to_string(workers) + " workers");
  }
}

TEST(LoadingAhead, PlainFilesLoadTheSame) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path(), false);
  WriteMonths(dir, false);
  ExpectSameLoad(Load(dir, 0), Load(dir, -1), "plain");
}

TEST(LoadingAhead, ATightBudgetRefusesTheSameFilesWithTheSameMessages) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path(), true);
  WriteMonths(dir, true);
  // An empty store already counts some bytes against the budget, so they are added to the room
  // meant for the months.
  const size_t store = MakeStore<>()->DataBytes();
  // Room for some months only: the headers' worst case does not fit, so the
  // steps decide file by file, as they would alone.
  const size_t budget = store + 5 * WindRecordBytesAtMost(36, 72, 8);
  const Outcome atSteps = Load(dir, -1, budget);
  // Makes sure the budget really turned at least one wind month away, which shows as Corrupt.
  // Otherwise the comparison would say nothing about refusals.
  ASSERT_GT(std::count(atSteps.store->m_windState.begin(), atSteps.store->m_windState.end(),
                       LoadState::Corrupt),
            0);
  ExpectSameLoad(Load(dir, 0, budget), atSteps, "tight budget");
}

TEST(LoadingAhead, ReadsTheMonthsAheadOnlyWhenEveryHeaderFitsTheBudget) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path(), true);
  WriteMonths(dir, true);
  using Ahead = zonalis::FilesAhead;
  // Twenty-six files: a wind and a current file for each month, one grid and one track file. The
  // paths carry no .gz ending. The last value of the track request asks for negated latitudes,
  // which is why the storm below is at -15.0.
  auto requests = [&] {
    std::vector<Ahead::Request> files;
    for (int m = 0; m < MONTH_COUNT; ++m) {
      files.push_back({Ahead::Kind::Wind, m, dir / MonthName("wind", m)});
      files.push_back({Ahead::Kind::Current, m, dir / MonthName("current", m)});
    }
    files.push_back({Ahead::Kind::Grid, CLOUDCOVER_DATA, dir / "cloud"});
    files.push_back({Ahead::Kind::Tracks, static_cast<int>(CycloneBasin::SouthIndian), dir / "cyclone-she", true});
    return files;
  };
  // Twelve months of each at their worst, and a whole year of each.
  const size_t all = 13 * WindRecordBytesAtMost(36, 72, 8) + 13 * CurrentRecordBytesAtMost(20, 40);
  {
    Ahead ahead(requests(), all, 2);
    EXPECT_TRUE(ahead.ReadingMonthsAhead());
    std::unique_ptr<WindRecord> wind = ahead.TakeWind(4);
    ASSERT_TRUE(wind);
    EXPECT_EQ(wind->rows, 36);
    EXPECT_FALSE(ahead.TakeWind(4)) << "a file is given out once";
    std::unique_ptr<CurrentRecord> current = ahead.TakeCurrent(11);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->cols, 40);
    // Months run from 0 to 11 here. The budget counts a thirteenth record for the whole year, but
    // there is no file for it to hand out.
    EXPECT_FALSE(ahead.TakeCurrent(12));
    EXPECT_FALSE(ahead.TakeWind(-1));
    EXPECT_FALSE(ahead.TakeGrid(SEADEPTH_DATA)) << "not asked for";
    std::unique_ptr<int16_t[]> grid = ahead.TakeGrid(CLOUDCOVER_DATA);
    ASSERT_TRUE(grid);
    std::vector<Cyclone> storms;
    ASSERT_TRUE(ahead.TakeTracks(static_cast<int>(CycloneBasin::SouthIndian), storms));
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_DOUBLE_EQ(storms[0].states[0].lat, -15.0);
  }
  {
    // A byte short: the months are left to their steps, the rest is not
    // budgeted and still read.
    Ahead ahead(requests(), all - 1, 2);
    EXPECT_FALSE(ahead.ReadingMonthsAhead());
    EXPECT_FALSE(ahead.TakeWind(0));
    EXPECT_FALSE(ahead.TakeCurrent(0));
    EXPECT_TRUE(ahead.TakeGrid(CLOUDCOVER_DATA));
  }
  {
    Ahead ahead(requests(), all, -1);
    EXPECT_FALSE(ahead.ReadingMonthsAhead()) << "no workers, nothing read ahead";
    EXPECT_FALSE(ahead.TakeWind(0));
    EXPECT_FALSE(ahead.TakeGrid(CLOUDCOVER_DATA));
  }
  // Left without taking anything: the workers stop and are waited for.
  for (int i = 0; i < 20; ++i) Ahead(requests(), all, 4);
}

TEST(LoadingAhead, ACancelDuringTheMonthsKeepsOnlyTheStepsThatRan) {
  ScratchDir dir;
  WriteSmallDataSet(dir.path(), true);
  WriteMonths(dir, true);
  // The steps are 0 to 11 for the wind months and 13 to 24 for the current months, and the step at
  // which the callback says no is not run. Cancelling at 14 leaves the twelve wind months and the
  // first current month; cancelling at 25 leaves all twelve current months as well.
  for (int cancelAt : {0, 3, 14, 25}) {
    auto store = MakeStore<RecordingStore>();
    EXPECT_FALSE(store->LoadAll(dir.wxPath(),
                                [&](int value, const wxString&) { return value != cancelAt; }));
    for (int m = 0; m < MONTH_COUNT; ++m) {
      // Workers may have read further than the steps got. What they read must not appear in the
      // store, so the records present depend on the cancelled step alone.
      EXPECT_EQ(store->m_windRecords[m] != nullptr, m < cancelAt) << cancelAt << " " << m;
      EXPECT_EQ(store->m_currentRecords[m] != nullptr, 13 + m < cancelAt) << cancelAt << " " << m;
    }
    // Notifications stop with the steps too: 3 after a cancel at 3, and 12 at most, since the step
    // after the last wind month opens no wind file.
    EXPECT_EQ(store->windOpened, std::min(cancelAt, 12));
  }
}

}  // namespace
}  // namespace zonalis
