// Value look-up: every number read out of the loaded statistics comes from
// here, in the data's base unit, with NaN for "no value".
#include "query/lookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "data/data_store.h"
#include "data/scalar_grids.h"
#include "query/angles.h"

namespace zonalis {

const double DepthLevels[DEPTH_LEVEL_COUNT] = {
    0,    10,   20,   30,   50,   75,   100,  125,  150,  200,  250,  300,  400,  500,
    600,  700,  800,  900,  1000, 1100, 1200, 1300, 1400, 1500, 1750, 2000, 2500, 3000,
    3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000, 9000, 10000};

namespace {
using zonalis::kDegreesPerRadian;
using zonalis::kPi;

bool IsDirectionKind(ValueKind kind) {
  return kind == ValueKind::Direction || kind == ValueKind::ReverseDirection;
}
}  // namespace

double NormalizeDegreesFar(double x) {
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return NAN;
  // fmod is exact, so this is what adding or subtracting 360 step by step
  // would reach, without looping over enormous values.
  double r = std::fmod(x, 360.0);
  if (r < 0) r += 360;
  return r >= 360 ? r - 360 : r;
}

double DepthFromLevel(double level) {
  if (!(level >= 0)) return DepthLevels[0];
  if (level > DEPTH_LEVEL_COUNT - 1) return DepthLevels[DEPTH_LEVEL_COUNT - 1];
  const int i0 = static_cast<int>(std::floor(level));
  const int i1 = static_cast<int>(std::ceil(level));
  return InterpolateLinear(level, i0, i1, DepthLevels[i0], DepthLevels[i1]);
}

namespace {
// cos and sin of sector i of n at 2 pi i / n, for every sector count a
// record may have, computed once. Row n starts at index n (n - 1) / 2.
struct SectorAngles {
  static constexpr int kEntries = WIND_MAX_DIRECTIONS * (WIND_MAX_DIRECTIONS + 1) / 2;
  double cosine[kEntries];
  double sine[kEntries];

