// Passage statistics against the work they cannot avoid, in one run:
//
//  - storm proximity (filing every track point into buckets, then finding
//    the storms near a 50-leg ocean route) against loading those points
//    alone from the bytes of a track file, for about 700 000 points;
//  - the whole 13-month analysis of a 3000-nm route (routing, points of
//    sail, wind, current, temperatures) against the bare cell, wind,
//    current and temperature look-ups it makes.
//
// Run: build/bench/bench_passage --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
// and compare the medians: StormProximity / LoadTrackPoints, and
// PassageAnalysis / BareLookups.
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "data/compressed_reader.h"
#include "data/data_store.h"
#include "data/loaders.h"
#include "passage_analysis.h"
#include "query/lookup.h"
#include "route.h"
#include "storm_proximity.h"

namespace zonalis {

namespace {

using namespace zonalis;
using namespace zonalis::passage;

void PutU16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

// About as many storms and points as the whole IBTrACS history: storms
// start in the tropics of every ocean, drift west and poleward, six-hourly.
const std::vector<uint8_t>& TrackBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> startLon(-180, 180), startLat(6, 22), unit(0, 1);
    std::vector<uint8_t> out;
    constexpr int kStorms = 14000, kPoints = 50;
    for (int s = 0; s < kStorms; ++s) {
      PutU16(out, 1972 + s % 50);
      double lat = startLat(random), lon = startLon(random);
      const int month = 1 + static_cast<int>(unit(random) * 12) % 12;
      for (int p = 0; p < kPoints; ++p) {
        out.push_back('*');
        const int day = 1 + (p / 4) % 27;
        out.push_back(static_cast<uint8_t>(4 * day + p % 4));
        out.push_back(static_cast<uint8_t>(month));
        PutU16(out, static_cast<unsigned>(static_cast<int>(std::lround(lat * 10))) & 0xFFFF);
        PutU16(out, static_cast<unsigned>(static_cast<int>(std::lround(lon * 10))) & 0xFFFF);
        out.push_back(60);
        PutU16(out, 990);
        lat += 0.25 + 0.1 * unit(random);
        lon += p < 25 ? -0.6 : 0.4;
        if (lon < -180) lon += 360;
        if (lon >= 180) lon -= 360;
      }
      out.push_back(0x80);
    }
    return out;
  }();
  return bytes;
}

void LoadTracks(std::vector<Cyclone>* storms) {
  const std::vector<uint8_t>& bytes = TrackBytes();
  CompressedReader* reader = OpenMemoryReader(bytes.data(), bytes.size());
  ReadCyclones(reader, *storms, false);
  CloseCompressed(reader);
}

// 50 legs zig-zagging west across the tropical Atlantic and Pacific.
Route OceanRoute() {
  std::vector<LatLon> waypoints;
  for (int k = 0; k <= 50; ++k) waypoints.push_back({15 + 6 * std::sin(k * 0.7), -20 - 6.0 * k});
  return BuildRoute(waypoints, 20);
}

