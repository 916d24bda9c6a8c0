// Which source grid points feed which wind cells: every point the cell
// whose box holds it, and a cell that holds no point (the target is finer
// than the source there) its nearest point, as long as that point is within
// half a source spacing of the cell's centre.
#ifndef ZONALIS_TOOLS_CONVERT_WIND_CELL_MAPPING_H
#define ZONALIS_TOOLS_CONVERT_WIND_CELL_MAPPING_H

#include <cstdint>
#include <string>
#include <vector>

#include "wind_counts.h"

namespace zonalis::convert {

struct WindSourcePair {
  uint32_t source;     // index into one time step, row-major latitude x longitude
  uint32_t cell : 31;  // index into the wind grid
  uint32_t first : 1;  // the point's first pair: counts it as one sample
};

// Pairs in source order (reads of a step stay sequential). Cells marked in
// excluded (may be empty) get none. lats and lons are the source axes in
// file order, in degrees, longitudes in any range.
std::vector<WindSourcePair> MapSourceToCells(const WindGridSpec& spec,
                                             const std::vector<double>& lats,
                                             const std::vector<double>& lons,
                                             const std::vector<uint8_t>& excluded);

// Cells that are mostly land by the embedded Natural Earth mask.
bool BuiltinLandCells(const WindGridSpec& spec, std::vector<uint8_t>* land, std::string* error);

// Cells that are mostly land by a netCDF land-sea mask (a land fraction or
// 0/1 flag on a latitude/longitude grid, first time step if it has several).
bool FileLandCells(const WindGridSpec& spec, const std::string& path, std::vector<uint8_t>* land,
                   std::string* error);

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WIND_CELL_MAPPING_H
