// In-memory wind and current records.
#ifndef ZONALIS_DATA_RECORDS_H
#define ZONALIS_DATA_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Upper bounds of a monthly file's header (wind and current alike).
constexpr int WIND_MAX_ROWS = 2880;
constexpr int WIND_MAX_COLS = 5760;
constexpr int WIND_MAX_DIRECTIONS = 64;
constexpr int CURRENT_MAX_ROWS = WIND_MAX_ROWS;
constexpr int CURRENT_MAX_COLS = WIND_MAX_COLS;

// galePercent of a cell without data.
constexpr uint8_t WIND_NO_DATA = 255;

// Stored value of a scalar grid that marks a missing value.
constexpr int16_t GRID_MISSING = 0x7FFF;

// One wind-rose cell. galePercent 255 means "no data": the other fields are
// then unset and both weight pointers are null. The weights point into the
// owning record's single byte block (directionCount bytes each).
struct WindCell {
  uint8_t galePercent = WIND_NO_DATA;
  uint8_t calmPercent = 0;
  const uint8_t* directionWeights = nullptr;
  const uint8_t* speedWeights = nullptr;
};

// A month of wind roses. Rows run from the south pole northwards, columns
// eastward from longitude 0. All cell weights live in one contiguous block,
// so a record costs two allocations however many cells it has. The cells
// point into the block, which is why a record can be moved but not copied.
struct WindRecord {
  int rows = 0;
  int cols = 0;
  int directionCount = 0;
  std::vector<WindCell> cells;       // rows * cols, row-major
  std::vector<uint8_t> weightBlock;  // backing store of every cell's weights

  WindRecord() = default;
  WindRecord(const WindRecord&) = delete;
  WindRecord& operator=(const WindRecord&) = delete;
  WindRecord(WindRecord&&) = default;
  WindRecord& operator=(WindRecord&&) = default;

  // Nearest cell to a position in degrees; lon is not normalised (pass
  // 0..360). Null outside the grid.
  const WindCell* CellAt(double lat, double lon) const;
};

// Fills a WindRecord cell by cell in row-major order. Weights are appended
// to the block as they come and the cells are pointed at them once the
// block stops moving, in Finish.
class WindRecordBuilder {
 public:
  // Space is reserved up to a cap only, so that a header promising many
  // cells costs memory only as the cells really arrive.
  WindRecordBuilder(int rows, int cols, int directionCount);

  void AddEmptyCell();
  void AddCell(uint8_t galePercent, uint8_t calmPercent, const uint8_t* directionWeights,
               const uint8_t* speedWeights);
  // Room for one cell's 2 * directionCount weight bytes, directions first;
  // the caller fills it, then calls CommitCell.
  uint8_t* BeginCell();
  void CommitCell(uint8_t galePercent, uint8_t calmPercent);

  size_t CellCount() const { return m_record.cells.size(); }
  // The finished record; the builder is spent afterwards.
  WindRecord Finish();

 private:
  WindRecord m_record;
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

// The most a record of these dimensions can hold (every cell with data).
size_t WindRecordBytesAtMost(size_t rows, size_t cols, size_t directionCount);
size_t CurrentRecordBytesAtMost(size_t rows, size_t cols);

// Bytes a record holds of its own (cells, weights, planes), for memory
// accounting.
size_t RecordBytes(const WindRecord& record);
size_t RecordBytes(const CurrentRecord& record);

#endif  // ZONALIS_DATA_RECORDS_H