void BM_LoadTrackPoints(benchmark::State& state) {
  size_t points = 0;
  for (auto _ : state) {
    std::vector<Cyclone> storms;
    LoadTracks(&storms);
    points = 0;
    for (const Cyclone& c : storms) points += c.states.size();
    benchmark::DoNotOptimize(storms.data());
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_LoadTrackPoints)->Unit(benchmark::kMillisecond);

void BM_StormProximity(benchmark::State& state) {
  static std::vector<Cyclone> basins[CYCLONE_BASIN_COUNT];
  if (basins[0].empty()) LoadTracks(&basins[0]);
  const ElNinoYears table;
  const Route route = OceanRoute();
  int near = 0;
  for (auto _ : state) {
    const StormIndex index(basins, table);
    const auto counts = index.Count(route, 150);
    near = counts.back()[12].storms;
    benchmark::DoNotOptimize(counts.data());
  }
  state.counters["legs"] = static_cast<double>(route.legs.size());
  state.counters["storms_near"] = near;
}
BENCHMARK(BM_StormProximity)->Unit(benchmark::kMillisecond);

// A store with every month of 1-degree wind roses of 8 sectors, currents on
// the 1-degree grid and both temperature grids filled.
ZonalisDataStore& Store() {
  static ZonalisDataStore* store = [] {
    auto* s = new ZonalisDataStore;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> weight(0, 40), speed(1, 20), drift(-20, 20);
    constexpr int kRows = 180, kCols = 360, kSectors = 8;
    std::vector<uint8_t> wind;
    PutU16(wind, kRows);
    PutU16(wind, kCols);
    PutU16(wind, kSectors);
    for (int i = 0; i < kRows * kCols; ++i) {
      wind.push_back(2);
      wind.push_back(5);
      std::vector<int> w(kSectors);
      for (int& x : w) x = weight(random);
      for (int x : w) wind.push_back(static_cast<uint8_t>(x));
      for (int x : w) wind.push_back(static_cast<uint8_t>(std::min(255, x * speed(random) / 2)));
    }
    std::vector<uint8_t> current;
    PutU16(current, 161);
    PutU16(current, kCols);
    PutU16(current, 10);
    for (int i = 0; i < 2 * 161 * kCols; ++i) current.push_back(static_cast<uint8_t>(drift(random)));
    for (int m = 0; m < 12; ++m) {
      CompressedReader* r = OpenMemoryReader(wind.data(), wind.size());
      s->m_windRecords[m] = ReadWindRecord(r);
      CloseCompressed(r);
      r = OpenMemoryReader(current.data(), current.size());
      s->m_currentRecords[m] = ReadCurrentRecord(r);
      CloseCompressed(r);
    }
    s->AverageWind();
    s->AverageCurrent();
    for (int m = 0; m < MONTH_SLOTS; ++m) {
      for (auto& row : s->m_seaTemperature[m])
        for (auto& v : row) v = static_cast<int16_t>(5000);
      for (auto& row : s->m_airTemperature[m])
        for (auto& v : row) v = static_cast<int16_t>(60);
    }
    return s;
  }();
  return *store;
}

const std::vector<LatLon> kCrossing = {{28, -16}, {22, -35}, {12.8, -67}};

void BM_PassageAnalysis(benchmark::State& state) {
  ZonalisDataStore& store = Store();
  PassageSettings settings;
  for (int m = 0; m <= 12; ++m) settings.months.push_back(m);
  double distance = 0;
  for (auto _ : state) {
    const Route route = BuildRoute(kCrossing, 20);
    const PassageResult result = AnalysePassage(store, nullptr, route, settings);
    distance = route.distanceNm;
    benchmark::DoNotOptimize(result.route.data());
  }
  state.counters["nm"] = distance;
}
BENCHMARK(BM_PassageAnalysis)->Unit(benchmark::kMicrosecond);

void BM_BareLookups(benchmark::State& state) {
  ZonalisDataStore& store = Store();
  const Route route = BuildRoute(kCrossing, 20);
  for (auto _ : state) {
    double sum = 0;
    for (int m = 0; m <= 12; ++m) {
      const WindRecord& wind = *store.m_windRecords[m];
      const CurrentRecord& current = *store.m_currentRecords[m];
      store.m_selectedMonth = m;
      for (const RouteSample& s : route.samples) {
        const std::optional<WindCell> cell = wind.CellAt(s.lat, NormalizeDegrees(s.lon));
        sum += cell ? cell->galePercent : 0;
        sum += WindValueAt(wind, ValueKind::Magnitude, s.lat, s.lon);
        sum += WindValueAt(wind, ValueKind::U, s.lat, s.lon);
        sum += WindValueAt(wind, ValueKind::V, s.lat, s.lon);
        sum += CurrentValueAt(current, ValueKind::U, s.lat, s.lon);
        sum += CurrentValueAt(current, ValueKind::V, s.lat, s.lon);
        sum += store.LookupValue(ValueKind::Magnitude, 3, s.lat, s.lon);
        sum += store.LookupValue(ValueKind::Magnitude, 4, s.lat, s.lon);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["samples"] = static_cast<double>(route.samples.size());
}
BENCHMARK(BM_BareLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  wxInitializer initializer;  // track times are wxDateTime
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
