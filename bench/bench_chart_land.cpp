// Frames of the host's chart at 1920 x 1080 with land against the same
// frames without it (sea and graticule only), at world, ocean and harbour
// scales, in drawing-context and OpenGL modes.
//
// Run (the frames need a display): xvfb-run -a -s "-screen 0 1920x1200x24"
//        build/bench/bench_chart_land --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
// The figure to read is, per mode and scale, the median of land:1 over the
// median of land:0: the land's cost relative to the empty chart. With
// pan:0 the view stays, as while overlays change or the cursor moves, and
// the host reuses the chart under the overlays; with pan:1 every frame moves
// the view a little, as while a person drags the chart, so that the chart
// is drawn afresh each time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/log.h>

#include <cmath>
#include <map>
#include <memory>

#include "plotara_host.h"
#include "support/toolkit_start.h"

namespace zonalis {

namespace {

struct Scale {
  double lat, lon, zoom;
};
// The world filling the width; the North Atlantic with both its shores;
// a harbour approach on a 1:50m coast.
const Scale kScales[] = {{20, 0, 2.91}, {35, -40, 4.5}, {43.3, 5.35, 13}};

// Gone before the toolkit is cleaned up.
std::map<PlotaraRenderMode, std::unique_ptr<PlotaraHost>> g_hosts;

PlotaraHost& HostFor(PlotaraRenderMode mode) {
  std::unique_ptr<PlotaraHost>& host = g_hosts[mode];
  if (!host) {
    host = std::make_unique<PlotaraHost>();
    host->SetNoConfig();
    host->CreateCanvas(wxSize(1920, 1080), mode);
    host->SetChartbarHeight(18);
    host->RenderFrame();  // shows the window and sizes it
  }
  return *host;
}

void BM_ChartFrame(benchmark::State& state) {
  const auto mode = state.range(0) ? PlotaraRenderMode::OpenGL : PlotaraRenderMode::DrawingContext;
  const Scale& scale = kScales[state.range(1)];
  const bool land = state.range(2) != 0;
  const bool pan = state.range(3) != 0;
  PlotaraHost& host = HostFor(mode);
  if (host.GetRenderMode() != mode) {
    state.SkipWithError("no OpenGL on this display");
    return;
  }
  host.SetView(scale.lat, scale.lon, scale.zoom);
  host.SetShowLand(land);
  if (!host.RenderFrame().IsOk()) {
    state.SkipWithError("no frame");
    return;
  }
  int frame = 0;
  const double onePixel = 360 / (256 * std::pow(2.0, scale.zoom));  // degrees of longitude
  for (auto _ : state) {
    if (pan) host.SetView(scale.lat, scale.lon + (++frame % 2) * onePixel, scale.zoom);
    benchmark::DoNotOptimize(host.RenderFrame());
  }
  host.SetShowLand(true);
}

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"gl", "scale", "land", "pan"});
  for (int gl : {0, 1})
    for (int pan : {0, 1})
      for (int scale : {0, 1, 2})
        for (int land : {0, 1}) b->Args({gl, scale, land, pan});
}
// Long enough per run that the machine's other work averages out.
BENCHMARK(BM_ChartFrame)->Apply(Arguments)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  // Frames allocate pictures of several megabytes. Left to itself the C
  // library moves its threshold for handing those to the kernel as it goes,
  // so that the order of the runs, not their work, decided which of them
  // paid for fresh pages on every frame. Pinned, every run reuses memory.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_hosts.clear();
  wxEntryCleanup();
  return 0;
}
