// The seven fixed-size scalar grids, each described once: its file, how the
// file stores a value, the progress step that loads it, and where its cells
// lie on the globe with the scaling back to base units. The loader, the
// look-ups and the tools all walk this table.
#ifndef ZONALIS_DATA_SCALAR_GRIDS_H
#define ZONALIS_DATA_SCALAR_GRIDS_H

#include <wx/intl.h>

#include "zonalis_types.h"

namespace zonalis {

// How a scalar grid file stores one value.
enum class ScalarFileValue { Int16LE, Int8, UInt8 };

constexpr int ScalarFileValueBytes(ScalarFileValue v) {
  return v == ScalarFileValue::Int16LE ? 2 : 1;
}

// Geometry and scaling of a grid:
//   row    = (90 - lat) / rowDivisor - rowShift
//   column = N(lon - lonShift) / columnDivisor
//   value  = s * factor * extraFactor / divisor + offset   (s interpolated)
// Divisions by 2 stand for the halvings and the unused terms are 1 or 0;
// all of these are exact, so every value comes out bit for bit as its own
// formula would give it. The factors 0.01, 0.001 and 0.002 are
// single-precision constants widened to double: the data was scaled with
// those.
struct ScalarGridSpec {
  int type;  // data type 2..8
  const char* fileName;
  const char* loadMessage;  // untranslated, shown while the file loads
  int progressValue;        // value shown while the file loads
  int rows;
  int cols;
  int months;  // 12, or 1 for sea depth
  ScalarFileValue fileValue;
  int missingCode;               // file value meaning "no data"
  int scale;                     // stored value = file value * scale
  const char* truncatedMessage;  // untranslated, logged when short
  double rowDivisor;
  double rowShift;
  double lonShift;
  double columnDivisor;
  double factor;
  double extraFactor;
  double divisor;
  double offset;
  int fileSize;  // bytes read; extra bytes are ignored

  // Latitude of row 0, longitude of column 0 and the spacing in degrees of
  // the cells, as the look-up places them.
  constexpr double FirstLatitude() const { return 90 - rowShift * rowDivisor; }
  constexpr double FirstLongitude() const { return lonShift; }
  constexpr double Step() const { return rowDivisor; }
  constexpr int Cells() const { return rows * cols; }
  // Values the store keeps: a whole-year average besides the months of a
  // monthly grid.
  constexpr int StoredValues() const { return Cells() * (months == 1 ? 1 : MONTH_SLOTS); }
};

constexpr ScalarGridSpec MakeScalarGridSpec(ScalarGridSpec s) {
  s.fileSize = s.rows * s.cols * s.months * ScalarFileValueBytes(s.fileValue);
  return s;
}

constexpr int SCALAR_GRID_COUNT = 7;
constexpr int FIRST_SCALAR_GRID = SEALEVELPRESSURE_DATA;

// In data-type order, from FIRST_SCALAR_GRID.
// clang-format off
inline constexpr ScalarGridSpec SCALAR_GRID_SPECS[SCALAR_GRID_COUNT] = {
  // type, file name, message while loading, progress, rows, cols, months, file value, missing, scale, message when short,
  //   rowDivisor, rowShift, lonShift, columnDivisor, factor, extraFactor, divisor, offset
  MakeScalarGridSpec({SEALEVELPRESSURE_DATA, "sealevelpressure", wxTRANSLATE("sea level presure"), 26, 90, 180, 12, ScalarFileValue::Int16LE, 0x7FFF, 1, wxTRANSLATE("slp file truncated"),
      2, 0.5, 1.5, 2, static_cast<double>(0.01f), 1, 1, 1000, 0}),  // mbar
  MakeScalarGridSpec({SEASURFACETEMPERATURE_DATA, "seasurfacetemperature", wxTRANSLATE("sea surface tempertature"), 27, 180, 360, 12, ScalarFileValue::Int8, -128, 200, wxTRANSLATE("sst file truncated"),
      1, 0.5, 0.5, 1, static_cast<double>(0.001f), 1, 1, 15, 0}),
  MakeScalarGridSpec({AIRTEMPERATURE_DATA, "airtemperature", wxTRANSLATE("air tempertature"), 28, 90, 180, 12, ScalarFileValue::Int8, -128, 1, wxTRANSLATE("at file truncated"),
      2, 0.5, 0.5, 2, 1, 1, 3, 0, 0}),
  MakeScalarGridSpec({CLOUDCOVER_DATA, "cloud", wxTRANSLATE("cloud cover"), 28, 90, 180, 12, ScalarFileValue::UInt8, 255, 40, wxTRANSLATE("cld file truncated"),
      2, 0.5, 0.5, 2, static_cast<double>(0.001f), 12.5, 1, 0, 0}),  // percent
  MakeScalarGridSpec({PRECIPITATION_DATA, "precipitation", wxTRANSLATE("precipitation"), 29, 72, 144, 12, ScalarFileValue::UInt8, 255, 100, wxTRANSLATE("precip file truncated"),
      2.5, 0, 2, 2.5, static_cast<double>(0.002f), 1, 1, 0, 0}),
  MakeScalarGridSpec({RELATIVEHUMIDITY_DATA, "relativehumidity", wxTRANSLATE("relative humidity"), 30, 180, 360, 12, ScalarFileValue::UInt8, 255, 1, wxTRANSLATE("relative humidity file truncated"),
      1, 0, 0.5, 1, 0.5, 1, 1, 0, 0}),  // percent
  MakeScalarGridSpec({SEADEPTH_DATA, "seadepth", wxTRANSLATE("sea depth"), 30, 180, 360, 1, ScalarFileValue::Int8, -128, 1, wxTRANSLATE("seadepth file truncated"),
      1, 0, 0.5, 1, 1, 1, 1, 0, 0}),  // depth level; no months
};
// clang-format on

constexpr bool IsScalarGridType(int type) {
  return type >= FIRST_SCALAR_GRID && type < FIRST_SCALAR_GRID + SCALAR_GRID_COUNT;
}
// The spec of a scalar grid type, which the caller has checked.
constexpr const ScalarGridSpec& ScalarGridOf(int type) {
  return SCALAR_GRID_SPECS[type - FIRST_SCALAR_GRID];
}
// The spec of a data type 2..8, null for any other.
inline const ScalarGridSpec* FindScalarGridSpec(int type) {
  return IsScalarGridType(type) ? &ScalarGridOf(type) : nullptr;
}

namespace zonalis_check {
constexpr bool ScalarGridsInTypeOrder() {
  for (int i = 0; i < SCALAR_GRID_COUNT; ++i)
    if (SCALAR_GRID_SPECS[i].type != FIRST_SCALAR_GRID + i) return false;
  return true;
}
static_assert(ScalarGridsInTypeOrder(), "scalar grids must be listed in data-type order");
}  // namespace zonalis_check

}  // namespace zonalis

#endif  // ZONALIS_DATA_SCALAR_GRIDS_H
