// zonalis-convert wind and wind-merge: monthly wind roses counted from
// reanalysis wind components, in one run or in partial runs merged later.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cf_units.h"
#include "convert_command.h"
#include "data/civil_days.h"
#include "netcdf_grid.h"
#include "wind_cell_mapping.h"
#include "wind_counts.h"
#include "wind_rose_encoding.h"
#include "wind_step_counter.h"

namespace zonalis::convert {

namespace {

const char kWindUsage[] =
    "usage: zonalis-convert wind FILE.nc... [--u VAR --v VAR] [--cell DEG]\n"
    "         [--sectors 8|16] [--gale KN] [--calm KN]\n"
    "         [--land-mask builtin|none|FILE.nc] (--out DIR | --partial FILE)\n"
    "\n"
    "Counts monthly wind roses from time series of 10 m wind components, such\n"
    "as the NCEP/NCAR Reanalysis 1 six-hourly files uwnd.10m.gauss.YYYY.nc and\n"
    "vwnd.10m.gauss.YYYY.nc (both of a year; any number of years) or ERA5\n"
    "single-level files with u10 and v10. Every sample goes to the cell of\n"
    "the target grid that holds its position and to the month of its UTC\n"
    "time. Per cell and month it counts the samples, the gales and calms and,\n"
    "per direction sector, the samples and their speeds, and writes wind01 ...\n"
    "wind12 (the months that have samples) into DIR.\n"
    "\n"
    "  --u VAR, --v VAR   eastward and northward wind variables (default: by\n"
    "                     standard name, else uwnd/u10 and vwnd/v10); both may\n"
    "                     be in the same file or in files of their own\n"
    "  --cell DEG         cell size in degrees, dividing 180 (default 2)\n"
    "  --sectors N        direction sectors of the roses, 8 or 16 (default 8)\n"
    "  --gale KN          gale threshold, speed >= KN knots (default 34)\n"
    "  --calm KN          calm threshold, speed < KN knots (default 1)\n"
    "  --land-mask M      builtin: cells mostly on land (Natural Earth) have no\n"
    "                     data, as in a pilot chart (default); none: count\n"
    "                     everywhere; FILE.nc: a land-sea mask (lsm, land)\n"
    "  --partial FILE     write the counts of this run to FILE instead of\n"
    "                     wind files; add runs up with wind-merge\n"
    "\n"
    "Samples that are NaN or fill values are skipped and counted in the\n"
    "summary. Nothing in DIR changes unless every input was read.\n";

const char kMergeUsage[] =
    "usage: zonalis-convert wind-merge FILE.part... --out DIR\n"
    "\n"
    "Adds the counts of partial runs (zonalis-convert wind --partial) and\n"
    "writes wind01 ... wind12 into DIR, byte for byte what one run over all\n"
    "their inputs writes. All partial files must share the grid, the sector\n"
    "count, the gale and calm thresholds and the land mask.\n";

// Defaults: 2-degree cells of 8 sectors; gale from Beaufort 8, calm below
// Beaufort 1.
constexpr double kDefaultCellDegrees = 2;
constexpr int kDefaultSectors = 8;
constexpr double kDefaultGaleKnots = 34;  // force 8
constexpr double kDefaultCalmKnots = 1;   // force 0

bool ParseNumber(const std::string& text, const char* option, double* value, std::string* error) {
  if (text.empty()) return true;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
    *error = std::string(option) + " needs a number, not \"" + text + "\"";
    return false;
  }
  *value = v;
  return true;
}

bool IsRegularFile(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a file: " + path;
    return false;
  }
  return true;
}

int64_t SecondsOf(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 +
         static_cast<int64_t>(std::floor(t.secondsOfDay));
}

bool SameAxis(const NetcdfAxis& a, const NetcdfAxis& b) { return a.values == b.values; }

bool SameTimes(const NetcdfGrid& a, const NetcdfGrid& b) {
  if (a.timeSteps() != b.timeSteps()) return false;
  for (int i = 0; i < a.timeSteps(); ++i) {
    const CivilTime& x = a.times()[i];
    const CivilTime& y = b.times()[i];
    if (x.year != y.year || x.month != y.month || x.day != y.day ||
        x.secondsOfDay != y.secondsOfDay)
      return false;
  }
  return true;
}

// One input: the u and v variables (in the same file or in two), checked
// to share their grid and time axis.
struct WindInput {
  std::unique_ptr<NetcdfGrid> u;
  std::unique_ptr<NetcdfGrid> v;
  double knotsPerUnit = 1;
};

