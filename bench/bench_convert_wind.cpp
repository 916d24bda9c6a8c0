// zonalis-convert wind against netCDF-C reading the same two variables, on
// generated files shaped like the two public sources: a year of six-hourly
// 2.5-degree winds (NCEP/NCAR Reanalysis 1, u and v in files of their own)
// and a month of hourly 0.25-degree winds (ERA5, u10 and v10 in one file).
// Each iteration times the reference read and the whole conversion (the
// tool as built, in a child process) back to back; "ratio" is conversion
// over reference, so the median of the repetitions is the figure to quote.
// "program_ratio" holds the conversion to a program that only reads the
// same variables with netCDF-C (bench/netcdf_read_only), so that both sides
// pay the start of the same libraries, as users running either would.
// "peak_MiB" is the conversion's peak resident memory.
//
// Files go to $ZONALIS_BENCH_TMP (default /tmp), are made once and kept;
// the 0.25-degree month needs about 6.2 GB there.
//
//   bench_convert_wind --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// With ZONALIS_BENCH_BASELINE=PATH another zonalis-convert is timed in the
// same iterations against the same reference reads ("baseline_ratio").
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netcdf_read_steps.h"

namespace zonalis {

namespace {

const std::string kConvert = ZONALIS_BINARY_DIR "/tools/zonalis-convert";
// The same reading as ReferenceRead, as a program of its own linking only
// netCDF-C: what a converter run as a program cannot do in less time.
const std::string kReadOnly = ZONALIS_BINARY_DIR "/bench/netcdf_read_only";

// Another build of the tool to time beside this one against the same
// reference reads (an earlier commit, say): ZONALIS_BENCH_BASELINE=PATH.
std::string Baseline() {
  const char* path = std::getenv("ZONALIS_BENCH_BASELINE");
  return path && *path ? path : "";
}

std::string Scratch() {
  const char* base = std::getenv("ZONALIS_BENCH_TMP");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/zonalis_bench_wind";
  mkdir(dir.c_str(), 0777);
  return dir;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// One source layout.
struct Layout {
  int steps;
  int rows;
  int cols;
  double latFirst;  // north first, as both sources store it
  double spacing;
  double hoursPerStep;
  const char* uName;
  const char* vName;
  bool separateFiles;
};

const Layout kNcep = {1460, 73, 144, 90, 2.5, 6, "uwnd", "vwnd", true};
const Layout kEra5 = {744, 721, 1440, 90, 0.25, 1, "u10", "v10", false};

// Winds that vary over space and time and cover every sector and speed.
void FillStep(const Layout& l, int t, std::vector<float>* u, std::vector<float>* v) {
  for (int y = 0; y < l.rows; ++y) {
    const double lat = l.latFirst - y * l.spacing;
    const double zonal = 9 * std::sin(lat * M_PI / 60);
    for (int x = 0; x < l.cols; ++x) {
      const double phase = 0.05 * t + x * 0.031 + y * 0.017;
      (*u)[static_cast<size_t>(y) * l.cols + x] = static_cast<float>(zonal + 7 * std::sin(phase));
      (*v)[static_cast<size_t>(y) * l.cols + x] = static_cast<float>(6 * std::cos(1.3 * phase));
    }
  }
}

// Writes one variable file (or both variables into one) for a year offset.
void WriteFiles(const Layout& l, int year, const std::vector<std::string>& paths) {
  const bool both = paths.size() == 1;
  std::vector<int> ncids, uvars, vvars;
  for (size_t f = 0; f < paths.size(); ++f) {
    int ncid, dims[3], timeVar, latVar, lonVar;
    NC_OK(nc_create(paths[f].c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &ncid));
    NC_OK(nc_def_dim(ncid, "time", NC_UNLIMITED, &dims[0]));
    NC_OK(nc_def_dim(ncid, "lat", l.rows, &dims[1]));
    NC_OK(nc_def_dim(ncid, "lon", l.cols, &dims[2]));
    NC_OK(nc_def_var(ncid, "time", NC_DOUBLE, 1, &dims[0], &timeVar));
    const char* timeUnits = "hours since 1800-01-01 00:00:0.0";
    NC_OK(nc_put_att_text(ncid, timeVar, "units", std::strlen(timeUnits), timeUnits));
    NC_OK(nc_def_var(ncid, "lat", NC_FLOAT, 1, &dims[1], &latVar));
    NC_OK(nc_put_att_text(ncid, latVar, "units", 13, "degrees_north"));
    NC_OK(nc_def_var(ncid, "lon", NC_FLOAT, 1, &dims[2], &lonVar));
    NC_OK(nc_put_att_text(ncid, lonVar, "units", 12, "degrees_east"));
    int uvar = -1, vvar = -1;
    auto define = [&](const char* name, int* var) {
      NC_OK(nc_def_var(ncid, name, NC_FLOAT, 3, dims, var));
      NC_OK(nc_put_att_text(ncid, *var, "units", 7, "m s**-1"));
      const float fill = -9.96921e36f;
      NC_OK(nc_put_att_float(ncid, *var, "_FillValue", NC_FLOAT, 1, &fill));
    };
    if (both || f == 0) define(l.uName, &uvar);
    if (both || f == 1) define(l.vName, &vvar);
    NC_OK(nc_enddef(ncid));
    std::vector<float> lat(l.rows), lon(l.cols);
    for (int y = 0; y < l.rows; ++y) lat[y] = static_cast<float>(l.latFirst - y * l.spacing);
    for (int x = 0; x < l.cols; ++x) lon[x] = static_cast<float>(x * l.spacing);
    NC_OK(nc_put_var_float(ncid, latVar, lat.data()));
    NC_OK(nc_put_var_float(ncid, lonVar, lon.data()));
    // 1990-01-01 plus whole years of 365 days (leap days shift by a day;
    // months stay months).
    const double start = (190 * 365.2425) * 24 + year * 365 * 24;
    for (size_t t = 0; t < static_cast<size_t>(l.steps); ++t) {
      const double hours = std::floor(start / 24) * 24 + t * l.hoursPerStep;
      NC_OK(nc_put_var1_double(ncid, timeVar, &t, &hours));
    }
    ncids.push_back(ncid);
    uvars.push_back(uvar);
    vvars.push_back(vvar);
  }
  std::vector<float> u(static_cast<size_t>(l.rows) * l.cols), v(u.size());
  for (int t = 0; t < l.steps; ++t) {
    FillStep(l, t + year * 97, &u, &v);
    size_t start[3] = {static_cast<size_t>(t), 0, 0};
    size_t count[3] = {1, static_cast<size_t>(l.rows), static_cast<size_t>(l.cols)};
    for (size_t f = 0; f < ncids.size(); ++f) {
      if (uvars[f] >= 0) NC_OK(nc_put_vara_float(ncids[f], uvars[f], start, count, u.data()));
      if (vvars[f] >= 0) NC_OK(nc_put_vara_float(ncids[f], vvars[f], start, count, v.data()));
    }
  }
  for (int ncid : ncids) NC_OK(nc_close(ncid));
}

// The input files of `years` years of a layout, made when missing.
std::vector<std::string> Inputs(const Layout& l, const char* name, int years) {
  std::vector<std::string> all;
  for (int year = 0; year < years; ++year) {
    std::vector<std::string> paths;
    const std::string stem = Scratch() + "/" + name + "_" + std::to_string(1990 + year);
    if (l.separateFiles) {
      paths = {stem + "_" + l.uName + ".nc", stem + "_" + l.vName + ".nc"};
    } else {
      paths = {stem + ".nc"};
    }
    bool present = true;
    for (const std::string& p : paths) present = present && Exists(p);
    if (!present) {
      const std::vector<std::string> temp = [&] {
        std::vector<std::string> t;
        for (const std::string& p : paths) t.push_back(p + ".part");
        return t;
      }();
      WriteFiles(l, year, temp);
      for (size_t i = 0; i < paths.size(); ++i) std::rename(temp[i].c_str(), paths[i].c_str());
    }
    all.insert(all.end(), paths.begin(), paths.end());
  }
  return all;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// netCDF-C reading both variables of every file, one time step at a time,
// into buffers, in this process.
double ReferenceRead(const std::vector<std::string>& files) {
  const double begin = Now();
  benchmark::DoNotOptimize(ReadEveryStep(files));
  return Now() - begin;
}

struct ChildRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

ChildRun RunChild(const std::vector<std::string>& args, const std::string& tool = kConvert) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ChildRun run;
  const double begin = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = Now() - begin;
  run.peakMiB = usage.ru_maxrss / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void Compare(benchmark::State& state, const Layout& layout, const char* name, int years,
             std::vector<std::string> extra) {
  const std::vector<std::string> inputs = Inputs(layout, name, years);
  std::vector<std::string> args = {"wind"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("--out");
  args.push_back(Scratch() + "/out_" + name + "_" + std::to_string(years));
  double ratio = 0, reference = 0, convert = 0, peak = 0, baselineRatio = 0;
  double programRatio = 0, programReference = 0;
  const std::string baseline = Baseline();
  for (auto _ : state) {
    const double ref = ReferenceRead(inputs);
    const ChildRun reader = RunChild(inputs, kReadOnly);
    if (!reader.ok) {
      state.SkipWithError("the netCDF-C reading program failed");
      return;
    }
    const ChildRun run = RunChild(args);
    if (!run.ok) {
      state.SkipWithError("zonalis-convert wind failed");
      return;
    }
    if (!baseline.empty()) {
      const ChildRun before = RunChild(args, baseline);
      if (!before.ok) {
        state.SkipWithError("the baseline zonalis-convert failed");
        return;
      }
      baselineRatio += before.seconds / ref;
    }
    state.SetIterationTime(run.seconds);
    ratio += run.seconds / ref;
    reference += ref;
    programRatio += run.seconds / reader.seconds;
    programReference += reader.seconds;
    convert += run.seconds;
    peak = std::max(peak, run.peakMiB);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = ratio / n;
  state.counters["reference_s"] = reference / n;
  state.counters["convert_s"] = convert / n;
  state.counters["peak_MiB"] = peak;
  state.counters["program_ratio"] = programRatio / n;
  state.counters["program_reference_s"] = programReference / n;
  if (!baseline.empty()) state.counters["baseline_ratio"] = baselineRatio / n;
}

// The two targets of the issue: one year at 2.5 degrees, one month at 0.25.
void BM_NcepYear(benchmark::State& state) { Compare(state, kNcep, "ncep", 1, {}); }
void BM_Era5Month(benchmark::State& state) { Compare(state, kEra5, "era5", 1, {}); }
// Scaling: time grows with the years read, memory does not.
void BM_NcepYears(benchmark::State& state) {
  Compare(state, kNcep, "ncep", static_cast<int>(state.range(0)), {});
}

BENCHMARK(BM_NcepYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Era5Month)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NcepYears)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

}  // namespace zonalis

BENCHMARK_MAIN();
