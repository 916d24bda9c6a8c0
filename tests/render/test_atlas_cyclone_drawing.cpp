// The wind atlas and the cyclone tracks drawn through the host on a drawing
// context, read back at a few chosen pixels.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#ifdef ZONALIS_HAVE_CAIRO
#include <cairo.h>
#endif

#include <cmath>
#include <cstdint>
#include <memory>
#include <map>
#include <random>
#include <vector>

#include "render/geometry/cyclone_filter.h"
#include "render/geometry/worker_pool.h"
#include "render/track_bitmap.h"
#include "support/plugin_host_fixture.h"
#include "support/zonalis_rig.h"

namespace zonalis {

using zonalis_rig::ColourDistance;
using zonalis_rig::Rig;

namespace {

// Darkest channel sum in a small square around a pixel.
int Darkest(const wxImage& image, int cx, int cy, int radius) {
  int best = 3 * 255;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) continue;
      best = std::min(best, image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
    }
  return best;
}

// The pixel nearest a colour in a small square: its distance.
int Nearest(const wxImage& image, int cx, int cy, int radius, const wxColour& colour) {
  int best = 256;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x)
      best = std::min(best, ColourDistance(image, x, y, colour));
  return best;
}

wxPoint PixelOf(Rig& rig, double lat, double lon) {
  PlugIn_ViewPort vp = rig.Host().GetViewPort();
  wxPoint p;
  GetCanvasPixLL(&vp, &p, lat, lon);
  return p;
}

// One month of 8-sector roses with a single cell holding data.
void OneRose(ZonalisOverlayEngine& engine, int month, double lat, double lon) {
  auto record = std::make_unique<WindRecord>(180, 360, 8);
  // Sector 0 (drawn to the left) 80 %, sector 2 (drawn downward) 20 % at 10 knots.
  const uint8_t weights[16] = {80, 0, 20, 0, 0, 0, 0, 0, 80, 0, 200, 0, 0, 0, 0, 0};
  const double east = lon < 0 ? lon + 360 : lon;  // the grid runs east from 0
  int row = int(std::lround((lat / 180 + 0.5) * 180)), col = int(std::lround(east));
  const long at = long(row) * 360 + col;
  record->SetCell(size_t(at), 3, 5, weights, weights + 8);
  ASSERT_EQ(record->CellIndexAt(lat, east), at);
  engine.m_windRecords[month] = std::move(record);
}

CycloneState TrackPoint(CycloneStateType type, int day, double lat, double lon, double wind) {
  CycloneState s;
  s.type = type;
  s.time = wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Sep, 2000, 12);
  s.lat = lat;
  s.lon = lon;
  s.windSpeed = wind;
  s.pressure = 950;
  return s;
}

}  // namespace