struct WindOptions {
  std::string uName, vName;
};

// Opens one file as the source of `which` (u or v); false with *error.
bool SelectComponent(const std::string& path, const std::string& requested,
                     const std::vector<std::string>& standardNames,
                     const std::vector<std::string>& names, const char* which,
                     std::unique_ptr<NetcdfGrid>* grid, std::string* error) {
  auto g = std::make_unique<NetcdfGrid>();
  if (!g->Open(path, error)) return false;
  std::string var = requested;
  if (var.empty()) var = g->FindVariable(standardNames, names);
  if (var.empty()) {
    *error = path + ": no " + which + " wind variable (tried " + names[0] + ", " + names[1] +
             "; name it with --" + which + ")";
    return false;
  }
  if (!g->Select(var, error)) return false;
  *grid = std::move(g);
  return true;
}

// Groups the inputs: a file holding both components is one input; a file
// holding one is paired with the file of the other component that has the
// same grid and time axis, wherever it comes in the list (all u files of a
// series, then all v files, is fine).
bool OpenInputs(const std::vector<std::string>& paths, const WindOptions& options,
                std::vector<WindInput>* inputs, std::string* error) {
  const std::vector<std::string> uStandard = {"eastward_wind"};
  const std::vector<std::string> vStandard = {"northward_wind"};
  const std::vector<std::string> uNames = {"uwnd", "u10"};
  const std::vector<std::string> vNames = {"vwnd", "v10"};
  std::vector<std::unique_ptr<NetcdfGrid>> singleU, singleV;
  for (const std::string& path : paths) {
    if (!IsRegularFile(path, error)) return false;
    std::unique_ptr<NetcdfGrid> u, v;
    std::string uError, vError;
    const bool hasU = SelectComponent(path, options.uName, uStandard, uNames, "u", &u, &uError);
    const bool hasV = SelectComponent(path, options.vName, vStandard, vNames, "v", &v, &vError);
    const bool uAbsent = !hasU && uError.find("no u wind variable") != std::string::npos;
    const bool vAbsent = !hasV && vError.find("no v wind variable") != std::string::npos;
    if (uAbsent && vAbsent) {
      *error = path +
               ": neither a u nor a v wind variable (tried uwnd, u10, vwnd, v10; name "
               "them with --u and --v)";
      return false;
    }
    // Not netCDF, or a variable that exists but cannot be read as a grid.
    if (!hasU && !uAbsent) {
      *error = uError;
      return false;
    }
    if (!hasV && !vAbsent) {
      *error = vError;
      return false;
    }
    if (hasU && hasV) {
      inputs->push_back({std::move(u), std::move(v)});
    } else if (hasU) {
      singleU.push_back(std::move(u));
    } else {
      singleV.push_back(std::move(v));
    }
  }
  auto matches = [](const NetcdfGrid& u, const NetcdfGrid& v) {
    return u.latitudes().values == v.latitudes().values &&
           u.longitudes().values == v.longitudes().values && u.timesDecoded() && v.timesDecoded() &&
           SameTimes(u, v);
  };
  for (auto& u : singleU) {
    auto v =
        std::find_if(singleV.begin(), singleV.end(),
                     [&](const std::unique_ptr<NetcdfGrid>& c) { return c && matches(*u, *c); });
    if (v == singleV.end()) {
      // The first unpaired v file, if any, tells best what is wrong.
      v = std::find_if(singleV.begin(), singleV.end(),
                       [](const std::unique_ptr<NetcdfGrid>& c) { return c != nullptr; });
      if (v == singleV.end()) {
        *error = u->path() +
                 ": missing v wind (give the file of the other component too, or "
                 "name it with --v)";
        return false;
      }
    }
    inputs->push_back({std::move(u), std::move(*v)});
  }
  for (auto& v : singleV)
    if (v) {
      *error = v->path() +
               ": missing u wind (give the file of the other component too, or "
               "name it with --u)";
      return false;
    }
  if (inputs->empty()) {
    *error = "no input files";
    return false;
  }

  for (WindInput& input : *inputs) {
    const NetcdfGrid& u = *input.u;
    const NetcdfGrid& v = *input.v;
    const std::string where = u.path() == v.path() ? u.path() : u.path() + " and " + v.path();
    if (!SameAxis(u.latitudes(), v.latitudes()) || !SameAxis(u.longitudes(), v.longitudes())) {
      *error = where + ": " + u.variable() + " and " + v.variable() + " are on different grids";
      return false;
    }
    if (!u.hasTime() || !v.hasTime()) {
      *error = where + ": wind without a time axis (need a time series)";
      return false;
    }
    if (!u.timesDecoded() || !v.timesDecoded()) {
      *error = (u.timesDecoded() ? v.path() : u.path()) +
               ": time axis cannot be decoded (needs CF units such as \"hours since "
               "1800-01-01\")";
      return false;
    }
    if (!SameTimes(u, v)) {
      *error = where + ": " + u.variable() + " and " + v.variable() + " have different time axes";
      return false;
    }
    if (u.units() != v.units()) {
      *error = where + ": " + u.variable() + " is in \"" + u.units() + "\" but " + v.variable() +
               " in \"" + v.units() + "\"";
      return false;
    }
    UnitConversion conversion;
    if (u.units().empty()) {
      // Reanalysis winds are in metres per second; say so rather than
      // refuse.
      FindUnitConversion(Quantity::kSpeed, "m s-1", &conversion);
      std::fprintf(stderr, "zonalis-convert wind: %s: %s has no units; read as m s-1\n",
                   u.path().c_str(), u.variable().c_str());
    } else if (!FindUnitConversion(Quantity::kSpeed, u.units(), &conversion) ||
               conversion.offset != 0) {
      *error = u.path() + ": " + u.variable() + " has units \"" + u.units() +
               "\", not a speed (accepted: " + AcceptedUnits(Quantity::kSpeed) + ")";
      return false;
    }
    input.knotsPerUnit = conversion.factor;
  }
  return true;
}

