// Wind files from arbitrary bytes: the reader, nearest-cell access, and the
// whole-year record over two months made from the same input.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/loaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zonalis;
  ZonalisDataStore& store = FuzzStore();
  CompressedReader* reader = OpenMemoryReader(data, size);
  std::unique_ptr<WindRecord> record = ReadWindRecord(reader);
  CloseCompressed(reader);
  if (!record) return 0;

  const size_t d = static_cast<size_t>(record->directionCount);
  if (record->CellCount() != static_cast<size_t>(record->rows) * record->cols) std::abort();
  // Only a file that ends with its last cell is taken.
  size_t used = 6;
  for (size_t i = 0; i < record->CellCount(); ++i)
    used += record->Cell(i).galePercent == WIND_NO_DATA ? 1 : 2 + 2 * d;
  if (used != size) std::abort();
  for (size_t i = 0; i < record->CellCount(); ++i) {
    const WindCell cell = record->Cell(i);
    if (cell.galePercent == WIND_NO_DATA) continue;
    // Every weight must lie inside the record's block.
    if (cell.directionWeights < record->weightBlock.data() ||
        cell.speedWeights + d > record->weightBlock.data() + record->weightBlock.size())
      std::abort();
  }
  for (double lat = -95; lat <= 95; lat += 13.7)
    for (double lon = -10; lon <= 370; lon += 41.3) record->CellAt(lat, lon);
  record->CellAt(NAN, 0);

  // Keep the averaging affordable for large grids.
  if (record->CellCount() <= 4096) {
    store.m_windRecords[0] = std::move(record);
    // A second month of the same bytes, so the year has two to combine.
    CompressedReader* again = OpenMemoryReader(data, size);
    store.m_windRecords[5] = ReadWindRecord(again);
    CloseCompressed(again);
    store.AverageWind();
  }
  for (auto& month : store.m_windRecords) month.reset();
  return 0;
}
