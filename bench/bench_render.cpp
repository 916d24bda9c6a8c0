// Render costs: building the current texture (1081 x 1080 texels) against
// a bare row-order loop of the same look-ups, and one full drawing-context
// frame.
//
// Run (the frames need a display): xvfb-run -a build/bench/bench_render
//        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The texture figure to read is BM_CurrentTextureTexels' texels_per_reference;
// the frame figure BM_DrawingContextFrame, with BM_DrawingContextChartOnly
// as the host's own share of it.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "data/data_store.h"
#include "render/geometry/overlay_texture_geometry.h"
#include "support/toolkit_start.h"
#include "support/zonalis_rig.h"

namespace zonalis {

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A store with a plausible month of currents, kept as the loader keeps a
// file's (signed bytes with divisor 20): smooth gyres and equatorial flows
// with a little noise, and land as whole blocks of missing values (about a
// third). perDegree 3 is the current files' third of a degree, 12 a twelfth.
ZonalisDataStore& CurrentStore(int perDegree) {
  static std::map<int, ZonalisDataStore*> stores;
  ZonalisDataStore*& store = stores[perDegree];
  if (store) return *store;
  store = new ZonalisDataStore();
  auto record = std::make_unique<CurrentRecord>();
  record->rows = 160 * perDegree + 1;  // 80 N .. 80 S
  record->cols = 360 * perDegree;
  record->divisor = 20;
  const size_t count = static_cast<size_t>(record->rows) * record->cols;
  RecordVector<uint8_t> u(count), v(count);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  auto code = [](double knots) {
    return static_cast<uint8_t>(
        static_cast<int8_t>(std::lround(std::clamp(knots * 20, -127.0, 127.0))));
  };
  for (int r = 0; r < record->rows; ++r) {
    const double lat = 80 - static_cast<double>(r) / perDegree;
    for (int c = 0; c < record->cols; ++c) {
      const double lon = static_cast<double>(c) / perDegree;
      const size_t i = static_cast<size_t>(r) * record->cols + c;
      const bool land = std::sin(lon * M_PI / 60) * std::cos(lat * M_PI / 45) > 0.45;
      const double east = 1.2 * std::cos(lat * M_PI / 30) * std::sin(lon * M_PI / 90);
      const double north = 0.6 * std::sin(lat * M_PI / 40) * std::cos(lon * M_PI / 70);
      u[i] = land ? 0x80 : code(east + noise(random));
      v[i] = land ? 0x80 : code(north + noise(random));
    }
  }
  float table[256];
  for (int b = 0; b < 256; ++b)
    table[b] = b == 0x80 ? NAN : static_cast<float>(static_cast<int8_t>(b)) / 20.0f;
  record->u.SetBytes(std::move(u), table);
  record->v.SetBytes(std::move(v), table);
  store->m_currentRecords[0] = std::move(record);
  store->m_selectedMonth = 0;
  return *store;
}

const OverlayTextureSize kCurrentSize = OverlayTextureSizeFor(OverlayTextureDensity(1, 0));

// The reference: a bare bilinear look-up of the current speed, inline, over
// the texture's texels in row order (the order of the grid in memory), with
// no exact-hit rule, no checks beyond the grid's rows and no colouring.
void ReferenceCurrentTexels(const CurrentRecord& record, const std::vector<double>& lats,
                            double density, std::vector<double>& row) {
  const int rows = record.rows, cols = record.cols;
  const uint8_t* u = record.u.bytes();
  const uint8_t* v = record.v.bytes();
  const float* table = record.u.palette();
  for (size_t y = 0; y < lats.size(); ++y) {
    const double fr = (rows - 1) * (0.5 - lats[y] / 160);
    const int r0 = static_cast<int>(std::floor(fr));
    for (int x = 0; x < kCurrentSize.width; ++x) {
      double column = x / density;
      if (column >= 360) column -= 360;
      column *= cols / 360.0;
      const int c0 = static_cast<int>(column);
      const int c1 = c0 + 1 == cols ? 0 : c0 + 1;
      if (r0 < 0 || r0 + 1 >= rows) {
        row[x] = NAN;
        continue;
      }
      const size_t a = static_cast<size_t>(r0) * cols;
      const size_t b = a + cols;
      auto speed = [&](size_t i) {
        const double e = table[u[i]], n = table[v[i]];
        const double squares = e * e + n * n;
        return squares == squares ? std::sqrt(squares) : squares;  // no library call for NaN
      };
      const double fc = column - c0, dr = fr - r0;
      const double top = speed(a + c0) + fc * (speed(a + c1) - speed(a + c0));
      const double bottom = speed(b + c0) + fc * (speed(b + c1) - speed(b + c0));
      row[x] = top + dr * (bottom - top);
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
}

// The texture build's texel pass (look-up, colour scale, inverted packing)
// against the reference, both in each iteration; argument: grid points per
// degree of the current record.
void BM_CurrentTextureTexels(benchmark::State& state) {
  const ZonalisDataStore& store = CurrentStore(static_cast<int>(state.range(0)));
  const CurrentRecord& record = *store.m_currentRecords[0];
  const double density = OverlayTextureDensity(1, 0);
  std::vector<double> lats(kCurrentSize.height);
  for (int y = 0; y < kCurrentSize.height; ++y)
    lats[y] = OverlayTextureRowLatitude(y, kCurrentSize.height);
  std::vector<double> row(kCurrentSize.width);
  std::vector<uint8_t> texels;
  std::vector<double> ratios;
  double reference = 0, build = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ReferenceCurrentTexels(record, lats, density, row);
    const double r = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    std::unique_ptr<ZonalisDataStore::RowLookup> rows;  // as the engine's build has it
    FillOverlayTexels(
        1, density, kCurrentSize,
        [&](double lat, const double* lons, int count, double* out) {
          if (!rows)
            rows = std::make_unique<ZonalisDataStore::RowLookup>(store, ValueKind::Magnitude, 1,
                                                                 lons, count);
          rows->Row(lat, out);
        },
        [](int) {}, &texels);
    benchmark::DoNotOptimize(texels.data());
    const double b = Seconds(t0);
    reference += r;
    build += b;
    ratios.push_back(b / r);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations());
  state.counters["reference_ms"] = reference / n * 1e3;
  state.counters["texels_ms"] = build / n * 1e3;
  state.counters["texels_per_reference"] = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_CurrentTextureTexels)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);

// --- one drawing-context frame at 1920 x 1080 -----------------------------

// Numbers for sea and air temperature and wind arrows over the North
// Atlantic, as a user would have them.
zonalis_rig::Rig& FrameRig() {
  static zonalis_rig::Rig* rig = [] {
    auto* r = new zonalis_rig::Rig(wxSize(1920, 1080), PlotaraRenderMode::DrawingContext);
    if (!r->Ok()) return r;
    ZonalisOverlayEngine& engine = *r->Engine();
    engine.m_selectedMonth = 6;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> sst(-12000, 14000), air(-30, 90);
    for (int row = 0; row < 180; ++row)
      for (int c = 0; c < 360; ++c) engine.m_seaTemperature[6][row][c] = sst(random);
    for (int row = 0; row < 90; ++row)
      for (int c = 0; c < 180; ++c) engine.m_airTemperature[6][row][c] = air(random);
    r->FillWind(6, 17);
    r->Show(SEASURFACETEMPERATURE_DATA).Numbers = true;
    r->Show(AIRTEMPERATURE_DATA).Numbers = true;
    ZonalisTypeSettings& wind = r->Show(WIND_DATA);
    wind.DirectionArrows = true;
    wind.DirectionArrowsLengthType = 0;  // barbs: the most lines per arrow
    r->Host().SetView(35, -40, 4);
    return r;
  }();
  return *rig;
}

void BM_DrawingContextFrame(benchmark::State& state) {
  zonalis_rig::Rig& rig = FrameRig();
  if (!rig.Ok()) {
    state.SkipWithError("no plug-in");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.Frame());
}
BENCHMARK(BM_DrawingContextFrame)->Unit(benchmark::kMillisecond);

// The same frame with the main dialog hidden: the host draws, the plug-in not.
void BM_DrawingContextChartOnly(benchmark::State& state) {
  zonalis_rig::Rig& rig = FrameRig();
  if (!rig.Ok()) {
    state.SkipWithError("no plug-in");
    return;
  }
  rig.Dialog()->Hide();
  for (auto _ : state) benchmark::DoNotOptimize(rig.Frame());
  rig.Dialog()->Show();
}
BENCHMARK(BM_DrawingContextChartOnly)->Unit(benchmark::kMillisecond);

// The plug-in's own Render on a 1920 x 1080 memory drawing context, whole
// and split into its numbers and its barbs.
void OverlaysOnly(benchmark::State& state, bool numbers, bool barbs) {
  zonalis_rig::Rig& rig = FrameRig();
  if (!rig.Ok()) {
    state.SkipWithError("no plug-in");
    return;
  }
  rig.Settings(SEASURFACETEMPERATURE_DATA).Numbers = numbers;
  rig.Settings(AIRTEMPERATURE_DATA).Numbers = numbers;
  rig.Settings(WIND_DATA).DirectionArrows = barbs;
  PlugIn_ViewPort vp = rig.Host().GetViewPort();
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  wxMemoryDC dc(bitmap);
  for (auto _ : state) rig.Engine()->Render(&dc, &vp);
  rig.Settings(SEASURFACETEMPERATURE_DATA).Numbers = true;
  rig.Settings(AIRTEMPERATURE_DATA).Numbers = true;
  rig.Settings(WIND_DATA).DirectionArrows = true;
}
BENCHMARK_CAPTURE(OverlaysOnly, all, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverlaysOnly, numbers, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverlaysOnly, barbs, false, true)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);  // the empty data folder's load messages
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
