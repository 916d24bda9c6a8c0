// Isobar drawing over the engine: the per-month map cache, redraws nested in
// a build, cancel, sea depth, labels, and lines on a drawing context.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/overlay_engine.h"
#include "plotara_host.h"
#include "render/zonalis_isobar_map.h"
#include "settings/display_settings.h"
#include "support/zonalis_rig.h"

namespace zonalis {

namespace {

// Clock jumps a second per reading, so a build opens its "dialog" at the
// first progress point (latitude -79 at 1-degree steps); the hooks play the
// user and the host.
class HookedProgress : public IsoBarProgress {
 public:
  long long NowMilliseconds() const override { return m_now++ * 1000; }
  void Open(const wxString& name) override {
    openedWith = name;
    if (onOpen) onOpen();
  }
  bool Update(int) override { return !cancel; }
  void Close() override {}

  std::function<void()> onOpen;
  bool cancel = false;
  wxString openedWith;

 private:
  mutable long long m_now = 0;
};

// A world view on a canvas of 720 x 360 pixels.
PlugIn_ViewPort WorldView() {
  PlugIn_ViewPort vp;
  vp.centreLat = 0;
  vp.centreLon = 0;
  vp.canvasWidth = vp.viewRectWidth = 720;
  vp.canvasHeight = vp.viewRectHeight = 360;
  vp.viewScalePpm = 720 / 40075016.686;
  vp.latMin = -80;
  vp.latMax = 80;
  vp.lonMin = -180;
  vp.lonMax = 180;
  vp.bValid = true;
  return vp;
}

class IsoBarRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No data in the host's shared location: the engine loads nothing, and
    // the host answers its offer to download data with "no".
    host.SetNoConfig();
    const char* tmp = std::getenv("ZONALIS_TEST_TMP");
    host.SetSharedDataLocation(wxString(tmp ? tmp : "/tmp") + "/isobar_render_no_data");
    engine = std::make_unique<ZonalisOverlayEngine>(nullptr);
    engine->m_displaySettings = &settings;
    for (int month = 0; month < MONTH_SLOTS; ++month) SetPressureField(month, 0);
    for (int r = 0; r < 180; ++r)
      for (int c = 0; c < 360; ++c) engine->m_seaDepth[r][c] = static_cast<int16_t>(10 + r % 20);
    engine->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;

    ZonalisTypeSettings& pressure = settings[SEALEVELPRESSURE_DATA];
    pressure.IsoBars = true;
    pressure.IsoBarSpacing = 4;
    pressure.IsoBarStep = 2;  // 1 degree: progress points come every 9 rows
    pressure.Units = 0;

    engine->m_isoBarProgressFactory = [this](wxWindow*) {
      ++builds;
      auto progress = std::make_unique<HookedProgress>();
      progress->onOpen = onOpen;
      progress->cancel = cancel;
      onOpen = nullptr;  // only the first build is interfered with
      return progress;
    };
    bitmap = wxBitmap(720, 360);
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    engine->m_render.m_dc = &dc;
  }
  void TearDown() override {
    dc.SelectObject(wxNullBitmap);
    // The maps point at the engine; drop them first.
    for (int t = 0; t < DATA_TYPE_COUNT; ++t)
      for (auto& map : settings[t].IsoBarMaps) map.reset();
  }

  // Pressure falling from 1030 at the equator towards the poles, shifted by
  // `offset` millibars so that months differ.
  void SetPressureField(int month, double offset) {
    for (int r = 0; r < 90; ++r) {
      const double lat = 89 - 2 * r;
      for (int c = 0; c < 180; ++c) {
        const double v = 1030 - std::fabs(lat) * 0.5 + offset + 3 * std::sin(c * 0.1);
        engine->m_seaLevelPressure[month][r][c] = static_cast<int16_t>((v - 1000) * 100);
      }
    }
  }
  void Render(int type, int month) {
    engine->m_selectedMonth = month;
    engine->RenderIsoBars(type, &vp);
  }
  std::shared_ptr<ZonalisIsoBarMap>& Slot(int type, int slot) {
    return settings[type].IsoBarMaps[slot];
  }

