// In-memory wind and current records.
#ifndef ZONALIS_DATA_RECORDS_H
#define ZONALIS_DATA_RECORDS_H

#include <cstdint>
#include <vector>

// Upper bounds of a monthly file's header.
constexpr int WIND_MAX_ROWS = 2880;
constexpr int WIND_MAX_COLS = 5760;
constexpr int WIND_MAX_DIRECTIONS = 64;

// One wind-rose cell. galePercent 255 means "no data": the other fields are
// then unset and both weight pointers are null. The weights point into the
// owning record's single byte block (directionCount bytes each).
struct WindCell {
  uint8_t galePercent = 255;
  uint8_t calmPercent = 0;
  const uint8_t* directionWeights = nullptr;
  const uint8_t* speedWeights = nullptr;
};

// A month of wind roses. Rows run from the south pole northwards, columns
// eastward from longitude 0. All cell weights live in one contiguous block.
struct WindRecord {
  int rows = 0;
  int cols = 0;
  int directionCount = 0;
  std::vector<WindCell> cells;      // rows * cols, row-major
  std::vector<uint8_t> weightBlock;  // backing store of every cell's weights

  // Nearest cell to a position in degrees; lon is not normalised (pass
  // 0..360). Null outside the grid.
  const WindCell* CellAt(double lat, double lon) const;
};

// A month of surface currents. Row 0 lies at 80 N, the last row at 80 S;
// column c at 360 * c / cols degrees east. NaN marks missing values.
struct CurrentRecord {
  int rows = 0;
  int cols = 0;
  int divisor = 1;
  std::vector<float> u;  // rows * cols, row-major, east component
  std::vector<float> v;  // rows * cols, row-major, north component
};

#endif  // ZONALIS_DATA_RECORDS_H
