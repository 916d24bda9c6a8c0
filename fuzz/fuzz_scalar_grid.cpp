// Scalar grid files from arbitrary bytes: the first byte picks which of the
// seven grids the rest is read as.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/loaders.h"
#include "fuzz_support.h"

namespace zonalis {

namespace {

// The selector byte and a whole file of the largest grid. Without it the
// fuzzer caps its inputs at the largest seed, and the grids larger than that
// are never read to their end.
size_t LargestInput() {
  int largest = 0;
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) largest = std::max(largest, spec.fileSize);
  return static_cast<size_t>(largest) + 1;
}

}  // namespace

}  // namespace zonalis

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace zonalis;
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;  // the caller's choice
  // A longer argument list that outlives the run, as libFuzzer keeps argv.
  static std::vector<char*> args;
  static std::string maxLen = "-max_len=" + std::to_string(LargestInput());
  args.assign(*argv, *argv + *argc);
  args.push_back(maxLen.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zonalis;
  if (size == 0) return 0;
  ZonalisDataStore& store = FuzzStore();
  const ScalarGridSpec& spec = SCALAR_GRID_SPECS[data[0] % SCALAR_GRID_COUNT];
  CompressedReader* reader = OpenMemoryReader(data + 1, size - 1);
  ReadScalarGrid(spec, reader, store.ScalarGrid(spec.type));
  CloseCompressed(reader);
  return 0;
}
