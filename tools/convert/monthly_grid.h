// The path every netCDF grid conversion takes: each time step read (a band
// of rows at a time when that is enough), converted to the target unit,
// land taken out, resampled onto the target grid, and the steps averaged
// per calendar month. Memory: one step of the source plus the target grids.
#ifndef ZONALIS_TOOLS_CONVERT_MONTHLY_GRID_H
#define ZONALIS_TOOLS_CONVERT_MONTHLY_GRID_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cf_units.h"
#include "grid_resample.h"
#include "netcdf_grid.h"

namespace zonalis::convert {

class Progress;

// What is done to each source value before resampling.
struct ValueTransform {
  UnitConversion unit;
  // Elevation to depth: only values below 0 (the sea) count, as -value.
  bool seaDepth = false;
};

// Reads FILE[:VAR] as a land/sea mask on the source's grid: true where the
// variable is non-zero (sea). VAR defaults to the file's only grid variable
// or one named "mask", "lsmask" or "land_sea_mask". False with *error when
// the grid differs from the source's.
bool LoadSeaMask(const std::string& argument, const NetcdfGrid& source, std::vector<uint8_t>* sea,
                 std::string* error);

// One step of grid's selected variable onto the resampler's target;
// progress (may be null) follows the bands of a large single grid.
bool ResampleStep(NetcdfGrid& grid, int step, const ValueTransform& transform,
                  const std::vector<uint8_t>* sea, GridResampler& resampler,
                  std::vector<float>* out, std::string* error, Progress* progress = nullptr);

// Every step, averaged per calendar month (months from MonthOfSteps) over
// the years where the target cell has a value. monthly[m] is the target grid
// of month m (NaN: no data). progress may be null.
// firstYear..lastYear (0, 0: all) chooses the years averaged. monthDone
// (may be empty) is called with a month as soon as its grid is final, so
// that the caller may encode it while the next steps are read; *monthly[m]
// then stays as it is.
bool MonthlyMeans(NetcdfGrid& grid, const ValueTransform& transform,
                  const std::vector<uint8_t>* sea, const TargetGrid& target, Progress* progress,
                  std::vector<std::vector<float>>* monthly, std::string* error, int firstYear = 0,
                  int lastYear = 0, const std::function<void(int month)>& monthDone = {});

// "1991-2020" or "2005" into a year range; false when it is neither.
bool ParseYears(const std::string& text, int* firstYear, int* lastYear);

// Chooses the unit conversion of the selected variable into quantity:
// `override` (what --units says) when given, else its units attribute.
bool ChooseUnit(const NetcdfGrid& grid, Quantity quantity, const std::string& override,
                UnitConversion* conversion, std::string* error);

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_MONTHLY_GRID_H
