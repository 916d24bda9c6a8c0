// Frames of the host's chart at 1920 x 1080 with land against the same
// frames without it (sea and graticule only), at world, ocean and harbour
// scales, in drawing-context and OpenGL modes.
//
// Run (the frames need a display): xvfb-run -a -s "-screen 0 1920x1200x24"
//        build/bench/bench_chart_land --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true
// The figure to read is, per mode and scale, the median of land:1 over the
// median of land:0: the land's cost relative to the empty chart; the run
// ends with a table of them, with medians and ranges. With pan:0 the view
// stays, as while overlays change or the cursor moves, and the host reuses
// the chart under the overlays; with pan:1 every frame moves the view one
// pixel to and fro, so that the chart under the overlays is made afresh each
// time while the land kept round the view serves every frame; with pan:2
// the view is dragged on by 8 pixels a frame, so that the land is drawn
// again each time the view leaves what was kept round it. BM_SnapshotFrame
// compares frames drawn on buffers kept from frame to frame with frames
// that make new ones, as the host once did.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// A brisk drag: 8 pixels a frame, 480 a second at 60 frames a second.
constexpr int kDragPixels = 8;

// Milliseconds per frame of every run of each case, by its name, with the
// iterations of the run (the library's trial runs have fewer and are left
// out of the summary).
std::map<std::string, std::vector<std::pair<int64_t, double>>> g_runsMs;

void Record(benchmark::State& state, const std::string& name, double seconds) {
  if (state.iterations() > 0)
    g_runsMs[name].emplace_back(state.iterations(), 1e3 * seconds / state.iterations());
}

std::string ChartName(int64_t gl, int64_t scale, int64_t land, int64_t pan) {
  return "chart " + std::to_string(gl) + " " + std::to_string(scale) + " " + std::to_string(land) +
         " " + std::to_string(pan);
}

std::string SnapshotName(int64_t gl, int64_t keep) {
  return "snapshot " + std::to_string(gl) + " " + std::to_string(keep);
}

struct Spread {
  double median = 0, low = 0, high = 0;
  bool ok = false;
};

Spread SpreadOf(const std::string& name) {
  Spread r;
  auto it = g_runsMs.find(name);
  if (it == g_runsMs.end() || it->second.empty()) return r;
  int64_t most = 0;
  for (const auto& run : it->second) most = std::max(most, run.first);
  std::vector<double> v;
  for (const auto& run : it->second)
    if (run.first == most) v.push_back(run.second);
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  r.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  r.low = v.front();
  r.high = v.back();
  r.ok = true;
  return r;
}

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
  const int pan = static_cast<int>(state.range(3));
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
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (pan == 1) host.SetView(scale.lat, scale.lon + (++frame % 2) * onePixel, scale.zoom);
    if (pan == 2)
      host.SetView(scale.lat, scale.lon + (++frame % 4096) * kDragPixels * onePixel, scale.zoom);
    benchmark::DoNotOptimize(host.RenderFrame());
  }
  Record(state, ChartName(state.range(0), state.range(1), land, pan),
         std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  host.SetShowLand(true);
}

// A still view with land, so that the chart is reused and the frame is
// mostly the buffers it is drawn on and read back through: kept from frame
// to frame (keep:1) or made afresh each frame (keep:0), in the same run.
void BM_SnapshotFrame(benchmark::State& state) {
  const auto mode = state.range(0) ? PlotaraRenderMode::OpenGL : PlotaraRenderMode::DrawingContext;
  PlotaraHost& host = HostFor(mode);
  if (host.GetRenderMode() != mode) {
    state.SkipWithError("no OpenGL on this display");
    return;
  }
  host.SetView(kScales[0].lat, kScales[0].lon, kScales[0].zoom);
  host.SetKeepFrameBuffers(state.range(1) != 0);
  if (!host.RenderFrame().IsOk()) {
    state.SkipWithError("no frame");
    return;
  }
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(host.RenderFrame());
  Record(state, SnapshotName(state.range(0), state.range(1)),
         std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  host.SetKeepFrameBuffers(true);
}
BENCHMARK(BM_SnapshotFrame)
    ->ArgNames({"gl", "keep"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"gl", "scale", "land", "pan"});
  for (int gl : {0, 1})
    for (int pan : {0, 1, 2})
      for (int scale : {0, 1, 2})
        for (int land : {0, 1}) b->Args({gl, scale, land, pan});
}
// Long enough per run that the machine's other work averages out.
BENCHMARK(BM_ChartFrame)->Apply(Arguments)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Per mode and kind of frame, land over no land at each scale (ratio of
// medians), then each side's median and range over the repetitions.
void PrintSummary() {
  const char* scales[] = {"world", "ocean", "harbour"};
  const char* frames[] = {"view stays", "moves 1 px to and fro", "dragged 8 px a frame"};
  std::printf("\nChart at 1920 x 1080, land / no land (ms per frame: median, range)\n");
  for (int gl : {0, 1})
    for (int pan : {0, 1, 2}) {
      std::printf("%-16s %-22s", gl ? "OpenGL" : "drawing context", frames[pan]);
      for (int scale = 0; scale < 3; ++scale) {
        auto name = [&](int land) { return ChartName(gl, scale, land, pan); };
        const Spread with = SpreadOf(name(1)), without = SpreadOf(name(0));
        if (!with.ok || !without.ok || without.median <= 0) {
          std::printf("  %s -", scales[scale]);
          continue;
        }
        std::printf("  %s %.2f (%.2f %.2f..%.2f / %.2f %.2f..%.2f)", scales[scale],
                    with.median / without.median, with.median, with.low, with.high, without.median,
                    without.low, without.high);
      }
      std::printf("\n");
    }
  for (int gl : {0, 1}) {
    const Spread kept = SpreadOf(SnapshotName(gl, 1));
    const Spread fresh = SpreadOf(SnapshotName(gl, 0));
    if (kept.ok && fresh.ok && fresh.median > 0)
      std::printf(
          "snapshot frame, %s: buffers kept / made each frame %.2f (%.2f %.2f..%.2f / "
          "%.2f %.2f..%.2f)\n",
          gl ? "OpenGL" : "drawing context", kept.median / fresh.median, kept.median, kept.low,
          kept.high, fresh.median, fresh.low, fresh.high);
  }
}

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  // Frames allocate pictures of several megabytes. Left to itself the C
  // library moves its threshold for handing those to the kernel as it goes,
  // so that the order of the runs, not their work, decided which of them
  // paid for fresh pages on every frame. Pinned, every run reuses memory.
  // ZONALIS_BENCH_DEFAULT_MALLOC=1 leaves it to itself, to see what fresh
  // frame buffers cost a program that does not pin it.
  if (!std::getenv("ZONALIS_BENCH_DEFAULT_MALLOC")) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
  }
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  g_hosts.clear();
  wxEntryCleanup();
  return 0;
}