TEST(WindAtlasDrawing, RoseCircleAndPetalsAtTheWalkedPosition) {
  Rig rig(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  rig.Host().SetView(0, 0, 3);  // about 70 degrees across
  ZonalisConfigDialog* config = rig.Dialog()->m_configDialog;
  config->m_windAtlas->SetValue(true);
  config->m_windAtlasSize->SetValue(60);
  config->m_windAtlasSpacing->SetValue(10);  // a 2-degree grid: odd degrees
  config->m_windAtlasOpacity->SetValue(255);
  rig.Engine()->m_selectedMonth = 6;
  OneRose(*rig.Engine(), 6, 1, 3);

  rig.Dialog()->m_showWind->SetValue(false);
  wxImage before = rig.Frame();
  rig.Dialog()->m_showWind->Enable();
  rig.Dialog()->m_showWind->SetValue(true);
  wxImage after = rig.Frame();
  ASSERT_TRUE(after.IsOk());

  wxPoint c = PixelOf(rig, 1, 3);
  const int d = int(12 / std::sqrt(2.0));
  EXPECT_LT(Darkest(after, c.x + d, c.y - d, 1), 150) << "circle, upper right";
  EXPECT_LT(Darkest(after, c.x, c.y + 18, 1), 150) << "20 % petal, downward";
  EXPECT_LT(Darkest(after, c.x - 14, c.y, 1), 150) << "inner quarter of the cut-open petal";
  EXPECT_GT(Darkest(after, c.x + 20, c.y, 1), 450) << "no petal to the right";
  // Nothing is drawn where no cell has data.
  wxPoint far = PixelOf(rig, 13, -21);
  for (int dy = -14; dy <= 14; dy += 7)
    for (int dx = -14; dx <= 14; dx += 7)
      EXPECT_LE(ColourDistance(after, far.x + dx, far.y + dy,
                               wxColour(before.GetRed(far.x + dx, far.y + dy),
                                        before.GetGreen(far.x + dx, far.y + dy),
                                        before.GetBlue(far.x + dx, far.y + dy))),
                2);

  config->m_windAtlas->SetValue(false);
  wxImage off = rig.Frame();
  EXPECT_GT(Darkest(off, c.x + d, c.y - d, 0), Darkest(after, c.x + d, c.y - d, 0));
}

TEST(CycloneDrawing, FiltersAndColoursReachTheChart) {
  Rig rig(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  rig.Host().SetView(20, -45, 3);
  ZonalisConfigDialog* config = rig.Dialog()->m_configDialog;
  config->m_startDate->SetValue(wxDateTime(1, wxDateTime::Jan, 1990));
  config->m_endDate->SetValue(wxDateTime(1, wxDateTime::Jan, 2010));
  config->m_minWindSpeed->SetValue(60);
  config->m_maxPressure->SetValue(1000);
  config->m_notAvailable->SetValue(true);  // no El Nino table was loaded
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) config->BasinCheckBox(b)->SetValue(false);
  config->m_atlantic->Enable();
  config->m_atlantic->SetValue(true);
  rig.Dialog()->m_monthSlider->SetValue(12);

  // A tropical storm moving west at 22.5 N, then a subtropical stretch.
  Cyclone storm;
  storm.states = {TrackPoint(CycloneStateType::Tropical, 1, 22.5, -30.5, 80),
                  TrackPoint(CycloneStateType::Tropical, 2, 22.5, -40.5, 100),
                  TrackPoint(CycloneStateType::SubTropical, 3, 22.5, -50.5, 45 + 40)};
  rig.Engine()->m_cyclones[static_cast<int>(CycloneBasin::Atlantic)] = {storm};
  rig.Engine()->m_cyclones[static_cast<int>(CycloneBasin::EastPacific)] = {
      storm};  // unticked basin: not drawn twice

  rig.Dialog()->m_showCyclones->Enable();
  rig.Dialog()->m_showCyclones->SetValue(true);
  wxImage frame = rig.Frame();
  ASSERT_TRUE(frame.IsOk());
  wxPoint tropical = PixelOf(rig, 22.5, -35.5);
  wxPoint subTropical = PixelOf(rig, 22.5, -45.5);
  EXPECT_LE(Nearest(frame, tropical.x, tropical.y, 1, wxColour(200, 0, 0)), 8);
  EXPECT_LE(Nearest(frame, subTropical.x, subTropical.y, 1, wxColour(85, 85, 0)), 8);

  // Unticking the storm type hides those pieces, the others stay.
  config->m_subTropical->SetValue(false);
  frame = rig.Frame();
  EXPECT_LE(Nearest(frame, tropical.x, tropical.y, 1, wxColour(200, 0, 0)), 8);
  EXPECT_GT(Nearest(frame, subTropical.x, subTropical.y, 1, wxColour(85, 85, 0)), 30);

  // August on the month slider: a September storm is gone.
  rig.Dialog()->m_monthSlider->SetValue(7);
  frame = rig.Frame();
  EXPECT_GT(Nearest(frame, tropical.x, tropical.y, 1, wxColour(200, 0, 0)), 30);
  rig.Dialog()->m_monthSlider->SetValue(8);
  frame = rig.Frame();
  EXPECT_LE(Nearest(frame, tropical.x, tropical.y, 1, wxColour(200, 0, 0)), 8);

  // Its basin unticked: nothing.
  config->m_atlantic->SetValue(false);
  frame = rig.Frame();
  EXPECT_GT(Nearest(frame, tropical.x, tropical.y, 1, wxColour(200, 0, 0)), 30);
}

TEST(CycloneDrawing, ATrackStartsWithADotAndItsYearInBothModes) {
  for (PlotaraRenderMode mode : {PlotaraRenderMode::DrawingContext, PlotaraRenderMode::OpenGL}) {
    SCOPED_TRACE(mode == PlotaraRenderMode::OpenGL ? "OpenGL" : "drawing context");
    Rig rig(wxSize(400, 300), mode);
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_EQ(rig.Host().GetRenderMode(), mode) << "no OpenGL on this display";
    rig.Host().SetView(20, -45, 3);
    ZonalisConfigDialog* config = rig.Dialog()->m_configDialog;
    config->m_startDate->SetValue(wxDateTime(1, wxDateTime::Jan, 1990));
    config->m_endDate->SetValue(wxDateTime(1, wxDateTime::Jan, 2010));
    config->m_minWindSpeed->SetValue(0);
    config->m_maxPressure->SetValue(1200);
    config->m_notAvailable->SetValue(true);
    for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) config->BasinCheckBox(b)->SetValue(false);
    config->m_atlantic->Enable();
    config->m_atlantic->SetValue(true);
    rig.Dialog()->m_monthSlider->SetValue(12);
    // Westward along 22.5 N: the line alone colours no pixel two rows off it.
    Cyclone storm;
    storm.states = {TrackPoint(CycloneStateType::Tropical, 1, 22.5, -30.5, 80),
                    TrackPoint(CycloneStateType::Tropical, 2, 22.5, -40.5, 100),
                    TrackPoint(CycloneStateType::Tropical, 3, 22.5, -50.5, 100)};
    rig.Engine()->m_cyclones[static_cast<int>(CycloneBasin::Atlantic)] = {storm};
    rig.Dialog()->m_showCyclones->Enable();
    rig.Dialog()->m_showCyclones->SetValue(true);
    const wxImage frame = rig.Frame();
    ASSERT_TRUE(frame.IsOk());
    const wxPoint start = PixelOf(rig, 22.5, -30.5), middle = PixelOf(rig, 22.5, -40.5);
    const wxColour track(200, 0, 0);
    for (int dy : {-2, 2}) {
      EXPECT_LE(ColourDistance(frame, start.x, start.y + dy, track), 8) << dy;
      EXPECT_GT(ColourDistance(frame, middle.x, middle.y + dy, track), 30) << dy;
    }
    // One storm in view: its year is written next to the dot.
    EXPECT_LT(Darkest(frame, start.x, start.y, 24), 200);

    // No track shown, no dot.
    rig.Dialog()->m_showCyclones->SetValue(false);
    const wxImage empty = rig.Frame();
    EXPECT_GT(ColourDistance(empty, start.x, start.y - 2, track), 30);
  }
}

