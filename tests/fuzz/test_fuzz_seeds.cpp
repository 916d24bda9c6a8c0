// The scalar-grid fuzz target's seeds hold a whole file of every grid, so
// that every grid is fed to its end and mutated from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "data/loaders.h"

namespace zonalis {

namespace {

TEST(FuzzSeeds, EveryScalarGridHasAFullSizeSeed) {
  const std::filesystem::path corpus =
      std::filesystem::path(ZONALIS_SOURCE_DIR) / "fuzz" / "corpus" / "scalar_grid";
  std::set<int> whole;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    FILE* file = std::fopen(entry.path().c_str(), "rb");
    ASSERT_TRUE(file) << entry.path();
    const int selector = std::fgetc(file);
    std::fclose(file);
    if (selector < 0) continue;
    const ScalarGridSpec& spec = SCALAR_GRID_SPECS[selector % SCALAR_GRID_COUNT];
    if (entry.file_size() == static_cast<uintmax_t>(spec.fileSize) + 1) whole.insert(spec.type);
  }
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS)
    EXPECT_EQ(whole.count(spec.type), 1u) << spec.fileName;
}

}  // namespace

}  // namespace zonalis
