// zonalis-convert grid on a global 0.25 degree monthly file (1440 x 720 x
// 12 floats, the size of the OISST high-resolution long-term mean) against
// netCDF-C only reading the same variable step by step, both in the same
// run on the same file. The counters give each side's median and their
// ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netcdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/convert/convert_command.h"

namespace zonalis {

namespace fs = std::filesystem;

namespace {

constexpr int kLon = 1440, kLat = 720, kMonths = 12;

bool Check(int status) {
  if (status == NC_NOERR) return true;
  std::fprintf(stderr, "netCDF: %s\n", nc_strerror(status));
  return false;
}

// The layouts benchmarked: netCDF-4 with one deflated chunk per month (as
// the NOAA long-term means ship), netCDF-4 uncompressed, and classic.
enum Layout { kDeflated = 0, kNetcdf4 = 1, kClassic = 2 };
const char* const kLayoutNames[] = {"netCDF-4 deflate level 1 + shuffle, a chunk per month",
                                    "netCDF-4 uncompressed", "netCDF classic 64-bit offset"};

// A sea-surface temperature field with land as fill values, written once.
std::string MakeSource(const fs::path& dir, Layout layout) {
  const int format = layout == kClassic ? NC_64BIT_OFFSET : NC_NETCDF4;
  const std::string path = (dir / ("sst" + std::to_string(layout) + ".nc")).string();
  int nc, dims[3], lat, lon, time, sst;
  if (!Check(nc_create(path.c_str(), NC_CLOBBER | format, &nc))) return "";
  nc_def_dim(nc, "time", kMonths, &dims[0]);
  nc_def_dim(nc, "lat", kLat, &dims[1]);
  nc_def_dim(nc, "lon", kLon, &dims[2]);
  nc_def_var(nc, "time", NC_DOUBLE, 1, &dims[0], &time);
  nc_def_var(nc, "lat", NC_FLOAT, 1, &dims[1], &lat);
  nc_def_var(nc, "lon", NC_FLOAT, 1, &dims[2], &lon);
  nc_def_var(nc, "sst", NC_FLOAT, 3, dims, &sst);
  if (layout == kDeflated) {
    const size_t chunk[3] = {1, kLat, kLon};
    nc_def_var_chunking(nc, sst, NC_CHUNKED, chunk);
    nc_def_var_deflate(nc, sst, 1, 1, 1);
  }
  nc_put_att_text(nc, time, "units", 27, "days since 1800-01-01 00:00");
  nc_put_att_text(nc, lat, "units", 13, "degrees_north");
  nc_put_att_text(nc, lon, "units", 12, "degrees_east");
  nc_put_att_text(nc, sst, "units", 4, "degC");
  const float fill = -9.96921e36f;
  nc_put_att_float(nc, sst, "_FillValue", NC_FLOAT, 1, &fill);
  nc_put_att_float(nc, sst, "missing_value", NC_FLOAT, 1, &fill);
  if (!Check(nc_enddef(nc))) return "";
  std::vector<double> days;
  for (int first : {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334})
    days.push_back(-657073 + first);
  nc_put_var_double(nc, time, days.data());
  std::vector<float> lats(kLat), lons(kLon);
  for (int i = 0; i < kLat; ++i) lats[i] = -89.875f + 0.25f * i;
  for (int j = 0; j < kLon; ++j) lons[j] = 0.125f + 0.25f * j;
  nc_put_var_float(nc, lat, lats.data());
  nc_put_var_float(nc, lon, lons.data());
  std::vector<float> step(static_cast<size_t>(kLat) * kLon);
  for (int m = 0; m < kMonths; ++m) {
    for (int i = 0; i < kLat; ++i) {
      for (int j = 0; j < kLon; ++j) {
        const bool land = std::sin(lons[j] * 0.05) * std::cos(lats[i] * 0.07) > 0.4;
        step[static_cast<size_t>(i) * kLon + j] =
            land ? fill : 28 * std::cos(lats[i] * M_PI / 180) - 1.5 + 0.3 * m;
      }
    }
    const size_t start[3] = {static_cast<size_t>(m), 0, 0}, count[3] = {1, kLat, kLon};
    nc_put_vara_float(nc, sst, start, count, step.data());
  }
  if (!Check(nc_close(nc))) return "";
  return path;
}

const fs::path& WorkDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zonalis_bench_convert_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// What netCDF-C alone does: open, read every step of the variable, close.
double ReadOnly(const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  int nc, var;
  nc_open(path.c_str(), NC_NOWRITE, &nc);
  nc_inq_varid(nc, "sst", &var);
  std::vector<float> step(static_cast<size_t>(kLat) * kLon);
  float sum = 0;
  for (int m = 0; m < kMonths; ++m) {
    const size_t start[3] = {static_cast<size_t>(m), 0, 0}, count[3] = {1, kLat, kLon};
    nc_get_vara_float(nc, var, start, count, step.data());
    sum += step[static_cast<size_t>(m) * 977];
  }
  nc_close(nc);
  benchmark::DoNotOptimize(sum);
  return Seconds(t0, std::chrono::steady_clock::now());
}

// The whole conversion as the tool runs it, output file written.
double Convert(const std::string& path) {
  static const auto command = [] {
    for (const auto& c : zonalis::convert::Subcommands())
      if (std::string(c.name) == "grid") return c;
    std::abort();
  }();
  const std::string out = (WorkDir() / "out").string();
  std::vector<std::string> args = {"grid", "SeaSurfaceTemperature", path, "--out", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The summary line goes nowhere; the benchmark's report keeps stdout.
  std::fflush(stdout);
  const int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  const auto t0 = std::chrono::steady_clock::now();
  const int status = command.run(static_cast<int>(args.size()), argv.data());
  const double seconds = Seconds(t0, std::chrono::steady_clock::now());
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  if (status != 0) std::abort();
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Both sides alternate in every iteration, so drifts in machine load hit
// both alike; the manual time is the conversion's.
void BM_ConvertAgainstRead(benchmark::State& state) {
  const Layout layout = static_cast<Layout>(state.range(0));
  static std::string paths[3];
  std::string& path = paths[layout];
  if (path.empty()) path = MakeSource(WorkDir(), layout);
  if (path.empty()) {
    state.SkipWithError("cannot write the source file");
    return;
  }
  ReadOnly(path);  // both sides start from a warm page cache
  Convert(path);
  std::vector<double> read, convert;
  for (auto _ : state) {
    read.push_back(ReadOnly(path));
    convert.push_back(Convert(path));
    state.SetIterationTime(convert.back());
  }
  const double r = Median(read), c = Median(convert);
  state.counters["read_ms"] = r * 1e3;
  state.counters["convert_ms"] = c * 1e3;
  state.counters["ratio"] = c / r;
  state.SetLabel(kLayoutNames[layout]);
}
BENCHMARK(BM_ConvertAgainstRead)
    ->Arg(kDeflated)
    ->Arg(kNetcdf4)
    ->Arg(kClassic)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// Peak resident memory (kB) of the built tool converting the file, and of
// the same tool only printing its help (libraries and start-up), each in a
// child process of its own.
long ChildPeakKilobytes(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_ConvertPeakMemory(benchmark::State& state) {
  const fs::path tool =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "zonalis-convert";
  const Layout layout = static_cast<Layout>(state.range(0));
  const std::string path = MakeSource(WorkDir(), layout);
  const std::string out = (WorkDir() / "out_memory").string();
  state.SetLabel(kLayoutNames[layout]);
  long convert = 0, idle = 0;
  for (auto _ : state) {
    convert =
        ChildPeakKilobytes({tool.string(), "grid", "SeaSurfaceTemperature", path, "--out", out});
    idle = ChildPeakKilobytes({tool.string(), "grid", "--help"});
  }
  if (convert < 0 || idle < 0) {
    state.SkipWithError("cannot run zonalis-convert beside this program");
    return;
  }
  // One step of the source as floats, and the twelve target months.
  state.counters["step_kB"] = kLat * kLon * 4 / 1024.0;
  state.counters["target_kB"] = 12 * 180 * 360 * 4 / 1024.0;
  state.counters["peak_above_start_kB"] = static_cast<double>(convert - idle);
}
BENCHMARK(BM_ConvertPeakMemory)
    ->Arg(kDeflated)
    ->Arg(kNetcdf4)
    ->Arg(kClassic)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(WorkDir(), ignored);
  return 0;
}
