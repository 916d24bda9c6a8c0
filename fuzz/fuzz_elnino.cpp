// The El Nino text table from arbitrary bytes, read through a memory stream.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/loaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zonalis;
  if (size == 0) return 0;
  FuzzStore();
  std::vector<char> text(data, data + size);
  std::FILE* file = fmemopen(text.data(), text.size(), "r");
  if (!file) return 0;
  ElNinoTable table;
  ReadElNinoYears(file, table);
  std::fclose(file);
  return 0;
}
