// Frames stay bounded by what the canvas can show, whatever the settings,
// the data or the view port: symbol walks, isobar levels, and views a whole
// turn of longitude wide or wider.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/spinctrl.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "render/geometry/isobar_map.h"
#include "render/geometry/symbol_grid.h"
#include "render/zonalis_isobar_map.h"
#include "support/zonalis_rig.h"

namespace zonalis {

using zonalis_rig::Rig;

namespace {

// --- symbol walks -------------------------------------------------------------

std::vector<std::pair<double, double>> Walk(double step, double latMin, double latMax,
                                            double lonMin, double lonMax) {
  std::vector<std::pair<double, double>> at;
  ForEachSymbolPosition(step, latMin, latMax, lonMin, lonMax,
                        [&](double lat, double lon) { at.emplace_back(lat, lon); });
  return at;
}

TEST(SymbolWalk, FarLongitudesWalkAsTheirNormalisedSelves) {
  // Adding a step to 1e17 does not change it: the walk used to spin there.
  // Counted by index from a normalised start, it visits what the same view
  // about the equivalent longitude visits.
  const auto near = Walk(2, -10, 10, -20, 20);
  const auto far = Walk(2, -10, 10, 1e17 - 20, 1e17 + 20);
  ASSERT_FALSE(near.empty());
  // 1e17 is not a whole number of turns, and the span is only as exact as
  // the bounds (16 degrees apart at that magnitude): as many rows, and a
  // like number of columns of distinct positions.
  std::set<double> rows;
  for (const auto& p : far) rows.insert(p.first);
  EXPECT_EQ(rows.size(), 12u);  // -11 .. 11
  EXPECT_NEAR(static_cast<double>(far.size()), static_cast<double>(near.size()), 12.0 * 10);
  for (const auto& p : far) EXPECT_LT(std::fabs(p.second), 400) << p.second;

  for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)})
    EXPECT_TRUE(Walk(2, -10, 10, bad, 20).empty()) << bad;
}

TEST(SymbolWalk, AWholeTurnOrMoreVisitsEachPositionOnce) {
  struct Case {
    double lonMin, lonMax;
  };
  for (const Case& c : {Case{-180, 180}, Case{-360, 360}, Case{-1000, 1000}, Case{10, 369}}) {
    SCOPED_TRACE(c.lonMin);
    const auto at = Walk(4, 0, 0.5, c.lonMin, c.lonMax);
    std::set<std::pair<double, long>> seen;  // latitude, longitude mod 360
    for (const auto& p : at) {
      const long wrapped = std::lround(std::fmod(std::fmod(p.second, 360) + 360, 360));
      EXPECT_TRUE(seen.insert({p.first, wrapped}).second) << p.first << " " << p.second;
    }
    EXPECT_EQ(seen.size(), at.size());
    EXPECT_EQ(at.size() % 90, 0u);  // 90 columns a turn at 4 degrees
  }
}

TEST(SymbolWalk, SpacingsBelowTheBoundThinToIt) {
  using zonalis::BoundedSpacing;
  EXPECT_EQ(BoundedSpacing(0, zonalis::kMinSymbolSpacing), zonalis::kMinSymbolSpacing);
  EXPECT_EQ(BoundedSpacing(1, zonalis::kMinNumberSpacing), zonalis::kMinNumberSpacing);
  EXPECT_EQ(BoundedSpacing(-5, zonalis::kMinSymbolSpacing), zonalis::kMinSymbolSpacing);
  EXPECT_EQ(BoundedSpacing(24, zonalis::kMinSymbolSpacing), 24);
  // A third-of-a-degree current grid at spacing 0 on a world-wide canvas:
  // no longer one arrow per grid point.
  const double d =
      ThinnedGridStep(1 / 3.0, 170, 340, 1920, 1080, BoundedSpacing(0, zonalis::kMinSymbolSpacing));
  EXPECT_GE(340 / d, 1);
  EXPECT_LE(340 / d, 1920 / zonalis::kMinSymbolSpacing);
}

// --- isobar levels ------------------------------------------------------------

