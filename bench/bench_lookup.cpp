// Speed of LookupValue against minimal bilinear look-ups written inline
// (a bare loop over the same int16 grid for the sea temperature, a bare
// wind-rose loop over a plain array of the same cells for the wind), both
// timed in each iteration so that the printed ratio compares like with like;
// and proof that no look-up path allocates.
//
// Positions come in two patterns: 65,536 random positions over the whole
// sea, too many for the caches and branch predictors to learn, and a
// texture's walk (the sea-temperature texture's rows, west to east).
//
// Run: build/bench/bench_lookup --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "data/data_store.h"
#include "query/lookup.h"
#include "settings/display_settings.h"

namespace zonalis {

// Every allocation in the process is counted, so a benchmark can show that
// its loop made none.
namespace {
std::atomic<long> g_allocations{0};
}

}  // namespace zonalis

// The replaced operators pair malloc with free; the compiler cannot see that
// through the inlined new-expressions of the library.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  zonalis::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zonalis {

namespace {

constexpr int kPositions = 4096;

struct Position {
  double lat, lon;
};

const std::vector<Position>& RandomPositions() {
  static const std::vector<Position> positions = [] {
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
    std::vector<Position> p(kPositions);
    for (auto& x : p) x = {lat(random), lon(random)};
    return p;
  }();
  return positions;
}

// A store with a plausible sea-surface temperature field (about a tenth of
// it land) and an 8-sector wind record of one-degree cells, for month 0.
ZonalisDataStore& Store() {
  static ZonalisDataStore* store = [] {
    auto* s = new ZonalisDataStore();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-500, 500), land(0, 9), weight(0, 40);
    for (int r = 0; r < 180; r++) {
      for (int c = 0; c < 360; c++) {
        const double lat = 89.5 - r;
        const int stored =
            static_cast<int>(12000 * std::cos(lat * M_PI / 180)) - 4000 + noise(random);
        s->m_seaTemperature[0][r][c] =
            land(random) == 0 ? GRID_MISSING : static_cast<int16_t>(stored);
      }
    }
    const int rows = 180, cols = 360, n = 8;
    WindRecordBuilder wind(rows, cols, n);
    for (int i = 0; i < rows * cols; i++) {
      if (land(random) == 0) {  // no data
        wind.AddEmptyCell();
        continue;
      }
      uint8_t w[2 * n];
      for (int k = 0; k < 2 * n; k++) w[k] = static_cast<uint8_t>(weight(random));
      wind.AddCell(3, 4, w, w + n);
    }
    s->m_windRecords[0] = std::make_unique<WindRecord>(wind.Finish());
    auto current = std::make_unique<CurrentRecord>();
    current->rows = 160;
    current->cols = 360;
    current->u.assign(160 * 360, 0.25f);
    current->v.assign(160 * 360, -0.5f);
    s->m_currentRecords[0] = std::move(current);
    // Units other than the base ones, so the conversions do some work.
    static ZonalisDisplaySettings settings;
    for (int type = 0; type < DATA_TYPE_COUNT; type++) settings[type].Units = 1;
    s->m_displaySettings = &settings;
    return s;
  }();
  return *store;
}

// The floor: the least a bilinear look-up of the sea-surface temperature
// grid can do. No exact-hit rule, no tables, no checks beyond the grid.
double ReferenceSeaTemperature(const int16_t (&grid)[180][360], double lat, double lon) {
  const double row = 90 - lat - 0.5;
  double column = lon - 0.5;
  if (column < 0) column += 360;
  const int r0 = static_cast<int>(std::floor(row));
  const int c0 = static_cast<int>(std::floor(column));
  if (r0 < 0 || r0 + 1 >= 180) return NAN;
  const int c1 = c0 + 1 == 360 ? 0 : c0 + 1;
  const int16_t a = grid[r0][c0], b = grid[r0][c1], c = grid[r0 + 1][c0], d = grid[r0 + 1][c1];
  if (a == GRID_MISSING || b == GRID_MISSING || c == GRID_MISSING || d == GRID_MISSING) return NAN;
  const double fr = row - r0, fc = column - c0;
  const double top = a + fc * (b - a), bottom = c + fc * (d - c);
  return (top + fr * (bottom - top)) * static_cast<double>(0.001f) + 15;
}