// Steps are read in batches of about this many values per component, so
// that short steps (a coarse grid) do not cost a read and a hand-over each.
constexpr size_t kBatchValues = size_t{1} << 20;

// Inputs read on the counting threads themselves are counted in jobs of
// about this many values per component, between which progress is shown
// (a year of 2.5-degree steps is one job, a 0.25-degree month 47): every
// job ends with its threads waiting for the slowest and then for the next
// job, which costs more than the counting of short jobs.
constexpr size_t kJobValues = size_t{1} << 24;

// Counts every step of every input into counts, reading the next batch of
// steps while the last one is counted; or, where the files can be read on
// several threads at once, each counting thread reads what it counts.
bool CountInputs(std::vector<WindInput>& inputs, WindCounts* counts, std::string* error) {
  const WindGridSpec& spec = counts->spec();
  std::vector<WindSourcePair> pairs;
  std::unique_ptr<WindStepCounter> counter;
  std::vector<double> mappedLats, mappedLons;
  // Two batches: one being counted, one being read.
  std::vector<float> u[2], v[2];
  std::vector<int> months[2];
  {
    // The counters of every month with steps come as cleared pages, touched
    // first where they are counted. The batch buffers are zeroed side by
    // side before the first read: megabytes of fresh pages, whose first
    // touch would otherwise hold up the reading.
    bool used[kWindMonths] = {false};
    for (const WindInput& input : inputs)
      for (const CivilTime& time : input.u->times()) used[time.month - 1] = true;
    for (int m = 0; m < kWindMonths; ++m)
      if (used[m]) counts->UseMonth(m);
    std::vector<std::thread> zeroing;
    const bool anyBuffered = std::any_of(inputs.begin(), inputs.end(), [](const WindInput& in) {
      return !in.u->readsWithoutLibrary() || !in.v->readsWithoutLibrary();
    });
    if (anyBuffered) {
      const NetcdfGrid& first = *inputs.front().u;
      const size_t stepSize = static_cast<size_t>(first.rows()) * first.columns();
      const size_t batch = std::max<size_t>(1, kBatchValues / std::max<size_t>(1, stepSize));
      const size_t values = std::min<size_t>(batch, first.timeSteps()) * stepSize;
      for (std::vector<float>* buffer : {&u[0], &u[1], &v[0], &v[1]})
        zeroing.emplace_back([buffer, values] { buffer->resize(values); });
    }
    for (std::thread& t : zeroing) t.join();
  }
  for (WindInput& input : inputs) {
    NetcdfGrid& ug = *input.u;
    NetcdfGrid& vg = *input.v;
    // Consecutive years of one source share their grid: map it once.
    if (!counter || ug.latitudes().values != mappedLats || ug.longitudes().values != mappedLons) {
      mappedLats = ug.latitudes().values;
      mappedLons = ug.longitudes().values;
      pairs = MapSourceToCells(spec, mappedLats, mappedLons, counts->excluded());
      counter.reset();
      counter = std::make_unique<WindStepCounter>(spec, pairs);
    }
    const WindSampler sampler(spec, input.knotsPerUnit);
    Progress progress("wind", ug.path());
    const int steps = ug.timeSteps();
    const size_t stepSize = static_cast<size_t>(ug.rows()) * ug.columns();
    if (ug.readsWithoutLibrary() && vg.readsWithoutLibrary()) {
      const double bound = sampler.missingAbove();
      const WindStepCounter::PartReader readPart = [&](int firstStep, int n, size_t firstValue,
                                                       size_t count, float* uPart, float* vPart,
                                                       std::string* why) {
        return ug.ReadStepPartsAsStored(firstStep, n, firstValue, count, bound, uPart, why) &&
               vg.ReadStepPartsAsStored(firstStep, n, firstValue, count, bound, vPart, why);
      };
      const int job =
          static_cast<int>(std::max<size_t>(1, kJobValues / std::max<size_t>(1, stepSize)));
      std::vector<int> jobMonths;
      for (int first = 0; first < steps; first += job) {
        const int n = std::min(job, steps - first);
        jobMonths.resize(n);
        for (int i = 0; i < n; ++i) {
          const CivilTime& time = ug.times()[first + i];
          jobMonths[i] = time.month - 1;
          counts->UseMonth(jobMonths[i]);
          counts->NoteStep(SecondsOf(time));
        }
        counter->StartReading(&readPart, first, stepSize, jobMonths.data(), n, &sampler, counts);
        if (!counter->Wait(&counts->totals(), error)) return false;
        progress.Update(first + n, steps);
      }
      continue;
    }
    const int batch =
        static_cast<int>(std::max<size_t>(1, kBatchValues / std::max<size_t>(1, stepSize)));
    auto read = [&](int first, int b) {
      const int n = std::min(batch, steps - first);
      // The sampler skips NaN and values beyond its bound itself; when those
      // are all the missing values there are, the reader need not mark them.
      const double bound = sampler.missingAbove();
      if (!ug.ReadStepsAsStored(first, n, bound, &u[b], error) ||
          !vg.ReadStepsAsStored(first, n, bound, &v[b], error))
        return false;
      months[b].resize(n);
      for (int i = 0; i < n; ++i) {
        const CivilTime& time = ug.times()[first + i];
        months[b][i] = time.month - 1;
        counts->UseMonth(months[b][i]);
        counts->NoteStep(SecondsOf(time));
      }
      return true;
    };
    if (steps > 0 && !read(0, 0)) return false;
    int b = 0;
    for (int first = 0; first < steps; first += batch, b ^= 1) {
      counter->Start(u[b].data(), v[b].data(), stepSize, months[b].data(),
                     static_cast<int>(months[b].size()), &sampler, counts);
      const bool readOk = first + batch >= steps || read(first + batch, b ^ 1);
      counter->Wait(&counts->totals());
      if (!readOk) return false;
      progress.Update(std::min(first + batch, steps), steps);
    }
  }
  return true;
}

