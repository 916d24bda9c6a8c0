// Byte images of the wind, current and scalar grid files, in the exact
// little-endian layouts the loaders read.
#ifndef ZONALIS_TOOLS_GRID_FILES_H
#define ZONALIS_TOOLS_GRID_FILES_H

#include <cstdint>
#include <vector>

#include "climate_model.h"

namespace zonalis {

using Bytes = std::vector<uint8_t>;

// One month of wind roses: 180 x 360 one-degree cells, rows from the south
// pole northwards, with `sectors` direction sectors (1..64).
Bytes MakeWindFile(const ClimateModel& model, int month, int sectors);

// One month of currents on a 1/3-degree grid from 80 N to 80 S.
Bytes MakeCurrentFile(const ClimateModel& model, int month);

// The seven scalar grid files, by their file names.
struct ScalarFile {
  const char* name;
  Bytes bytes;
};
std::vector<ScalarFile> MakeScalarFiles(const ClimateModel& model);

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_GRID_FILES_H
