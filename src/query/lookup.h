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

// Stored value of a scalar grid that marks a missing value.
constexpr int16_t GRID_MISSING = 0x7FFF;

constexpr int DEPTH_LEVEL_COUNT = 40;
// Depth in metres of each level index stored in the sea-depth grid.
extern const double DepthLevels[DEPTH_LEVEL_COUNT];

// x brought into [0, 360). NaN stays NaN; infinities give NaN.
double NormalizeDegrees(double x);

// Linear interpolation that returns y0 (y1) exactly when x equals x0 (x1),
// so a position on a grid line never depends on the neighbour across it.
inline double InterpolateLinear(double x, double x0, double x1, double y0, double y1) {
  if (x == x0) return y0;
  if (x == x1) return y1;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// The same for compass angles: the second angle is taken on the side of the
// circle nearer the first, so 350 and 10 meet at 0, not at 180. The result
// may lie outside [0, 360); normalise once at the end.
inline double InterpolateAngle(double x, double x0, double x1, double y0, double y1) {
  if (y1 - y0 > 180) {
    y1 -= 360;
  } else if (y0 - y1 > 180) {
    y1 += 360;
  }
  return InterpolateLinear(x, x0, x1, y0, y1);
}

// Bilinear interpolation at a fractional (row, column) over a grid of `rows`
// rows and `width` columns whose values come from value(r, c). Columns wrap
// (the column after the last is column 0, at the coordinate c0 + 1); rows
// outside the grid count as missing. With `angles`, the values are compass
// degrees and the result is normalised.
template <typename ValueFn>
double InterpolateBilinear(double row, double column, int rows, int width, bool angles,
                           ValueFn value) {
  // Also rejects NaN; keeps the floor within int range.
  if (!(row >= 0 && row <= rows - 1) || !(column > -1e9 && column < 1e9) || width <= 0) {
    return NAN;
  }
  const double rowFloor = std::floor(row);
  const double columnFloor = std::floor(column);
  const int r0 = static_cast<int>(rowFloor);
  int c0 = static_cast<int>(columnFloor);
  // Rounding can put a normalised column a hair past the last one.
  if (c0 < 0 || c0 >= width) {
    c0 %= width;
    if (c0 < 0) c0 += width;
  }
  const int c1 = c0 + 1 == width ? 0 : c0 + 1;
  const int r1 = r0 + 1;

  const double v00 = value(r0, c0);
  const double v01 = value(r0, c1);
  // The row below the last exists only as a missing value, which the
  // exact-hit rule skips when the position lies on the last row.
  const double v10 = r1 < rows ? value(r1, c0) : NAN;
  const double v11 = r1 < rows ? value(r1, c1) : NAN;

  if (angles) {
    const double top = InterpolateAngle(column, columnFloor, columnFloor + 1, v00, v01);
    const double bottom = InterpolateAngle(column, columnFloor, columnFloor + 1, v10, v11);
    return NormalizeDegrees(InterpolateAngle(row, rowFloor, rowFloor + 1, top, bottom));
  }
  const double top = InterpolateLinear(column, columnFloor, columnFloor + 1, v00, v01);
  const double bottom = InterpolateLinear(column, columnFloor, columnFloor + 1, v10, v11);
  return InterpolateLinear(row, rowFloor, rowFloor + 1, top, bottom);
}

// Bilinear value of one month's int16 grid (row-major, `rows` x `width`);
// GRID_MISSING reads as NaN.
double InterpolateGrid(double row, double column, const int16_t* grid, int width, int rows);

// Depth in metres of a fractional level; below the table (or NaN) is 0 m,
// beyond it 10000 m.
double DepthFromLevel(double level);

// Value of one wind rose; directionCount is the record's sector count.
double WindCellValue(const WindCell& cell, ValueKind kind, int directionCount);
// Value of one current grid point; NaN for rows outside the record.
double CurrentCellValue(const CurrentRecord& record, ValueKind kind, int row, int column);

double WindValueAt(const WindRecord& record, ValueKind kind, double lat, double lon);
double CurrentValueAt(const CurrentRecord& record, ValueKind kind, double lat, double lon);

#endif  // ZONALIS_QUERY_LOOKUP_H