class WindAtlasStored : public PluginHostTest {};

TEST_F(WindAtlasStored, NegativeStoredSpacingStillDrawsAndReturns) {
  // A spacing the spin control never offers, written into the store by hand:
  // whatever of it reaches the atlas, the frame comes back with the rose.
  StartHost("[Settings/Zonalis]\nWindAtlas=1\nWindAtlasSize=60\nWindAtlasSpacing=-50\n");
  PressTool();
  ZonalisOverlayEngine* engine = Plugin()->m_engine;
  ASSERT_NE(engine, nullptr);
  engine->m_selectedMonth = 6;
  OneRose(*engine, 6, 21, -41);
  Dialog()->m_showWind->Enable();
  Dialog()->m_showWind->SetValue(true);
  wxImage frame = m_host->RenderFrame();  // must come back
  ASSERT_TRUE(frame.IsOk());
  PlugIn_ViewPort vp = m_host->GetViewPort();
  wxPoint c;
  GetCanvasPixLL(&vp, &c, 21, -41);
  const int d = int(12 / std::sqrt(2.0));
  EXPECT_LT(Darkest(frame, c.x + d, c.y - d, 1), 150) << "the rose is drawn";
}

namespace {

// Random storms of every type in every basin, with steps from under a pixel
// to many, colour changes along the track and storms crossing the opposite
// meridian; every filter of the dialogs open over 1990..2010.
void ShowRandomStorms(Rig& rig) {
  ZonalisOverlayEngine& engine = *rig.Engine();
  std::mt19937 random(5);
  const CycloneStateType types[] = {CycloneStateType::Tropical, CycloneStateType::SubTropical,
                                    CycloneStateType::ExtraTropical, CycloneStateType::Remanent};
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    engine.m_cyclones[basin].clear();
    for (int k = 0; k < 60; ++k) {
      Cyclone storm;
      double lat = -40 + random() % 80, lon = -180 + random() % 360;
      const double step = (random() % 40) / 20.0;  // 0 .. 2 degrees
      for (int p = 0; p < 40; ++p) {
        // Wind steps of 0 now and then keep a colour along several pieces.
        const double wind = 20 + 10 * ((p / 3 + k) % 12);
        storm.states.push_back(TrackPoint(types[(p / 7 + k) % 4], 1 + p % 28, lat, lon, wind));
        lat += step * 0.4 * ((random() % 3) - 0.8);
        lon -= step * ((random() % 5) / 4.0);
      }
      engine.m_cyclones[basin].push_back(std::move(storm));
    }
  }
  ZonalisDialog* dialog = rig.Dialog();
  ZonalisConfigDialog* c = dialog->m_configDialog;
  dialog->m_monthSlider->SetValue(12);
  c->m_startDate->SetValue(wxDateTime(1, wxDateTime::Jan, 1990));
  c->m_endDate->SetValue(wxDateTime(1, wxDateTime::Jan, 2010));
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

// The tracks alone over a ground of stripes, so that a layer laid over the
// chart would show any pixel it covers wrongly.
wxImage TrackFrame(ZonalisOverlayEngine& engine, PlugIn_ViewPort& vp, bool tracks = true) {
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int x = 0; x < vp.canvasWidth; x += 16) {
      dc.SetBrush(wxBrush(wxColour(x % 256, 255 - x % 256, (7 * x) % 256)));
      dc.DrawRectangle(x, 0, 8, vp.canvasHeight);
    }
    engine.m_render.m_dc = &dc;
    if (tracks) {
      engine.DrawCyclones(&vp);
      engine.DrawCycloneMarkers(&vp);
    }
    engine.m_render.m_dc = nullptr;
  }
  return bitmap.ConvertToImage();
}

