// One drawing-context frame of the wind atlas (world view and a 40-degree
// view) and of every basin's cyclone tracks with each filter open, at
// 1920 x 1080. "Overlay" times the engine's drawing alone on a memory
// context; "Frame" is the whole host frame, chart included, and "EmptyFrame"
// that frame with no overlay, for comparison.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "support/toolkit_start.h"
#include "support/zonalis_rig.h"

namespace zonalis {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// Zoom levels: the world 1920 pixels wide, and 40 degrees across 1920 pixels.
const double kWorldZoom = std::log2(kWidth / 256.0);
const double kFortyDegreeZoom = std::log2(kWidth * 360.0 / 40 / 256.0);

zonalis_rig::Rig* g_rig = nullptr;

// A year of 1-degree, 8-sector roses of varied shape: shares up to the cap,
// mean speeds of 3 to 25 knots, gale and calm figures.
void FillRoses(ZonalisOverlayEngine* engine, int month) {
  const int rows = 180, cols = 360, n = 8;
  WindRecordBuilder builder(rows, cols, n);
  std::mt19937 random(7);
  for (size_t i = 0; i < size_t(rows) * cols; ++i) {
    uint8_t dir[n], spd[n];
    for (int s = 0; s < n; ++s) {
      dir[s] = uint8_t(random() % 12);
      spd[s] = uint8_t(std::min<unsigned>(255, dir[s] * (3 + random() % 23)));
    }
    const auto gale = uint8_t(random() % 10);
    const auto calm = uint8_t(random() % 15);
    builder.AddCell(gale, calm, dir, spd);
  }
  engine->m_windRecords[month] = std::make_unique<WindRecord>(builder.Finish());
}

// Per basin 700 storms of 30 six-hourly points (about the size of the
// historical record since 1972), every point passing an open filter.
void FillStorms(ZonalisOverlayEngine* engine) {
  std::mt19937 random(11);
  const CycloneStateType types[] = {CycloneStateType::Tropical, CycloneStateType::Tropical,
                                    CycloneStateType::SubTropical, CycloneStateType::ExtraTropical,
                                    CycloneStateType::Remanent};
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    std::vector<Cyclone>& storms = engine->m_cyclones[basin];
    storms.clear();
    for (int k = 0; k < 700; ++k) {
      Cyclone storm;
      double lat = -30 + random() % 60, lon = -180 + random() % 360;
      wxDateTime time(1 + random() % 28, wxDateTime::Month(random() % 12), 1972 + random() % 40, 0);
      for (int p = 0; p < 30; ++p) {
        CycloneState s;
        s.type = types[random() % 5];
        s.time = time;
        s.lat = lat;
        s.lon = lon;
        s.windSpeed = 30 + random() % 120;
        s.pressure = 900 + random() % 110;
        storm.states.push_back(s);
        time += wxTimeSpan::Hours(6);
        lat += 0.5;
        lon -= 0.7;
      }
      storms.push_back(std::move(storm));
    }
  }
}

// With ZONALIS_SAMPLE_DATA naming a data folder (zonalis-sample-data DIR),
// its six basins replace the made-up storms.
bool LoadSampleStorms(ZonalisOverlayEngine* engine) {
  const char* dir = std::getenv("ZONALIS_SAMPLE_DATA");
  if (!dir) return false;
  const char* files[CYCLONE_BASIN_COUNT] = {"cyclone-epa", "cyclone-wpa", "cyclone-spa",
                                            "cyclone-atl", "cyclone-nio", "cyclone-she"};
  size_t points = 0;
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    engine->m_cyclones[b].clear();
    engine->LoadCyclones(wxString(dir) + "/" + files[b], CycloneBasin(b),
                         b == static_cast<int>(CycloneBasin::SouthIndian));
    for (const Cyclone& storm : engine->m_cyclones[b]) points += storm.states.size();
  }
  std::fprintf(stderr, "storms from %s: %zu track points\n", dir, points);
  return true;
}

void OpenEveryFilter(ZonalisDialog* dialog) {
  ZonalisConfigDialog* c = dialog->m_configDialog;
  dialog->m_monthSlider->SetValue(12);
  c->m_startDate->SetValue(wxDateTime(1, wxDateTime::Jan, 1950));
  c->m_endDate->SetValue(wxDateTime(1, wxDateTime::Jan, 2030));
  c->m_minWindSpeed->SetValue(0);
  c->m_maxPressure->SetValue(1200);
  for (wxCheckBox* box : {c->m_elNino, c->m_laNina, c->m_neutral, c->m_notAvailable, c->m_tropical,
                          c->m_subTropical, c->m_extraTropical, c->m_remanent}) {
    box->Enable();
    box->SetValue(true);
  }
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    c->BasinCheckBox(b)->Enable();
    c->BasinCheckBox(b)->SetValue(true);
  }
}

