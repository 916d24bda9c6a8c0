// In-memory wind and current records.
#ifndef ZONALIS_DATA_RECORDS_H
#define ZONALIS_DATA_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace zonalis {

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

// Set bits of a word. Without the instruction, the builtin becomes a call
// into the compiler's run-time library; this stays inline.
inline unsigned CountBits(uint64_t x) {
#if defined(__POPCNT__)
  return static_cast<unsigned>(__builtin_popcountll(x));
#else
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
#endif
}

// One wind-rose cell as the look-ups see it: a view into its record, valid
// while the record lives. galePercent 255 means "no data": the other fields
// are then unset and both weight pointers are null.
struct WindCell {
  uint8_t galePercent = WIND_NO_DATA;
  uint8_t calmPercent = 0;
  const uint8_t* directionWeights = nullptr;
  const uint8_t* speedWeights = nullptr;
};

// A month of wind roses. Rows run from the south pole northwards, columns
// eastward from longitude 0.
//
// A record holds little more than its file: two percent bytes per cell, the
// weights of the cells with data packed in cell order in one block, and per
// run of 64 cells a bit mask of the cells with data and the number of data
// cells before the run. A cell's weights are found by counting the mask's
// bits below it, so no cell carries pointers or offsets of its own.
struct WindRecord {
  int rows = 0;
  int cols = 0;
  int directionCount = 0;
  std::vector<uint8_t> percents;     // gale, calm per cell, row-major
  std::vector<uint64_t> dataMask;    // bit i of run r: cell 64 r + i has data
  std::vector<uint32_t> dataBefore;  // data cells before run r
  std::vector<uint8_t> weightBlock;  // 2 * directionCount per data cell

  WindRecord() = default;
  // Every cell without data.
  WindRecord(int rows, int cols, int directionCount);
  WindRecord(const WindRecord&) = delete;
  WindRecord& operator=(const WindRecord&) = delete;
  WindRecord(WindRecord&&) = default;
  WindRecord& operator=(WindRecord&&) = default;

  size_t CellCount() const { return percents.size() / 2; }
  // Cell i in row-major order; i < CellCount().
  WindCell Cell(size_t i) const {
    WindCell cell;
    cell.galePercent = percents[2 * i];
    if (cell.galePercent == WIND_NO_DATA) return cell;
    cell.calmPercent = percents[2 * i + 1];
    const size_t run = i >> 6;
    const uint64_t below = dataMask[run] & ((uint64_t{1} << (i & 63)) - 1);
    const size_t rank = dataBefore[run] + CountBits(below);
    const size_t d = static_cast<size_t>(directionCount);
    cell.directionWeights = weightBlock.data() + rank * 2 * d;
    cell.speedWeights = cell.directionWeights + d;
    return cell;
  }

  // Index of the nearest cell to a position in degrees, -1 outside the
  // grid; lon is not normalised (pass 0..360).
  long CellIndexAt(double lat, double lon) const;
  // That cell; none outside the grid.
  std::optional<WindCell> CellAt(double lat, double lon) const;

  // Gives cell i a rose (or takes it away with gale 255), for records made
  // by hand; the loaders fill records in order through WindRecordBuilder.
  void SetCell(size_t i, uint8_t galePercent, uint8_t calmPercent, const uint8_t* directionWeights,
               const uint8_t* speedWeights);
};

// Fills a WindRecord cell by cell in row-major order.
class WindRecordBuilder {
 public:
  // Space is reserved up to a cap only, so that a header promising many
  // cells costs memory only as the cells really arrive.
  WindRecordBuilder(int rows, int cols, int directionCount);

  void AddEmptyCell() {
    m_record.percents.push_back(WIND_NO_DATA);
    m_record.percents.push_back(0);
    Advance();
  }
  void AddCell(uint8_t galePercent, uint8_t calmPercent, const uint8_t* directionWeights,
               const uint8_t* speedWeights);
  // Room for one cell's 2 * directionCount weight bytes, directions first;
  // the caller fills it, then calls CommitCell.
  uint8_t* BeginCell() {
    const size_t at = m_record.weightBlock.size();
    m_record.weightBlock.resize(at + 2 * static_cast<size_t>(m_record.directionCount));
    return m_record.weightBlock.data() + at;
  }
  void CommitCell(uint8_t galePercent, uint8_t calmPercent) {
    m_record.percents.push_back(galePercent);
    m_record.percents.push_back(calmPercent);
    m_mask |= uint64_t{1} << (m_cell & 63);
    ++m_dataCells;
    Advance();
  }

  size_t CellCount() const { return m_cell; }
  // The finished record; the builder is spent afterwards.
  WindRecord Finish();

 private:
  // Closes a run of 64 cells when the cell just added was its last.
  void Advance() {
    if ((++m_cell & 63) == 0) FlushRun();
  }
  void FlushRun();

