// Render costs: building the current texture (1081 x 1080 texels) against
// the bare loop of look-ups it is made of, and one full drawing-context frame.
//
// Run: build/bench/bench_render --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
// The texture figure to read is BM_CurrentTextureTexels / BM_CurrentTextureLookups.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "data/data_store.h"
#include "render/geometry/overlay_texture_geometry.h"

namespace {

// A store with a plausible month of currents at a third of a degree (about
// a third of it land), as the current files have it.
ZonalisDataStore& CurrentStore() {
  static ZonalisDataStore* store = [] {
    auto* s = new ZonalisDataStore();
    auto record = std::make_unique<CurrentRecord>();
    record->rows = 481;  // 80 N .. 80 S
    record->cols = 1080;
    const size_t count = static_cast<size_t>(record->rows) * record->cols;
    record->u.resize(count);
    record->v.resize(count);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> flow(-1.5f, 1.5f);
    std::uniform_int_distribution<int> land(0, 2);
    for (size_t i = 0; i < count; ++i) {
      const bool dry = land(random) == 0;
      record->u[i] = dry ? NAN : flow(random);
      record->v[i] = dry ? NAN : flow(random);
    }
    s->m_currentRecords[0] = std::move(record);
    s->m_selectedMonth = 0;
    return s;
  }();
  return *store;
}

const OverlayTextureSize kCurrentSize = OverlayTextureSizeFor(OverlayTextureDensity(1, 0));

// The reference: the same look-ups in the same order, nothing else.
void BM_CurrentTextureLookups(benchmark::State& state) {
  const ZonalisDataStore& store = CurrentStore();
  const double density = OverlayTextureDensity(1, 0);
  std::vector<double> lats(kCurrentSize.height);
  for (int y = 0; y < kCurrentSize.height; ++y)
    lats[y] = OverlayTextureRowLatitude(y, kCurrentSize.height);
  for (auto _ : state) {
    double sum = 0;
    for (int x = 0; x < kCurrentSize.width; ++x) {
      const double lon = x / density;
      for (int y = 0; y < kCurrentSize.height; ++y) {
        const double v = store.LookupValue(ValueKind::Magnitude, 1, lats[y], lon);
        if (v == v) sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCurrentSize.width * kCurrentSize.height);
}
BENCHMARK(BM_CurrentTextureLookups)->Unit(benchmark::kMillisecond);

// The texture build's texel pass: look-up, colour scale, inverted packing.
void BM_CurrentTextureTexels(benchmark::State& state) {
  const ZonalisDataStore& store = CurrentStore();
  std::vector<uint8_t> texels;
  for (auto _ : state) {
    FillOverlayTexels(
        1, OverlayTextureDensity(1, 0), kCurrentSize,
        [&](double lat, double lon) {
          return store.LookupValue(ValueKind::Magnitude, 1, lat, lon);
        },
        [](int) {}, &texels);
    benchmark::DoNotOptimize(texels.data());
  }
  state.SetItemsProcessed(state.iterations() * kCurrentSize.width * kCurrentSize.height);
}
BENCHMARK(BM_CurrentTextureTexels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