  wxLogNull quiet;  // the engine reports every data file it does not find
  PlotaraHost host;
  ZonalisDisplaySettings settings;
  std::unique_ptr<ZonalisOverlayEngine> engine;
  PlugIn_ViewPort vp = WorldView();
  wxBitmap bitmap;
  wxMemoryDC dc;
  int builds = 0;
  std::function<void()> onOpen;
  bool cancel = false;
};

TEST_F(IsoBarRenderTest, ReturningToAMonthReusesItsMap) {
  Render(SEALEVELPRESSURE_DATA, 2);
  ASSERT_TRUE(Slot(SEALEVELPRESSURE_DATA, 2));
  ZonalisIsoBarMap* march = Slot(SEALEVELPRESSURE_DATA, 2).get();
  EXPECT_GT(march->SegmentCount(), 0u);
  EXPECT_EQ(march->Name(), "Sea Level Pressure");
  Render(SEALEVELPRESSURE_DATA, 3);
  Render(SEALEVELPRESSURE_DATA, 2);
  Render(SEALEVELPRESSURE_DATA, 3);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(Slot(SEALEVELPRESSURE_DATA, 2).get(), march);

  // Any setting the map depends on makes it stale.
  settings[SEALEVELPRESSURE_DATA].IsoBarSpacing = 5;
  Render(SEALEVELPRESSURE_DATA, 2);
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(Slot(SEALEVELPRESSURE_DATA, 2)->Spacing(), 5);
  settings[SEALEVELPRESSURE_DATA].Units = 1;
  Render(SEALEVELPRESSURE_DATA, 2);
  EXPECT_EQ(builds, 4);
  settings[SEALEVELPRESSURE_DATA].IsoBarStep = 9;  // not a choice: 4 degrees
  Render(SEALEVELPRESSURE_DATA, 2);
  EXPECT_EQ(builds, 5);
  EXPECT_EQ(Slot(SEALEVELPRESSURE_DATA, 2)->Step(), 4);
  Render(SEALEVELPRESSURE_DATA, 2);
  EXPECT_EQ(builds, 5);
}

TEST_F(IsoBarRenderTest, MapValuesAreInTheChosenUnit) {
  settings[SEALEVELPRESSURE_DATA].Units = 1;  // mmHg
  Render(SEALEVELPRESSURE_DATA, 0);
  ZonalisIsoBarMap& map = *Slot(SEALEVELPRESSURE_DATA, 0);
  const double mb = engine->LookupValue(ValueKind::Magnitude, SEALEVELPRESSURE_DATA, 10, 20);
  EXPECT_NEAR(map.ValueAt(10, 20), mb / 1.33, 1e-9);
  EXPECT_EQ(map.Units(), 1);
  // The range is in mmHg too: about 1030 mb at most.
  EXPECT_LE(map.Maximum(), 1034 / 1.33 + 4);
}

TEST_F(IsoBarRenderTest, SettingsChangedDuringABuildAbortItAndTheSameCallRebuilds) {
  onOpen = [this] {
    settings[SEALEVELPRESSURE_DATA].IsoBarSpacing = 6;
    engine->RenderIsoBars(SEALEVELPRESSURE_DATA, &vp);  // the nested redraw
  };
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 2);
  ASSERT_TRUE(Slot(SEALEVELPRESSURE_DATA, 6));
  ZonalisIsoBarMap& map = *Slot(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(map.Spacing(), 6);
  EXPECT_FALSE(map.AbortRequested());
  EXPECT_GT(map.LabelCount(), 0);
  EXPECT_TRUE(settings[SEALEVELPRESSURE_DATA].IsoBars);
}