class RampMap : public IsoBarMap {
 public:
  RampMap(double spacing, std::function<double(double, double)> f)
      : IsoBarMap("ramp", spacing, 1), m_f(std::move(f)) {}
  double ValueAt(double lat, double lon) override { return m_f(lat, lon); }

 private:
  std::function<double(double, double)> m_f;
};

TEST(IsoBarLevels, CappedSpacingIsTheFinestMultipleUnderTheCap) {
  struct Case {
    double spacing, low, high, expected;
  };
  const Case cases[] = {
      {20, 0, 10000, 200},  // 500 levels: x10 gives 50
      {1, 950, 1050, 2},    // 100 levels: x2 gives 50
      {10, 950, 1050, 10},  // 10 levels: as asked
      {3, 0, 1000, 30},     // x5 = 15 gives 67 levels; x10 gives 33
      {5, 0, NAN, 5},       // no range known: as asked
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(IsoBarMap::CappedSpacing(c.spacing, c.low, c.high, IsoBarMap::MAX_LEVELS),
                     c.expected)
        << c.spacing << " over " << c.low << ".." << c.high;
}

TEST(IsoBarLevels, ABuildFindsTheRangeAndCapsItsLevels) {
  // A north-south ramp of 0..1760 at spacing 1: 1760 levels asked, at most
  // 50 drawn, each one of the asked levels (a multiple of 1).
  RampMap map(1, [](double lat, double) { return (lat + 88) * 10; });
  ASSERT_TRUE(map.Build(nullptr));
  EXPECT_EQ(map.RequestedSpacing(), 1);
  EXPECT_EQ(map.Spacing(), 50);
  EXPECT_LE(map.LabelCount(), IsoBarMap::MAX_LEVELS + 1);
  EXPECT_LE(map.SegmentCount(), 360u * (IsoBarMap::MAX_LEVELS + 1));
}

TEST(IsoBarLevels, ARoughFieldStaysWithinTheSegmentBudget) {
  // Random values at every grid point: levels everywhere.
  std::mt19937 random(5);
  std::vector<double> values(181 * 361);
  for (double& v : values) v = std::uniform_real_distribution<double>(0, 49)(random);
  RampMap map(1, [&](double lat, double lon) {
    const long r = std::lround(lat + 90), c = std::lround(lon + 180);
    if (r < 0 || r > 180 || c < 0 || c > 360) return double(NAN);
    return values[static_cast<size_t>(r * 361 + c)];
  });
  ASSERT_TRUE(map.Build(nullptr));
  EXPECT_LE(map.SegmentCount(), IsoBarMap::MAX_SEGMENTS);
  EXPECT_GT(map.SegmentCount(), 0u);
}

// --- one render returns ----------------------------------------------------------

class OneRender : public testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<Rig>(wxSize(640, 480), PlotaraRenderMode::DrawingContext);
    ASSERT_TRUE(rig->Ok()) << rig->Error();
    engine = rig->Engine();
    engine->m_selectedMonth = 6;
    engine->m_isoBarProgressFactory = [](wxWindow*) { return std::unique_ptr<IsoBarProgress>(); };
    rig->Host().SetView(0, 0, 2);
  }
  void Render(PlugIn_ViewPort vp) {
    wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
    wxMemoryDC dc(bitmap);
    EXPECT_TRUE(engine->Render(&dc, &vp));
  }
  std::unique_ptr<Rig> rig;
  ZonalisOverlayEngine* engine = nullptr;
};

TEST_F(OneRender, NumbersAtSpacingOneAndZero) {
  rig->FillSeaTemperature(6, 20);
  ZonalisTypeSettings& s = rig->Show(SEASURFACETEMPERATURE_DATA);
  s.Numbers = true;
  for (double spacing : {1.0, 0.0}) {
    s.NumbersSpacing = spacing;
    Render(rig->Host().GetViewPort());
  }
  // One text, one image: nothing per grid pixel is kept.
  EXPECT_EQ(engine->m_render.m_numberLabels.size(), 1u);
}