enum class Overlay { None, Atlas, Cyclones };

void Show(Overlay overlay, double zoom) {
  ZonalisDialog* dialog = g_rig->Dialog();
  dialog->m_showWind->Enable();
  dialog->m_showWind->SetValue(overlay == Overlay::Atlas);
  dialog->m_showCyclones->Enable();
  dialog->m_showCyclones->SetValue(overlay == Overlay::Cyclones);
  dialog->m_configDialog->m_windAtlas->SetValue(true);
  g_rig->Host().SetView(20, -40, zoom);
}

void DrawOverlay(benchmark::State& state, Overlay overlay, double zoom) {
  Show(overlay, zoom);
  PlugIn_ViewPort vp = g_rig->Host().GetViewPort();
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight);
  wxMemoryDC dc(bitmap);
  ZonalisOverlayEngine* engine = g_rig->Engine();
  for (auto _ : state) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    engine->m_render.m_dc = &dc;
    if (overlay == Overlay::Atlas) engine->DrawWindAtlas(&vp);
    if (overlay == Overlay::Cyclones) engine->DrawCyclones(&vp);
    engine->m_render.m_dc = nullptr;
  }
  dc.SelectObject(wxNullBitmap);
}

void DrawFrame(benchmark::State& state, Overlay overlay, double zoom) {
  Show(overlay, zoom);
  for (auto _ : state) benchmark::DoNotOptimize(g_rig->Frame());
}

// The same frame with OpenGL, for comparison (read back included).
void DrawGLFrame(benchmark::State& state, Overlay overlay, double zoom) {
  if (!g_rig->Host().SetRenderMode(PlotaraRenderMode::OpenGL)) {
    state.SkipWithError("no OpenGL");
    return;
  }
  DrawFrame(state, overlay, zoom);
  g_rig->Host().SetRenderMode(PlotaraRenderMode::DrawingContext);
}

void AtlasWorldOverlay(benchmark::State& s) { DrawOverlay(s, Overlay::Atlas, kWorldZoom); }
void AtlasFortyDegreeOverlay(benchmark::State& s) {
  DrawOverlay(s, Overlay::Atlas, kFortyDegreeZoom);
}
void CyclonesAllBasinsOverlay(benchmark::State& s) {
  DrawOverlay(s, Overlay::Cyclones, kWorldZoom);
}
void CyclonesFortyDegreeOverlay(benchmark::State& s) {
  DrawOverlay(s, Overlay::Cyclones, kFortyDegreeZoom);
}
void AtlasWorldFrame(benchmark::State& s) { DrawFrame(s, Overlay::Atlas, kWorldZoom); }
void AtlasFortyDegreeFrame(benchmark::State& s) { DrawFrame(s, Overlay::Atlas, kFortyDegreeZoom); }
void CyclonesAllBasinsFrame(benchmark::State& s) { DrawFrame(s, Overlay::Cyclones, kWorldZoom); }
void EmptyFrame(benchmark::State& s) { DrawFrame(s, Overlay::None, kWorldZoom); }
void CyclonesAllBasinsGLFrame(benchmark::State& s) {
  DrawGLFrame(s, Overlay::Cyclones, kWorldZoom);
}
void EmptyGLFrame(benchmark::State& s) { DrawGLFrame(s, Overlay::None, kWorldZoom); }

BENCHMARK(AtlasWorldOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(AtlasFortyDegreeOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(CyclonesAllBasinsOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(CyclonesFortyDegreeOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(AtlasWorldFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(AtlasFortyDegreeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(CyclonesAllBasinsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(CyclonesAllBasinsGLFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyGLFrame)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  // The loaders' complaints about the empty data folder go to stderr, not a
  // message box that would wait at exit.
  delete wxLog::SetActiveTarget(new wxLogStderr());
  int result = 0;
  {
    zonalis_rig::Rig rig(wxSize(kWidth, kHeight), PlotaraRenderMode::DrawingContext);
    if (!rig.Ok()) {
      std::fprintf(stderr, "cannot start the plug-in: %s\n", rig.Error().utf8_str().data());
      result = 1;
    } else {
      g_rig = &rig;
      rig.Engine()->m_selectedMonth = 6;
      FillRoses(rig.Engine(), 6);
      if (!LoadSampleStorms(rig.Engine())) FillStorms(rig.Engine());
      OpenEveryFilter(rig.Dialog());
      ZonalisConfigDialog* c = rig.Dialog()->m_configDialog;
      c->m_windAtlasSize->SetValue(100);  // the stored defaults
      c->m_windAtlasSpacing->SetValue(100);
      c->m_windAtlasOpacity->SetValue(205);
      benchmark::RunSpecifiedBenchmarks();
      g_rig = nullptr;
    }
  }
  wxEntryCleanup();
  return result;
}
