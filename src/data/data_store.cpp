#include "data/data_store.h"

#include <algorithm>

namespace {
constexpr int16_t kMissingStored = 0x7FFF;

template <typename Grid>
void FillMissing(Grid& grid) {
  int16_t* first = &grid[0][0][0];
  std::fill(first, first + sizeof(grid) / sizeof(int16_t), kMissingStored);
}
}  // namespace

ZonalisDataStore::ZonalisDataStore() {
  FillMissing(m_seaLevelPressure);
  FillMissing(m_seaTemperature);
  FillMissing(m_airTemperature);
  FillMissing(m_cloudCover);
  FillMissing(m_precipitation);
  FillMissing(m_relativeHumidity);
  std::fill(&m_seaDepth[0][0], &m_seaDepth[0][0] + 180 * 360, kMissingStored);
}

ZonalisDataStore::~ZonalisDataStore() = default;
