// Building the July sea-level pressure isobars of a data directory at
// spacing 4, on the 1-degree and the 0.25-degree grid. Counters: segments
// found, ValueAt calls, and the size of the grid itself.
//
// BM_BuildJulyPressure is the real map: every value comes from the look-up.
// BM_ContourSampledGrid contours the same values already sampled onto the
// grid (bilinear in between, as a grid contourer assumes), which is what a
// reference generator given that grid does; the difference is the look-up.
//
//   bench_isobars --data=DIR [--export=DIR] [benchmark flags]
//
// --export writes, per step, the values the map sees on its grid (north row
// first, longitudes -180..180 inclusive, NaN for no value) as raw
// little-endian doubles plus a one-line header, so that a reference contour
// generator can run on exactly the same numbers (bench/bench_isobars.py).
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "render/zonalis_isobar_map.h"
#include "settings/display_settings.h"

namespace {

constexpr int kJuly = 6;
constexpr double kSpacing = 4;

std::unique_ptr<ZonalisDataStore> g_store;
ZonalisDisplaySettings g_settings;

class CountingMap : public ZonalisIsoBarMap {
 public:
  using ZonalisIsoBarMap::ZonalisIsoBarMap;
  double ValueAt(double lat, double lon) override {
    ++calls;
    return ZonalisIsoBarMap::ValueAt(lat, lon);
  }
  long long calls = 0;
};

// The values a map of this step sees on its grid: north row first,
// longitudes -180..180 inclusive.
struct SampledGrid {
  double step = 0;
  int rows = 0, cols = 0;
  std::vector<double> values;
};
SampledGrid g_grids[2];

SampledGrid& GridFor(double step) { return g_grids[step == 1.0 ? 0 : 1]; }

class SampledGridMap : public IsoBarMap {
 public:
  SampledGridMap(const SampledGrid& grid) : IsoBarMap("grid", kSpacing, grid.step), m_grid(grid) {}
  double ValueAt(double lat, double lon) override {
    ++calls;
    const double r = (88 - lat) / m_grid.step;  // from the north row
    const double c = (lon + 180) / m_grid.step;
    const int r0 = std::min(static_cast<int>(r), m_grid.rows - 2);
    const int c0 = std::min(static_cast<int>(c), m_grid.cols - 2);
    const double fr = r - r0, fc = c - c0;
    const double* row0 = &m_grid.values[static_cast<size_t>(r0) * m_grid.cols];
    const double* row1 = row0 + m_grid.cols;
    auto lerp = [](double t, double a, double b) {
      return t == 0 ? a : t == 1 ? b : a + t * (b - a);
    };
    return lerp(fr, lerp(fc, row0[c0], row0[c0 + 1]), lerp(fc, row1[c0], row1[c0 + 1]));
  }
  long long calls = 0;

 private:
  const SampledGrid& m_grid;
};

long long GridPoints(double step) {
  const long long rows = static_cast<long long>(std::floor(176 / step)) + 1;
  const long long cols = static_cast<long long>(360 / step) + 1;
  return rows * cols;
}

void BM_BuildJulyPressure(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0)) / 100;
  size_t segments = 0;
  long long calls = 0;
  for (auto _ : state) {
    CountingMap map("Sea Level Pressure", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA, 0);
    if (!map.Build(nullptr)) state.SkipWithError("build did not finish");
    segments = map.SegmentCount();
    calls = map.calls;
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["value_at_calls"] = static_cast<double>(calls);
  state.counters["grid_points"] = static_cast<double>(GridPoints(step));
}
BENCHMARK(BM_BuildJulyPressure)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_ContourSampledGrid(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0)) / 100;
  size_t segments = 0;
  long long calls = 0;
  for (auto _ : state) {
    SampledGridMap map(GridFor(step));
    if (!map.Build(nullptr)) state.SkipWithError("build did not finish");
    segments = map.SegmentCount();
    calls = map.calls;
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["value_at_calls"] = static_cast<double>(calls);
  state.counters["grid_points"] = static_cast<double>(GridPoints(step));
}
BENCHMARK(BM_ContourSampledGrid)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void SampleGrid(double step) {
  CountingMap map("sampler", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA, 0);
  SampledGrid& grid = GridFor(step);
  grid.step = step;
  grid.rows = static_cast<int>(std::floor(176 / step)) + 1;
  grid.cols = static_cast<int>(360 / step) + 1;
  grid.values.resize(static_cast<size_t>(grid.rows) * grid.cols);
  for (int r = 0; r < grid.rows; ++r) {
    const double lat = -88 + (grid.rows - 1 - r) * step;
    for (int c = 0; c < grid.cols; ++c)
      grid.values[static_cast<size_t>(r) * grid.cols + c] = map.ValueAt(lat, -180 + c * step);
  }
}

// The look-ups alone: one ValueAt per grid point, nothing contoured. The
// floor under BM_BuildJulyPressure.
void BM_SampleGridOnly(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0)) / 100;
  const int rows = static_cast<int>(std::floor(176 / step)) + 1;
  const int cols = static_cast<int>(360 / step) + 1;
  for (auto _ : state) {
    CountingMap map("sampler", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA, 0);
    double sum = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) sum += map.ValueAt(-88 + r * step, -180 + c * step);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["value_at_calls"] = static_cast<double>(GridPoints(step));
}
BENCHMARK(BM_SampleGridOnly)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

bool ExportGrid(const std::string& dir, double step) {
  const SampledGrid& grid = GridFor(step);
  const int rows = grid.rows, cols = grid.cols;
  const std::string name = dir + "/grid_" + std::to_string(static_cast<int>(step * 100));
  FILE* data = std::fopen((name + ".bin").c_str(), "wb");
  if (!data) return false;
  const size_t written = std::fwrite(grid.values.data(), sizeof(double), grid.values.size(), data);
  std::fclose(data);
  if (written != grid.values.size()) return false;
  FILE* header = std::fopen((name + ".txt").c_str(), "w");
  if (!header) return false;
  std::fprintf(header, "rows %d cols %d north %.17g west -180 step %.17g spacing %.17g\n", rows,
               cols, -88 + (rows - 1) * step, step, kSpacing);
  std::fclose(header);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, exportDir;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0)
      dataDir = argv[i] + 7;
    else if (std::strncmp(argv[i], "--export=", 9) == 0)
      exportDir = argv[i] + 9;
    else
      rest.push_back(argv[i]);
  }
  if (dataDir.empty()) {
    std::fprintf(stderr, "usage: %s --data=DIR [--export=DIR] [benchmark flags]\n", argv[0]);
    return 2;
  }
  wxInitializer wx;  // the loaders log
  g_store = std::make_unique<ZonalisDataStore>();
  g_store->m_displaySettings = &g_settings;
  g_store->m_selectedMonth = kJuly;
  if (!g_store->LoadScalarGrid(SEALEVELPRESSURE_DATA, dataDir + "/sealevelpressure")) {
    std::fprintf(stderr, "no sea-level pressure in %s\n", dataDir.c_str());
    return 1;
  }
  for (double step : {1.0, 0.25}) SampleGrid(step);
  if (!exportDir.empty())
    for (double step : {1.0, 0.25})
      if (!ExportGrid(exportDir, step)) {
        std::fprintf(stderr, "cannot write the grid into %s\n", exportDir.c_str());
        return 1;
      }

  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