  WindRecord m_record;
  size_t m_cell = 0;
  size_t m_dataCells = 0;
  size_t m_runStart = 0;  // data cells before the open run
  uint64_t m_mask = 0;
};

// Allocator of the large arrays of the records. Elements of a vector grown
// by resize are left unset: the loaders fill them at once, and a pass of
// zeros first would touch every page twice.
template <typename T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <typename U>
  RecordAllocator(const RecordAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t n);
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const RecordAllocator&) const { return true; }
  bool operator!=(const RecordAllocator&) const { return false; }
};
void* AllocateRecordBlock(size_t bytes);
void ReleaseRecordBlock(void* block, size_t bytes);
template <typename T>
T* RecordAllocator<T>::allocate(size_t n) {
  return static_cast<T*>(AllocateRecordBlock(n * sizeof(T)));
}
template <typename T>
void RecordAllocator<T>::deallocate(T* p, size_t n) {
  ReleaseRecordBlock(p, n * sizeof(T));
}
template <typename T>
using RecordVector = std::vector<T, RecordAllocator<T>>;

// One component plane of a current record. Planes read from a file keep the
// file's signed bytes and decode them through a 256-entry table at look-up
// time; the whole-year plane keeps an index into its distinct values; planes
// made by hand hold their floats. Every form reads back the same floats.
class CurrentPlane {
 public:
  enum class Form : uint8_t { Floats, Bytes, Indices };

  size_t size() const { return m_size; }
  Form form() const { return m_form; }
  float operator[](size_t i) const {
    switch (m_form) {
      case Form::Bytes:
        return m_palette[m_bytes[i]];
      case Form::Indices:
        return m_palette[m_indices[i]];
      default:
        return m_floats[i];
    }
  }

  // A writable element of a plane of floats; a coded plane turns into floats
  // on the first write through it.
  class Element {
   public:
    Element(CurrentPlane& plane, size_t i) : m_plane(plane), m_i(i) {}
    operator float() const { return static_cast<const CurrentPlane&>(m_plane)[m_i]; }
    Element& operator=(float value) {
      m_plane.MakeFloats();
      m_plane.m_floats[m_i] = value;
      return *this;
    }

   private:
    CurrentPlane& m_plane;
    size_t m_i;
  };
  Element operator[](size_t i) { return Element(*this, i); }

  // Plane of floats, as std::vector's functions of the same names.
  void assign(size_t count, float value);
  void resize(size_t count);

  // The file's bytes, decoded through table (one float per byte value).
  void SetBytes(RecordVector<uint8_t> bytes, const float (&table)[256]);
  // Floats kept as indices into their distinct values when there are at
  // most 65536 of them (compared bit for bit), as floats otherwise.
  void SetValues(const std::vector<float>& values);

  // Raw access for loops that decode a whole plane.
  const uint8_t* bytes() const { return m_bytes.data(); }
  const uint16_t* indices() const { return m_indices.data(); }
  const float* floats() const { return m_floats.data(); }
  const float* palette() const { return m_palette.data(); }

  size_t HeldBytes() const {
    return m_floats.capacity() * sizeof(float) + m_bytes.capacity() +
           m_indices.capacity() * sizeof(uint16_t) + m_palette.capacity() * sizeof(float);
  }

 private:
  void MakeFloats();

  Form m_form = Form::Floats;
  size_t m_size = 0;
  std::vector<float> m_floats;
  RecordVector<uint8_t> m_bytes;
  RecordVector<uint16_t> m_indices;
  std::vector<float> m_palette;
};

// A month of surface currents. Row 0 lies at 80 N, the last row at 80 S;
// column c at 360 * c / cols degrees east. NaN marks missing values.
struct CurrentRecord {
  int rows = 0;
  int cols = 0;
  int divisor = 1;
  CurrentPlane u;  // rows * cols, row-major, east component
  CurrentPlane v;  // rows * cols, row-major, north component
};

// The most a record of these dimensions can hold (every cell with data).
size_t WindRecordBytesAtMost(size_t rows, size_t cols, size_t directionCount);
size_t CurrentRecordBytesAtMost(size_t rows, size_t cols);
// The same for the dimensions of a record read.
inline size_t RecordBytesAtMost(const WindRecord& record) {
  return WindRecordBytesAtMost(static_cast<size_t>(record.rows), static_cast<size_t>(record.cols),
                               static_cast<size_t>(record.directionCount));
}
inline size_t RecordBytesAtMost(const CurrentRecord& record) {
  return CurrentRecordBytesAtMost(static_cast<size_t>(record.rows),
                                  static_cast<size_t>(record.cols));
}

// Bytes a record holds of its own (cells, weights, planes), for memory
// accounting.
size_t RecordBytes(const WindRecord& record);
size_t RecordBytes(const CurrentRecord& record);

}  // namespace zonalis

#endif  // ZONALIS_DATA_RECORDS_H