// A plain copy of a wind record: every cell 2 + 2 D bytes (gale, calm, the
// direction weights, the speed weights), as the file has them without the
// one-byte empty cells. The wind references read this.
struct PlainWind {
  int rows, cols, d;
  std::vector<uint8_t> cells;
  explicit PlainWind(const WindRecord& record)
      : rows(record.rows), cols(record.cols), d(record.directionCount) {
    const size_t stride = 2 + 2 * static_cast<size_t>(d);
    cells.assign(record.CellCount() * stride, 0);
    for (size_t i = 0; i < record.CellCount(); ++i) {
      const WindCell cell = record.Cell(i);
      uint8_t* out = &cells[i * stride];
      out[0] = cell.galePercent;
      if (cell.galePercent == WIND_NO_DATA) continue;
      out[1] = cell.calmPercent;
      std::copy(cell.directionWeights, cell.directionWeights + 2 * d, out + 2);
    }
  }
};

// The floor for wind: the mean speed of the four roses around a position,
// blended, with nothing but the grid's rows checked.
double ReferenceWindSpeed(const PlainWind& w, double lat, double lon) {
  const double row = (lat + 90) * w.rows / 180 - 0.5;
  double column = lon - 135.0 / w.cols + 0.25;
  if (column < 0) column += 360;
  if (column >= 360) column -= 360;
  column *= w.cols / 360.0;
  const int r0 = static_cast<int>(std::floor(row));
  if (r0 < 0 || r0 + 1 >= w.rows) return NAN;
  const int c0 = static_cast<int>(column);
  const int c1 = c0 + 1 == w.cols ? 0 : c0 + 1;
  const size_t stride = 2 + 2 * static_cast<size_t>(w.d);
  auto speed = [&](int r, int c) {
    const uint8_t* cell = &w.cells[(static_cast<size_t>(r) * w.cols + c) * stride];
    if (cell[0] == 255) return static_cast<double>(NAN);
    int weights = 0, speeds = 0;
    for (int i = 0; i < 8; ++i) {
      weights += cell[2 + i];
      speeds += cell[2 + 8 + i];
    }
    return weights ? static_cast<double>(speeds) / weights : NAN;
  };
  const double fr = row - r0, fc = column - c0;
  const double a = speed(r0, c0), b = speed(r0, c1), c = speed(r0 + 1, c0), d = speed(r0 + 1, c1);
  const double top = a + fc * (b - a), bottom = c + fc * (d - c);
  return top + fr * (bottom - top);
}

// The floor for the wind direction: each rose's mean vector (the integer
// running sums the statistics were built with), its compass angle, and the
// angles blended along the shorter arc.
double ReferenceWindDirection(const PlainWind& w, const double* cosine, const double* sine,
                              double lat, double lon) {
  const double row = (lat + 90) * w.rows / 180 - 0.5;
  double column = lon - 135.0 / w.cols + 0.25;
  if (column < 0) column += 360;
  if (column >= 360) column -= 360;
  column *= w.cols / 360.0;
  const int r0 = static_cast<int>(std::floor(row));
  if (r0 < 0 || r0 + 1 >= w.rows) return NAN;
  const int c0 = static_cast<int>(column);
  const int c1 = c0 + 1 == w.cols ? 0 : c0 + 1;
  const size_t stride = 2 + 2 * static_cast<size_t>(w.d);
  auto direction = [&](int r, int c) {
    const uint8_t* cell = &w.cells[(static_cast<size_t>(r) * w.cols + c) * stride];
    if (cell[0] == 255) return static_cast<double>(NAN);
    int u = 0, v = 0;
    for (int i = 0; i < 8; ++i) {
      u = static_cast<int>(u + cosine[i] * cell[2 + 8 + i]);
      v = static_cast<int>(v + sine[i] * cell[2 + 8 + i]);
    }
    const double degrees = std::atan2(u, v) * 180 / M_PI;
    return degrees < 0 ? degrees + 360 : degrees;
  };
  auto blend = [](double f, double a, double b) {
    if (b - a > 180) b -= 360;
    if (a - b > 180) b += 360;
    return a + f * (b - a);
  };
  const double fr = row - r0, fc = column - c0;
  const double top = blend(fc, direction(r0, c0), direction(r0, c1));
  const double bottom = blend(fc, direction(r0 + 1, c0), direction(r0 + 1, c1));
  const double d = blend(fr, top, bottom);
  return d < 0 ? d + 360 : (d >= 360 ? d - 360 : d);
}

