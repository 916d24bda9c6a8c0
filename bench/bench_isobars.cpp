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
// BM_MarchingSquaresReference is the plain loop to hold the map against:
// the same grid sampled through the same ValueAt, row after row, and each
// rectangle's crossings interpolated linearly along its edges for every
// isobar value between its corners (saddles decided by the centre's mean),
// giving loose segments filed in the same 8-degree lists. BM_MapAgainstLoop
// times the map and that loop in each iteration and prints the ratio;
// BM_MapAgainstRowLoop does the same with the loop sampling its rows through
// the store's row look-up, as the map does.
//
// --export writes, per step, the values the map sees on its grid (north row
// first, longitudes -180..180 inclusive, NaN for no value) as raw
// little-endian doubles plus a one-line header, so that a reference contour
// generator can run on exactly the same numbers (bench/bench_isobars.py).
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "render/zonalis_isobar_map.h"
#include "settings/display_settings.h"

namespace zonalis {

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

// The plain marching-squares loop: see the top of this file.
struct LoopSegment {
  double lat1, lon1, lat2, lon2, value;
};

// The lists are made afresh, as a map makes its own. fill(row, lat) samples
// the cols + 1 longitudes -180 + c * step of one latitude.
template <typename Fill>
size_t MarchingSquares(double step, std::unique_ptr<std::vector<LoopSegment>[]>& lists, Fill fill) {
  lists = std::make_unique<std::vector<LoopSegment>[]>(990);
  const int cols = static_cast<int>(360 / step);
  std::vector<double> south(cols + 1), north(cols + 1);
  fill(south, -88);
  size_t count = 0;
  for (double lat = -88; lat + step <= 88; lat += step) {
    fill(north, lat + step);
    const int latBand = std::min(static_cast<int>(std::floor((lat + 88) / 8)), 21);
    for (int c = 0; c < cols; ++c) {
      const double sw = south[c], se = south[c + 1], nw = north[c], ne = north[c + 1];
      if (std::isnan(sw) || std::isnan(se) || std::isnan(nw) || std::isnan(ne)) continue;
      const double lo = std::min(std::min(sw, se), std::min(nw, ne));
      const double hi = std::max(std::max(sw, se), std::max(nw, ne));
      const double first = std::floor(lo / kSpacing) + 1, last = std::floor(hi / kSpacing);
      if (first > last) continue;
      const double lon = -180 + c * step;
      std::vector<LoopSegment>& list =
          lists[latBand * 45 + std::min(static_cast<int>(std::floor((lon + 180) / 8)), 44)];
      for (double k = first; k <= last; ++k) {
        const double value = k * kSpacing;
        // Crossings on south, north, west, east: fraction along the edge.
        double at[4][2];
        int n = 0;
        auto edge = [&](double a, double b, double lat1, double lon1, double lat2, double lon2) {
          if ((a < value) == (b < value)) return;
          const double t = (value - a) / (b - a);
          at[n][0] = lat1 + t * (lat2 - lat1);
          at[n][1] = lon1 + t * (lon2 - lon1);
          ++n;
        };
        edge(sw, se, lat, lon, lat, lon + step);
        edge(nw, ne, lat + step, lon, lat + step, lon + step);
        edge(sw, nw, lat, lon, lat + step, lon);
        edge(se, ne, lat, lon + step, lat + step, lon + step);
        if (n == 2) {
          list.push_back({at[0][0], at[0][1], at[1][0], at[1][1], value});
          ++count;
        } else if (n == 4) {
          // Saddle: the centre's side pairs the crossings.
          const bool centreAbove = (sw + se + nw + ne) / 4 >= value;
          const bool swAbove = sw >= value;
          const int a = centreAbove == swAbove ? 2 : 0;
          list.push_back({at[0][0], at[0][1], at[a == 2 ? 3 : 2][0], at[a == 2 ? 3 : 2][1], value});
          list.push_back({at[1][0], at[1][1], at[a][0], at[a][1], value});
          count += 2;
        }
      }
    }
    south.swap(north);
  }
  return count;
}

// The loop's own sampling: ValueAt point by point.
size_t MarchingSquares(IsoBarMap& map, double step,
                       std::unique_ptr<std::vector<LoopSegment>[]>& lists) {
  return MarchingSquares(step, lists, [&](std::vector<double>& row, double lat) {
    for (size_t c = 0; c < row.size(); ++c) row[c] = map.ValueAt(lat, -180 + c * step);
  });
}

// The same loop sampling each row through the store's row look-up, as the
// map samples its grid, in the same unit.
size_t MarchingSquaresByRows(double step, std::unique_ptr<std::vector<LoopSegment>[]>& lists) {
  std::vector<double> lons;
  const double offset = g_settings.UnitOffset(SEALEVELPRESSURE_DATA);
  const double factor = g_settings.UnitFactor(SEALEVELPRESSURE_DATA);
  return MarchingSquares(step, lists, [&](std::vector<double>& row, double lat) {
    if (lons.size() != row.size()) {
      lons.resize(row.size());
      for (size_t c = 0; c < row.size(); ++c) lons[c] = -180 + c * step;
    }
    g_store->LookupRow(ValueKind::Magnitude, SEALEVELPRESSURE_DATA, lat, lons.data(),
                       static_cast<int>(row.size()), row.data());
    for (double& v : row) v = (v + offset) * factor;
  });
}

void BM_MarchingSquaresReference(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0)) / 100;
  std::unique_ptr<std::vector<LoopSegment>[]> lists;
  size_t segments = 0;
  for (auto _ : state) {
    CountingMap map("loop", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA, 0);
    segments = MarchingSquares(map, step, lists);
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["grid_points"] = static_cast<double>(GridPoints(step));
}
BENCHMARK(BM_MarchingSquaresReference)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The map and the loop in each iteration; the median ratio of the pairs and
// their range, with both segment counts and label counts.
template <typename Loop>
void MapAgainst(benchmark::State& state, Loop runLoop) {
  const double step = static_cast<double>(state.range(0)) / 100;
  std::unique_ptr<std::vector<LoopSegment>[]> lists;
  std::vector<double> ratios;
  size_t mapSegments = 0, loopSegments = 0;
  int labels = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      loopSegments = runLoop(step, lists);
      lists.reset();
    }
    const double reference = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    {
      CountingMap map("Sea Level Pressure", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA,
                      0);
      if (!map.Build(nullptr)) state.SkipWithError("build did not finish");
      mapSegments = map.SegmentCount();
      labels = map.LabelCount();
    }
    ratios.push_back(Seconds(t0) / reference);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["map_per_loop"] = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["map_segments"] = static_cast<double>(mapSegments);
  state.counters["loop_segments"] = static_cast<double>(loopSegments);
  state.counters["labels"] = labels;
}

void BM_MapAgainstLoop(benchmark::State& state) {
  MapAgainst(state, [](double step, std::unique_ptr<std::vector<LoopSegment>[]>& lists) {
    CountingMap loop("loop", kSpacing, step, g_store.get(), SEALEVELPRESSURE_DATA, 0);
    return MarchingSquares(loop, step, lists);
  });
}
BENCHMARK(BM_MapAgainstLoop)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// Against the loop given the map's row look-up: what the map's own work
// costs beside the plainest contouring of the same values.
void BM_MapAgainstRowLoop(benchmark::State& state) {
  MapAgainst(state, [](double step, std::unique_ptr<std::vector<LoopSegment>[]>& lists) {
    return MarchingSquaresByRows(step, lists);
  });
}
BENCHMARK(BM_MapAgainstRowLoop)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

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

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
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