TEST_F(IsoBarRenderTest, UnchangedRedrawDuringABuildDrawsThePartialMap) {
  size_t segmentsSeen = 0;
  onOpen = [this, &segmentsSeen] {
    engine->RenderIsoBars(SEALEVELPRESSURE_DATA, &vp);
    segmentsSeen = Slot(SEALEVELPRESSURE_DATA, 6)->SegmentCount();
  };
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 1);
  EXPECT_GT(segmentsSeen, 0u);
  EXPECT_GT(Slot(SEALEVELPRESSURE_DATA, 6)->SegmentCount(), segmentsSeen);
  // The same view drawn again shows the whole map, not what was kept of the
  // part drawn during the build (its southernmost rows).
  dc.Clear();
  Render(SEALEVELPRESSURE_DATA, 6);
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  dc.SelectObject(bitmap);
  int north = 0;
  for (int y = 0; y < image.GetHeight() / 2; ++y)
    for (int x = 0; x < image.GetWidth(); ++x) north += image.GetRed(x, y) < 128;
  EXPECT_GT(north, 500);
}

TEST_F(IsoBarRenderTest, MonthMovedDuringABuildDoesNotMixMonths) {
  SetPressureField(7, 10);
  onOpen = [this] { engine->m_selectedMonth = 7; };  // the slider moved
  engine->m_selectedMonth = 6;
  engine->RenderIsoBars(SEALEVELPRESSURE_DATA, &vp);
  EXPECT_EQ(builds, 2);
  ASSERT_TRUE(Slot(SEALEVELPRESSURE_DATA, 7));
  EXPECT_EQ(Slot(SEALEVELPRESSURE_DATA, 7)->Month(), 7);
  // July's stopped map is never shown; going back builds it afresh.
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 3);
  EXPECT_FALSE(Slot(SEALEVELPRESSURE_DATA, 6)->AbortRequested());
}

TEST_F(IsoBarRenderTest, CancelDiscardsTheMapAndSwitchesIsobarsOff) {
  cancel = true;
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(Slot(SEALEVELPRESSURE_DATA, 6));
  EXPECT_FALSE(settings[SEALEVELPRESSURE_DATA].IsoBars);
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 1);
}

TEST_F(IsoBarRenderTest, SeaDepthUsesOneMapForEveryMonth) {
  ZonalisTypeSettings& depth = settings[SEADEPTH_DATA];
  depth.IsoBars = true;
  depth.IsoBarSpacing = 1000;
  depth.IsoBarStep = 0;
  for (int month = 0; month < 12; ++month) Render(SEADEPTH_DATA, month);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(Slot(SEADEPTH_DATA, 0));
  for (int slot = 1; slot < MONTH_SLOTS; ++slot) EXPECT_FALSE(Slot(SEADEPTH_DATA, slot));
}

TEST_F(IsoBarRenderTest, NoSpacingOrSwitchedOffBuildsNothing) {
  settings[SEALEVELPRESSURE_DATA].IsoBarSpacing = 0;
  Render(SEALEVELPRESSURE_DATA, 6);
  settings[SEALEVELPRESSURE_DATA].IsoBarSpacing = -4;
  Render(SEALEVELPRESSURE_DATA, 6);
  settings[SEALEVELPRESSURE_DATA].IsoBarSpacing = 4;
  settings[SEALEVELPRESSURE_DATA].IsoBars = false;
  Render(SEALEVELPRESSURE_DATA, 6);
  EXPECT_EQ(builds, 0);
  EXPECT_FALSE(Slot(SEALEVELPRESSURE_DATA, 6));
}

TEST_F(IsoBarRenderTest, LinesAreDrawnWhereTheIsobarsRun) {
  // Pressure by latitude only, 1030 - |lat| / 2: isobars along 4, 12 and
  // 20 degrees, 64 pixels apart on a view of 8 pixels per degree.
  for (int month = 0; month < MONTH_SLOTS; ++month)
    for (int r = 0; r < 90; ++r)
      for (int c = 0; c < 180; ++c)
        engine->m_seaLevelPressure[month][r][c] =
            static_cast<int16_t>((30 - std::fabs(89.0 - 2 * r) * 0.5) * 100);
  vp.viewScalePpm = 8 * 360 / 40075016.686;
  vp.latMin = -22;
  vp.latMax = 22;
  vp.lonMin = -45;
  vp.lonMax = 45;
  Render(SEALEVELPRESSURE_DATA, 0);
  dc.SelectObject(wxNullBitmap);
  wxImage image = bitmap.ConvertToImage();

  auto darkNear = [&](double lat, double lon) {
    wxPoint p;
    GetCanvasPixLL(&vp, &p, lat, lon);
    for (int dy = -2; dy <= 2; ++dy) {
      const int y = p.y + dy;
      if (p.x < 0 || y < 0 || p.x >= image.GetWidth() || y >= image.GetHeight()) continue;
      if (image.GetRed(p.x, y) < 100) return true;
    }
    return false;
  };
  for (double lon : {-30.0, 0.5, 30.0}) {
    for (double lat : {12.0, 20.0, -12.0, -20.0})
      EXPECT_TRUE(darkNear(lat, lon)) << lat << " " << lon;
    // Half way between two isobars, out of reach of labels centred on them.
    for (double lat : {16.0, -16.0}) EXPECT_FALSE(darkNear(lat, lon)) << lat << " " << lon;
  }
}

