// Value look-up: every number read out of the loaded statistics comes from
// here, in the data's base unit, with NaN for "no value".
#include "query/lookup.h"

#include <cmath>

#include "data/data_store.h"

const double DepthLevels[DEPTH_LEVEL_COUNT] = {
    0,    10,   20,   30,   50,   75,   100,  125,  150,  200,  250,  300,  400,  500,
    600,  700,  800,  900,  1000, 1100, 1200, 1300, 1400, 1500, 1750, 2000, 2500, 3000,
    3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000, 9000, 10000};

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180 / kPi;

bool IsDirectionKind(ValueKind kind) {
  return kind == ValueKind::Direction || kind == ValueKind::ReverseDirection;
}
}  // namespace

double NormalizeDegrees(double x) {
  if (x >= 0 && x < 360) return x;
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return NAN;
  // One step covers every position a chart can produce; fmod is exact and
  // gives the same result as repeated steps for anything further out,
  // without looping over enormous values.
  double r;
  if (x < 0 && x >= -360) {
    r = x + 360;
  } else if (x >= 360 && x < 720) {
    r = x - 360;
  } else {
    r = std::fmod(x, 360.0);
    if (r < 0) r += 360;
  }
  // A tiny negative value plus 360 rounds to 360 itself.
  if (r >= 360) r -= 360;
  return r;
}

double InterpolateGrid(double row, double column, const int16_t* grid, int width, int rows) {
  return InterpolateBilinear(row, column, rows, width, false, [grid, width](int r, int c) {
    const int16_t stored = grid[r * width + c];
    return stored == GRID_MISSING ? NAN : static_cast<double>(stored);
  });
}

double DepthFromLevel(double level) {
  if (!(level >= 0)) return DepthLevels[0];
  if (level > DEPTH_LEVEL_COUNT - 1) return DepthLevels[DEPTH_LEVEL_COUNT - 1];
  const int i0 = static_cast<int>(std::floor(level));
  const int i1 = static_cast<int>(std::ceil(level));
  return InterpolateLinear(level, i0, i1, DepthLevels[i0], DepthLevels[i1]);
}

double WindCellValue(const WindCell& cell, ValueKind kind, int directionCount) {
  if (cell.galePercent == 255 || !cell.directionWeights || !cell.speedWeights ||
      directionCount <= 0) {
    return NAN;
  }
  if (IsDirectionKind(kind)) {
    const double u = WindCellValue(cell, ValueKind::U, directionCount);
    const double v = WindCellValue(cell, ValueKind::V, directionCount);
    if (kind == ValueKind::Direction) return NormalizeDegrees(std::atan2(u, v) * kDegreesPerRadian);
    return NormalizeDegrees(std::atan2(-u, -v) * kDegreesPerRadian);
  }
  if (kind != ValueKind::U && kind != ValueKind::V && kind != ValueKind::Magnitude) return NAN;

  int weightSum = 0;
  for (int i = 0; i < directionCount; i++) weightSum += cell.directionWeights[i];
  // A rose without observations has no mean to give.
  if (weightSum == 0) return NAN;

  // The running sum is an integer, truncated after every sector: the stored
  // statistics were built that way and the values must match them.
  int sum = 0;
  for (int i = 0; i < directionCount; i++) {
    double f = 1;
    if (kind != ValueKind::Magnitude) {
      const double theta = 2 * kPi * i / directionCount;
      f = kind == ValueKind::U ? std::cos(theta) : std::sin(theta);
    }
    sum = static_cast<int>(sum + f * cell.speedWeights[i]);
  }
  return static_cast<double>(sum) / weightSum;
}

double CurrentCellValue(const CurrentRecord& record, ValueKind kind, int row, int column) {
  if (row < 0 || row >= record.rows || column < 0 || column >= record.cols) return NAN;
  const size_t index = static_cast<size_t>(row) * record.cols + column;
  const double u = record.u[index];
  const double v = record.v[index];
  switch (kind) {
    case ValueKind::U:
      return u;
    case ValueKind::V:
      return v;
    case ValueKind::Magnitude:
      return std::sqrt(u * u + v * v);
    case ValueKind::Direction:
      return NormalizeDegrees(std::atan2(u, v) * kDegreesPerRadian);
    default:
      return NAN;
  }
}

double WindValueAt(const WindRecord& record, ValueKind kind, double lat, double lon) {
  const int rows = record.rows;
  const int cols = record.cols;
  if (rows <= 0 || cols <= 0 || record.cells.size() < static_cast<size_t>(rows) * cols) {
    return NAN;
  }
  const double row = rows * (0.5 - (90.0 / rows - lat) / 180);
  const double column = NormalizeDegrees(lon - 135.0 / cols + 0.25) * cols / 360;
  const WindCell* cells = record.cells.data();
  const int sectors = record.directionCount;
  return InterpolateBilinear(
      row, column, rows, cols, IsDirectionKind(kind), [cells, cols, kind, sectors](int r, int c) {
        return WindCellValue(cells[static_cast<size_t>(r) * cols + c], kind, sectors);
      });
}

