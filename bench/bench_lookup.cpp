// Speed of LookupValue against a minimal bilinear look-up over the same
// int16 grid, and proof that no look-up path allocates.
//
// Run: build/bench/bench_lookup --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "data/data_store.h"
#include "query/lookup.h"
#include "ui/display_settings.h"

// Every allocation in the process is counted, so a benchmark can show that
// its loop made none.
namespace {
std::atomic<long> g_allocations{0};
}

// The replaced operators pair malloc with free; the compiler cannot see that
// through the inlined new-expressions of the library.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

BENCHMARK_MAIN();
