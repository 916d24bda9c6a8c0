// Current files from arbitrary bytes, and the whole-year record over them.
#include <cstdint>
#include <cstdlib>

#include "data/loaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zonalis;
  ZonalisDataStore& store = FuzzStore();
  CompressedReader* reader = OpenMemoryReader(data, size);
  std::unique_ptr<CurrentRecord> record = ReadCurrentRecord(reader);
  CloseCompressed(reader);
  if (!record) return 0;
  const size_t n = static_cast<size_t>(record->rows) * record->cols;
  if (record->u.size() != n || record->v.size() != n || record->divisor == 0) std::abort();
  // Only a file of exactly the header's size is taken.
  if (size != 6 + 2 * n) std::abort();
  if (n <= 65536) {
    store.m_currentRecords[3] = std::move(record);
    store.AverageCurrent();
    if (store.m_currentRecords[WHOLE_YEAR]->u.size() != n) std::abort();
  }
  for (auto& month : store.m_currentRecords) month.reset();
  return 0;
}
