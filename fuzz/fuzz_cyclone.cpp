// Cyclone track files from arbitrary bytes; the first byte's low bit says
// whether latitudes are negated.
#include <cstdint>
#include <vector>

#include "data/loaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zonalis;
  if (size == 0) return 0;
  FuzzStore();  // starts wxWidgets' base
  std::vector<Cyclone> storms;
  size_t skipped = 0;
  CompressedReader* reader = OpenMemoryReader(data + 1, size - 1);
  ReadCyclones(reader, storms, data[0] & 1, &skipped);
  CloseCompressed(reader);
  for (const Cyclone& storm : storms)
    for (const CycloneState& state : storm.states)
      if (!state.time.IsValid() || !(state.lat >= -90 && state.lat <= 90) ||
          !(state.lon >= -360 && state.lon <= 360))
        __builtin_trap();
  return 0;
}
