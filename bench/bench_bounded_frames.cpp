// One frame at 1920 x 1080 over the synthetic sample set for each setting
// and file that used to stall the chart: numbers and the wind atlas at the
// smallest spacings in OpenGL, sea-depth isobars at fine spacings, isobars
// over a grid of random bytes, current arrows at spacing 0, a view centred
// at longitude 1e17, and the load of an all-zero wind file of the largest
// header. The aim for every case is under a second a frame; the counter
// peak_vs_data is the growth of the resident peak during the case divided
// by the bytes of loaded data (aim: at most 1.5).
//
// Run: xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/bench_bounded_frames
//        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// The sample set is written by zonalis-sample-data into a scratch folder,
// or taken from ZONALIS_BENCH_DATA when that names a folder holding one.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/spinctrl.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/loaders.h"
#include "render/zonalis_isobar_map.h"
#include "support/toolkit_start.h"
#include "support/zonalis_rig.h"

namespace zonalis {

namespace {

std::string g_dataDir;

std::string ScratchRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/zonalis-bench-bounded-" + std::to_string(::getpid());
}

bool MakeSampleData() {
  if (const char* given = std::getenv("ZONALIS_BENCH_DATA")) {
    g_dataDir = std::string(given) + "/";
    return true;
  }
  g_dataDir = ScratchRoot() + "/data/";
  const std::string command =
      std::string("'") + ZONALIS_SAMPLE_DATA_TOOL + "' '" + g_dataDir + "' > /dev/null";
  return std::system(("mkdir -p '" + g_dataDir + "'").c_str()) == 0 &&
         std::system(command.c_str()) == 0;
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}

// Peak resident size since the last reset, and the reset itself.
struct PeakMeter {
  long start;
  PeakMeter() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start = StatusKilobytes("VmRSS");
  }
  double GrowthBytes() const { return (StatusKilobytes("VmHWM") - start) * 1024.0; }
};

// A host in each mode with the whole sample set loaded and a view of most
// of the world (zoom 3: the world is 2048 pixels wide).
std::unique_ptr<zonalis_rig::Rig> g_rigs[2];  // gone before the toolkit

zonalis_rig::Rig& LoadedRig(PlotaraRenderMode mode) {
  std::unique_ptr<zonalis_rig::Rig>& rig = g_rigs[mode == PlotaraRenderMode::OpenGL ? 1 : 0];
  if (!rig) {
    rig = std::make_unique<zonalis_rig::Rig>(wxSize(1920, 1080), mode);
    if (rig->Ok()) {
      ZonalisOverlayEngine& engine = *rig->Engine();
      engine.LoadAll(g_dataDir);
      engine.m_selectedMonth = 6;
      engine.m_isoBarProgressFactory = [](wxWindow*) { return std::unique_ptr<IsoBarProgress>(); };
      rig->Dialog()->m_configDialog->m_windAtlas->SetValue(false);
      rig->Host().SetView(20, -30, 3);
    }
  }
  return *rig;
}

void AllOff(zonalis_rig::Rig& rig) {
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) rig.Show(type).Enabled = false;
  rig.Dialog()->m_configDialog->m_windAtlas->SetValue(false);
}

void RecordMemory(benchmark::State& state, const PeakMeter& meter, const zonalis_rig::Rig& rig) {
  state.counters["peak_vs_data"] =
      meter.GrowthBytes() / static_cast<double>(rig.Engine()->DataBytes());
}

// --- numbers and the atlas in OpenGL ---------------------------------------