constexpr int kSeaPositions = 65536;

// Random positions over the whole sea: where the sea temperature has a value.
const std::vector<Position>& SeaPositions() {
  static const std::vector<Position> positions = [] {
    const auto& grid = Store().m_seaTemperature[0];
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
    std::vector<Position> p;
    while (p.size() < kSeaPositions) {
      const Position x{lat(random), lon(random)};
      if (!std::isnan(ReferenceSeaTemperature(grid, x.lat, x.lon))) p.push_back(x);
    }
    return p;
  }();
  return positions;
}

// The sea-temperature texture's walk: 360 Mercator rows from the south, each
// of 361 longitudes from 0 to 360 degrees.
const std::vector<Position>& TextureWalk() {
  static const std::vector<Position> positions = [] {
    std::vector<Position> p;
    for (int y = 0; y < 360; ++y) {
      const double lat = 2 * std::atan(std::exp((2.0 * y / 360 - 1) * M_PI)) * 180 / M_PI - 90;
      for (int x = 0; x <= 360; ++x) p.push_back({lat, static_cast<double>(x)});
    }
    return p;
  }();
  return positions;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Ours against the reference over one pattern, both in each iteration;
// prints the median ratio of the pairs and their range.
template <typename Ours, typename Reference>
void RunPaired(benchmark::State& state, const std::vector<Position>& positions, Ours ours,
               Reference reference) {
  std::vector<double> ratios;
  ratios.reserve(1 << 20);  // before the count starts: only the look-ups count
  const long allocationsBefore = g_allocations.load();
  double oursTime = 0, referenceTime = 0;
  for (auto _ : state) {
    double sum = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const Position& p : positions) {
      const double v = reference(p.lat, p.lon);
      if (!std::isnan(v)) sum += v;
    }
    const double r = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    for (const Position& p : positions) {
      const double v = ours(p.lat, p.lon);
      if (!std::isnan(v)) sum += v;
    }
    const double o = Seconds(t0);
    benchmark::DoNotOptimize(sum);
    oursTime += o;
    referenceTime += r;
    ratios.push_back(o / r);
  }
  const long allocations = g_allocations.load() - allocationsBefore;
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations() * positions.size());
  state.counters["ours_ns"] = oursTime / n * 1e9;
  state.counters["reference_ns"] = referenceTime / n * 1e9;
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["allocations"] = static_cast<double>(allocations);
}

const std::vector<Position>& Pattern(int pattern) {
  return pattern == 0 ? SeaPositions() : TextureWalk();
}

void BM_PairedSeaTemperature(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  const auto& grid = store.m_seaTemperature[0];
  RunPaired(
      state, Pattern(static_cast<int>(state.range(0))),
      [&store](double lat, double lon) {
        return store.LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, lat, lon);
      },
      [&grid](double lat, double lon) { return ReferenceSeaTemperature(grid, lat, lon); });
}
BENCHMARK(BM_PairedSeaTemperature)->ArgName("walk")->Arg(0)->Arg(1);

void BM_PairedWindSpeed(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  static const PlainWind plain(*store.m_windRecords[0]);
  RunPaired(
      state, Pattern(static_cast<int>(state.range(0))),
      [&store](double lat, double lon) {
        return store.LookupValue(ValueKind::Magnitude, WIND_DATA, lat, lon);
      },
      [](double lat, double lon) { return ReferenceWindSpeed(plain, lat, lon); });
}
BENCHMARK(BM_PairedWindSpeed)->ArgName("walk")->Arg(0)->Arg(1);