TEST_F(OneRender, SeaDepthIsobarsAtSpacing20) {
  // Steep shelves everywhere: land (level 0) beside the deepest level.
  for (int r = 0; r < 180; ++r)
    for (int c = 0; c < 360; ++c)
      engine->m_seaDepth[r][c] = static_cast<int16_t>((r + c) % 3 ? 39 : 0);
  engine->m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  ZonalisTypeSettings& s = rig->Show(SEADEPTH_DATA);
  s.IsoBars = true;
  s.IsoBarSpacing = 20;
  s.IsoBarStep = 2;
  Render(rig->Host().GetViewPort());
  ASSERT_TRUE(s.IsoBarMaps[0]);
  EXPECT_EQ(s.IsoBarMaps[0]->RequestedSpacing(), 20);
  EXPECT_GE(s.IsoBarMaps[0]->Spacing(), 200);  // 0..10000 m in at most 50 levels
  EXPECT_LE(s.IsoBarMaps[0]->SegmentCount(), IsoBarMap::MAX_SEGMENTS);
}

TEST_F(OneRender, AViewCentredAt1e17) {
  rig->FillCurrent(6, 1, 0.5f);
  rig->FillWind(6, 17);
  rig->FillSeaTemperature(6, 20);
  ZonalisTypeSettings& current = rig->Show(CURRENT_DATA);
  current.DirectionArrows = true;
  current.DirectionArrowsSpacing = 0;
  rig->Show(WIND_DATA).DirectionArrows = true;
  rig->Show(SEASURFACETEMPERATURE_DATA).Numbers = true;
  rig->Dialog()->m_configDialog->m_windAtlas->SetValue(true);
  PlugIn_ViewPort vp = rig->Host().GetViewPort();
  for (double centre : {1e17, -1e17, 1e300}) {
    PlugIn_ViewPort far = vp;
    far.centreLon += centre;
    far.lonMin += centre;
    far.lonMax += centre;
    Render(far);
  }
}

// --- views of a whole turn or more -------------------------------------------------

// Sea temperature rising eastward in steps of 10 degrees of longitude, so
// that every pixel of a row says where its data came from.
void FillEastwardSeaTemperature(ZonalisOverlayEngine& engine, int month) {
  for (int r = 0; r < 180; ++r)
    for (int c = 0; c < 360; ++c)
      engine.m_seaTemperature[month][r][c] = static_cast<int16_t>((c / 10) * 800 - 15000);
}

wxImage OverlayRow(int width, double zoom) {
  Rig rig(wxSize(width, 700), PlotaraRenderMode::OpenGL);
  if (!rig.Ok()) return wxImage();
  rig.Engine()->m_selectedMonth = 6;
  FillEastwardSeaTemperature(*rig.Engine(), 6);
  ZonalisTypeSettings& s = rig.Show(SEASURFACETEMPERATURE_DATA);
  s.OverlayMap = true;
  s.OverlayTransparency = 0;
  rig.Host().SetView(10, -40, zoom);
  return rig.Frame();
}

TEST(WideViews, TheMapCoversThePixelsANarrowerViewCovers) {
  // At zoom 2 the world is 1024 pixels wide: the 1024-pixel view spans a
  // whole turn, whose two corner longitudes wrap to the same texture
  // column. Pixel x of the 1000-pixel view is pixel x + 12 of the wide one.
  for (double zoom : {2.0, 1.5, 1.0}) {
    SCOPED_TRACE(zoom);
    const wxImage narrow = OverlayRow(1000, zoom);
    const wxImage wide = OverlayRow(1024, zoom);
    ASSERT_TRUE(narrow.IsOk() && wide.IsOk());
    const int y = 350;
    int differing = 0;
    for (int x = 0; x < 1000; ++x) {
      const wxColour n(narrow.GetRed(x, y), narrow.GetGreen(x, y), narrow.GetBlue(x, y));
      if (zonalis_rig::ColourDistance(wide, x + 12, y, n) > 8) ++differing;
    }
    // Colour steps every 10 degrees may straddle a pixel differently.
    EXPECT_LE(differing, 40) << "of 1000 pixels";
  }
}

}  // namespace

}  // namespace zonalis
