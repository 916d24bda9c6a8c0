// Render costs: building the current texture (1081 x 1080 texels) against
// the bare loop of look-ups it is made of, and one full drawing-context frame.
//
// Run (the frames need a display): xvfb-run -a build/bench/bench_render
//        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The texture figure to read is BM_CurrentTextureTexels / BM_CurrentTextureLookups;
// the frame figure BM_DrawingContextFrame, with BM_DrawingContextChartOnly
// as the host's own share of it.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "data/data_store.h"
#include "render/geometry/overlay_texture_geometry.h"
#include "support/toolkit_start.h"
#include "support/zonalis_rig.h"

namespace {

// A store with a plausible month of currents at a third of a degree, as the
// current files have it: smooth gyres and equatorial flows with a little
// noise, and land as whole blocks of missing values (about a third).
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
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int r = 0; r < record->rows; ++r) {
      const double lat = 80 - r / 3.0;
      for (int c = 0; c < record->cols; ++c) {
        const double lon = c / 3.0;
        const size_t i = static_cast<size_t>(r) * record->cols + c;
        const bool land = std::sin(lon * M_PI / 60) * std::cos(lat * M_PI / 45) > 0.45;
        const double u = 1.2 * std::cos(lat * M_PI / 30) * std::sin(lon * M_PI / 90);
        const double v = 0.6 * std::sin(lat * M_PI / 40) * std::cos(lon * M_PI / 70);
        record->u[i] = land ? NAN : static_cast<float>(u + noise(random));
        record->v[i] = land ? NAN : static_cast<float>(v + noise(random));
      }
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
  // Stored per column as the build stores them, so that only the colouring
  // and packing differ between the two.
  std::vector<double> values(kCurrentSize.height);
  for (auto _ : state) {
    for (int x = 0; x < kCurrentSize.width; ++x) {
      const double lon = x / density;
      for (int y = 0; y < kCurrentSize.height; ++y)
        values[y] = store.LookupValue(ValueKind::Magnitude, 1, lats[y], lon);
      benchmark::DoNotOptimize(values.data());
      benchmark::ClobberMemory();
    }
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);  // the empty data folder's load messages
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