// Pixels that differ by more than `tolerance` in a channel.
int DifferingPixels(const wxImage& a, const wxImage& b, int tolerance = 0) {
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      differing += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > tolerance ||
                   std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > tolerance ||
                   std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > tolerance;
  return differing;
}

// The rounding of one blend step, where a smoothed dot rim is laid over
// from a layer instead of drawn.
constexpr int kLayerRounding = 2;

}  // namespace

// Frames of an unchanged view reuse what the first one made (the polylines,
// then a layer of the strokes and dots) and must give its pixels, the
// smoothed rims of the dots to a blend step's rounding; a view that moves
// and comes back, a basin switched off or storms edited must not be drawn
// from what was kept for another.
TEST(CycloneDrawing, AStillViewRedrawnGivesThePixelsOfItsFirstFrame) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  ZonalisOverlayEngine& engine = *rig.Engine();
  rig.Host().SetView(10, 170, 1.5);
  PlugIn_ViewPort vp = rig.Host().GetViewPort();
  const wxImage first = TrackFrame(engine, vp);
  ASSERT_GT(DifferingPixels(first, TrackFrame(engine, vp, false)), 1000) << "tracks are drawn";
  for (int frame = 2; frame <= 4; ++frame) {
    EXPECT_EQ(DifferingPixels(first, TrackFrame(engine, vp), kLayerRounding), 0)
        << "frame " << frame;
  }
  EXPECT_TRUE(engine.m_render.m_trackLayer.valid) << "the frames came from the layer";

  PlugIn_ViewPort moved = vp;
  moved.centreLon += 3;
  moved.lonMin += 3;
  moved.lonMax += 3;
  const wxImage elsewhere = TrackFrame(engine, moved);
  EXPECT_GT(DifferingPixels(first, elsewhere, kLayerRounding), 100);
  EXPECT_EQ(DifferingPixels(elsewhere, TrackFrame(engine, moved), kLayerRounding), 0);
  EXPECT_EQ(DifferingPixels(first, TrackFrame(engine, vp)), 0) << "back: drawn again";
  EXPECT_EQ(DifferingPixels(first, TrackFrame(engine, vp), kLayerRounding), 0)
      << "back: from the layer";

  // One basin fewer: the layer of all six must not stand in for five.
  rig.Dialog()->m_configDialog->BasinCheckBox(2)->SetValue(false);
  const wxImage five = TrackFrame(engine, vp);
  EXPECT_GT(DifferingPixels(first, five, kLayerRounding), 100);
  EXPECT_EQ(DifferingPixels(five, TrackFrame(engine, vp), kLayerRounding), 0);
  // And storms edited in place are drawn as they are now.
  for (Cyclone& storm : engine.m_cyclones[0])
    for (CycloneState& point : storm.states) point.lat += 5;
  const wxImage edited = TrackFrame(engine, vp);
  EXPECT_GT(DifferingPixels(five, edited, kLayerRounding), 10);
  EXPECT_EQ(DifferingPixels(edited, TrackFrame(engine, vp), kLayerRounding), 0);
}

// The same in OpenGL, frame by frame through the host: the layer's texture
// laid over differs from drawing again by blend rounding only.
TEST(CycloneDrawing, AStillViewRedrawnInOpenGLGivesThePixelsOfItsFirstFrame) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  rig.Dialog()->m_showCyclones->Enable();
  rig.Dialog()->m_showCyclones->SetValue(true);
  rig.Host().SetView(10, 170, 1.5);
  const wxImage first = rig.Host().RenderFrame();
  ASSERT_TRUE(first.IsOk());
  rig.Dialog()->m_showCyclones->SetValue(false);
  ASSERT_GT(DifferingPixels(first, rig.Host().RenderFrame()), 1000) << "tracks are drawn";
  rig.Dialog()->m_showCyclones->SetValue(true);
  const wxImage drawn = rig.Host().RenderFrame();  // tracks projected again: drawn
  for (int frame = 0; frame < 3; ++frame) {
    const wxImage again = rig.Host().RenderFrame();
    EXPECT_EQ(DifferingPixels(drawn, again, kLayerRounding), 0) << "frame " << frame;
  }
  EXPECT_TRUE(rig.Engine()->m_render.m_glTrackLayer.valid) << "the frames came from the layer";
  EXPECT_EQ(DifferingPixels(first, rig.Host().RenderFrame(), kLayerRounding), 0);
}

