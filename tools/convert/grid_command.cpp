// zonalis-convert grid: one of the seven scalar grid files from a netCDF
// climatology.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cf_units.h"
#include "convert_command.h"
#include "data/loaders.h"
#include "monthly_grid.h"
#include "netcdf_grid.h"
#include "query/lookup.h"
#include "zonalis_types.h"

namespace zonalis::convert {

namespace {

// Writes one scalar grid file, chosen by name from kProducts, out of a netCDF variable. The
// product row gives cell positions and scaling, the plug-in's own ScalarGridSpec gives size, value
// type and file name, and Run brings the two together. Values are resampled into months of floats,
// Encode turns each month into its slice of one byte buffer, and the buffer is written and
// committed in one go. Months finished early are encoded on a single helper thread while reading
// goes on, the others in parallel afterwards.
const char kCommand[] = "grid";

// Where the plug-in's lookup reads each stored value and what one unit of
// the file value means: physical = base + fileValue / perUnit. Cell centres
// are the lookup's row and column formulas solved for integer rows/columns.
struct GridProduct {
  // FindProduct compares it exactly, upper and lower case included.
  const char* name;  // configuration name, as typed
  // Key for FindScalarGridSpec, and the test for the Depth product.
  int type;
  Quantity quantity;
  // Degrees, with rows running south from firstLat although latStep is positive. The number of
  // rows and columns comes from the ScalarGridSpec, so the two have to describe the same grid.
  double firstLat, latStep, firstLon, lonStep;
  // Sea surface temperature has base 15 and 5 units per degree: 20.4 is stored as (20.4 - 15) x 5
  // = 27. Depth does not use them, as it stores a level number.
  double base, perUnit;
  // Unused places here and in variables are nullptr, which DefaultVariable skips.
  const char* standardNames[3];
  const char* variables[3];  // the usual source's variable names
  const char* source;        // for --help and messages
};

// clang-format off
const GridProduct kProducts[] = {
  {"SeaLevelPressure", SEALEVELPRESSURE_DATA, Quantity::kPressure, 89, 2, 1.5, 2, 1000, 100,
   {"air_pressure_at_mean_sea_level", "air_pressure_at_sea_level", nullptr}, {"slp", "msl", "prmsl"},
   "NCEP/NCAR Reanalysis 1 slp.mon.ltm"},
  {"SeaSurfaceTemperature", SEASURFACETEMPERATURE_DATA, Quantity::kTemperature, 89.5, 1, 0.5, 1, 15, 5,
   {"sea_surface_temperature", "sea_surface_foundation_temperature", nullptr}, {"sst", "analysed_sst", nullptr},
   "NOAA OISST v2 sst.mon.ltm"},
  {"AirTemperature", AIRTEMPERATURE_DATA, Quantity::kTemperature, 89, 2, 0.5, 2, 0, 3,
   {"air_temperature", nullptr, nullptr}, {"air", "t2m", "tas"},
   "NCEP/NCAR Reanalysis 1 air.mon.ltm"},
  {"CloudCover", CLOUDCOVER_DATA, Quantity::kPercent, 89, 2, 0.5, 2, 0, 2,
   {"cloud_area_fraction", nullptr, nullptr}, {"cldc", "tcc", "clt"},
   "ICOADS 2-degree cldc"},
  {"Precipitation", PRECIPITATION_DATA, Quantity::kPrecipitation, 90, 2.5, 2, 2.5, 0, 5,
   {"lwe_precipitation_rate", "precipitation_flux", nullptr}, {"precip", "pr", "tp"},
   "GPCP v2.3 precip.mon.ltm"},
  {"RelativeHumidity", RELATIVEHUMIDITY_DATA, Quantity::kPercent, 90, 1, 0.5, 1, 0, 2,
   {"relative_humidity", nullptr, nullptr}, {"rhum", "hurs", "rh"},
   "NCEP/NCAR Reanalysis 1 rhum.mon.ltm"},
  {"Depth", SEADEPTH_DATA, Quantity::kLength, 90, 1, 0.5, 1, 0, 1,
   {"height_above_mean_sea_level", "altitude", "height_above_reference_ellipsoid"},
   {"z", "elevation", "topo"},
   "ETOPO 2022 elevation z"},
};
// clang-format on

const char kUsage[] =
    "usage: zonalis-convert grid NAME FILE.nc [--var VAR] [--units UNIT]\n"
    "                            [--mask FILE.nc[:VAR]] [--years Y1-Y2] --out DIR\n"
    "\n"
    "Writes one scalar grid file of a Zonalis data directory from a netCDF\n"
    "climatology on a latitude/longitude grid. NAME is one of:\n"
    "  SeaLevelPressure       sealevelpressure        (NCEP/NCAR Reanalysis 1 slp.mon.ltm)\n"
    "  SeaSurfaceTemperature  seasurfacetemperature   (NOAA OISST v2 sst.mon.ltm + lsmask)\n"
    "  AirTemperature         airtemperature          (NCEP/NCAR Reanalysis 1 air.mon.ltm)\n"
    "  CloudCover             cloud                   (ICOADS 2-degree cldc)\n"
    "  Precipitation          precipitation           (GPCP v2.3 precip.mon.ltm)\n"
    "  RelativeHumidity       relativehumidity        (NCEP/NCAR Reanalysis 1 rhum.mon.ltm)\n"
    "  Depth                  seadepth                (ETOPO 2022 elevation z)\n"
    "\n"
    "The time axis is 12 months (a long-term mean or a climatological month\n"
    "axis) or whole years of monthly values, averaged per calendar month.\n"
    "Depth reads a single grid of elevation in metres, negative below the sea.\n"
    "Values are converted by the variable's units attribute (K, Pa, okta,\n"
    "fraction, kg m-2 s-1 ... are understood); --units says what a file without\n"
    "a known unit holds.\n"
    "\n"
    "Options:\n"
    "  --var VAR     the variable (default: the usual source's, or the only grid)\n"
    "  --units UNIT  the unit the variable holds, whatever its attribute says\n"
    "  --mask FILE.nc[:VAR]  a land/sea mask on the same grid, non-zero at sea;\n"
    "                land is left out before sampling (SeaSurfaceTemperature)\n"
    "  --years Y1-Y2 average only these whole years of a longer monthly series\n"
    "                (one that ends part way through a year, say)\n"
    "  --out DIR     the data directory to write into\n";

// Returns a pointer into the static table, or nullptr for an unknown name.
const GridProduct* FindProduct(const std::string& name) {
  for (const GridProduct& product : kProducts)
    if (name == product.name) return &product;
  return nullptr;
}

// Goes from the known standard and variable names to the only grid in the file. It never guesses
// between several: it returns an empty string with *error set, and the message lists the choices.
std::string DefaultVariable(const NetcdfGrid& grid, const GridProduct& product,
                            std::string* error) {
  std::vector<std::string> standard, names;
  for (const char* s : product.standardNames)
    if (s) standard.push_back(s);
  for (const char* s : product.variables)
    if (s) names.push_back(s);
  std::string var = grid.FindVariable(standard, names);
  if (!var.empty()) return var;
  const std::vector<std::string> grids = grid.GridVariables();
  if (grids.size() == 1) return grids[0];
  if (grids.empty()) {
    *error = grid.path() + ": no variable on a latitude/longitude grid";
  } else {
    std::string list;
    for (const std::string& g : grids) list += (list.empty() ? "" : ", ") + g;
    *error = grid.path() + ": several grid variables (" + list + "); choose one with --var";
  }
  return "";
}

// Gives the index of the closest entry in DepthLevels, not a depth. On a tie the lower index
// stays, because only a strictly smaller distance replaces it. NaN must be kept out by the caller,
// as Encode does.
int NearestDepthLevel(double depth) {
  int best = 0;
  for (int i = 1; i < DEPTH_LEVEL_COUNT; ++i)
    if (std::fabs(DepthLevels[i] - depth) < std::fabs(DepthLevels[best] - depth)) best = i;
  return best;
}

// There is one of these for each month, so threads encoding different months do not share a
// counter.
struct EncodeCounts {
  long long withData = 0;
  long long clamped = 0;
};

// Writes the file values of one grid of physical values at out, which has
// room for them; returns the end.
unsigned char* Encode(const GridProduct& product, const ScalarGridSpec& spec,
                      const std::vector<float>& values, unsigned char* out, EncodeCounts* counts) {
  // Each range leaves one value of its type unused: 32767 for 16 bits, -128 for signed bytes and
  // 255 for the rest.
  double low, high;
  switch (spec.fileValue) {
    case ScalarFileValue::Int16LE:
      low = -32768, high = 32766;
      break;
    case ScalarFileValue::Int8:
      low = -127, high = 127;
      break;
    default:
      low = 0, high = 254;
      break;
  }
  const bool wide = spec.fileValue == ScalarFileValue::Int16LE;
  const bool depth = product.type == SEADEPTH_DATA;
  const int missingCode = spec.missingCode;
  const double base = product.base, perUnit = product.perUnit;
  // Local counts: the output bytes may alias anything, so counters behind a
  // pointer would be reloaded and stored for every value.
  long long withData = 0, clamped = 0;
  // Only NaN differs from itself, so v == v picks out the cells with data; the others keep the
  // missing code.
  for (float v : values) {
    int f = missingCode;
    if (v == v) {
      ++withData;
      if (depth) {
        f = NearestDepthLevel(v);
      } else {
        // Rounded to nearest, halves away from zero, after clamping.
        double x = (v - base) * perUnit;
        // Counts values whose rounded result would leave the range. With a top of 254, 254.4 still
        // rounds to 254 and is not counted, while 254.5 is. The single | evaluates both sides
        // without a branch.
        clamped += (x < low - 0.5) | (x >= high + 0.5);
        // Clamping has to come before the cast, since converting a double that an int cannot hold
        // is undefined.
        x = x < low ? low : (x > high ? high : x);
        // The cast cuts towards zero, so half a unit is added away from zero first: -37.8 becomes
        // -38.3 and then -38.
        f = static_cast<int>(x + (x < 0 ? -0.5 : 0.5));
      }
    }
    *out++ = static_cast<unsigned char>(f & 0xFF);
    // Low byte first: in a two-byte grid 1325 goes out as 0x2D, 0x05.
    if (wide) *out++ = static_cast<unsigned char>((f >> 8) & 0xFF);
  }
  counts->withData += withData;
  counts->clamped += clamped;
  return out;
}

// Takes NAME and FILE.nc in that order. The objects the threads use are declared before the thread
// holders, so every early return joins the threads while their data still exists.
int Run(int argc, char** argv) {
  std::string var, units, mask, yearsText;
  CommonArgs args;
  std::string error;
  if (!ParseArgs(argc, argv,
                 {{"--var", true, &var, nullptr},
                  {"--units", true, &units, nullptr},
                  {"--mask", true, &mask, nullptr},
                  {"--years", true, &yearsText, nullptr}},
                 &args, &error))
    return Fail(kCommand, kExitUsage, error + "\n\n" + kUsage);
  if (args.inputs.size() != 2)
    return Fail(kCommand, kExitUsage, std::string("needs NAME and FILE.nc\n\n") + kUsage);
  const GridProduct* product = FindProduct(args.inputs[0]);
  if (!product)
    return Fail(kCommand, kExitUsage, "unknown grid \"" + args.inputs[0] + "\"\n\n" + kUsage);
  // The result is dereferenced at once, so a type added to kProducts needs a ScalarGridSpec as
  // well.
  const ScalarGridSpec& spec = *FindScalarGridSpec(product->type);
  int firstYear = 0, lastYear = 0;
  if (!yearsText.empty() && !ParseYears(yearsText, &firstYear, &lastYear))
    return Fail(kCommand, kExitUsage, "--years needs a year or a range such as 1991-2020");
  const std::string& path = args.inputs[1];
  // An unreadable path ends here with status 2, while a readable file that Open rejects ends with
  // status 1.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return Fail(kCommand, kExitUsage, "cannot read " + path);
  }
  if (!PrepareOutputDirectory(args.outDir, &error)) return Fail(kCommand, kExitUsage, error);