void BM_NumbersOpenGL(benchmark::State& state) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::OpenGL);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  AllOff(rig);
  ZonalisTypeSettings& s = rig.Show(SEASURFACETEMPERATURE_DATA);
  s.Numbers = true;
  s.NumbersSpacing = static_cast<double>(state.range(0));
  PeakMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(rig.Frame());
  RecordMemory(state, meter, rig);
  s.Numbers = false;
}
BENCHMARK(BM_NumbersOpenGL)->Arg(10)->Arg(5)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindAtlasOpenGL(benchmark::State& state) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::OpenGL);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  AllOff(rig);
  rig.Show(WIND_DATA);
  ZonalisConfigDialog* config = rig.Dialog()->m_configDialog;
  config->m_windAtlas->SetValue(true);
  config->m_windAtlasSpacing->SetValue(static_cast<int>(state.range(0)));
  PeakMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(rig.Frame());
  RecordMemory(state, meter, rig);
  config->m_windAtlas->SetValue(false);
}
BENCHMARK(BM_WindAtlasOpenGL)->Arg(10)->Unit(benchmark::kMillisecond);

// --- isobars -----------------------------------------------------------------

// Every iteration builds the map anew (a changed setting), then draws it:
// the frame a user waits for after choosing the spacing.
void IsoBarFrame(benchmark::State& state, int type, int spacing, bool firstFrame) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::DrawingContext);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  AllOff(rig);
  ZonalisTypeSettings& s = rig.Show(type);
  s.IsoBars = true;
  s.IsoBarSpacing = spacing;
  s.IsoBarStep = 2;  // 1 degree, the default
  for (auto& map : s.IsoBarMaps) map.reset();
  PeakMeter meter;
  if (!firstFrame) rig.Frame();
  for (auto _ : state) {
    if (firstFrame)
      for (auto& map : s.IsoBarMaps) map.reset();
    benchmark::DoNotOptimize(rig.Frame());
  }
  RecordMemory(state, meter, rig);
  const int slot = type == SEADEPTH_DATA ? 0 : rig.Engine()->m_selectedMonth;
  if (s.IsoBarMaps[slot]) {
    state.counters["segments"] = static_cast<double>(s.IsoBarMaps[slot]->SegmentCount());
    state.counters["drawn_spacing"] = s.IsoBarMaps[slot]->Spacing();
  }
  s.IsoBars = false;
  for (auto& map : s.IsoBarMaps) map.reset();
}

void BM_SeaDepthIsoBarsFirstFrame(benchmark::State& state) {
  IsoBarFrame(state, SEADEPTH_DATA, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_SeaDepthIsoBarsFirstFrame)
    ->Arg(20)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// A damaged grid that loads: a file of random bytes of the grid's size,
// read by the plug-in's own loader; the sample file is read back after.
void RandomGridIsoBars(benchmark::State& state, int type, int spacing) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::DrawingContext);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  const ScalarGridSpec& spec = *FindScalarGridSpec(type);
  const std::string path = ScratchRoot() + "/random-" + spec.fileName;
  std::mt19937 random(21);
  std::string bytes(static_cast<size_t>(spec.fileSize), '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
  rig.Engine()->LoadScalarGrid(type, path);
  IsoBarFrame(state, type, spacing, state.range(0) != 0);
  rig.Engine()->LoadScalarGrid(type, g_dataDir + spec.fileName);
}

void BM_RandomPrecipitationIsoBars(benchmark::State& state) {
  RandomGridIsoBars(state, PRECIPITATION_DATA, 1);  // its default spacing
}
BENCHMARK(BM_RandomPrecipitationIsoBars)
    ->ArgName("first_frame")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_RandomSeaDepthIsoBars(benchmark::State& state) {
  RandomGridIsoBars(state, SEADEPTH_DATA, 1000);
}
BENCHMARK(BM_RandomSeaDepthIsoBars)
    ->ArgName("first_frame")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// --- current arrows at spacing 0 ---------------------------------------------