std::string MonthFileName(int month) {
  char name[16];
  std::snprintf(name, sizeof name, "wind%02d", month + 1);
  return name;
}

// Writes the wind file of every month with samples; all or none appear.
int WriteWindFiles(const char* command, const WindCounts& counts, const std::string& dir) {
  std::string error;
  if (!PrepareOutputDirectory(dir, &error)) return Fail(command, kExitUsage, error);
  std::vector<int> months;
  for (int m = 0; m < kWindMonths; ++m)
    if (counts.HasMonth(m)) months.push_back(m);
  if (months.empty()) return Fail(command, kExitBadData, "no samples counted: nothing to write");
  std::vector<std::unique_ptr<OutputFile>> files;
  for (int m : months) {
    files.push_back(std::make_unique<OutputFile>(dir, MonthFileName(m)));
    if (!files.back()->Open(&error)) return Fail(command, kExitBadData, error);
  }
  // Each month is encoded, written and synced on a thread of its own, so
  // the disk waits of the first months overlap the encoding of the others;
  // no file is renamed into place before every one is on disk.
  const unsigned machine = std::max(1u, std::min(12u, std::thread::hardware_concurrency()));
  const unsigned perMonth = std::max<unsigned>(1, machine / std::max<size_t>(1, months.size()));
  std::vector<std::string> errors(months.size());
  std::vector<std::future<bool>> written;
  for (size_t k = 0; k < months.size(); ++k)
    written.push_back(std::async(std::launch::async, [&, k] {
      const std::vector<uint8_t> bytes = EncodeWindMonth(counts, months[k], perMonth);
      OutputFile& file = *files[k];
      if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        errors[k] = "write failed: " + file.finalPath();
        return false;
      }
      return file.Sync(&errors[k]);
    }));
  std::vector<char> ok;
  for (auto& w : written) ok.push_back(w.get());
  for (size_t k = 0; k < months.size(); ++k)
    if (!ok[k]) return Fail(command, kExitBadData, errors[k]);
  std::vector<std::string> lines;
  for (size_t k = 0; k < months.size(); ++k) {
    size_t withData = 0;
    const size_t cells = counts.spec().cellCount();
    for (size_t c = 0; c < cells; ++c) withData += counts.Counts(months[k], c)[kCountSamples] != 0;
    char line[512];
    std::snprintf(line, sizeof line, "wrote %s: %zu of %zu cells with data, %d sectors",
                  files[k]->finalPath().c_str(), withData, cells, counts.spec().sectors);
    lines.push_back(line);
  }
  for (auto& file : files)
    if (!file->Publish(&error)) return Fail(command, kExitBadData, error);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return kExitOk;
}

