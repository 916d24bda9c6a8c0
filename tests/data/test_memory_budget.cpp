// A memory budget for loading: a month file whose records would not fit in
// what is left of it is refused like a corrupt file, and the rest loads.
#include <gtest/gtest.h>

#include "data/data_store.h"
#include "data/loaders.h"
#include "support/data_files.h"

namespace zonalis {

namespace {

const wxString kTooLarge = "zonalis_pi: data file too large for the memory budget: ";

TEST(MemoryBudget, AFileBeyondWhatIsLeftIsRefusedAndTheOthersLoad) {
  ScratchDir dir;
  const Bytes wind = UniformWindFile(180, 360, 8, 3, 5, 10, 40);
  ASSERT_TRUE(WriteFile(dir / "wind01", wind));
  ASSERT_TRUE(WriteFile(dir / "wind02", wind));
  ASSERT_TRUE(WriteFile(dir / "current01", UniformCurrentFile(4, 8, 10, 5, -5)));

  ZonalisDataStore store;
  // Room for one month of wind at most, and a little more.
  store.m_memoryBudgetBytes =
      store.DataBytes() + WindRecordBytesAtMost(180, 360, 8) + (size_t{1} << 16);
  LogCatcher log;
  store.LoadWindMonth(0, dir.wxPath() + "wind01");
  store.LoadWindMonth(1, dir.wxPath() + "wind02");
  store.LoadCurrentMonth(0, dir.wxPath() + "current01");

  EXPECT_TRUE(store.m_windRecords[0]);
  EXPECT_EQ(store.m_windState[0], LoadState::Loaded);
  EXPECT_FALSE(store.m_windRecords[1]);
  EXPECT_EQ(store.m_windState[1], LoadState::Corrupt);
  EXPECT_EQ(log.Count(kTooLarge + dir.wxPath() + "wind02"), 1u);
  EXPECT_EQ(log.Count("corrupt"), 0u);
  EXPECT_TRUE(store.m_currentRecords[0]);  // small enough for what is left
  EXPECT_LE(store.DataBytes(), store.m_memoryBudgetBytes);

  // The whole-year wind would be a second record of that size: with less
  // than that left, it is not made.
  store.m_memoryBudgetBytes = store.DataBytes() + RecordBytes(*store.m_windRecords[0]) / 2;
  store.AverageWind();
  EXPECT_FALSE(store.m_windRecords[WHOLE_YEAR]);
  EXPECT_EQ(log.Count("whole-year average left out for the memory budget"), 1u);
}

TEST(MemoryBudget, TheLargestHeaderIsRefusedBeforeItsCellsAreRead) {
  // 2880 x 5760 cells of 64 sectors could hold 2.5 GB; the file holds a
  // few cells only, but refusal comes from the header, not from its end.
  ScratchDir dir;
  Bytes file = WindHeader(2880, 5760, 64);
  for (int i = 0; i < 16; ++i) PutWindCell(file, 0, 0, Bytes(64, 0), Bytes(64, 0));
  ASSERT_TRUE(WriteGzipFile(dir / "wind03.gz", file));
  ZonalisDataStore store;
  store.m_memoryBudgetBytes = size_t{1} << 30;
  LogCatcher log;
  store.LoadWindMonth(2, dir.wxPath() + "wind03");
  EXPECT_FALSE(store.m_windRecords[2]);
  EXPECT_EQ(store.m_windState[2], LoadState::Corrupt);
  EXPECT_EQ(log.Count(kTooLarge + dir.wxPath() + "wind03"), 1u);

  // The same through the reader: flagged, nothing returned.
  CompressedReader* reader = OpenCompressed((dir / "wind03.gz").c_str(), "rb", -1);
  ASSERT_TRUE(reader);
  bool overBudget = false;
  EXPECT_FALSE(ReadWindRecord(reader, size_t{1} << 30, &overBudget));
  EXPECT_TRUE(overBudget);
  CloseCompressed(reader);
}

TEST(MemoryBudget, DefaultIsAQuarterOfPhysicalMemory) {
  const size_t budget = ZonalisDataStore::DefaultMemoryBudgetBytes();
  EXPECT_GT(budget, size_t{1} << 26);
  EXPECT_EQ(ZonalisDataStore().m_memoryBudgetBytes, budget);
}

}  // namespace

}  // namespace zonalis