// A north-up Mercator view's isobars are projected in the plug-in once the
// host is found to agree with it; lines and labels must land on the host's
// pixels exactly, for the world and for closer views across the date line.
// (A fresh map for each frame: where labels go depends on the frames a map
// drew before.)
TEST_F(IsoBarRenderTest, IsobarsProjectedInThePlugInGiveTheHostsPixels) {
  auto frame = [&](const PlugIn_ViewPort& view, bool hostProjection) {
    Slot(SEALEVELPRESSURE_DATA, 0).reset();
    engine->m_render.m_hostProjection = hostProjection;
    vp = view;
    dc.Clear();
    Render(SEALEVELPRESSURE_DATA, 0);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    return image;
  };
  std::vector<PlugIn_ViewPort> views{WorldView()};
  for (double lon : {179.6, -170.0}) {
    PlugIn_ViewPort close = WorldView();
    close.centreLat = 20;
    close.centreLon = lon;
    close.viewScalePpm = 6 * 360 / 40075016.686;
    close.latMin = -15;
    close.latMax = 55;
    close.lonMin = lon - 60;
    close.lonMax = lon + 60;
    views.push_back(close);
  }
  for (const PlugIn_ViewPort& view : views) {
    const wxImage host = frame(view, true);
    const wxImage ours = frame(view, false);
    EXPECT_TRUE(engine->m_render.m_mercatorAgrees) << "projected in the plug-in";
    int inked = 0, differing = 0;
    for (int y = 0; y < host.GetHeight(); ++y)
      for (int x = 0; x < host.GetWidth(); ++x) {
        inked += host.GetRed(x, y) < 128;
        differing += host.GetRed(x, y) != ours.GetRed(x, y) ||
                     host.GetGreen(x, y) != ours.GetGreen(x, y) ||
                     host.GetBlue(x, y) != ours.GetBlue(x, y);
      }
    EXPECT_GT(inked, 500) << "centre " << view.centreLon;
    EXPECT_EQ(differing, 0) << "centre " << view.centreLon;
  }
}