void PrintTotals(const char* command, const WindCounts& counts) {
  const WindCounts::Totals& t = counts.totals();
  std::printf(
      "zonalis-convert %s: %llu time steps, %llu samples counted, %llu skipped (NaN or "
      "fill values)\n",
      command, static_cast<unsigned long long>(t.steps), static_cast<unsigned long long>(t.samples),
      static_cast<unsigned long long>(t.skipped));
}

int RunWind(int argc, char** argv) {
  const char* command = "wind";
  std::string uName, vName, cell, sectors, gale, calm, landMask = "builtin", partial;
  std::vector<OptionSpec> specs = {
      {"--u", true, &uName, nullptr},
      {"--v", true, &vName, nullptr},
      {"--cell", true, &cell, nullptr},
      {"--sectors", true, &sectors, nullptr},
      {"--gale", true, &gale, nullptr},
      {"--calm", true, &calm, nullptr},
      {"--land-mask", true, &landMask, nullptr},
      {"--partial", true, &partial, nullptr},
  };
  CommonArgs args;
  std::string error;
  if (!ParseArgs(argc, argv, specs, &args, &error, false)) return Fail(command, kExitUsage, error);
  if (args.help) {
    std::fputs(kWindUsage, stdout);
    return kExitOk;
  }
  if (args.outDir.empty() == partial.empty())
    return Fail(command, kExitUsage, "give either --out DIR or --partial FILE");
  if (args.inputs.empty()) return Fail(command, kExitUsage, "no input files");
  double cellDegrees = kDefaultCellDegrees, galeKnots = kDefaultGaleKnots,
         calmKnots = kDefaultCalmKnots, sectorCount = kDefaultSectors;
  if (!ParseNumber(cell, "--cell", &cellDegrees, &error) ||
      !ParseNumber(sectors, "--sectors", &sectorCount, &error) ||
      !ParseNumber(gale, "--gale", &galeKnots, &error) ||
      !ParseNumber(calm, "--calm", &calmKnots, &error))
    return Fail(command, kExitUsage, error);
  WindGridSpec spec;
  if (sectorCount != std::floor(sectorCount))
    return Fail(command, kExitUsage, "--sectors must be 8 or 16");
  if (!MakeWindGridSpec(cellDegrees, static_cast<int>(sectorCount), galeKnots, calmKnots, &spec,
                        &error))
    return Fail(command, kExitUsage, error);

  // Counters are kept per month that has samples: warn before a fine grid
  // over a whole year outgrows the machine.
  const double monthBytes =
      static_cast<double>(spec.cellCount()) *
      (sizeof(uint32_t) * (kCountSector0 + spec.sectors) + sizeof(uint64_t) * spec.sectors);
  const double machineBytes =
      static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  if (machineBytes > 0 && kWindMonths * monthBytes > 0.8 * machineBytes)
    std::fprintf(stderr,
                 "zonalis-convert %s: warning: the counts of %d x %d cells take %.0f MB per "
                 "month counted, %.0f MB for a whole year; this machine has %.0f MB\n",
                 command, spec.rows, spec.cols, monthBytes / 1e6, kWindMonths * monthBytes / 1e6,
                 machineBytes / 1e6);

  // Where the result goes is checked before hours of counting, not after.
  std::string partialDir, partialName;
  if (!partial.empty()) {
    const size_t slash = partial.find_last_of('/');
    partialDir = slash == std::string::npos ? "." : partial.substr(0, slash + 1);
    partialName = slash == std::string::npos ? partial : partial.substr(slash + 1);
    if (partialName.empty()) return Fail(command, kExitUsage, "--partial needs a file name");
  }
  if (!PrepareOutputDirectory(partial.empty() ? args.outDir : partialDir, &error))
    return Fail(command, kExitUsage, error);

  WindCounts counts(spec);
  std::vector<uint8_t> land;
  // The embedded mask needs no netCDF, so it is worked out while the
  // inputs are opened; its error still comes first.
  std::future<bool> builtinLand;
  std::string landError;
  if (landMask == "builtin") {
    builtinLand =
        std::async(std::launch::async, [&] { return BuiltinLandCells(spec, &land, &landError); });
  } else if (landMask != "none") {
    if (!IsRegularFile(landMask, &error)) return Fail(command, kExitUsage, error);
    if (!FileLandCells(spec, landMask, &land, &error)) return Fail(command, kExitBadData, error);
  }

  std::vector<WindInput> inputs;
  WindOptions options{uName, vName};
  const bool opened = OpenInputs(args.inputs, options, &inputs, &error);
  if (builtinLand.valid() && !builtinLand.get()) return Fail(command, kExitBadData, landError);
  counts.SetExcluded(std::move(land));
  if (!opened) {
    const bool unreadable =
        error.rfind("cannot read ", 0) == 0 || error.rfind("not a file", 0) == 0;
    return Fail(command, unreadable ? kExitUsage : kExitBadData, error);
  }
  if (!CountInputs(inputs, &counts, &error)) return Fail(command, kExitBadData, error);
  inputs.clear();

  if (!partial.empty()) {
    OutputFile file(partialDir, partialName);
    if (!file.Open(&error) || !counts.WritePartial(fileno(file.stream()), partial, &error) ||
        !file.Commit(&error))
      return Fail(command, kExitBadData, error);
    PrintTotals(command, counts);
    std::printf("wrote %s: partial counts of %d x %d cells, %d sectors\n", partial.c_str(),
                spec.rows, spec.cols, spec.sectors);
    return kExitOk;
  }
  const int status = WriteWindFiles(command, counts, args.outDir);
  if (status == kExitOk) PrintTotals(command, counts);
  return status;
}