  NetcdfGrid grid;
  if (!grid.Open(path, &error)) return Fail(kCommand, kExitBadData, error);
  // A name given with --var goes straight to Select, which has to accept it; the default search is
  // then skipped.
  if (var.empty()) var = DefaultVariable(grid, *product, &error);
  if (var.empty()) return Fail(kCommand, kExitBadData, error);
  if (!grid.Select(var, &error)) return Fail(kCommand, kExitBadData, error);
  ValueTransform transform;
  if (!ChooseUnit(grid, product->quantity, units, &transform.unit, &error))
    return Fail(kCommand, kExitBadData, error);
  // Set for Depth alone, whose input is elevation, negative below the sea, and not depth.
  transform.seaDepth = product->type == SEADEPTH_DATA;
  std::vector<uint8_t> sea;
  if (!mask.empty() && !LoadSeaMask(mask, grid, &sea, &error))
    return Fail(kCommand, kExitBadData, error);

  TargetGrid target;
  target.rows = spec.rows;
  target.cols = spec.cols;
  target.firstLat = product->firstLat;
  target.latStep = product->latStep;
  target.firstLon = product->firstLon;
  target.lonStep = product->lonStep;

  // The output is opened first: a directory that cannot take it fails
  // before the reading, not after.
  OutputFile out(args.outDir, spec.fileName);
  if (!out.Open(&error)) return Fail(kCommand, kExitUsage, error);
  const size_t cells = static_cast<size_t>(spec.rows) * spec.cols;
  const size_t valueBytes = spec.fileValue == ScalarFileValue::Int16LE ? 2 : 1;
  // May be larger than the data while it is being filled; it is cut to the exact length before
  // writing.
  std::vector<unsigned char> bytes(
      std::max(static_cast<size_t>(spec.fileSize), spec.months * cells * valueBytes));
  std::vector<EncodeCounts> monthCounts(spec.months);
  std::vector<std::vector<float>> months;
  // The months side by side, each into its own part of the file. Months
  // final before the others are encoded, one after another, on one thread
  // of their own while the next steps are read (a thread started for each
  // would hold up the reading more than the encoding does); the rest are
  // encoded side by side at the end.
  std::vector<char> encoded(spec.months, 0);
  // Works on months[m], its own slice of bytes and its own counts, so different months can run at
  // once without a lock. With 180 x 360 cells of one byte, month 2 starts at byte 129600.
  auto encode = [&](int m) {
    Encode(*product, spec, months[m], bytes.data() + m * cells * valueBytes, &monthCounts[m]);
  };
  // Holds the helper thread and its queue. The mutex guards queue and closed; thread is handled by
  // the reading side alone.
  struct EarlyEncoder {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<int> queue;
    bool closed = false;
    std::thread thread;
    void Close() {
      // Makes a second call harmless, as when the destructor runs after the explicit Close, and
      // covers runs that never started the thread.
      if (!thread.joinable()) return;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so that the helper cannot test its condition, miss the change and
        // then sleep through the notification.
        closed = true;
      }
      ready.notify_one();
      thread.join();
    }
    // Joins on early returns too; destroying a std::thread that is still joinable would terminate
    // the program.
    ~EarlyEncoder() { Close(); }
  } early;
  std::vector<std::thread> encoders;
  // Does the same for the final encoders if the function is left before their normal join, for
  // example when starting a further thread throws. Threads already joined are skipped.
  struct JoinAll {
    std::vector<std::thread>* threads;
    ~JoinAll() {
      for (std::thread& t : *threads)
        if (t.joinable()) t.join();
    }
  } joinAll{&encoders};
  {
    Progress progress(kCommand, path);
    if (spec.months == 1) {
      // A single grid has no months to average, so a file with several time steps is refused, not
      // reduced to its first one.
      if (grid.timeSteps() != 1)
        return Fail(kCommand, kExitBadData,
                    path + ": variable \"" + var + "\": has " + std::to_string(grid.timeSteps()) +
                        " time steps; " + product->name + " needs a single grid");
      GridResampler resampler(grid.latitudes(), grid.longitudes(), target);
      months.resize(1);
      // This path leaves encoded[0] at 0, so the one grid is encoded by the loop after the block.
      if (!ResampleStep(grid, 0, transform, sea.empty() ? nullptr : &sea, resampler, &months[0],
                        &error, &progress))
        return Fail(kCommand, kExitBadData, error);
    } else {
      // Passed to MonthlyMeans, to be called when a month is final. The helper may read months[m]
      // from then on, so that month must not be changed or moved afterwards.
      auto monthDone = [&](int m) {
        // Means handed over, not finished; it keeps the loop after the block from encoding the
        // month a second time.
        encoded[m] = 1;
        // The thread starts with the first early month, so a run without any does not pay for one.
        if (!early.thread.joinable()) {
          early.thread = std::thread([&] {
            std::unique_lock<std::mutex> lock(early.mutex);
            for (;;) {
              early.ready.wait(lock, [&] { return early.closed || !early.queue.empty(); });
              // The wait ends with an empty queue only after closing. Months still queued at that
              // point are encoded first, so Close never drops work.
              if (early.queue.empty()) return;
              const int month = early.queue.front();
              early.queue.erase(early.queue.begin());
              // The lock is released while encoding; otherwise monthDone would wait for it and
              // hold up the reading.
              lock.unlock();
              encode(month);
              lock.lock();
            }
          });
        }
        {
          std::lock_guard<std::mutex> lock(early.mutex);
          early.queue.push_back(m);
        }
        early.ready.notify_one();
      };
      // On failure the return runs early's destructor, which lets queued months finish before the
      // buffers are freed.
      if (!MonthlyMeans(grid, transform, sea.empty() ? nullptr : &sea, target, &progress, &months,
                        &error, firstYear, lastYear, monthDone))
        return Fail(kCommand, kExitBadData, error);
    }
  }
  for (int m = 0; m < static_cast<int>(months.size()); ++m)
    if (!encoded[m]) encoders.emplace_back(encode, m);
  // Both the helper and the encoders must have ended before the counts are added up and the buffer
  // is written.
  early.Close();
  for (std::thread& t : encoders) t.join();
  EncodeCounts counts;
  for (const EncodeCounts& c : monthCounts) {
    counts.withData += c.withData;
    counts.clamped += c.clamped;
  }
  bytes.resize(months.size() * cells * valueBytes);
  // Commit runs only if every byte was accepted. An error text that is still empty therefore means
  // the write itself fell short, and the message is made up here.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size() ||
      !out.Commit(&error))
    return Fail(kCommand, kExitBadData, error.empty() ? "write failed: " + out.finalPath() : error);
  const long long total = static_cast<long long>(months.size()) * spec.rows * spec.cols;
  std::printf(
      "%s: %s from %s:%s, %d month%s of %d x %d, %lld of %lld cells with data, %lld clamped\n",
      out.finalPath().c_str(), product->name, path.c_str(), var.c_str(), spec.months,
      spec.months == 1 ? "" : "s", spec.rows, spec.cols, counts.withData, total, counts.clamped);
  return kExitOk;
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(grid, "grid", 20,
                           "a scalar grid (pressure, temperatures, cloud, rain, humidity, depth) "
                           "from a netCDF climatology",
                           kUsage, Run)

}  // namespace zonalis::convert
