// Every overlay type in both modes, one table: the plug-in's Render alone at
// 1920 x 1080 over the sample set, on a memory drawing context and on an
// OpenGL framebuffer (glFinish included), beside the empty Render of each
// mode, in a view of the whole world (and of 40 degrees for the rows marked
// 40; the "Moving" row pans the world view by a pixel every frame, so that
// nothing kept from the frame before fits). Every overlay should stay under
// 16 ms. The run ends with a table of medians and ranges over the
// repetitions and two ratios against references measured in the same run,
// each side less the empty Render of its mode:
//   numbers in OpenGL / as many quads drawn from textures already uploaded
//   (aim 1.5), and pressure isobars on a drawing context / one stroke of the
//   same segments, at 1 and at 0.25 degrees (aim 1.3).
//
// Run: xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/bench_overlay_frames
//        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The sample set is written by zonalis-sample-data into a scratch folder, or
// taken from ZONALIS_BENCH_DATA when that names a folder holding one.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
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

#include "chart_canvas.h"
#include "render/geometry/colour_legend.h"
#include "render/geometry/number_grid.h"
#include "render/geometry/symbol_grid.h"
#include "render/zonalis_isobar_map.h"
#include "support/toolkit_start.h"
#include "support/zonalis_rig.h"

namespace zonalis {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
std::string g_dataDir;
// Iterations and milliseconds per iteration of every run of each case, for
// the summary. The library's trial runs (fewer iterations) are left out there.
std::map<std::string, std::vector<std::pair<int64_t, double>>> g_runsMs;

std::string ScratchRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/zonalis-bench-overlays-" + std::to_string(::getpid());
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

std::unique_ptr<zonalis_rig::Rig> g_rig;  // gone before the toolkit

enum class Overlay {
  Empty,
  ColourMap,
  ColourMapNoLegend,
  Isobars,
  Isobars025,
  Numbers,
  CurrentArrows,
  WindBarbs,
  WindAtlas,
  WindAtlas40,
  Cyclones,
  CyclonesMoving,
  Cyclones40
};

// The world across the canvas, and 40 degrees across it for the "40" rows.
const double kWorldZoom = std::log2(kWidth / 256.0);
const double kFortyDegreeZoom = std::log2(kWidth * 360.0 / 40 / 256.0);
enum Mode { kContext, kOpenGL };

void AllOff(zonalis_rig::Rig& rig) {
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) rig.Show(type).Enabled = false;
  ZonalisDialog* dialog = rig.Dialog();
  dialog->m_showCyclones->SetValue(false);
  dialog->m_showWind->SetValue(false);
  dialog->m_configDialog->m_windAtlas->SetValue(false);
  dialog->m_configDialog->m_showLegend->SetValue(true);
}