// A north-up Mercator view's track points are projected in the plug-in
// once the host is found to agree with it; the tracks must be the host's
// pixels exactly, for views that pan across the date line, from the whole
// world to close in. Any other projection goes through the host.
TEST(CycloneDrawing, TracksProjectedInThePlugInGiveTheHostsPixels) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  ZonalisOverlayEngine& engine = *rig.Engine();
  auto frame = [&](PlugIn_ViewPort& vp, bool host) {
    engine.m_render.m_hostProjection = host;
    for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
    return TrackFrame(engine, vp);
  };
  for (double zoom : {0.3, 1.5, 4.0})
    for (double lon : {170.0, -179.7, 20.0}) {
      rig.Host().SetView(10, lon, zoom);
      PlugIn_ViewPort vp = rig.Host().GetViewPort();
      for (int pan = 0; pan < 3; ++pan) {
        const wxImage host = frame(vp, true);
        const wxImage ours = frame(vp, false);
        EXPECT_TRUE(engine.m_render.m_mercatorAgrees) << "projected in the plug-in";
        EXPECT_EQ(DifferingPixels(host, ours), 0) << "zoom " << zoom << ", " << vp.centreLon;
        const double shift = 0.37 * (vp.lonMax - vp.lonMin) / vp.canvasWidth;
        vp.centreLon += shift;
        vp.lonMin += shift;
        vp.lonMax += shift;
      }
    }
  rig.Host().SetView(10, 170, 1.5);
  PlugIn_ViewPort turned = rig.Host().GetViewPort();
  turned.rotation = 0.5;
  frame(turned, false);
  EXPECT_FALSE(engine.m_render.m_mercatorAgrees) << "a turned view is the host's to project";
  engine.m_render.m_hostProjection = false;
}

TEST(CycloneDrawing, JoinedTracksGiveThePixelsOfTheirPieces) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  ZonalisOverlayEngine& engine = *rig.Engine();
  ZonalisConfigDialog* c = rig.Dialog()->m_configDialog;
  CycloneFilter filter;
  filter.month = 12;
  filter.start = c->m_startDate->GetValue();
  filter.end = c->m_endDate->GetValue();
  filter.notAvailable = filter.remanent = true;
  filter.minWindSpeed = 0;
  filter.maxPressure = 1200;

  // zoom 1.5: the world about 720 pixels wide, a step of a degree two pixels.
  for (double zoom : {1.5, 4.0}) {
    rig.Host().SetView(10, 170, zoom);
    PlugIn_ViewPort vp = rig.Host().GetViewPort();
    for (const wxColour& ground : {*wxWHITE, *wxBLACK}) {
      wxBitmap joined(vp.canvasWidth, vp.canvasHeight, 24),
          pieces(vp.canvasWidth, vp.canvasHeight, 24);
      {
        wxMemoryDC dc(joined);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        engine.m_render.m_dc = &dc;
        // Stroked afresh, not laid over from what the frame before kept, nor
        // drawn by our own rasteriser.
        for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
        engine.m_render.m_strokeTracks = true;
        engine.DrawCyclones(&vp);
        engine.m_render.m_strokeTracks = false;
        engine.m_render.m_dc = nullptr;
      }
      {
        // The pieces of every basin grouped by colour in first-seen order,
        // each colour stroked as separate lines.
        wxMemoryDC dc(pieces);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        engine.m_render.m_dc = &dc;
        auto project = [&vp](double lat, double lon, double* x, double* y) {
          wxPoint p;
          GetCanvasPixLL(&vp, &p, lat, lon);
          *x = p.x;
          *y = p.y;
        };
        for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
          std::map<uint32_t, std::vector<OverlaySegment>> byColour;
          std::vector<uint32_t> order;
          CycloneMonthCache cache;
          std::vector<TrackPiece> out;
          for (const Cyclone& storm : engine.m_cyclones[basin]) {
            out.clear();
            BuildCycloneTrack(storm, filter, engine.m_elNinoYears, vp.centreLon, project, &cache,
                              &out);
            for (const TrackPiece& t : out) {
              // Pieces wholly beyond an edge were never drawn, nor did
              // their colours take a place in the order.
              if (PieceOffCanvas(t, vp.canvasWidth, vp.canvasHeight, 4)) continue;
              const uint32_t key = (t.red << 16) | (t.green << 8) | t.blue;
              if (!byColour.count(key)) order.push_back(key);
              byColour[key].push_back(OverlaySegment{t.x1, t.y1, t.x2, t.y2});
            }
          }
          for (uint32_t key : order)
            engine.DrawOverlayLines(byColour[key], wxColour(key >> 16, (key >> 8) & 255, key & 255),
                                    255, 1);
        }
        engine.m_render.m_dc = nullptr;
      }
      const wxImage a = joined.ConvertToImage(), b = pieces.ConvertToImage();
      int differing = 0, drawn = 0;
      for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
          const bool same = a.GetRed(x, y) == b.GetRed(x, y) &&
                            a.GetGreen(x, y) == b.GetGreen(x, y) &&
                            a.GetBlue(x, y) == b.GetBlue(x, y);
          differing += same ? 0 : 1;
          drawn += ColourDistance(b, x, y, ground) == 0 ? 0 : 1;
        }
      EXPECT_GT(drawn, 1000) << "zoom " << zoom;
      EXPECT_EQ(differing, 0) << "zoom " << zoom << " of " << drawn << " pixels drawn";
    }
  }
}