// The map fills its grid a row at a time (from the values the range estimate
// looked up, or a row look-up); it must come out bit for bit as the map the
// value function gives point by point.
TEST_F(IsoBarRenderTest, RowsLookedUpAtOnceGiveTheSameMap) {
  class PointByPoint : public IsoBarMap {
   public:
    PointByPoint(double spacing, double step, ZonalisIsoBarMap* values)
        : IsoBarMap("points", spacing, step), m_values(values) {}
    double ValueAt(double lat, double lon) override { return m_values->ValueAt(lat, lon); }

   private:
    ZonalisIsoBarMap* m_values;
  };
  for (int month = 0; month < MONTH_SLOTS; ++month)
    for (int r = 0; r < 90; ++r)
      for (int c = 0; c < 180; ++c)
        engine->m_seaLevelPressure[month][r][c] = static_cast<int16_t>(
            (20 * std::sin(r * 0.13) * std::cos(c * 0.11) + 5 * std::sin(c * 0.4)) * 100);
  for (double step : {1.0, 2.0, 0.5, 0.25, 1.5}) {
    ZonalisIsoBarMap rows("rows", 2, step, engine.get(), SEALEVELPRESSURE_DATA, 0);
    ZonalisIsoBarMap values("values", 2, step, engine.get(), SEALEVELPRESSURE_DATA, 0);
    PointByPoint points(2, step, &values);
    ASSERT_TRUE(rows.Build(nullptr));
    ASSERT_TRUE(points.Build(nullptr));
    ASSERT_GT(rows.SegmentCount(), 500u) << step;
    EXPECT_EQ(rows.SegmentCount(), points.SegmentCount()) << step;
    EXPECT_EQ(rows.LabelCount(), points.LabelCount()) << step;
    EXPECT_EQ(rows.Minimum(), points.Minimum()) << step;
    EXPECT_EQ(rows.Maximum(), points.Maximum()) << step;
    EXPECT_EQ(rows.Spacing(), points.Spacing()) << step;
    int differing = 0;
    for (int lat = 0; lat < IsoBarMap::LAT_BANDS; ++lat)
      for (int lon = 0; lon < IsoBarMap::LON_BANDS; ++lon) {
        const std::vector<IsoBarSegment>&a = rows.Cell(lat, lon), &b = points.Cell(lat, lon);
        if (a.size() != b.size()) {
          ++differing;
          continue;
        }
        for (size_t i = 0; i < a.size(); ++i)
          differing += a[i].lat1 != b[i].lat1 || a[i].lon1 != b[i].lon1 || a[i].lat2 != b[i].lat2 ||
                       a[i].lon2 != b[i].lon2 || a[i].value != b[i].value;
      }
    EXPECT_EQ(differing, 0) << step;
  }
}

// The map's pieces chained into polylines cover the pixels the loose pieces
// covered; only the smoothing of edges may move where corners replace caps
// and where the strokes are cut into paths: no pixel goes between
// untouched and fully inked, and few change at all.
TEST_F(IsoBarRenderTest, JoinedLinesDifferFromLoosePiecesOnlyInTheirSmoothing) {
  for (int month = 0; month < MONTH_SLOTS; ++month)
    for (int r = 0; r < 90; ++r)
      for (int c = 0; c < 180; ++c)
        engine->m_seaLevelPressure[month][r][c] = static_cast<int16_t>(
            (20 * std::sin(r * 0.13) * std::cos(c * 0.11) + 5 * std::sin(c * 0.4)) * 100);
  Render(SEALEVELPRESSURE_DATA, 0);
  const ZonalisIsoBarMap* map = Slot(SEALEVELPRESSURE_DATA, 0).get();
  ASSERT_TRUE(map);
  for (double pixelsPerDegree : {2.0, 6.0}) {
    PlugIn_ViewPort view = vp;
    view.viewScalePpm = pixelsPerDegree * 360 / 40075016.686;
    view.lonMin = -360 / pixelsPerDegree;
    view.lonMax = 360 / pixelsPerDegree;
    view.latMin = std::max(-88.0, -180 / pixelsPerDegree);
    view.latMax = -view.latMin;
    // The pieces as the map's drawing projects and keeps them.
    std::vector<zonalis::PixelSegment> pieces;
    std::vector<wxPoint2DDouble> begins, ends;
    for (int cell : IsoBarMap::VisibleCells(view.latMin, view.latMax, view.lonMin, view.lonMax))
      for (const IsoBarSegment& seg :
           map->Cell(cell / IsoBarMap::LON_BANDS, cell % IsoBarMap::LON_BANDS)) {
        wxPoint a, b;
        GetCanvasPixLL(&view, &a, seg.lat1, seg.lon1);
        GetCanvasPixLL(&view, &b, seg.lat2, seg.lon2);
        if (a == b || IsoBarMap::StraddlesOppositeMeridian(view.centreLon, seg.lon1, seg.lon2))
          continue;
        pieces.push_back(zonalis::PixelSegment{a.x, a.y, b.x, b.y});
        begins.emplace_back(a.x, a.y);
        ends.emplace_back(b.x, b.y);
      }
    ASSERT_GT(pieces.size(), 2000u);
    auto stroke = [&](bool joined) {
      wxBitmap target(720, 360, 24);
      {
        wxMemoryDC context(target);
        context.SetBackground(*wxWHITE_BRUSH);
        context.Clear();
        wxGraphicsContext* gc = context.GetGraphicsContext();
        EXPECT_TRUE(gc);
        if (!gc) return wxImage();
        gc->SetPen(wxPen(*wxBLACK, 3, wxPENSTYLE_SOLID));
        if (joined) {
          zonalis::StrokeJoinedSegments(gc, pieces);
        } else {
          for (size_t i = 0; i < begins.size(); i += 1024)
            gc->StrokeLines(std::min<size_t>(1024, begins.size() - i), begins.data() + i,
                            ends.data() + i);
        }
      }
      return target.ConvertToImage();
    };
    const wxImage loose = stroke(false), joined = stroke(true);
    ASSERT_TRUE(loose.IsOk() && joined.IsOk());
    int inked = 0, differing = 0, worst = 0;
    for (int y = 0; y < loose.GetHeight(); ++y)
      for (int x = 0; x < loose.GetWidth(); ++x) {
        const int a = loose.GetRed(x, y), b = joined.GetRed(x, y);
        inked += a < 255;
        if (a == b) continue;
        ++differing;
        worst = std::max(worst, std::abs(a - b));
        EXPECT_FALSE((a == 255 && b == 0) || (a == 0 && b == 255))
            << "pixel " << x << "," << y << " at " << pixelsPerDegree << " px/degree";
      }
    EXPECT_GT(inked, 5000);
    EXPECT_LT(differing, inked / 10) << pixelsPerDegree << " px/degree, worst " << worst;
    EXPECT_LT(worst, 128) << pixelsPerDegree << " px/degree";
  }
}