void OpenEveryCycloneFilter(ZonalisDialog* dialog) {
  ZonalisConfigDialog* c = dialog->m_configDialog;
  dialog->m_monthSlider->SetValue(12);
  c->m_startDate->SetValue(wxDateTime(1, wxDateTime::Jan, 1850));
  c->m_endDate->SetValue(wxDateTime(1, wxDateTime::Jan, 2100));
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

void Select(Overlay overlay) {
  zonalis_rig::Rig& rig = *g_rig;
  AllOff(rig);
  ZonalisDialog* dialog = rig.Dialog();
  const bool forty = overlay == Overlay::WindAtlas40 || overlay == Overlay::Cyclones40;
  rig.Host().SetView(20, -30, forty ? kFortyDegreeZoom : kWorldZoom);
  switch (overlay) {
    case Overlay::Empty:
      break;
    case Overlay::ColourMap:
      rig.Show(SEASURFACETEMPERATURE_DATA).OverlayMap = true;
      break;
    case Overlay::ColourMapNoLegend:
      rig.Show(SEASURFACETEMPERATURE_DATA).OverlayMap = true;
      dialog->m_configDialog->m_showLegend->SetValue(false);
      break;
    case Overlay::Isobars:
    case Overlay::Isobars025: {
      ZonalisTypeSettings& s = rig.Show(SEALEVELPRESSURE_DATA);
      s.IsoBars = true;
      s.IsoBarStep = overlay == Overlay::Isobars ? 2 : 4;  // 1 or 0.25 degrees
      break;
    }
    case Overlay::Numbers:
      rig.Show(SEASURFACETEMPERATURE_DATA).Numbers = true;
      break;
    case Overlay::CurrentArrows:
      rig.Show(CURRENT_DATA).DirectionArrows = true;
      break;
    case Overlay::WindBarbs: {
      ZonalisTypeSettings& s = rig.Show(WIND_DATA);
      s.DirectionArrows = true;
      s.DirectionArrowsLengthType = 0;  // barbs
      break;
    }
    case Overlay::WindAtlas:
    case Overlay::WindAtlas40:
      dialog->m_showWind->Enable();
      dialog->m_showWind->SetValue(true);
      dialog->m_configDialog->m_windAtlas->SetValue(true);
      break;
    case Overlay::Cyclones:
    case Overlay::CyclonesMoving:
    case Overlay::Cyclones40:
      dialog->m_showCyclones->Enable();
      dialog->m_showCyclones->SetValue(true);
      OpenEveryCycloneFilter(dialog);
      break;
  }
}

// An OpenGL framebuffer of the view's size in the canvas's context, with the
// projection the host gives plug-ins.
class GLTarget {
 public:
  bool Begin() {
    PlotaraHost& host = g_rig->Host();
    if (!host.SetRenderMode(PlotaraRenderMode::OpenGL)) return false;
    host.RenderFrame();  // shows the window, makes the context
    auto* canvas = static_cast<PlotaraChartCanvas*>(host.GetCanvas());
    if (!canvas->MakeCurrent()) return false;
    if (!m_fbo) {
      glGenFramebuffers(1, &m_fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
      glGenRenderbuffers(1, &m_colour);
      glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    return true;
  }
  void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void End() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_rig->Host().SetRenderMode(PlotaraRenderMode::DrawingContext);
  }

 private:
  GLuint m_fbo = 0, m_colour = 0;
};
GLTarget g_gl;

void Record(benchmark::State& state, const std::string& name, double seconds) {
  if (state.iterations() > 0)
    g_runsMs[name].emplace_back(state.iterations(), 1e3 * seconds / state.iterations());
}

// The view panned by one pixel a frame, as a chart dragged under the mouse:
// no frame sees the view of the one before.
void Pan(const PlugIn_ViewPort& from, int frame, PlugIn_ViewPort* vp) {
  const double degreesPerPixel = (from.lonMax - from.lonMin) / from.canvasWidth;
  const double shift = std::fmod(frame * degreesPerPixel, 360.0);
  *vp = from;
  vp->centreLon += shift;
  vp->lonMin += shift;
  vp->lonMax += shift;
}

// Render alone, timed with a wall clock over the whole loop.
void RenderOverlay(benchmark::State& state, Overlay overlay, Mode mode, const char* name) {
  if (!g_rig || !g_rig->Ok()) return state.SkipWithError("no plug-in");
  Select(overlay);
  const PlugIn_ViewPort still = g_rig->Host().GetViewPort();
  PlugIn_ViewPort vp = still;
  const bool moving = overlay == Overlay::CyclonesMoving;
  int frame = 0;
  ZonalisOverlayEngine* engine = g_rig->Engine();
  if (mode == kContext) {
    wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
    wxMemoryDC dc(bitmap);
    engine->Render(&dc, &vp);  // builds what is cached (isobar maps)
    const auto from = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (moving) Pan(still, ++frame, &vp);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      engine->Render(&dc, &vp);
    }
    Record(state, name,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  } else {
    if (!g_gl.Begin()) return state.SkipWithError("no OpenGL");
    engine->Render(nullptr, &vp);  // textures and maps made once
    glFinish();
    const auto from = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (moving) Pan(still, ++frame, &vp);
      g_gl.Clear();
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      engine->Render(nullptr, &vp);
      glPopAttrib();
      glFinish();
    }
    Record(state, name,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    g_gl.End();
  }
}

#define OVERLAY_CASE(Name, overlay)                                                         \
  void Name##_DC(benchmark::State& s) { RenderOverlay(s, overlay, kContext, #Name "_DC"); } \
  void Name##_GL(benchmark::State& s) { RenderOverlay(s, overlay, kOpenGL, #Name "_GL"); }  \
  BENCHMARK(Name##_DC)->Unit(benchmark::kMillisecond)->UseRealTime();                       \
  BENCHMARK(Name##_GL)->Unit(benchmark::kMillisecond)->UseRealTime();

OVERLAY_CASE(Empty, Overlay::Empty)
OVERLAY_CASE(ColourMap, Overlay::ColourMap)
OVERLAY_CASE(ColourMapNoLegend, Overlay::ColourMapNoLegend)
OVERLAY_CASE(Isobars, Overlay::Isobars)
OVERLAY_CASE(Isobars025, Overlay::Isobars025)
OVERLAY_CASE(Numbers, Overlay::Numbers)
OVERLAY_CASE(CurrentArrows, Overlay::CurrentArrows)
OVERLAY_CASE(WindBarbs, Overlay::WindBarbs)
OVERLAY_CASE(WindAtlas, Overlay::WindAtlas)
OVERLAY_CASE(WindAtlas40, Overlay::WindAtlas40)
OVERLAY_CASE(Cyclones, Overlay::Cyclones)
OVERLAY_CASE(CyclonesMoving, Overlay::CyclonesMoving)
OVERLAY_CASE(Cyclones40, Overlay::Cyclones40)

// --- references ---------------------------------------------------------------

// As many quads as the numbers overlay draws labels, from label-sized
// textures uploaded before the loop.
void NumbersReferenceQuads_GL(benchmark::State& state) {
  if (!g_rig || !g_rig->Ok()) return state.SkipWithError("no plug-in");
  const double spacing = zonalis::BoundedSpacing(
      g_rig->Settings(SEASURFACETEMPERATURE_DATA).NumbersSpacing, zonalis::kMinNumberSpacing);
  std::vector<std::pair<int, int>> centres;
  ForEachNumberGridPixel(spacing, kWidth, kHeight,
                         [&](int x, int y) { centres.emplace_back(x, y); });
  if (!g_gl.Begin()) return state.SkipWithError("no OpenGL");
  constexpr int kTextures = 64, kW = 36, kH = 16;
  GLuint names[kTextures];
  glGenTextures(kTextures, names);
  std::vector<unsigned char> texels(kW * kH * 4, 128);
  for (GLuint name : names) {
    glBindTexture(0x84F5, name);
    glTexImage2D(0x84F5, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state) {
    g_gl.Clear();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    glColor3ub(0, 0, 0);
    glEnable(0x84F5);
    size_t i = 0;
    for (const auto& [x, y] : centres) {
      glBindTexture(0x84F5, names[i++ % kTextures]);
      glBegin(GL_QUADS);
      glTexCoord2i(0, 0);
      glVertex2i(x - kW / 2, y - kH / 2);
      glTexCoord2i(kW, 0);
      glVertex2i(x + kW / 2, y - kH / 2);
      glTexCoord2i(kW, kH);
      glVertex2i(x + kW / 2, y + kH / 2);
      glTexCoord2i(0, kH);
      glVertex2i(x - kW / 2, y + kH / 2);
      glEnd();
    }
    glDisable(0x84F5);
    glFinish();
  }
  Record(state, "NumbersReferenceQuads_GL",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  glDeleteTextures(kTextures, names);
  g_gl.End();
  state.counters["quads"] = static_cast<double>(centres.size());
}
BENCHMARK(NumbersReferenceQuads_GL)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pressure map's segments in view, projected once, stroked as one path.
void IsobarsOneStroke(benchmark::State& state, Overlay overlay, const char* name) {
  if (!g_rig || !g_rig->Ok()) return state.SkipWithError("no plug-in");
  Select(overlay);
  PlugIn_ViewPort vp = g_rig->Host().GetViewPort();
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  wxMemoryDC dc(bitmap);
  g_rig->Engine()->Render(&dc, &vp);  // the map
  ZonalisTypeSettings& s = g_rig->Settings(SEALEVELPRESSURE_DATA);
  const IsoBarMap* map = s.IsoBarMaps[g_rig->Engine()->m_selectedMonth].get();
  if (!map) return state.SkipWithError("no isobar map");
  std::vector<wxPoint2DDouble> begins, ends;
  for (int lat = 0; lat < IsoBarMap::LAT_BANDS; ++lat)
    for (int lon = 0; lon < IsoBarMap::LON_BANDS; ++lon)
      for (const IsoBarSegment& seg : map->Cell(lat, lon)) {
        wxPoint a, b;
        GetCanvasPixLL(&vp, &a, seg.lat1, seg.lon1);
        GetCanvasPixLL(&vp, &b, seg.lat2, seg.lon2);
        if ((a.x < 0 && b.x < 0) || (a.x > kWidth && b.x > kWidth) || (a.y < 0 && b.y < 0) ||
            (a.y > kHeight && b.y > kHeight))
          continue;
        begins.emplace_back(a.x, a.y);
        ends.emplace_back(b.x, b.y);
      }
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (!gc) return state.SkipWithError("no graphics context");
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The pen the map draws with, on the context as the host gave it.
    gc->SetPen(wxPen(*wxBLACK, 3, wxPENSTYLE_SOLID));
    gc->StrokeLines(begins.size(), begins.data(), ends.data());
  }
  Record(state, name,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  state.counters["segments"] = static_cast<double>(begins.size());
}
void IsobarsReferenceOneStroke_DC(benchmark::State& s) {
  IsobarsOneStroke(s, Overlay::Isobars, "IsobarsReferenceOneStroke_DC");
}
void Isobars025ReferenceOneStroke_DC(benchmark::State& s) {
  IsobarsOneStroke(s, Overlay::Isobars025, "Isobars025ReferenceOneStroke_DC");
}
BENCHMARK(IsobarsReferenceOneStroke_DC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Isobars025ReferenceOneStroke_DC)->Unit(benchmark::kMillisecond)->UseRealTime();

// The colour map's legend alone, drawn as a frame draws it; its bar alone
// from the two pictures kept with the labels; and, as the reference of
// before, the bar painted as one rectangle per pixel column over the
// checkerboard cells. Each is drawn kDrawsPerRun times between two
// glFinish, so that the figure is the drawing and not the wait for the
// pipeline to drain, which the frame pays once anyway.
constexpr int kDrawsPerRun = 20;
enum class LegendPart { Whole, BarPictures, BarStrips };

zonalis::ColourLegend SeaTemperatureLegend(ZonalisOverlayEngine* engine) {
  return zonalis::BuildColourLegend(SEASURFACETEMPERATURE_DATA, engine->m_selectedMonth, 0);
}

void StripBar(ZonalisOverlayEngine* engine, const zonalis::ColourLegend& legend) {
  const zonalis::LegendMetrics metrics;
  const double left = 20, top = kHeight - 80;
  if (legend.translucent)
    for (int y = 0; y < metrics.barHeight; y += metrics.checkerCell)
      for (int x = 0; x < metrics.barWidth; x += metrics.checkerCell)
        engine->DrawFilledRect(
            left + x, top + y, metrics.checkerCell, metrics.checkerCell,
            ((x + y) / metrics.checkerCell) % 2 ? wxColour(150, 150, 150) : *wxWHITE, 255);
  for (int x = 0; x < metrics.barWidth; ++x) {
    const zonalis::LegendStop& stop = legend.stops[std::min(
        legend.stops.size() - 1, static_cast<size_t>(x * legend.stops.size() / metrics.barWidth))];
    engine->DrawFilledRect(left + x, top, 1, metrics.barHeight,
                           wxColour(stop.colour.red, stop.colour.green, stop.colour.blue),
                           255 - stop.colour.transparency);
  }
}

// Pictures of the bar's size under keys of the bench's own.
void PictureBar(ZonalisOverlayEngine* engine, const zonalis::ColourLegend& legend) {
  const zonalis::LegendMetrics metrics;
  auto make = [&legend, &metrics](bool checker) {
    wxImage image(metrics.barWidth, metrics.barHeight, false);
    image.InitAlpha();
    for (int y = 0; y < metrics.barHeight; ++y)
      for (int x = 0; x < metrics.barWidth; ++x) {
        const MapColour c = legend.stops[x * legend.stops.size() / metrics.barWidth].colour;
        const unsigned char grey = ((x + y) / metrics.checkerCell) % 2 ? 150 : 255;
        if (checker)
          image.SetRGB(x, y, grey, grey, grey);
        else
          image.SetRGB(x, y, c.red, c.green, c.blue);
        image.SetAlpha(x, y, checker ? 255 : 255 - c.transparency);
      }
    return image;
  };
  if (legend.translucent)
    engine->DrawCachedPicture(20, kHeight - 80, "bench legend checker", [&] { return make(true); });
  engine->DrawCachedPicture(20, kHeight - 80, "bench legend colours", [&] { return make(false); });
}

void LegendAlone(benchmark::State& state, Mode mode, LegendPart part, const char* name) {
  if (!g_rig || !g_rig->Ok()) return state.SkipWithError("no plug-in");
  Select(Overlay::ColourMap);
  PlugIn_ViewPort vp = g_rig->Host().GetViewPort();
  ZonalisOverlayEngine* engine = g_rig->Engine();
  const std::vector<int> types{SEASURFACETEMPERATURE_DATA};
  const zonalis::ColourLegend legend = SeaTemperatureLegend(engine);
  auto draw = [&] {
    switch (part) {
      case LegendPart::Whole:
        engine->DrawColourLegends(types, &vp);
        break;
      case LegendPart::BarPictures:
        PictureBar(engine, legend);
        break;
      case LegendPart::BarStrips:
        StripBar(engine, legend);
        break;
    }
  };
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  wxMemoryDC dc(bitmap);
  if (mode == kOpenGL && !g_gl.Begin()) return state.SkipWithError("no OpenGL");
  engine->m_render.m_dc = mode == kContext ? &dc : nullptr;
  draw();  // the legend's pictures and texts made once
  if (mode == kOpenGL) glFinish();
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (mode == kOpenGL) glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (int i = 0; i < kDrawsPerRun; ++i) draw();
    if (mode == kOpenGL) {
      glPopAttrib();
      glFinish();
    }
  }
  Record(state, name,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count() /
             kDrawsPerRun);
  engine->m_render.m_dc = nullptr;
  if (mode == kOpenGL) g_gl.End();
}
#define LEGEND_CASE(Name, part)                                                        \
  void Name##_DC(benchmark::State& s) { LegendAlone(s, kContext, part, #Name "_DC"); } \
  void Name##_GL(benchmark::State& s) { LegendAlone(s, kOpenGL, part, #Name "_GL"); }  \
  BENCHMARK(Name##_DC)->Unit(benchmark::kMillisecond)->UseRealTime();                  \
  BENCHMARK(Name##_GL)->Unit(benchmark::kMillisecond)->UseRealTime();
LEGEND_CASE(Legend, LegendPart::Whole)
LEGEND_CASE(LegendBarPictures, LegendPart::BarPictures)
LEGEND_CASE(LegendBarStrips, LegendPart::BarStrips)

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

std::string Cell(const std::string& name) {
  const Spread s = SpreadOf(name);
  if (!s.ok) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%6.2f (%.2f..%.2f)%s", s.median, s.low, s.high,
                s.median < 16 ? "" : " !");
  return text;
}

// One table of medians and ranges over the repetitions, then the ratios of
// medians, each side less the empty Render of its mode.
void PrintSummary() {
  const char* rows[] = {"Empty",      "ColourMap",   "ColourMapNoLegend", "Isobars",
                        "Isobars025", "Numbers",     "CurrentArrows",     "WindBarbs",
                        "WindAtlas",  "WindAtlas40", "Cyclones",          "CyclonesMoving",
                        "Cyclones40"};
  std::printf("\nRender alone, 1920 x 1080, ms per frame: median (range); ! at 16 ms or more\n");
  std::printf("%-14s %-28s %-28s\n", "overlay", "drawing context", "OpenGL");
  for (const char* row : rows)
    std::printf("%-14s %-28s %-28s\n", row, Cell(std::string(row) + "_DC").c_str(),
                Cell(std::string(row) + "_GL").c_str());
  auto ratio = [](const char* what, const char* name, const char* reference, const char* empty,
                  double aim) {
    const Spread a = SpreadOf(name), b = SpreadOf(reference), e = SpreadOf(empty);
    if (!a.ok || !b.ok || !e.ok || b.median - e.median <= 0) return;
    std::printf("%-40s %.2f (aim <= %.1f)\n", what, (a.median - e.median) / (b.median - e.median),
                aim);
  };
  ratio("numbers in OpenGL / quads of uploaded textures", "Numbers_GL", "NumbersReferenceQuads_GL",
        "Empty_GL", 1.5);
  ratio("isobars 1 deg, context / one stroke", "Isobars_DC", "IsobarsReferenceOneStroke_DC",
        "Empty_DC", 1.3);
  // The legend's share of the frame with one colour map (aim under 2 %):
  // the legend drawn alone over the frame that draws it, in OpenGL. (The
  // frame with it less the frame without it, the ColourMapNoLegend row, is
  // within the frames' spread on a loaded machine.) A drawing context shows
  // the maps' notice instead of maps, so no legend; its cost there is given
  // for when it is. Then its bar alone: from its pictures, and as column
  // strips (before).
  {
    const Spread legend = SpreadOf("Legend_GL"), frame = SpreadOf("ColourMap_GL");
    if (legend.ok && frame.ok && frame.median > 0)
      std::printf("legend alone / frame with one colour map, OpenGL  %.2f %% (aim < 2 %%)\n",
                  100 * legend.median / frame.median);
  }
  for (const char* m : {"_DC", "_GL"}) {
    const Spread legend = SpreadOf(std::string("Legend") + m);
    const Spread pictures = SpreadOf(std::string("LegendBarPictures") + m);
    const Spread strips = SpreadOf(std::string("LegendBarStrips") + m);
    if (legend.ok && pictures.ok && strips.ok)
      std::printf(
          "legend alone%s %.3f ms (%.3f..%.3f); its bar from pictures %.3f ms, as column "
          "strips %.3f ms\n",
          m, legend.median, legend.low, legend.high, pictures.median, strips.median);
  }
  ratio("isobars 0.25 deg, context / one stroke", "Isobars025_DC",
        "Isobars025ReferenceOneStroke_DC", "Empty_DC", 1.3);
}

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::EnableLogging(false);  // load messages
  if (!MakeSampleData()) {
    std::fprintf(stderr, "bench_overlay_frames: cannot write the sample set\n");
    return 1;
  }
  g_rig = std::make_unique<zonalis_rig::Rig>(wxSize(kWidth, kHeight),
                                             PlotaraRenderMode::DrawingContext);
  if (g_rig->Ok()) {
    ZonalisOverlayEngine& engine = *g_rig->Engine();
    engine.LoadAll(g_dataDir);
    engine.m_selectedMonth = 6;
    engine.m_isoBarProgressFactory = [](wxWindow*) { return std::unique_ptr<IsoBarProgress>(); };
  }
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  g_rig.reset();
  wxEntryCleanup();
  if (!std::getenv("ZONALIS_BENCH_DATA")) std::system(("rm -rf '" + ScratchRoot() + "'").c_str());
  return 0;
}
