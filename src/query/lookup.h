// The arithmetic behind every value read out of the loaded statistics:
// degree normalisation, the linear and bilinear interpolation shared by all
// grids, and the per-cell values of wind roses and currents. Nothing here
// allocates or keeps state; the renderers call it once per sample.
#ifndef ZONALIS_QUERY_LOOKUP_H
#define ZONALIS_QUERY_LOOKUP_H

#include <cmath>
#include <cstdint>

#include "data/records.h"
#include "zonalis_types.h"

namespace zonalis {

constexpr int DEPTH_LEVEL_COUNT = 40;
// Depth in metres of each level index stored in the sea-depth grid.
extern const double DepthLevels[DEPTH_LEVEL_COUNT];

// Far-out, infinite and NaN inputs of NormalizeDegrees.
double NormalizeDegreesFar(double x);

// x brought into [0, 360). NaN stays NaN; infinities give NaN. Inline: every
// look-up normalises a longitude.
inline double NormalizeDegrees(double x) {
  if (x >= -360 && x < 720) {
    const double r = x < 0 ? x + 360 : (x >= 360 ? x - 360 : x);
    // A tiny negative value plus 360 rounds to 360 itself.
    return r >= 360 ? r - 360 : r;
  }
  return NormalizeDegreesFar(x);
}

// Linear interpolation that returns y0 (y1) exactly when x equals x0 (x1),
// so a position on a grid line never depends on the neighbour across it.
inline double InterpolateLinear(double x, double x0, double x1, double y0, double y1) {
  if (x == x0) return y0;
  if (x == x1) return y1;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// InterpolateLinear between grid neighbours: x0 = floor(x) and x1 = x0 + 1.
// x never reaches x1 then, and the division by x1 - x0 = 1 is exact, so
// both are left out.
inline double InterpolateUnit(double x, double x0, double y0, double y1) {
  if (x == x0) return y0;
  return y0 + (x - x0) * (y1 - y0);
}

// The same for compass angles: the second angle is taken on the side of the
// circle nearer the first, so 350 and 10 meet at 0, not at 180. The result
// may lie outside [0, 360); normalise once at the end.
inline double InterpolateAngle(double x, double x0, double y0, double y1) {
  if (y1 - y0 > 180) {
    y1 -= 360;
  } else if (y0 - y1 > 180) {
    y1 += 360;
  }
  return InterpolateUnit(x, x0, y0, y1);
}

}  // namespace zonalis

// Always inlined: the callers pass constant sizes and flags, and the hot
// loops of the renderers depend on those folding away.
#if defined(__GNUC__)
#define ZONALIS_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ZONALIS_ALWAYS_INLINE inline
#endif

namespace zonalis {

// The four neighbours of a fractional (row, column) in a grid of `rows` rows
// and `width` columns. Columns wrap: the column after the last is column 0,
// still at the coordinate c0 + 1. The row below the last does not exist;
// it reads as missing, which the exact-hit rule skips for a position on the
// last row.
struct GridNeighbours {
  double rowFloor;
  double columnFloor;
  int r0;
  int c0;
  int c1;
  bool hasRowBelow;
};

// False when no value can come out: the row lies outside the grid (its
// neighbour row would be missing) or the position is not a number.
ZONALIS_ALWAYS_INLINE bool FindGridNeighbours(double row, double column, int rows, int width,
                                              GridNeighbours& n) {
  // Also rejects NaN. Rows are then not negative, so truncation is the floor.
  if (!(row >= 0 && row <= rows - 1) || width <= 0) return false;
  n.r0 = static_cast<int>(row);
  n.rowFloor = n.r0;
  if (column >= 0 && column < width) {
    n.c0 = static_cast<int>(column);
    n.columnFloor = n.c0;
  } else {
    // Columns off the grid wrap; also rejects NaN and keeps the floor
    // within int range.
    if (!(column > -1e9 && column < 1e9)) return false;
    n.columnFloor = std::floor(column);
    n.c0 = static_cast<int>(n.columnFloor) % width;
    if (n.c0 < 0) n.c0 += width;
  }
  n.c1 = n.c0 + 1 == width ? 0 : n.c0 + 1;
  n.hasRowBelow = n.r0 + 1 < rows;
  return true;
}

// Along the columns first, then between the two rows. With `angles`, the
// values are compass degrees and the result is normalised.
ZONALIS_ALWAYS_INLINE double CombineNeighbours(const GridNeighbours& n, double row, double column,
                                               double v00, double v01, double v10, double v11,
                                               bool angles) {
  if (angles) {
    const double top = InterpolateAngle(column, n.columnFloor, v00, v01);
    const double bottom = InterpolateAngle(column, n.columnFloor, v10, v11);
    return NormalizeDegrees(InterpolateAngle(row, n.rowFloor, top, bottom));
  }
  const double top = InterpolateUnit(column, n.columnFloor, v00, v01);
  const double bottom = InterpolateUnit(column, n.columnFloor, v10, v11);
  return InterpolateUnit(row, n.rowFloor, top, bottom);
}

// Bilinear interpolation over a grid whose values come from value(r, c),
// NaN for missing.
template <typename ValueFn>
ZONALIS_ALWAYS_INLINE double InterpolateBilinear(double row, double column, int rows, int width,
                                                 bool angles, ValueFn value) {
  GridNeighbours n;
  if (!FindGridNeighbours(row, column, rows, width, n)) return NAN;
  const double v00 = value(n.r0, n.c0);
  const double v01 = value(n.r0, n.c1);
  const double v10 = n.hasRowBelow ? value(n.r0 + 1, n.c0) : NAN;
  const double v11 = n.hasRowBelow ? value(n.r0 + 1, n.c1) : NAN;
  return CombineNeighbours(n, row, column, v00, v01, v10, v11, angles);
}

// Bilinear value of one month's int16 grid (row-major, `rows` x `width`);
// GRID_MISSING reads as NaN.
ZONALIS_ALWAYS_INLINE double InterpolateGrid(double row, double column, const int16_t* grid,
                                             int width, int rows) {
  GridNeighbours n;
  if (!FindGridNeighbours(row, column, rows, width, n)) return NAN;
  const int16_t* top = grid + n.r0 * width;
  const int16_t s00 = top[n.c0];
  const int16_t s01 = top[n.c1];
  const int16_t s10 = n.hasRowBelow ? top[width + n.c0] : GRID_MISSING;
  const int16_t s11 = n.hasRowBelow ? top[width + n.c1] : GRID_MISSING;
  // The usual case, four values present: with every value finite, the
  // exact-hit rule gives what the plain formula gives (y0 + 0 * (y1 - y0)
  // is y0), so its tests can go.
  if ((s00 != GRID_MISSING) & (s01 != GRID_MISSING) & (s10 != GRID_MISSING) &
      (s11 != GRID_MISSING)) {
    const double fc = column - n.columnFloor;
    const double top = s00 + fc * (s01 - s00);
    const double bottom = s10 + fc * (s11 - s10);
    return top + (row - n.rowFloor) * (bottom - top);
  }
  auto value = [](int16_t s) { return s == GRID_MISSING ? NAN : static_cast<double>(s); };
  return CombineNeighbours(n, row, column, value(s00), value(s01), value(s10), value(s11), false);
}

// Depth in metres of a fractional level; below the table (or NaN) is 0 m,
// beyond it 10000 m.
double DepthFromLevel(double level);

// Value of one wind rose; directionCount is the record's sector count.
double WindCellValue(const WindCell& cell, ValueKind kind, int directionCount);
// U and V of `count` roses of directionCount sectors each, exactly as
// WindCellValue gives them (NaN where it gives NaN), the roses' running
// sums side by side so that their chains of conversions overlap: for
// callers that judge many roses (the wind converter).
void WindCellComponents(const WindCell* cells, int count, int directionCount, double* u, double* v);
// Value of one current grid point; NaN for rows outside the record.
double CurrentCellValue(const CurrentRecord& record, ValueKind kind, int row, int column);

double WindValueAt(const WindRecord& record, ValueKind kind, double lat, double lon);
double CurrentValueAt(const CurrentRecord& record, ValueKind kind, double lat, double lon);
// CurrentValueAt's speeds at count longitudes of one latitude.
void CurrentSpeedRow(const CurrentRecord& record, double lat, const double* lons, int count,
                     double* out);

}  // namespace zonalis

#endif  // ZONALIS_QUERY_LOOKUP_H