// Our rasteriser stands in for the context's stroker of hard 1-px lines and
// for its dots: both ink whole pixels of a line, so they may only disagree
// about an edge pixel: each pixel inked on one side and not the same on the
// other has ink within a pixel on the other side, and few pixels differ by
// more than the dots' smoothed rims do.
TEST(CycloneDrawing, RasterisedTracksDifferFromStrokesOnlyAtTheirEdges) {
  constexpr int kRimSmoothing = 32;
  Rig rig(wxSize(640, 400), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  ZonalisOverlayEngine& engine = *rig.Engine();
  for (double zoom : {1.5, 4.0}) {
    rig.Host().SetView(10, 170, zoom);
    PlugIn_ViewPort vp = rig.Host().GetViewPort();
    engine.m_render.m_strokeTracks = true;
    const wxImage stroked = TrackFrame(engine, vp, true);
    engine.m_render.m_strokeTracks = false;
    for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
    const wxImage ours = TrackFrame(engine, vp, true);
    ASSERT_FALSE(engine.m_render.m_trackLayer.valid) << "drawn, not laid over";
    ASSERT_TRUE(engine.m_render.m_trackRaster.valid) << "by the rasteriser";
    const wxImage ground = TrackFrame(engine, vp, false);
    int inked = 0, differing = 0, unlike = 0, far = 0;
    for (int y = 0; y < ours.GetHeight(); ++y)
      for (int x = 0; x < ours.GetWidth(); ++x) {
        const auto same = [x, y](const wxImage& a, const wxImage& b) {
          return a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) &&
                 a.GetBlue(x, y) == b.GetBlue(x, y);
        };
        inked += !same(stroked, ground);
        if (same(stroked, ours)) continue;
        ++differing;
        const int d = std::max({std::abs(stroked.GetRed(x, y) - ours.GetRed(x, y)),
                                std::abs(stroked.GetGreen(x, y) - ours.GetGreen(x, y)),
                                std::abs(stroked.GetBlue(x, y) - ours.GetBlue(x, y))});
        // The dots' rims are smoothed on both sides, a little differently.
        unlike += d > kRimSmoothing;
        // Wherever either side inked this pixel, the other inked one within
        // a pixel (a later piece may cover the colour itself there).
        for (const auto& [one, other] :
             {std::make_pair(&stroked, &ours), std::make_pair(&ours, &stroked)}) {
          if (same(*one, ground)) continue;
          bool near = false;
          for (int yy = std::max(0, y - 1); yy <= std::min(ours.GetHeight() - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(ours.GetWidth() - 1, x + 1); ++xx)
              near = near || ColourDistance(*other, xx, yy,
                                            wxColour(ground.GetRed(xx, yy), ground.GetGreen(xx, yy),
                                                     ground.GetBlue(xx, yy))) != 0;
          far += !near;
        }
      }
    EXPECT_GT(inked, 1000) << "zoom " << zoom;
    EXPECT_EQ(far, 0) << "zoom " << zoom;
    EXPECT_LT(unlike, inked / 20) << "zoom " << zoom << ": " << unlike << " of " << inked;
    std::printf("zoom %.1f: %d of %d inked pixels differ, %d by more than %d\n", zoom, differing,
                inked, unlike, kRimSmoothing);
  }
}

// In OpenGL our smoothed lines stand in for the driver's: a pixel may differ
// in how much of a line's colour it takes, but none goes from untouched on
// one side to (nearly) fully inked on the other.
// In OpenGL the track start dots go into the track raster as the polygons
// OpenGL would fill: the frame must be OpenGL's own, pixel for pixel, over
// views panned by fractions of a pixel and close in.
TEST(CycloneDrawing, DotsInTheTrackRasterGiveThePixelsOfOpenGLsPolygons) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  rig.Dialog()->m_showCyclones->Enable();
  rig.Dialog()->m_showCyclones->SetValue(true);
  ZonalisOverlayEngine& engine = *rig.Engine();
  size_t dots = 0;
  for (double zoom : {1.5, 4.0})
    for (double lon : {170.0, 170.013, -60.37}) {
      rig.Host().SetView(10, lon, zoom);
      engine.m_render.m_dotsByOpenGL = true;
      for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
      const wxImage theirs = rig.Host().RenderFrame();
      engine.m_render.m_dotsByOpenGL = false;
      for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
      const wxImage ours = rig.Host().RenderFrame();
      ASSERT_TRUE(engine.m_render.m_trackRaster.dots) << "dots in the raster";
      dots += zonalis::PlaceTrackMarkers(engine.m_render.m_trackStarts, 640, 400).dots.size();
      EXPECT_EQ(DifferingPixels(theirs, ours), 0) << "zoom " << zoom << ", " << lon;
    }
  EXPECT_GT(dots, 100u);
}

