#include "monthly_grid.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "convert_command.h"

namespace zonalis::convert {

namespace {
// Values read at once when the source may come in bands (16 MB of floats):
// a whole global 0.25 degree step, a few hundred rows of a 15 arc-second
// elevation grid.
constexpr size_t kBandValues = size_t{4} << 20;
// Values of a part of a step read at once: a few hundred kilobytes, which
// stay in the processor's cache while they are summed.
constexpr size_t kPartValues = size_t{1} << 16;

// Steps read from the file's bytes of at least this many values (a global
// 0.25 degree step has a million) are read and summed on several threads:
// the copies out of the page cache and the sums then share the cores.
constexpr size_t kParallelValues = size_t{1} << 19;

// Each summing thread also copies its rows out of the page cache, so even
// two cores gain from a second thread; beyond four they only queue for the
// same memory (measured on a 15-core machine under load). Counted on the
// cores this process may run on, which may be fewer than the machine's.
int SummingThreads() {
  static const int threads = [] {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    return std::clamp(cores, 1, 4);
  }();
  return threads;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

bool LoadSeaMask(const std::string& argument, const NetcdfGrid& source, std::vector<uint8_t>* sea,
                 std::string* error) {
  std::string path = argument, var;
  const size_t colon = argument.rfind(':');
  if (!FileExists(argument) && colon != std::string::npos && colon > 0) {
    path = argument.substr(0, colon);
    var = argument.substr(colon + 1);
  }
  NetcdfGrid mask;
  if (!mask.Open(path, error)) return false;
  if (var.empty()) {
    const std::vector<std::string> grids = mask.GridVariables();
    var = mask.FindVariable({"land_binary_mask", "sea_binary_mask"},
                            {"mask", "lsmask", "land_sea_mask", "lsm"});
    if (var.empty() && grids.size() == 1) var = grids[0];
    if (var.empty()) {
      *error = path + ": no mask variable found; give it as --mask " + path + ":VAR";
      return false;
    }
  }
  if (!mask.Select(var, error)) return false;
  auto same = [](const NetcdfAxis& a, const NetcdfAxis& b) {
    if (a.values.size() != b.values.size()) return false;
    for (size_t i = 0; i < a.values.size(); ++i)
      if (std::fabs(NormalizeLongitude(a.values[i] - b.values[i] + 180) - 180) > 1e-4) return false;
    return true;
  };
  if (!same(mask.latitudes(), source.latitudes()) ||
      !same(mask.longitudes(), source.longitudes())) {
    *error = path + ": variable \"" + var + "\": the mask's grid (" + std::to_string(mask.rows()) +
             " x " + std::to_string(mask.columns()) + ") is not the grid of " + source.path() +
             " (" + std::to_string(source.rows()) + " x " + std::to_string(source.columns()) + ")";
    return false;
  }
  std::vector<float> values;
  if (!mask.ReadStep(0, &values, error)) return false;
  sea->resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) (*sea)[i] = !std::isnan(values[i]) && values[i] != 0;
  return true;
}

bool ResampleStep(NetcdfGrid& grid, int step, const ValueTransform& transform,
                  const std::vector<uint8_t>* sea, GridResampler& resampler,
                  std::vector<float>* out, std::string* error, Progress* progress) {
  const int rows = grid.rows(), cols = grid.columns();
  const int band =
      resampler.averaging()
          ? static_cast<int>(std::clamp<size_t>(kBandValues / cols, 1, static_cast<size_t>(rows)))
          : rows;
  const bool convert = transform.unit.factor != 1 || transform.unit.offset != 0;
  const bool direct = resampler.averaging() && !convert && !transform.seaDepth && !sea;
  const bool inPlace = direct && grid.storedInPlace();
  // A step that fits one band is read in parts that end where target rows
  // do, each summed while it is still in the processor's cache (unless the
  // library reads whole steps about as fast as parts); the sums come out
  // as from the whole step at once. (A larger step keeps its bands, whose
  // ends fall anywhere.)
  const bool parts = resampler.averaging() && band == rows && !grid.wholeStepReads();
  const int part = std::max<int>(1, static_cast<int>(kPartValues / cols));
  thread_local std::vector<float> values;
  resampler.Begin();
  for (int first = 0; first < rows;) {
    const int count =
        parts ? resampler.RowsEnd(first, part, rows) - first : std::min(band, rows - first);
    NetcdfGrid::FillValues fills;
    if (inPlace && band == rows && static_cast<size_t>(rows) * cols >= kParallelValues) {
      // Each thread reads its own rows from the file's bytes and sums them.
      fills = grid.storedFills();
      std::string readError;
      std::mutex errorMutex;
      const auto read = [&](int firstRow, int rowCount, float* out) {
        std::string e;
        if (grid.ReadStoredRows(step, firstRow, rowCount, out, &e)) return true;
        std::lock_guard<std::mutex> lock(errorMutex);
        if (readError.empty()) readError = e;
        return false;
      };
      if (!resampler.AddStepReading(read, kPartValues, fills.a, fills.b, SummingThreads(), out)) {
        *error = readError;
        return false;
      }
      if (progress) progress->Update(rows, rows);
      return true;
    }
    if (direct ? !grid.ReadRowsKeepingFills(step, first, count, &values, &fills, error)
               : !grid.ReadRows(step, first, count, &values, error))
      return false;
    if (!direct && (convert || transform.seaDepth || sea)) {
      const uint8_t* seaRows = sea ? sea->data() + static_cast<size_t>(first) * cols : nullptr;
      const double factor = transform.unit.factor, offset = transform.unit.offset;
      for (size_t i = 0; i < values.size(); ++i) {
        float v = static_cast<float>(values[i] * factor + offset);
        if (transform.seaDepth) v = v < 0 ? -v : NAN;
        if (seaRows && !seaRows[i]) v = NAN;
        values[i] = v;
      }
    }
    resampler.AddRows(values.data(), first, count, fills.a, fills.b);
    first += count;
    if (progress) progress->Update(first, rows);
  }
  resampler.Finish(out);
  return true;
}

bool MonthlyMeans(NetcdfGrid& grid, const ValueTransform& transform,
                  const std::vector<uint8_t>* sea, const TargetGrid& target, Progress* progress,
                  std::vector<std::vector<float>>* monthly, std::string* error, int firstYear,
                  int lastYear, const std::function<void(int month)>& monthDone) {
  std::vector<int> months;
  int years = 0;
  if (!grid.MonthOfSteps(&months, &years, error, firstYear, lastYear)) return false;
  const size_t cells = static_cast<size_t>(target.rows) * target.cols;
  GridResampler resampler(grid.latitudes(), grid.longitudes(), target);
  // With one year each month is its step's result, made by the step (on
  // the summing threads, where those finish it); sums start from zero.
  monthly->assign(12, years > 1 ? std::vector<float>(cells, 0.0f) : std::vector<float>());
  std::vector<std::vector<uint16_t>> counts;
  if (years > 1) counts.assign(12, std::vector<uint16_t>(cells, 0));
  std::vector<float> values;
  const int steps = grid.timeSteps();
  for (int step = 0; step < steps; ++step) {
    if (months[step] < 0) continue;
    if (!ResampleStep(grid, step, transform, sea, resampler, &values, error)) return false;
    std::vector<float>& month = (*monthly)[months[step]];
    if (years == 1) {
      month.swap(values);  // Finish refills values for the next step
      if (monthDone) monthDone(months[step]);
    } else {
      // Sums of a few dozen years of climate values stay exact enough in float.
      std::vector<uint16_t>& count = counts[months[step]];
      for (size_t i = 0; i < cells; ++i) {
        if (std::isnan(values[i])) continue;
        month[i] += values[i];
        ++count[i];
      }
    }
    if (progress) progress->Update(step + 1, steps);
  }
  if (years > 1) {
    for (int m = 0; m < 12; ++m)
      for (size_t i = 0; i < cells; ++i)
        (*monthly)[m][i] = counts[m][i] ? (*monthly)[m][i] / counts[m][i] : NAN;
  }
  return true;
}

bool ParseYears(const std::string& text, int* firstYear, int* lastYear) {
  int a = 0, b = 0;
  char dash = 0, extra = 0;
  const int fields = std::sscanf(text.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
  if (fields == 1)
    b = a;
  else if (fields != 3 || dash != '-')
    return false;
  if (a < 1 || b < a || b > 9999) return false;
  *firstYear = a;
  *lastYear = b;
  return true;
}

bool ChooseUnit(const NetcdfGrid& grid, Quantity quantity, const std::string& override,
                UnitConversion* conversion, std::string* error) {
  const std::string units = override.empty() ? grid.units() : override;
  const std::string where = grid.path() + ": variable \"" + grid.variable() + "\": ";
  if (units.empty()) {
    *error = where + "has no units attribute; say what it holds with --units (one of " +
             AcceptedUnits(quantity) + ")";
    return false;
  }
  if (!FindUnitConversion(quantity, units, conversion)) {
    *error = where + (override.empty() ? "unknown unit \"" : "--units \"") + units +
             (override.empty() ? "\"" : "\" is not known") + " for a quantity in " +
             TargetUnitName(quantity) + " (known: " + AcceptedUnits(quantity) + ")" +
             (override.empty() ? "; if you know what it holds, give --units" : "");
    return false;
  }
  return true;
}

}  // namespace zonalis::convert