int RunWindMerge(int argc, char** argv) {
  const char* command = "wind-merge";
  CommonArgs args;
  std::string error;
  if (!ParseArgs(argc, argv, {}, &args, &error)) return Fail(command, kExitUsage, error);
  if (args.help) {
    std::fputs(kMergeUsage, stdout);
    return kExitOk;
  }
  if (args.inputs.empty()) return Fail(command, kExitUsage, "no partial files");
  WindCounts total;
  std::vector<std::pair<int64_t, int64_t>> spans;  // time spans of the files so far
  for (size_t i = 0; i < args.inputs.size(); ++i) {
    const std::string& path = args.inputs[i];
    if (!IsRegularFile(path, &error)) return Fail(command, kExitUsage, error);
    WindCounts part;
    if (!part.ReadPartial(path, &error)) return Fail(command, kExitBadData, error);
    if (i == 0) {
      total = WindCounts(part.spec());
      total.SetExcluded(part.excluded());
    }
    if (!total.Add(part, &error))
      return Fail(command, kExitBadData,
                  path + ": does not match " + args.inputs[0] + ": " + error);
    const WindCounts::Totals& t = part.totals();
    if (t.steps > 0) {
      for (const auto& [first, last] : spans)
        if (t.firstTime <= last && first <= t.lastTime) {
          std::fprintf(stderr,
                       "zonalis-convert %s: %s: its time span overlaps an earlier file's; a "
                       "year counted twice weighs twice\n",
                       command, path.c_str());
          break;
        }
      spans.emplace_back(t.firstTime, t.lastTime);
    }
  }
  const int status = WriteWindFiles(command, total, args.outDir);
  if (status == kExitOk) PrintTotals(command, total);
  return status;
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(wind, "wind", 40,
                           "monthly wind roses counted from reanalysis winds (u and v)", kWindUsage,
                           RunWind)
ZONALIS_CONVERT_SUBCOMMAND(wind_merge, "wind-merge", 41,
                           "wind roses from the partial counts of several wind runs", kMergeUsage,
                           RunWindMerge)

}  // namespace zonalis::convert