TEST(CycloneDrawing, RasterisedTracksInOpenGLDifferFromLinesOnlyInTheirSmoothing) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ShowRandomStorms(rig);
  rig.Dialog()->m_showCyclones->Enable();
  rig.Dialog()->m_showCyclones->SetValue(false);
  ZonalisOverlayEngine& engine = *rig.Engine();
  for (double zoom : {1.5, 4.0}) {
    rig.Host().SetView(10, 170, zoom);
    const wxImage ground = rig.Host().RenderFrame();
    rig.Dialog()->m_showCyclones->SetValue(true);
    for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
    engine.m_render.m_strokeTracks = true;
    const wxImage stroked = rig.Host().RenderFrame();
    engine.m_render.m_strokeTracks = false;
    for (zonalis::BasinTrackCache& kept : engine.m_render.m_trackCache) kept.linesValid = false;
    const wxImage ours = rig.Host().RenderFrame();
    // (A frame the host happens to draw twice comes from the layer, which
    // holds the same drawing.)
    ASSERT_TRUE(engine.m_render.m_trackRaster.textureValid) << "by the rasteriser";
    rig.Dialog()->m_showCyclones->SetValue(false);
    // How far a pixel is from the ground, as a share of the farthest.
    const auto away = [&ground](const wxImage& a, int x, int y) {
      return std::max({std::abs(a.GetRed(x, y) - ground.GetRed(x, y)),
                       std::abs(a.GetGreen(x, y) - ground.GetGreen(x, y)),
                       std::abs(a.GetBlue(x, y) - ground.GetBlue(x, y))});
    };
    int inked = 0, differing = 0, jumps = 0, worst = 0;
    for (int y = 0; y < ours.GetHeight(); ++y)
      for (int x = 0; x < ours.GetWidth(); ++x) {
        const int a = away(stroked, x, y), b = away(ours, x, y);
        inked += a > 0;
        const int d = std::max({std::abs(stroked.GetRed(x, y) - ours.GetRed(x, y)),
                                std::abs(stroked.GetGreen(x, y) - ours.GetGreen(x, y)),
                                std::abs(stroked.GetBlue(x, y) - ours.GetBlue(x, y))});
        differing += d > 2;
        worst = std::max(worst, d);
        // Untouched on one side, on the other as inked as the most inked
        // pixel next to it (its line's full colour) within a quarter.
        const auto full = [&](const wxImage& image, int at) {
          int peak = 0;
          for (int yy = std::max(0, y - 1); yy <= std::min(image.GetHeight() - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(image.GetWidth() - 1, x + 1); ++xx)
              peak = std::max(peak, away(image, xx, yy));
          return at > 64 && at >= 0.75 * peak;
        };
        jumps += (a == 0 && full(ours, b)) || (b == 0 && full(stroked, a));
      }
    EXPECT_GT(inked, 1000) << "zoom " << zoom;
    EXPECT_EQ(jumps, 0) << "zoom " << zoom;
    std::printf("zoom %.1f: %d of %d inked pixels differ by more than 2, at most %d\n", zoom,
                differing, inked, worst);
  }
}

}  // namespace zonalis