// Blue "H" ink and red "L" ink within `radius` pixels of a position.
int MarkInkNear(const wxImage& image, const PlugIn_ViewPort& view, double lat, double lon,
                int radius, bool high) {
  wxPoint p;
  GetCanvasPixLL(const_cast<PlugIn_ViewPort*>(&view), &p, lat, lon);
  int count = 0;
  for (int y = std::max(0, p.y - radius); y < std::min(image.GetHeight(), p.y + radius); ++y)
    for (int x = std::max(0, p.x - radius); x < std::min(image.GetWidth(), p.x + radius); ++x) {
      const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
      if (high ? (b > 150 && r < 110 && g < 130) : (r > 150 && g < 110 && b < 110)) ++count;
    }
  return count;
}

// A high of `amplitude` millibars at 30N 40W and a low as deep at 30S 60E
// over 1012 mbar; flat when the amplitude is 0.
void FillHighAndLow(ZonalisOverlayEngine& engine, int month, double amplitude) {
  for (int r = 0; r < 90; ++r)
    for (int col = 0; col < 180; ++col) {
      const double lat = 89 - 2 * r, lon = 1.5 + 2 * col - (1.5 + 2 * col > 180 ? 360 : 0);
      auto bump = [&](double lat0, double lon0) {
        const double d2 = (lat - lat0) * (lat - lat0) + (lon - lon0) * (lon - lon0);
        return std::exp(-d2 / (2 * 8.0 * 8.0));
      };
      const double v = 1012 + amplitude * (bump(30, -40) - bump(-30, 60));
      engine.m_seaLevelPressure[month][r][col] = static_cast<int16_t>((v - 1000) * 100);
    }
}

struct CentreCase {
  const char* name;
  double amplitude;
};
const CentreCase kCentreCases[] = {{"one high and one low", 24}, {"flat", 0}};

TEST_F(IsoBarRenderTest, HighAndLowAreMarkedAndAFlatFieldIsNot) {
  for (const CentreCase& c : kCentreCases) {
    SCOPED_TRACE(c.name);
    FillHighAndLow(*engine, 0, c.amplitude);
    engine->m_gridState[SEALEVELPRESSURE_DATA] = LoadState::Loaded;
    Slot(SEALEVELPRESSURE_DATA, 0).reset();
    dc.Clear();
    Render(SEALEVELPRESSURE_DATA, 0);
    Render(SEALEVELPRESSURE_DATA, 0);  // the first call builds, the second draws
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    if (c.amplitude > 0) {
      EXPECT_GT(MarkInkNear(image, vp, 30, -40, 20, true), 10);
      EXPECT_GT(MarkInkNear(image, vp, -30, 60, 20, false), 10);
      EXPECT_EQ(MarkInkNear(image, vp, 30, -40, 20, false), 0);
      EXPECT_EQ(MarkInkNear(image, vp, -30, 60, 20, true), 0);
    } else {
      EXPECT_EQ(MarkInkNear(image, vp, 0, 0, 400, true), 0);
      EXPECT_EQ(MarkInkNear(image, vp, 0, 0, 400, false), 0);
    }
  }
}