void BM_CurrentArrowsSpacing0(benchmark::State& state) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::DrawingContext);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  AllOff(rig);
  ZonalisTypeSettings& s = rig.Show(CURRENT_DATA);
  s.DirectionArrows = true;
  s.DirectionArrowsSpacing = 0;
  s.DirectionArrowsSize = static_cast<int>(state.range(0));
  s.DirectionArrowsWidth = static_cast<int>(state.range(1));
  PeakMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(rig.Frame());
  RecordMemory(state, meter, rig);
  s.DirectionArrows = false;
}
BENCHMARK(BM_CurrentArrowsSpacing0)
    ->ArgNames({"size", "width"})
    ->Args({7, 2})
    ->Args({100, 1})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond);

// --- a view port centred at longitude 1e17 -----------------------------------

void BM_ViewCentredAt1e17(benchmark::State& state) {
  zonalis_rig::Rig& rig = LoadedRig(PlotaraRenderMode::DrawingContext);
  if (!rig.Ok()) return state.SkipWithError("no plug-in");
  AllOff(rig);
  ZonalisTypeSettings& current = rig.Show(CURRENT_DATA);
  current.DirectionArrows = true;
  ZonalisTypeSettings& wind = rig.Show(WIND_DATA);
  wind.DirectionArrows = true;
  rig.Show(SEASURFACETEMPERATURE_DATA).Numbers = true;
  rig.Dialog()->m_configDialog->m_windAtlas->SetValue(true);
  PlugIn_ViewPort vp = rig.Host().GetViewPort();
  vp.centreLon += 1e17;
  vp.lonMin += 1e17;
  vp.lonMax += 1e17;
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  wxMemoryDC dc(bitmap);
  PeakMeter meter;
  for (auto _ : state) rig.Engine()->Render(&dc, &vp);
  RecordMemory(state, meter, rig);
  AllOff(rig);
}
BENCHMARK(BM_ViewCentredAt1e17)->Unit(benchmark::kMillisecond);

// --- loading an all-zero wind file of the largest header ---------------------

// 2880 x 5760 cells of 64 sectors, every cell gale 0, calm 0, weights 0:
// about 2 MB as gzip.
std::string ZeroWindFile() {
  static std::string path;
  if (!path.empty()) return path;
  const std::string dir = ScratchRoot() + "/zero/";
  std::system(("mkdir -p '" + dir + "'").c_str());
  path = dir + "wind01.gz";
  gzFile out = gzopen(path.c_str(), "wb1");
  const unsigned char header[6] = {0x40, 0x0b, 0x80, 0x16, 64, 0};  // 2880, 5760, 64
  gzwrite(out, header, sizeof header);
  std::vector<unsigned char> zeros(1 << 20, 0);
  const unsigned long long total = 2880ull * 5760 * (2 + 2 * 64);
  for (unsigned long long done = 0; done < total; done += zeros.size())
    gzwrite(out, zeros.data(),
            static_cast<unsigned>(std::min<unsigned long long>(zeros.size(), total - done)));
  gzclose(out);
  return path;
}

void BM_LoadZeroWindFiles(benchmark::State& state) {
  const std::string path = ZeroWindFile();
  const int files = static_cast<int>(state.range(0));
  PeakMeter meter;
  double loaded = 0;
  for (auto _ : state) {
    ZonalisDataStore store;
    for (int month = 0; month < files; ++month)
      store.LoadWindMonth(month, path.substr(0, path.size() - 3));
    loaded = 0;
    for (int month = 0; month < files; ++month) loaded += store.m_windRecords[month] ? 1 : 0;
  }
  state.counters["files_loaded"] = loaded;
  state.counters["peak_GB"] = meter.GrowthBytes() / 1e9;
}
BENCHMARK(BM_LoadZeroWindFiles)
    ->Arg(1)
    ->Arg(12)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);  // the load messages of the empty and damaged folders
  if (!MakeSampleData()) {
    std::fprintf(stderr, "bench_bounded_frames: cannot write the sample set\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& rig : g_rigs) rig.reset();
  wxEntryCleanup();
  std::system(("rm -rf '" + ScratchRoot() + "'").c_str());
  return 0;
}