namespace zonalis {

// The atlas's figures in OpenGL come from labels packed into one texture
// and drawn in one run; with the packed texture full every figure is drawn
// on its own, as before packing. Overlapping roses of random cells (gales,
// calms, cut-open petals) must come out the same, pixel for pixel, whether
// packed on first use, reused from the packing, or drawn one by one.
TEST(WindAtlasDrawing, PackedFiguresInOpenGLGiveThePixelsOfFiguresDrawnOneByOne) {
  Rig rig(wxSize(640, 400), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ASSERT_EQ(rig.Host().GetRenderMode(), PlotaraRenderMode::OpenGL) << "no OpenGL on this display";
  rig.Host().SetView(10, -30, std::log2(640 * 360.0 / 40 / 256));  // 40 degrees across
  ZonalisConfigDialog* config = rig.Dialog()->m_configDialog;
  config->m_windAtlas->SetValue(true);
  config->m_windAtlasSize->SetValue(80);
  config->m_windAtlasSpacing->SetValue(40);  // petals and figures of neighbours overlap
  config->m_windAtlasOpacity->SetValue(205);
  ZonalisOverlayEngine& engine = *rig.Engine();
  engine.m_selectedMonth = 6;
  auto record = std::make_unique<WindRecord>(180, 360, 8);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> weight(0, 255), share(0, 30), sector(0, 7);
  for (size_t i = 0; i < size_t(180) * 360; ++i) {
    uint8_t directions[8], speeds[8];
    for (int k = 0; k < 8; ++k) {
      directions[k] = uint8_t(weight(random) / 8);
      speeds[k] = uint8_t(weight(random));
    }
    directions[sector(random)] = 255;  // one petal at or above the cap: cut open
    record->SetCell(i, uint8_t(share(random)), uint8_t(share(random)), directions, speeds);
  }
  engine.m_windRecords[6] = std::move(record);
  rig.Dialog()->m_showWind->Enable();
  rig.Dialog()->m_showWind->SetValue(false);
  const wxImage ground = rig.Frame();
  rig.Dialog()->m_showWind->SetValue(true);

  NumberLabelAtlas& atlas = engine.m_render.m_numberLabelAtlas;
  const wxImage packed = rig.Frame();
  ASSERT_TRUE(packed.IsOk());
  ASSERT_GT(DifferingPixels(ground, packed), 5000) << "roses are drawn";
  ASSERT_GT(atlas.slots.size(), 10u) << "figures came from the packed labels";
  const wxImage reused = rig.Frame();
  EXPECT_EQ(DifferingPixels(packed, reused), 0);

  // Full: nothing more is packed, every figure is drawn by itself.
  const unsigned int name = atlas.name;
  atlas.slots.clear();
  atlas.shelfTop = NumberLabelAtlas::kSize;
  const wxImage alone = rig.Frame();
  EXPECT_TRUE(atlas.slots.empty());
  EXPECT_EQ(DifferingPixels(packed, alone), 0);
  atlas = NumberLabelAtlas();
  atlas.name = name;  // packed again into the same texture
  EXPECT_EQ(DifferingPixels(packed, rig.Frame()), 0);

  // The figures are there: gale figures are red, calm ones blue.
  const auto inked = [](const wxImage& image, const wxColour& colour) {
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) n += ColourDistance(image, x, y, colour) < 40;
    return n;
  };
  for (const wxColour& figure : {wxColour(255, 0, 0), wxColour(0, 0, 180)}) {
    EXPECT_GT(inked(packed, figure), 50 + inked(ground, figure)) << figure.GetAsString();
  }
  config->m_windAtlas->SetValue(false);
  EXPECT_EQ(DifferingPixels(ground, rig.Frame()), 0);
}

#ifdef ZONALIS_HAVE_CAIRO
// The track raster handed to cairo as an image surface must hold the words
// the toolkit would have made of the unpremultiplied image: every pair of
// premultiplied value and alpha (and values above their alpha, which no
// raster makes) goes through both ways.
TEST(CycloneDrawing, TheTrackSurfaceHoldsThePixelsOfTheImagePath) {
  const int width = 256, rows = 256;
  std::vector<uint8_t> rgba(size_t(width) * rows * 4);
  for (int a = 0; a < rows; ++a)
    for (int v = 0; v < width; ++v) {
      uint8_t* p = &rgba[(size_t(a) * width + v) * 4];
      p[0] = uint8_t(v);
      p[1] = uint8_t(v * a / 255);
      p[2] = uint8_t(255 - v);
      p[3] = uint8_t(a);
    }
  wxBitmap target(8, 8, 32);
  wxMemoryDC dc(target);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  ASSERT_TRUE(gc);
  if (gc->GetRenderer()->GetName() != "cairo") GTEST_SKIP() << "not drawn through cairo";

  wxImage image(width, rows, false);
  image.InitAlpha();
  UnpremultiplyPixels(rgba.data(), size_t(width) * rows, image.GetData(), image.GetAlpha());
  const wxGraphicsBitmap viaImage = gc->CreateBitmapFromImage(image);
  std::vector<uint32_t> words;
  WorkerPool pool(3);
  const wxGraphicsBitmap direct = SurfaceBitmap(gc.get(), rgba.data(), width, rows, &words, &pool);
  ASSERT_FALSE(direct.IsNull());

  auto* expected = static_cast<cairo_surface_t*>(viaImage.GetNativeBitmap());
  auto* actual = static_cast<cairo_surface_t*>(direct.GetNativeBitmap());
  cairo_surface_flush(expected);
  ASSERT_EQ(cairo_image_surface_get_format(expected), CAIRO_FORMAT_ARGB32);
  ASSERT_EQ(cairo_image_surface_get_width(actual), width);
  ASSERT_EQ(cairo_image_surface_get_height(actual), rows);
  int differing = 0;
  for (int y = 0; y < rows; ++y) {
    const auto* e = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                      y * cairo_image_surface_get_stride(expected));
    const auto* d = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual) +
                                                      y * cairo_image_surface_get_stride(actual));
    for (int x = 0; x < width; ++x)
      if (e[x] != d[x] && differing++ < 5)
        ADD_FAILURE() << "value " << x << " alpha " << y << ": " << std::hex << d[x] << " for "
                      << e[x];
  }
  EXPECT_EQ(differing, 0);
}
#endif

}  // namespace zonalis
