// Synthetic tropical-cyclone track files and the El Nino index table.
#ifndef ZONALIS_TOOLS_CYCLONE_FILES_H
#define ZONALIS_TOOLS_CYCLONE_FILES_H

#include <string>
#include <vector>

#include "climate_model.h"
#include "grid_files.h"

namespace zonalis {

constexpr int kFirstStormYear = 1972;
constexpr int kLastStormYear = 2021;

struct CycloneFile {
  const char* name;
  Bytes bytes;
  int storms = 0;
  int points = 0;
};

// The six basin files, in basin order.
std::vector<CycloneFile> MakeCycloneFiles(const ClimateModel& model, uint64_t seed);

// "elnino_years.txt": a header line, then one line per year.
std::string MakeElNinoTable(uint64_t seed);

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_CYCLONE_FILES_H