  SectorAngles() {
    for (int n = 1; n <= WIND_MAX_DIRECTIONS; n++) {
      for (int i = 0; i < n; i++) {
        const double theta = 2 * kPi * i / n;
        cosine[First(n) + i] = std::cos(theta);
        sine[First(n) + i] = std::sin(theta);
      }
    }
  }
  static int First(int n) { return n * (n - 1) / 2; }
};
// Built on first use, so that no static initialiser elsewhere can see it
// unfilled.
const SectorAngles& Angles() {
  static const SectorAngles angles;
  return angles;
}

// The running sum is an integer, truncated after every sector: the stored
// statistics were built that way and the values must match them.
int AccumulateComponent(const uint8_t* speedWeights, const double* factors, int n) {
  int sum = 0;
  for (int i = 0; i < n; i++) sum = static_cast<int>(sum + factors[i] * speedWeights[i]);
  return sum;
}

// The sum of a rose's direction weights, 0 for a rose without data or
// without observations: it has no mean to give, whatever is asked.
int RoseWeightSum(const WindCell& cell, int n) {
  if (cell.galePercent == WIND_NO_DATA || !cell.directionWeights || !cell.speedWeights || n <= 0 ||
      n > WIND_MAX_DIRECTIONS) {
    return 0;
  }
  int weightSum = 0;
  for (int i = 0; i < n; i++) weightSum += cell.directionWeights[i];
  return weightSum;
}
}  // namespace

double WindCellValue(const WindCell& cell, ValueKind kind, int directionCount) {
  const int n = directionCount;
  const int weightSum = RoseWeightSum(cell, n);
  if (weightSum == 0) return NAN;

  const SectorAngles& angles = Angles();
  const double* cosine = &angles.cosine[SectorAngles::First(n)];
  const double* sine = &angles.sine[SectorAngles::First(n)];
  switch (kind) {
    case ValueKind::Magnitude: {
      // Adding whole numbers: truncating after each step changes nothing.
      int sum = 0;
      for (int i = 0; i < n; i++) sum += cell.speedWeights[i];
      return static_cast<double>(sum) / weightSum;
    }
    case ValueKind::U:
      return static_cast<double>(AccumulateComponent(cell.speedWeights, cosine, n)) / weightSum;
    case ValueKind::V:
      return static_cast<double>(AccumulateComponent(cell.speedWeights, sine, n)) / weightSum;
    case ValueKind::Direction:
    case ValueKind::ReverseDirection: {
      double u = static_cast<double>(AccumulateComponent(cell.speedWeights, cosine, n)) / weightSum;
      double v = static_cast<double>(AccumulateComponent(cell.speedWeights, sine, n)) / weightSum;
      if (kind == ValueKind::ReverseDirection) {
        u = -u;
        v = -v;
      }
      return NormalizeDegrees(std::atan2(u, v) * kDegreesPerRadian);
    }
  }
  return NAN;
}

void WindCellComponents(const WindCell* cells, int count, int directionCount, double* u,
                        double* v) {
  const int n = directionCount;
  const SectorAngles& angles = Angles();
  constexpr int kSideBySide = 4;
  for (int first = 0; first < count; first += kSideBySide) {
    const int roses = std::min(kSideBySide, count - first);
    const WindCell* rose = cells + first;
    bool valid[kSideBySide] = {false};
    int weightSum[kSideBySide] = {0};
    for (int j = 0; j < roses; ++j) {
      weightSum[j] = RoseWeightSum(rose[j], n);
      valid[j] = weightSum[j] != 0;
    }
    // AccumulateComponent for every valid rose at once.
    int sumU[kSideBySide] = {0}, sumV[kSideBySide] = {0};
    if (n > 0 && n <= WIND_MAX_DIRECTIONS) {
      const double* cosine = &angles.cosine[SectorAngles::First(n)];
      const double* sine = &angles.sine[SectorAngles::First(n)];
      for (int i = 0; i < n; i++)
        for (int j = 0; j < roses; ++j) {
          if (!valid[j]) continue;
          const int weight = rose[j].speedWeights[i];
          sumU[j] = static_cast<int>(sumU[j] + cosine[i] * weight);
          sumV[j] = static_cast<int>(sumV[j] + sine[i] * weight);
        }
    }
    for (int j = 0; j < roses; ++j) {
      u[first + j] = valid[j] ? static_cast<double>(sumU[j]) / weightSum[j] : NAN;
      v[first + j] = valid[j] ? static_cast<double>(sumV[j]) / weightSum[j] : NAN;
    }
  }
}

namespace {
// The length of a current vector. A missing component gives NaN without
// the square root's library call, which the compiler keeps for NaN input.
ZONALIS_ALWAYS_INLINE double CurrentSpeed(double u, double v) {
  const double squares = u * u + v * v;
  return squares == squares ? std::sqrt(squares) : squares;
}

// One current point from its two components.
ZONALIS_ALWAYS_INLINE double CurrentValue(ValueKind kind, double u, double v) {
  switch (kind) {
    case ValueKind::U:
      return u;
    case ValueKind::V:
      return v;
    case ValueKind::Magnitude:
      return CurrentSpeed(u, v);
    case ValueKind::Direction:
      return NormalizeDegrees(std::atan2(u, v) * kDegreesPerRadian);
    default:
      return NAN;
  }
}

// The bilinear value of a record whose planes read through read(plane, i),
// so that each plane form gets a loop of its own.
template <typename Read>
ZONALIS_ALWAYS_INLINE double InterpolateCurrent(const CurrentRecord& record, ValueKind kind,
                                                double row, double column, Read read) {
  const int rows = record.rows;
  const int cols = record.cols;
  return InterpolateBilinear(row, column, rows, cols, IsDirectionKind(kind), [&](int r, int c) {
    if (r < 0 || r >= rows) return static_cast<double>(NAN);
    const size_t index = static_cast<size_t>(r) * cols + c;
    return CurrentValue(kind, read(record.u, index), read(record.v, index));
  });
}
// Planes read from a file, both filling the grid.
bool HasBytePlanes(const CurrentRecord& record) {
  const size_t count = static_cast<size_t>(record.rows) * record.cols;
  return record.rows > 0 && record.cols > 0 && record.u.form() == CurrentPlane::Form::Bytes &&
         record.v.form() == CurrentPlane::Form::Bytes && record.u.size() >= count &&
         record.v.size() >= count;
}

// The speed at a fractional (row, column) of such planes: the texture's and
// the isobars' look-up.
ZONALIS_ALWAYS_INLINE double ByteCurrentSpeed(const CurrentRecord& record, double row,
                                              double column) {
  const int cols = record.cols;
  GridNeighbours n;
  if (!FindGridNeighbours(row, column, record.rows, cols, n)) return NAN;
  const float* tu = record.u.palette();
  const float* tv = record.v.palette();
  const uint8_t* u = record.u.bytes() + static_cast<size_t>(n.r0) * cols;
  const uint8_t* v = record.v.bytes() + static_cast<size_t>(n.r0) * cols;
  auto speed = [&](size_t i) __attribute__((always_inline)) {
    return CurrentSpeed(tu[u[i]], tv[v[i]]);
  };
  const double v00 = speed(n.c0), v01 = speed(n.c1);
  const double v10 = n.hasRowBelow ? speed(cols + n.c0) : NAN;
  const double v11 = n.hasRowBelow ? speed(cols + n.c1) : NAN;
  // Four values present: the exact-hit rule gives what the plain formula
  // gives (see InterpolateGrid).
  if (!std::isnan(v00 + v01 + v10 + v11)) {
    const double fc = column - n.columnFloor;
    const double top = v00 + fc * (v01 - v00);
    const double bottom = v10 + fc * (v11 - v10);
    return top + (row - n.rowFloor) * (bottom - top);
  }
  return CombineNeighbours(n, row, column, v00, v01, v10, v11, false);
}
}  // namespace

double CurrentCellValue(const CurrentRecord& record, ValueKind kind, int row, int column) {
  if (row < 0 || row >= record.rows || column < 0 || column >= record.cols) return NAN;
  const size_t index = static_cast<size_t>(row) * record.cols + column;
  return CurrentValue(kind, record.u[index], record.v[index]);
}

namespace {
// The mean speed of cell i of a record of N sectors, as WindCellValue gives
// it; a fixed N lets the sums unroll.
template <int N>
ZONALIS_ALWAYS_INLINE double WindCellSpeed(const WindRecord& record, size_t i) {
  const WindCell cell = record.Cell(i);
  if (cell.galePercent == WIND_NO_DATA) return NAN;
  int weightSum = 0, speedSum = 0;
  for (int k = 0; k < N; ++k) {
    weightSum += cell.directionWeights[k];
    speedSum += cell.speedWeights[k];
  }
  return weightSum == 0 ? NAN : static_cast<double>(speedSum) / weightSum;
}

template <int N>
ZONALIS_ALWAYS_INLINE double RoseSpeed(const uint8_t* weights) {
  int weightSum = 0, speedSum = 0;
  for (int k = 0; k < N; ++k) {
    weightSum += weights[k];
    speedSum += weights[N + k];
  }
  return weightSum == 0 ? NAN : static_cast<double>(speedSum) / weightSum;
}

// The speeds of cells i and j; when j follows i in the same run of 64 cells
// one count of the run's mask finds both.
template <int N>
ZONALIS_ALWAYS_INLINE void WindCellSpeeds(const WindRecord& record, size_t i, size_t j, double* a,
                                          double* b) {
  if (j != i + 1 || (i & 63) == 63) {
    *a = WindCellSpeed<N>(record, i);
    *b = WindCellSpeed<N>(record, j);
    return;
  }
  const size_t run = i >> 6;
  const uint64_t below = record.dataMask[run] & ((uint64_t{1} << (i & 63)) - 1);
  const uint8_t* weights =
      record.weightBlock.data() + (record.dataBefore[run] + CountBits(below)) * 2 * N;
  if (record.percents[2 * i] != WIND_NO_DATA) {
    *a = RoseSpeed<N>(weights);
    weights += 2 * N;
  } else {
    *a = NAN;
  }
  *b = record.percents[2 * j] != WIND_NO_DATA ? RoseSpeed<N>(weights) : NAN;
}

template <int N>
ZONALIS_ALWAYS_INLINE double WindSpeedAt(const WindRecord& record, double row, double column) {
  GridNeighbours n;
  if (!FindGridNeighbours(row, column, record.rows, record.cols, n)) return NAN;
  const size_t top = static_cast<size_t>(n.r0) * record.cols;
  const size_t below = top + record.cols;
  double v00, v01, v10 = NAN, v11 = NAN;
  WindCellSpeeds<N>(record, top + n.c0, top + n.c1, &v00, &v01);
  if (n.hasRowBelow) WindCellSpeeds<N>(record, below + n.c0, below + n.c1, &v10, &v11);
  // Four values present: the exact-hit rule gives what the plain formula
  // gives (see InterpolateGrid).
  if (!std::isnan(v00 + v01 + v10 + v11)) {
    const double fc = column - n.columnFloor;
    const double upper = v00 + fc * (v01 - v00);
    const double lower = v10 + fc * (v11 - v10);
    return upper + (row - n.rowFloor) * (lower - upper);
  }
  return CombineNeighbours(n, row, column, v00, v01, v10, v11, false);
}
}  // namespace

double WindValueAt(const WindRecord& record, ValueKind kind, double lat, double lon) {
  const int rows = record.rows;
  const int cols = record.cols;
  if (rows <= 0 || cols <= 0 || record.CellCount() < static_cast<size_t>(rows) * cols) {
    return NAN;
  }
  const double row = rows * (0.5 - (90.0 / rows - lat) / 180);
  const double column = NormalizeDegrees(lon - 135.0 / cols + 0.25) * cols / 360;
  const int sectors = record.directionCount;
  // The speed of the usual sector counts, which the renderers and the
  // isobars ask for most.
  if (kind == ValueKind::Magnitude && sectors == 8) return WindSpeedAt<8>(record, row, column);
  if (kind == ValueKind::Magnitude && sectors == 16) return WindSpeedAt<16>(record, row, column);
  return InterpolateBilinear(
      row, column, rows, cols, IsDirectionKind(kind), [&record, cols, kind, sectors](int r, int c) {
        return WindCellValue(record.Cell(static_cast<size_t>(r) * cols + c), kind, sectors);
      });
}

double CurrentValueAt(const CurrentRecord& record, ValueKind kind, double lat, double lon) {
  const int rows = record.rows;
  const int cols = record.cols;
  const size_t count = static_cast<size_t>(rows) * cols;
  if (rows <= 0 || cols <= 0 || record.u.size() < count || record.v.size() < count) return NAN;
  const double row = (rows - 1) * (0.5 - lat / 160);
  const double column = NormalizeDegrees(lon) * cols / 360;
  using Form = CurrentPlane::Form;
  if (kind == ValueKind::Magnitude && HasBytePlanes(record))
    return ByteCurrentSpeed(record, row, column);
  if (record.u.form() == Form::Bytes && record.v.form() == Form::Bytes) {
    return InterpolateCurrent(record, kind, row, column, [](const CurrentPlane& p, size_t i) {
      return static_cast<double>(p.palette()[p.bytes()[i]]);
    });
  }
  return InterpolateCurrent(record, kind, row, column, [](const CurrentPlane& p, size_t i) {
    return static_cast<double>(p[i]);
  });
}

void CurrentSpeedRow(const CurrentRecord& record, double lat, const double* lons, int count,
                     double* out) {
  if (!HasBytePlanes(record)) {
    for (int i = 0; i < count; ++i)
      out[i] = CurrentValueAt(record, ValueKind::Magnitude, lat, lons[i]);
    return;
  }
  // The row's coordinate once, the rest as CurrentValueAt has it.
  const double row = (record.rows - 1) * (0.5 - lat / 160);
  const int cols = record.cols;
  for (int i = 0; i < count; ++i)
    out[i] = ByteCurrentSpeed(record, row, NormalizeDegrees(lons[i]) * cols / 360);
}

namespace {
// One instance per grid, so that the table's constants fold into the code
// and the unused divisions and additions vanish.
template <int Type>
ZONALIS_ALWAYS_INLINE double LookupScalar(const ZonalisDataStore& store, int month, double lat,
                                          double lon) {
  constexpr ScalarGridSpec spec = ScalarGridOf(Type);
  const double row = (90 - lat) / spec.rowDivisor - spec.rowShift;
  const double column = NormalizeDegrees(lon - spec.lonShift) / spec.columnDivisor;
  if (Type == SEADEPTH_DATA) {
    // A missing cell of the depth grid is land and reads as 0 m; without a
    // grid, or where it has no row, there is no depth to give, which 0 m
    // would claim.
    if (store.m_gridState[SEADEPTH_DATA] != LoadState::Loaded ||
        !(row >= 0 && row <= spec.rows - 1) || std::isnan(column))
      return NAN;
  }
  const double s =
      InterpolateGrid(row, column, store.ScalarGridMonth(Type, month), spec.cols, spec.rows);
  if (Type == SEADEPTH_DATA) return DepthFromLevel(s);
  return s * spec.factor * spec.extraFactor / spec.divisor + spec.offset;
}

// The look-up of a scalar grid type, one instance per row of the table,
// chosen by a chain the compiler turns into a jump over inlined bodies (a
// table of function pointers would keep every call out of line).
template <size_t... I>
ZONALIS_ALWAYS_INLINE double LookupScalarOfType(const ZonalisDataStore& store, int type, int month,
                                                double lat, double lon, std::index_sequence<I...>) {
  double value = NAN;
  (void)((type == FIRST_SCALAR_GRID + static_cast<int>(I)
              ? (value =
                     LookupScalar<FIRST_SCALAR_GRID + static_cast<int>(I)>(store, month, lat, lon),
                 true)
              : false) ||
         ...);
  return value;
}
// The same look-up at count positions, the type chosen once: latitude i is
// lats[i * latStride], so that a row passes one latitude with stride 0.
template <int Type>
void LookupScalarList(const ZonalisDataStore& store, int month, const double* lats,
                      size_t latStride, const double* lons, int count, double* out) {
  for (int i = 0; i < count; ++i)
    out[i] = LookupScalar<Type>(store, month, lats[static_cast<size_t>(i) * latStride], lons[i]);
}

// False when the type is no scalar grid.
template <size_t... I>
bool LookupScalarListOfType(const ZonalisDataStore& store, int type, int month, const double* lats,
                            size_t latStride, const double* lons, int count, double* out,
                            std::index_sequence<I...>) {
  return ((type == FIRST_SCALAR_GRID + static_cast<int>(I)
               ? (LookupScalarList<FIRST_SCALAR_GRID + static_cast<int>(I)>(
                      store, month, lats, latStride, lons, count, out),
                  true)
               : false) ||
          ...);
}
}  // namespace

double ZonalisDataStore::LookupValueInMonth(ValueKind kind, int type, double lat, double lon,
                                            int month) const {
  if (!IsValidDataType(type)) return NAN;
  if (kind != ValueKind::Magnitude && type != WIND_DATA && type != CURRENT_DATA) return NAN;

  // Sea depth has no months, so no month can spoil it.
  if (!IsValidMonth(month) && type != SEADEPTH_DATA) return NAN;

  switch (type) {
    case WIND_DATA: {
      const WindRecord* record = m_windRecords[month].get();
      return record ? WindValueAt(*record, kind, lat, lon) : NAN;
    }
    case CURRENT_DATA: {
      const CurrentRecord* record = m_currentRecords[month].get();
      return record ? CurrentValueAt(*record, kind, lat, lon) : NAN;
    }
  }
  return LookupScalarOfType(*this, type, month, lat, lon,
                            std::make_index_sequence<SCALAR_GRID_COUNT>());
}

ZonalisDataStore::RowLookup::RowLookup(const ZonalisDataStore& store, ValueKind kind, int type,
                                       const double* lons, int count)
    : m_store(store), m_kind(kind), m_type(type), m_lons(lons, lons + count) {}

ZonalisDataStore::RowLookup::RowLookup(const ZonalisDataStore& store, ValueKind kind, int type,
                                       const double* lons, int count, int month)
    : m_store(store),
      m_kind(kind),
      m_type(type),
      m_fixedMonth(true),
      m_month(month),
      m_lons(lons, lons + count) {}

void ZonalisDataStore::RowLookup::Row(double lat, double* out) {
  const int count = static_cast<int>(m_lons.size());
  const int month = m_fixedMonth ? m_month : m_store.m_selectedMonth;
  const CurrentRecord* record =
      m_kind == ValueKind::Magnitude && m_type == CURRENT_DATA && IsValidMonth(month)
          ? m_store.m_currentRecords[month].get()
          : nullptr;
  if (!record || !HasBytePlanes(*record)) {
    m_store.LookupRowInMonth(m_kind, m_type, month, lat, m_lons.data(), count, out);
    return;
  }
  const int rows = record->rows, cols = record->cols;
  if (m_columnsFor != record) {
    // The column half of FindGridNeighbours, once per longitude.
    m_columns.resize(m_lons.size());
    for (int i = 0; i < count; ++i) {
      Column& c = m_columns[i];
      c.column = NormalizeDegrees(m_lons[i]) * cols / 360;
      GridNeighbours n{};
      c.valid = FindGridNeighbours(0, c.column, rows, cols, n);
      c.c0 = n.c0;
      c.c1 = n.c1;
      c.floor = n.columnFloor;
    }
    m_columnsFor = record;
  }
  // And the row half once per row: CurrentValueAt's values.
  const double row = (rows - 1) * (0.5 - lat / 160);
  if (!(row >= 0 && row <= rows - 1)) {
    std::fill(out, out + count, static_cast<double>(NAN));
    return;
  }
  GridNeighbours n;
  n.r0 = static_cast<int>(row);
  n.rowFloor = n.r0;
  n.hasRowBelow = n.r0 + 1 < rows;
  const double fr = row - n.rowFloor;
  const float* tu = record->u.palette();
  const float* tv = record->v.palette();
  const uint8_t* u = record->u.bytes() + static_cast<size_t>(n.r0) * cols;
  const uint8_t* v = record->v.bytes() + static_cast<size_t>(n.r0) * cols;
  const uint8_t* ub = n.hasRowBelow ? u + cols : u;
  const uint8_t* vb = n.hasRowBelow ? v + cols : v;
  for (int i = 0; i < count; ++i) {
    const Column& c = m_columns[i];
    if (!c.valid) {
      out[i] = NAN;
      continue;
    }
    const double v00 = CurrentSpeed(tu[u[c.c0]], tv[v[c.c0]]);
    const double v01 = CurrentSpeed(tu[u[c.c1]], tv[v[c.c1]]);
    const double v10 = n.hasRowBelow ? CurrentSpeed(tu[ub[c.c0]], tv[vb[c.c0]]) : NAN;
    const double v11 = n.hasRowBelow ? CurrentSpeed(tu[ub[c.c1]], tv[vb[c.c1]]) : NAN;
    if (!std::isnan(v00 + v01 + v10 + v11)) {
      const double fc = c.column - c.floor;
      const double top = v00 + fc * (v01 - v00);
      const double bottom = v10 + fc * (v11 - v10);
      out[i] = top + fr * (bottom - top);
      continue;
    }
    n.c0 = c.c0;
    n.c1 = c.c1;
    n.columnFloor = c.floor;
    out[i] = CombineNeighbours(n, row, c.column, v00, v01, v10, v11, false);
  }
}

void ZonalisDataStore::LookupRow(ValueKind kind, int type, double lat, const double* lons,
                                 int count, double* out) const {
  LookupRowInMonth(kind, type, m_selectedMonth, lat, lons, count, out);
}

void ZonalisDataStore::LookupRowInMonth(ValueKind kind, int type, int month, double lat,
                                        const double* lons, int count, double* out) const {
  if (kind == ValueKind::Magnitude && type == CURRENT_DATA && IsValidMonth(month) &&
      m_currentRecords[month]) {
    CurrentSpeedRow(*m_currentRecords[month], lat, lons, count, out);
    return;
  }
  LookupList(kind, type, month, &lat, 0, lons, count, out);
}

void ZonalisDataStore::LookupPoints(ValueKind kind, int type, const double* lats,
                                    const double* lons, int count, double* out) const {
  LookupList(kind, type, m_selectedMonth, lats, 1, lons, count, out);
}

void ZonalisDataStore::LookupList(ValueKind kind, int type, int month, const double* lats,
                                  size_t latStride, const double* lons, int count,
                                  double* out) const {
  // The checks LookupValueInMonth makes at every point, made once.
  const bool scalar = IsValidDataType(type) && kind == ValueKind::Magnitude &&
                      (IsValidMonth(month) || type == SEADEPTH_DATA);
  if (scalar && LookupScalarListOfType(*this, type, month, lats, latStride, lons, count, out,
                                       std::make_index_sequence<SCALAR_GRID_COUNT>()))
    return;
  for (int i = 0; i < count; ++i)
    out[i] =
        LookupValueInMonth(kind, type, lats[static_cast<size_t>(i) * latStride], lons[i], month);
}

}  // namespace zonalis