double CurrentValueAt(const CurrentRecord& record, ValueKind kind, double lat, double lon) {
  const int rows = record.rows;
  const int cols = record.cols;
  const size_t count = static_cast<size_t>(rows) * cols;
  if (rows <= 0 || cols <= 0 || record.u.size() < count || record.v.size() < count) return NAN;
  const double row = (rows - 1) * (0.5 - lat / 160);
  const double column = NormalizeDegrees(lon) * cols / 360;
  return InterpolateBilinear(
      row, column, rows, cols, IsDirectionKind(kind),
      [&record, kind](int r, int c) { return CurrentCellValue(record, kind, r, c); });
}

namespace {
// Geometry and scaling of one scalar grid:
//   row    = (90 - lat) / rowDivisor - rowShift
//   column = N(lon - lonShift) / columnDivisor
//   value  = s * factor * extraFactor / divisor + offset   (s interpolated)
// Divisions by 2 stand for the halvings; both are exact, so every value comes
// out bit for bit as the formula it replaces. The factors 0.01, 0.001 and
// 0.002 are single-precision constants widened to double: the data was
// scaled with those.
struct GridLookupSpec {
  int rows;
  int width;
  double rowDivisor;
  double rowShift;
  double lonShift;
  double columnDivisor;
  double factor;
  double extraFactor;
  double divisor;
  double offset;
  const int16_t* (*grid)(const ZonalisDataStore& store, int month);
};

const GridLookupSpec kScalarGrids[DATA_TYPE_COUNT] = {
    {},  // wind: a record, not a grid
    {},  // current: a record, not a grid
    {90, 180, 2, 0.5, 1.5, 2, static_cast<double>(0.01f), 1, 1, 1000,
     [](const ZonalisDataStore& s, int m) { return &s.m_seaLevelPressure[m][0][0]; }},
    {180, 360, 1, 0.5, 0.5, 1, static_cast<double>(0.001f), 1, 1, 15,
     [](const ZonalisDataStore& s, int m) { return &s.m_seaTemperature[m][0][0]; }},
    {90, 180, 2, 0.5, 0.5, 2, 1, 1, 3, 0,
     [](const ZonalisDataStore& s, int m) { return &s.m_airTemperature[m][0][0]; }},
    {90, 180, 2, 0.5, 0.5, 2, static_cast<double>(0.001f), 12.5, 1, 0,
     [](const ZonalisDataStore& s, int m) { return &s.m_cloudCover[m][0][0]; }},
    {72, 144, 2.5, 0, 2, 2.5, static_cast<double>(0.002f), 1, 1, 0,
     [](const ZonalisDataStore& s, int m) { return &s.m_precipitation[m][0][0]; }},
    {180, 360, 1, 0, 0.5, 1, 0.5, 1, 1, 0,
     [](const ZonalisDataStore& s, int m) { return &s.m_relativeHumidity[m][0][0]; }},
    // Sea depth has no months and stores depth levels, not scaled values.
    {180, 360, 1, 0, 0.5, 1, 1, 1, 1, 0,
     [](const ZonalisDataStore& s, int) { return &s.m_seaDepth[0][0]; }},
};
}  // namespace

double ZonalisDataStore::LookupValue(ValueKind kind, int type, double lat, double lon,
                                     const wxDateTime* date) const {
  if (!IsValidDataType(type)) return NAN;
  if (kind != ValueKind::Magnitude && type != WIND_DATA && type != CURRENT_DATA) return NAN;

  int month = m_selectedMonth;
  if (date) {
    if (!date->IsValid()) return NAN;
    month = date->GetTm(wxDateTime::Local).mon;
  }
  if (!IsValidMonth(month)) return NAN;

  if (type == WIND_DATA) {
    const WindRecord* record = m_windRecords[month].get();
    return record ? WindValueAt(*record, kind, lat, lon) : NAN;
  }
  if (type == CURRENT_DATA) {
    const CurrentRecord* record = m_currentRecords[month].get();
    return record ? CurrentValueAt(*record, kind, lat, lon) : NAN;
  }

  const GridLookupSpec& spec = kScalarGrids[type];
  const double row = (90 - lat) / spec.rowDivisor - spec.rowShift;
  const double column = NormalizeDegrees(lon - spec.lonShift) / spec.columnDivisor;
  const double s = InterpolateGrid(row, column, spec.grid(*this, month), spec.width, spec.rows);
  if (type == SEADEPTH_DATA) return DepthFromLevel(s);
  return s * spec.factor * spec.extraFactor / spec.divisor + spec.offset;
}