void BM_PairedWindDirection(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  static const PlainWind plain(*store.m_windRecords[0]);
  static double cosine[8], sine[8];
  for (int i = 0; i < 8; ++i) {
    cosine[i] = std::cos(2 * M_PI * i / 8);
    sine[i] = std::sin(2 * M_PI * i / 8);
  }
  RunPaired(
      state, Pattern(static_cast<int>(state.range(0))),
      [&store](double lat, double lon) {
        return store.LookupValue(ValueKind::Direction, WIND_DATA, lat, lon);
      },
      [](double lat, double lon) { return ReferenceWindDirection(plain, cosine, sine, lat, lon); });
}
BENCHMARK(BM_PairedWindDirection)->ArgName("walk")->Arg(0)->Arg(1);

template <typename Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  const auto& positions = RandomPositions();
  const long allocationsBefore = g_allocations.load();
  for (auto _ : state) {
    double sum = 0;
    for (const Position& p : positions) {
      const double v = lookup(p.lat, p.lon);
      if (!std::isnan(v)) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  const long allocations = g_allocations.load() - allocationsBefore;
  state.SetItemsProcessed(state.iterations() * kPositions);
  state.counters["lookups_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPositions, benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_ReferenceSeaTemperature(benchmark::State& state) {
  const auto& grid = Store().m_seaTemperature[0];
  RunLookups(state,
             [&grid](double lat, double lon) { return ReferenceSeaTemperature(grid, lat, lon); });
}
BENCHMARK(BM_ReferenceSeaTemperature);

void BM_LookupSeaTemperature(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  RunLookups(state, [&store](double lat, double lon) {
    return store.LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, lat, lon);
  });
}
BENCHMARK(BM_LookupSeaTemperature);

void BM_LookupWindSpeed8Sectors(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  RunLookups(state, [&store](double lat, double lon) {
    return store.LookupValue(ValueKind::Magnitude, WIND_DATA, lat, lon);
  });
}
BENCHMARK(BM_LookupWindSpeed8Sectors);

void BM_LookupWindDirection8Sectors(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  RunLookups(state, [&store](double lat, double lon) {
    return store.LookupValue(ValueKind::Direction, WIND_DATA, lat, lon);
  });
}
BENCHMARK(BM_LookupWindDirection8Sectors);

void BM_LookupCurrentSpeed(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  RunLookups(state, [&store](double lat, double lon) {
    return store.LookupValue(ValueKind::Magnitude, CURRENT_DATA, lat, lon);
  });
}
BENCHMARK(BM_LookupCurrentSpeed);

// Every type, every kind, with and without a date, and converted into the
// display units: the "allocations" counter must stay 0.
void BM_EveryLookupPath(benchmark::State& state) {
  const ZonalisDataStore& store = Store();
  const wxDateTime date(15, wxDateTime::Jan, 2024);
  const ValueKind kinds[] = {ValueKind::U, ValueKind::V, ValueKind::Magnitude, ValueKind::Direction,
                             ValueKind::ReverseDirection};
  RunLookups(state, [&](double lat, double lon) {
    double sum = 0;
    for (int type = 0; type < DATA_TYPE_COUNT; type++) {
      for (ValueKind kind : kinds) {
        const double a = store.LookupValue(kind, type, lat, lon);
        const double b = store.LookupValue(kind, type, lat, lon, &date);
        const double c = store.LookupDisplayValue(kind, type, lat, lon);
        if (!std::isnan(a)) sum += a;
        if (!std::isnan(b)) sum += b;
        if (!std::isnan(c)) sum += c;
      }
    }
    return sum;
  });
}
BENCHMARK(BM_EveryLookupPath);

// The counter itself: one allocation per position must show as such, so a
// 0 above means none happened rather than none was seen.
void BM_CounterSeesAllocations(benchmark::State& state) {
  RunLookups(state, [](double lat, double) {
    auto boxed = std::make_unique<double>(lat);
    benchmark::DoNotOptimize(boxed.get());
    return *boxed;
  });
}
BENCHMARK(BM_CounterSeesAllocations)->Iterations(10);

}  // namespace

}  // namespace zonalis

BENCHMARK_MAIN();
