// Scalar grid files from arbitrary bytes: the first byte picks which of the
// seven grids the rest is read as.
#include <cstdint>

#include "data/loaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ZonalisDataStore& store = FuzzStore();
  const ScalarGridSpec& spec = SCALAR_GRID_SPECS[data[0] % SCALAR_GRID_COUNT];
  CompressedReader* reader = OpenMemoryReader(data + 1, size - 1);
  ReadScalarGrid(spec, reader, store.ScalarGrid(spec.type));
  CloseCompressed(reader);
  return 0;
}