// The same marks in an OpenGL frame of the whole plug-in, over the chart.
TEST(IsoBarCentresOpenGL, HighAndLowAreMarkedAndAFlatFieldIsNot) {
  zonalis_rig::Rig rig(wxSize(720, 400), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ASSERT_EQ(rig.Host().GetRenderMode(), PlotaraRenderMode::OpenGL) << "no OpenGL on this display";
  ZonalisOverlayEngine& engine = *rig.Engine();
  engine.m_isoBarProgressFactory = [](wxWindow*) { return std::unique_ptr<IsoBarProgress>(); };
  engine.m_selectedMonth = 0;
  rig.Dialog()->m_monthSlider->SetValue(0);
  rig.Host().SetView(0, 10, std::log2(720 / 256.0));
  ZonalisTypeSettings& pressure = rig.Show(SEALEVELPRESSURE_DATA);
  pressure.IsoBars = true;
  pressure.IsoBarSpacing = 4;
  pressure.IsoBarStep = 2;
  pressure.Units = 0;
  for (const CentreCase& c : kCentreCases) {
    SCOPED_TRACE(c.name);
    FillHighAndLow(engine, 0, c.amplitude);
    engine.m_gridState[SEALEVELPRESSURE_DATA] = LoadState::Loaded;
    pressure.IsoBarMaps[0].reset();
    rig.Frame();  // builds the map
    const wxImage image = rig.Frame();
    ASSERT_TRUE(image.IsOk());
    const PlugIn_ViewPort vp = rig.Host().GetViewPort();
    if (c.amplitude > 0) {
      EXPECT_GT(MarkInkNear(image, vp, 30, -40, 20, true), 10);
      EXPECT_GT(MarkInkNear(image, vp, -30, 60, 20, false), 10);
      EXPECT_EQ(MarkInkNear(image, vp, 30, -40, 20, false), 0);
      EXPECT_EQ(MarkInkNear(image, vp, -30, 60, 20, true), 0);
    } else {
      EXPECT_EQ(MarkInkNear(image, vp, 0, 0, 400, true), 0);
      EXPECT_EQ(MarkInkNear(image, vp, 0, 0, 400, false), 0);
    }
  }
  pressure.IsoBarMaps[0].reset();
}

TEST(IsoBarLabel, WholeNumberBlackOnTransparentWithinBounds) {
  for (double value : {1012.0, -4.0, 123456789.0}) {
    IsoBarLabel label = ZonalisIsoBarMap::MakeLabel(value);
    ASSERT_TRUE(label.image.IsOk());
    ASSERT_TRUE(label.image.HasAlpha());
    const int w = label.image.GetWidth(), h = label.image.GetHeight();
    EXPECT_GE(w, 1);
    EXPECT_LE(w, 120);
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 25);
    ASSERT_EQ(label.rgba.size(), static_cast<size_t>(w) * h * 4);
    int opaque = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* px = &label.rgba[(static_cast<size_t>(y) * w + x) * 4];
        EXPECT_EQ(px[3], 255 - px[0]);
        EXPECT_EQ(label.image.GetAlpha(x, y), px[3]);
        if (px[3] > 200) ++opaque;
      }
    }
    EXPECT_GT(opaque, 10) << value;
  }
  // A value is written as a whole number: 1012.4 reads like 1012.
  IsoBarLabel a = ZonalisIsoBarMap::MakeLabel(1012.4), b = ZonalisIsoBarMap::MakeLabel(1012);
  EXPECT_EQ(a.rgba, b.rgba);
}

}  // namespace

}  // namespace zonalis
