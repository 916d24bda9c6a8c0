// zonalis-convert current: the twelve monthly current files from a netCDF
// climatology of eastward and northward surface current.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cf_units.h"
#include "convert_command.h"
#include "data/records.h"
#include "monthly_grid.h"
#include "netcdf_grid.h"

namespace zonalis::convert {

namespace {

// Turns one netCDF file with two current components into twelve binary files, one per calendar
// month. Run checks the arguments, opens the file once per component, settles variables and units,
// and has MonthlyMeans bring both components onto one target grid. ChooseDivisor then finds a
// scale for each month on its own, and the values follow a three-number header as signed bytes.
// The twelve outputs are filled first and committed together, and the summary lines are printed
// only after that.
const char kCommand[] = "current";

const char kUsage[] =
    "usage: zonalis-convert current FILE.nc [--u VAR --v VAR] [--step DEG]\n"
    "                               [--units UNIT] [--mask FILE.nc[:VAR]]\n"
    "                               [--years Y1-Y2] --out DIR\n"
    "\n"
    "Writes current01 ... current12 of a Zonalis data directory from a netCDF\n"
    "climatology of monthly mean eastward and northward surface current, such\n"
    "as the drifter-derived monthly current climatology: 12 monthly steps, or\n"
    "whole years of monthly values averaged per calendar month.\n"
    "\n"
    "The files hold rows from 80 N to 80 S and columns from 0 E, every DEG\n"
    "degrees (default 1; 160 and 360 must be whole multiples of it), in knots\n"
    "as signed bytes over a divisor: each month gets the largest divisor at\n"
    "which its fastest component still fits.\n"
    "\n"
    "Options:\n"
    "  --u VAR, --v VAR  the eastward and northward variables (default: by their\n"
    "                standard names, else u/v, ve/vn, uo/vo)\n"
    "  --step DEG    grid spacing in degrees (default 1)\n"
    "  --units UNIT  the unit both variables hold, whatever their attributes say\n"
    "  --mask FILE.nc[:VAR]  a land/sea mask on the same grid, non-zero at sea\n"
    "  --years Y1-Y2 average only these whole years of a longer monthly series\n"
    "  --out DIR     the data directory to write into\n";

// Largest divisor a 16-bit header can carry.
constexpr int kMaxDivisor = 65535;

// Used only for a component that --u or --v did not name. Run takes an empty result as "not found"
// and asks for the option.
std::string FindComponent(const NetcdfGrid& grid, bool east) {
  if (east)
    return grid.FindVariable({"surface_eastward_sea_water_velocity", "eastward_sea_water_velocity"},
                             {"u", "U", "ve", "uo", "ucur", "east_vel", "Ue"});
  return grid.FindVariable({"surface_northward_sea_water_velocity", "northward_sea_water_velocity"},
                           {"v", "V", "vn", "vo", "vcur", "north_vel", "Vn"});
}

// The largest divisor at which every component of the month still fits a
// signed byte (|b| <= 127, -128 being "no data").
int ChooseDivisor(const std::vector<float>& u, const std::vector<float>& v) {
  // Both components share one divisor, so the faster of the two sets it; NaN cells have no say. A
  // fastest component of 4.2 knots gives 127 / 4.2 = 30.2, so the divisor is 30 and 4.2 is stored
  // as 126.
  double fastest = 0;
  for (const auto* plane : {&u, &v})
    for (float x : *plane)
      if (!std::isnan(x)) fastest = std::fmax(fastest, std::fabs(x));
  // A month that is all zero or all NaN leaves nothing to scale, and dividing by zero must be
  // avoided.
  if (fastest == 0) return kMaxDivisor;
  const double divisor = std::floor(127.0 / fastest);
  // Above 127 knots the quotient falls below 1. The header holds a whole number and 0 could not be
  // divided by, so 1 is used and Run clamps what does not fit.
  if (divisor < 1) return 1;
  return divisor > kMaxDivisor ? kMaxDivisor : static_cast<int>(divisor);
}

// Low byte first whatever the machine's own order: 360 (0x168) goes out as 0x68, 0x01. Bits above
// the sixteenth are dropped, so callers keep value within 0 to 65535.
void PutU16(std::vector<unsigned char>* bytes, int value) {
  bytes->push_back(static_cast<unsigned char>(value & 0xFF));
  bytes->push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// main calls this with argv[0] being the command name, and answers --help itself beforehand.
// Faults in arguments, paths or DIR end with kExitUsage, faults in the data with kExitBadData.
int Run(int argc, char** argv) {
  std::string uVar, vVar, stepText, units, mask, yearsText;
  CommonArgs args;
  std::string error;
  if (!ParseArgs(argc, argv,
                 {{"--u", true, &uVar, nullptr},
                  {"--v", true, &vVar, nullptr},
                  {"--step", true, &stepText, nullptr},
                  {"--units", true, &units, nullptr},
                  {"--mask", true, &mask, nullptr},
                  {"--years", true, &yearsText, nullptr}},
                 &args, &error))
    return Fail(kCommand, kExitUsage, error + "\n\n" + kUsage);
  if (args.inputs.size() != 1)
    return Fail(kCommand, kExitUsage, std::string("needs one FILE.nc\n\n") + kUsage);
  double step = 1;
  if (!stepText.empty()) {
    char* end = nullptr;
    step = std::strtod(stepText.c_str(), &end);
    // The end pointer refuses empty or trailing text such as "1deg", and the negated comparison
    // refuses NaN along with zero and negative steps.
    if (end == stepText.c_str() || *end != '\0' || !(step > 0))
      return Fail(kCommand, kExitUsage, "--step needs a positive number of degrees");
  }
  // Rows include both 80 N and 80 S, hence the extra one; columns go round the globe and do not
  // repeat 0 E. A step of 0.25 gives 640 + 1 = 641 rows and 1440 columns.
  const double rowSpan = 160 / step, colSpan = 360 / step;
  const long rows = std::lround(rowSpan) + 1, cols = std::lround(colSpan);
  // The small tolerance lets through steps that binary fractions cannot hold exactly, while 0.3
  // (533.33 rows) is refused.
  if (std::fabs(rowSpan - std::round(rowSpan)) > 1e-6 ||
      std::fabs(colSpan - std::round(colSpan)) > 1e-6)
    return Fail(kCommand, kExitUsage,
                "--step " + stepText + " does not divide 160 and 360 degrees evenly");
  if (rows > CURRENT_MAX_ROWS || cols > CURRENT_MAX_COLS)
    return Fail(kCommand, kExitUsage,
                "--step " + stepText + " makes a grid larger than the plug-in reads (" +
                    std::to_string(CURRENT_MAX_COLS) + " columns at most)");
  // Without --years both stay 0 and are handed to MonthlyMeans like that.
  int firstYear = 0, lastYear = 0;
  if (!yearsText.empty() && !ParseYears(yearsText, &firstYear, &lastYear))
    return Fail(kCommand, kExitUsage, "--years needs a year or a range such as 1991-2020");
  const std::string& path = args.inputs[0];
  // Opening the file once up front separates an unreadable input (exit status 2) from one that is
  // readable but not a usable netCDF file (status 1).
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return Fail(kCommand, kExitUsage, "cannot read " + path);
  }
  if (!PrepareOutputDirectory(args.outDir, &error)) return Fail(kCommand, kExitUsage, error);

  // Two readers on the same file, one per component.
  NetcdfGrid uGrid, vGrid;
  if (!uGrid.Open(path, &error) || !vGrid.Open(path, &error))
    return Fail(kCommand, kExitBadData, error);
  if (uVar.empty()) uVar = FindComponent(uGrid, true);
  if (vVar.empty()) vVar = FindComponent(vGrid, false);
  if (uVar.empty() || vVar.empty())
    return Fail(kCommand, kExitBadData,
                path + ": no " + (uVar.empty() ? "eastward" : "northward") +
                    " current variable found; name it with " + (uVar.empty() ? "--u" : "--v"));
  if (!uGrid.Select(uVar, &error) || !vGrid.Select(vVar, &error))
    return Fail(kCommand, kExitBadData, error);
  // The sea mask is loaded against uGrid and then applied to both components, so the two must have
  // the same shape. The equal step count keeps their monthly means built from series of the same
  // length.
  if (uGrid.rows() != vGrid.rows() || uGrid.columns() != vGrid.columns() ||
      uGrid.timeSteps() != vGrid.timeSteps())
    return Fail(kCommand, kExitBadData,
                path + ": variables \"" + uVar + "\" and \"" + vVar + "\" are not on one grid");
  ValueTransform uTransform, vTransform;
  if (!ChooseUnit(uGrid, Quantity::kSpeed, units, &uTransform.unit, &error) ||
      !ChooseUnit(vGrid, Quantity::kSpeed, units, &vTransform.unit, &error))
    return Fail(kCommand, kExitBadData, error);
  std::vector<uint8_t> sea;
  if (!mask.empty() && !LoadSeaMask(mask, uGrid, &sea, &error))
    return Fail(kCommand, kExitBadData, error);
  const std::vector<uint8_t>* seaMask = sea.empty() ? nullptr : &sea;

  TargetGrid target;
  target.rows = static_cast<int>(rows);
  target.cols = static_cast<int>(cols);
  // Row 0 lies at 80 N and rows run south, although latStep is positive.
  target.firstLat = 80;
  target.latStep = step;
  target.firstLon = 0;
  target.lonStep = step;
  std::vector<std::vector<float>> u, v;
  {
    // Only the first of the two passes reports progress; the second is given nullptr. The block
    // ends the Progress object before any file is written.
    Progress progress(kCommand, path);
    if (!MonthlyMeans(uGrid, uTransform, seaMask, target, &progress, &u, &error, firstYear,
                      lastYear) ||
        !MonthlyMeans(vGrid, vTransform, seaMask, target, nullptr, &v, &error, firstYear, lastYear))
      return Fail(kCommand, kExitBadData, error);
  }

  // The files stay uncommitted in this list until the last month is written, so a failure in any
  // month returns before CommitAll has been called.
  std::vector<std::unique_ptr<OutputFile>> files;
  std::vector<std::string> summaries;
  const size_t cells = static_cast<size_t>(rows) * cols;
  for (int m = 0; m < 12; ++m) {
    const int divisor = ChooseDivisor(u[m], v[m]);
    std::vector<unsigned char> bytes;
    // Three 16-bit header numbers, then one byte per cell for each component: 161 x 360 cells make
    // 6 + 115920 bytes.
    bytes.reserve(6 + 2 * cells);
    PutU16(&bytes, static_cast<int>(rows));
    PutU16(&bytes, static_cast<int>(cols));
    PutU16(&bytes, divisor);
    long long withData = 0, clamped = 0;
    // The whole eastward plane comes first, then the whole northward one; the components are not
    // interleaved.
    for (const auto* plane : {&u[m], &v[m]}) {
      for (float x : *plane) {
        // NaN keeps this code. Real values are held to -127 and above, so they can never be
        // mistaken for it.
        int b = -128;
        if (!std::isnan(x)) {
          ++withData;
          // With divisor 30, a component of -1.26 knots becomes -37.8, is rounded to -38 and is
          // stored as 0xDA.
          const double scaled = std::round(x * divisor);
          // The chosen divisor keeps values within 127 by itself, so this counts something only
          // when the divisor had to be raised to 1.
          if (std::fabs(scaled) > 127) ++clamped;
          b = static_cast<int>(std::fmin(std::fmax(scaled, -127), 127));
        }
        bytes.push_back(static_cast<unsigned char>(b & 0xFF));
      }
    }
    char name[16];
    std::snprintf(name, sizeof name, "current%02d", m + 1);
    files.push_back(std::make_unique<OutputFile>(args.outDir, name));
    if (!files.back()->Open(&error)) return Fail(kCommand, kExitUsage, error);
    if (std::fwrite(bytes.data(), 1, bytes.size(), files.back()->stream()) != bytes.size())
      return Fail(kCommand, kExitBadData, "write failed: " + files.back()->finalPath());
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "%s: current from %s:%s,%s, %ld x %ld, divisor %d, %lld of %lld values with "
                  "data, %lld clamped",
                  files.back()->finalPath().c_str(), path.c_str(), uVar.c_str(), vVar.c_str(), rows,
                  cols, divisor, withData, static_cast<long long>(2 * cells), clamped);
    // Kept back until the commit has succeeded, so no line announces a file that was not put in
    // place.
    summaries.push_back(summary);
  }
  std::vector<OutputFile*> all;
  for (auto& file : files) all.push_back(file.get());
  if (!CommitAll(all, &error)) return Fail(kCommand, kExitBadData, error);
  for (const std::string& summary : summaries) std::printf("%s\n", summary.c_str());
  return kExitOk;
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(current, "current", 21,
                           "the twelve monthly current files from a netCDF current climatology",
                           kUsage, Run)

}  // namespace zonalis::convert
