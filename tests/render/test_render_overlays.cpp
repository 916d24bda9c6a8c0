// Overlays drawn by the real plug-in in a real host frame, in both modes:
// colour maps, numbers, arrows, and the dispatch around them.
#include <gtest/gtest.h>

#include <set>

#include "render/gl_headers.h"
#include "support/zonalis_rig.h"

namespace zonalis {

using zonalis_rig::ColourDistance;
using zonalis_rig::Rig;

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kPink(243, 47, 229);  // the drawing-context notice box
constexpr int kTolerance = 6;

struct ModeName {
  std::string operator()(const testing::TestParamInfo<PlotaraRenderMode>& info) const {
    return info.param == PlotaraRenderMode::OpenGL ? "OpenGL" : "DrawingContext";
  }
};

class Overlays : public testing::TestWithParam<PlotaraRenderMode> {
 protected:
  void SetUp() override {
    rig = std::make_unique<Rig>(wxSize(400, 300), GetParam());
    ASSERT_TRUE(rig->Ok()) << rig->Error();
    rig->Engine()->m_selectedMonth = 6;
  }
  bool OpenGL() const { return GetParam() == PlotaraRenderMode::OpenGL; }

  // Current arrows pointing east, 10 px half-shaft, 3 px wide, red.
  ZonalisTypeSettings& EastCurrentArrows() {
    rig->FillCurrent(6, 1, 0);
    ZonalisTypeSettings& s = rig->Show(CURRENT_DATA);
    s.DirectionArrows = true;
    s.DirectionArrowsLengthType = 1;
    s.DirectionArrowsSize = 10;
    s.DirectionArrowsWidth = 3;
    s.DirectionArrowsColor = zonalis::ColourValue{255, 0, 0};
    s.DirectionArrowsOpacity = 255;
    s.DirectionArrowsSpacing = 24;
    rig->Host().SetView(0, 0, 6);  // ~45 px per degree: one arrow per degree
    return s;
  }

  std::unique_ptr<Rig> rig;
};

TEST_P(Overlays, ArrowShaftAndHeadPointDownstream) {
  EastCurrentArrows();
  wxImage frame = rig->Frame();
  ASSERT_TRUE(frame.IsOk());
  // The arrow of 0 N 0 E sits at the canvas centre (200, 150): shaft from
  // x 190 to 210, head lines from the tip back to (203.3, 150 -+ 6.7).
  EXPECT_LE(ColourDistance(frame, 195, 150, kRed), 40);
  EXPECT_LE(ColourDistance(frame, 205, 150, kRed), 40);
  EXPECT_LE(ColourDistance(frame, 206, 146, kRed), 80);  // head, tip side
  EXPECT_GT(ColourDistance(frame, 193, 146, kRed), 80);  // nothing at the tail
  EXPECT_GT(ColourDistance(frame, 200, 140, kRed), 80);  // beside the shaft
}

TEST_P(Overlays, ArrowOpacityCountsOnlyInOpenGL) {
  EastCurrentArrows().DirectionArrowsOpacity = 0;
  wxImage frame = rig->Frame();
  ASSERT_TRUE(frame.IsOk());
  if (OpenGL())
    EXPECT_GT(ColourDistance(frame, 195, 150, kRed), 80);
  else
    EXPECT_LE(ColourDistance(frame, 195, 150, kRed), 40);
}

TEST_P(Overlays, DisabledTypeDrawsNothingAndOddSpacingsEnd) {
  ZonalisTypeSettings& s = EastCurrentArrows();
  s.Enabled = false;
  wxImage frame = rig->Frame();
  EXPECT_GT(ColourDistance(frame, 195, 150, kRed), 80);

  // A negative spacing falls back to the data's own step instead of
  // doubling for ever.
  s.Enabled = true;
  s.DirectionArrowsSpacing = -24;
  frame = rig->Frame();
  EXPECT_LE(ColourDistance(frame, 195, 150, kRed), 40);
}

TEST_P(Overlays, NumbersWriteDarkLabelsOnTheirGrid) {
  rig->FillSeaTemperature(6, 20);
  ZonalisTypeSettings& s = rig->Show(SEASURFACETEMPERATURE_DATA);
  rig->Host().SetView(20, -30, 4);
  const wxImage plain = rig->Frame();
  s.Numbers = true;
  s.NumbersSpacing = 100;
  const wxImage labelled = rig->Frame();
  ASSERT_TRUE(plain.IsOk() && labelled.IsOk());

  // Labels at (50, 50), (150, 50), ... : dark ink near each centre.
  for (int cx : {50, 150, 250, 350}) {
    int darkest = 255 * 3;
    for (int y = 50 - 4; y <= 50 + 4; ++y)
      for (int x = cx - 6; x <= cx + 6; ++x)
        darkest = std::min(
            darkest, labelled.GetRed(x, y) + labelled.GetGreen(x, y) + labelled.GetBlue(x, y));
    EXPECT_LT(darkest, 3 * 90) << cx;
  }
  // Between the labels the chart is untouched.
  const wxColour before(plain.GetRed(100, 100), plain.GetGreen(100, 100), plain.GetBlue(100, 100));
  EXPECT_LE(ColourDistance(labelled, 100, 100, before), 1);
  ASSERT_EQ(rig->Engine()->m_render.m_numberLabels.size(), 1u);
  EXPECT_EQ(rig->Engine()->m_render.m_numberLabels.begin()->first, "20");
}

INSTANTIATE_TEST_SUITE_P(BothModes, Overlays,
                         testing::Values(PlotaraRenderMode::DrawingContext,
                                         PlotaraRenderMode::OpenGL),
                         ModeName());

// --- numbers: labels and their cache ------------------------------------

TEST(Numbers, LandIsNotAvailableAndLabelsAreCachedByText) {
  Rig rig(wxSize(200, 120), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ZonalisOverlayEngine& engine = *rig.Engine();
  engine.m_selectedMonth = 6;
  ZonalisTypeSettings& s = rig.Show(SEASURFACETEMPERATURE_DATA);
  s.Numbers = true;
  s.NumbersSpacing = 50;
  rig.Host().SetView(0, 0, 3);

  rig.Frame();  // no grid loaded: every position is land
  ASSERT_EQ(engine.m_render.m_numberLabels.size(), 1u);
  EXPECT_EQ(engine.m_render.m_numberLabels.begin()->first, _("N/A"));

  // 20.2 and 19.8 both print "20": one image for both.
  for (int r = 0; r < 180; ++r)
    for (int c = 0; c < 360; ++c) engine.m_seaTemperature[6][r][c] = c < 180 ? 5200 : 4800;
  engine.m_render.m_numberLabels.clear();
  rig.Frame();
  std::set<wxString> keys;
  for (const auto& entry : engine.m_render.m_numberLabels) keys.insert(entry.first);
  EXPECT_EQ(keys, (std::set<wxString>{"20"}));

  // Numbers are written in the type's chosen unit: 1013.4 mb in mmHG.
  engine.m_render.m_numberLabels.clear();
  s.Numbers = false;
  ZonalisTypeSettings& pressure = rig.Show(SEALEVELPRESSURE_DATA);
  pressure.Numbers = true;
  pressure.NumbersSpacing = 50;
  pressure.Units = 1;  // mmHG
  std::fill(&engine.m_seaLevelPressure[6][0][0], &engine.m_seaLevelPressure[6][0][0] + 90 * 180,
            int16_t(1340));
  rig.Frame();
  keys.clear();
  for (const auto& entry : engine.m_render.m_numberLabels) keys.insert(entry.first);
  EXPECT_EQ(keys, (std::set<wxString>{"762"}));
  pressure.Numbers = false;
  s.Numbers = true;

  // Label images: light background transparent, dark ink opaque.
  const wxImage& label = engine.GetNumberLabel(20.0);
  ASSERT_TRUE(label.HasAlpha());
  EXPECT_EQ(label.GetAlpha(0, 0),
            255 - (label.GetRed(0, 0) + label.GetGreen(0, 0) + label.GetBlue(0, 0)) / 3);

  // Below one pixel the grid would never advance: nothing is drawn.
  engine.m_render.m_numberLabels.clear();
  s.NumbersSpacing = 0.5;
  rig.Frame();
  EXPECT_TRUE(engine.m_render.m_numberLabels.empty());
}

// --- colour maps --------------------------------------------------------

// Sea temperature 20 C east of 0 and 0 C west of it: #95d900 and #0000d9.
void FillSplitSeaTemperature(ZonalisOverlayEngine& engine, int month) {
  for (int r = 0; r < 180; ++r)
    for (int c = 0; c < 360; ++c) engine.m_seaTemperature[month][r][c] = c < 180 ? 5000 : -15000;
}

TEST(OverlayMap, OpenGLTextureAcrossZeroDegrees) {
  Rig rig(wxSize(400, 300), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ZonalisOverlayEngine& engine = *rig.Engine();
  engine.m_selectedMonth = 6;
  FillSplitSeaTemperature(engine, 6);
  ZonalisTypeSettings& s = rig.Show(SEASURFACETEMPERATURE_DATA);
  s.OverlayMap = true;
  s.OverlayTransparency = 0;
  rig.Host().SetView(0, 0, 3);  // about 70 degrees wide: two quads meet at 0

  s.OverlayMap = false;
  const wxImage plain = rig.Frame();
  s.OverlayMap = true;
  wxImage frame = rig.Frame();
  ASSERT_TRUE(plain.IsOk() && frame.IsOk());
  EXPECT_LE(ColourDistance(frame, 300, 150, wxColour(0x95, 0xd9, 0x00)), 3);
  EXPECT_LE(ColourDistance(frame, 100, 150, wxColour(0x00, 0x00, 0xd9)), 3);
  EXPECT_LE(ColourDistance(frame, 390, 100, wxColour(0x95, 0xd9, 0x00)), 3);
  EXPECT_LE(ColourDistance(frame, 10, 280, wxColour(0x00, 0x00, 0xd9)), 3);

  const OverlayTexture& record = engine.m_render.m_overlayTextures[6][SEASURFACETEMPERATURE_DATA];
  EXPECT_NE(record.textureName, 0u);
  EXPECT_EQ(record.lastColumn, 360);
  EXPECT_EQ(record.height, 360);

  // Fully transparent setting: the chart shows through untouched.
  s.OverlayTransparency = 100;
  frame = rig.Frame();
  for (int x : {100, 300})
    EXPECT_LE(ColourDistance(
                  frame, x, 150,
                  wxColour(plain.GetRed(x, 150), plain.GetGreen(x, 150), plain.GetBlue(x, 150))),
              3);

  engine.ReleaseOverlayTextures();
  EXPECT_EQ(record.textureName, 0u);
}

TEST(OverlayMap, OpenGLSizesMonthsAndBuildsUnderWay) {
  Rig rig(wxSize(320, 240), PlotaraRenderMode::OpenGL);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ZonalisOverlayEngine& engine = *rig.Engine();
  rig.Host().SetView(10, 20, 2);

  // Sea depth has no months: every month draws texture slot 0.
  std::fill(&engine.m_seaDepth[0][0], &engine.m_seaDepth[0][0] + 180 * 360, int16_t(20));
  engine.m_gridState[SEADEPTH_DATA] = LoadState::Loaded;
  rig.Show(SEADEPTH_DATA).OverlayMap = true;
  for (int month : {0, 5}) {
    engine.m_selectedMonth = month;
    ASSERT_TRUE(rig.Frame().IsOk());
  }
  EXPECT_NE(engine.m_render.m_overlayTextures[0][SEADEPTH_DATA].textureName, 0u);
  EXPECT_EQ(engine.m_render.m_overlayTextures[5][SEADEPTH_DATA].textureName, 0u);
  rig.Settings(SEADEPTH_DATA).OverlayMap = false;

  // A third of a degree for currents, half a degree for pressure.
  engine.m_selectedMonth = 3;
  rig.FillCurrent(3, 0.5f, 0.5f);
  rig.Show(CURRENT_DATA).OverlayMap = true;
  rig.Show(SEALEVELPRESSURE_DATA).OverlayMap = true;
  ASSERT_TRUE(rig.Frame().IsOk());
  EXPECT_EQ(engine.m_render.m_overlayTextures[3][CURRENT_DATA].lastColumn, 1080);
  EXPECT_EQ(engine.m_render.m_overlayTextures[3][CURRENT_DATA].height, 1080);
  EXPECT_EQ(engine.m_render.m_overlayTextures[3][SEALEVELPRESSURE_DATA].lastColumn, 180);
  EXPECT_EQ(engine.m_render.m_overlayTextures[3][SEALEVELPRESSURE_DATA].height, 180);

  // A record whose build is under way (a redraw nested in its progress
  // dialog) is neither built again nor drawn.
  OverlayTexture& sst = engine.m_render.m_overlayTextures[3][SEASURFACETEMPERATURE_DATA];
  sst.building = true;
  rig.Show(SEASURFACETEMPERATURE_DATA).OverlayMap = true;
  ASSERT_TRUE(rig.Frame().IsOk());
  EXPECT_EQ(sst.textureName, 0u);
}

TEST(OverlayMap, DrawingContextShowsTheNoticeAboveTheChartBar) {
  Rig rig(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  rig.Host().SetChartbarHeight(20);
  rig.Host().SetView(0, 0, 3);
  rig.Show(SEASURFACETEMPERATURE_DATA);
  rig.Show(SEALEVELPRESSURE_DATA);

  auto pinkBox = [&](int* left, int* right, int* bottom) {
    wxImage frame = rig.Frame();
    int count = 0;
    *left = 400, *right = -1, *bottom = -1;
    for (int y = 0; y < frame.GetHeight(); ++y)
      for (int x = 0; x < frame.GetWidth(); ++x)
        if (ColourDistance(frame, x, y, kPink) <= 2) {
          ++count;
          *left = std::min(*left, x);
          *right = std::max(*right, x);
          *bottom = std::max(*bottom, y);
        }
    return count;
  };
  int left, right, bottom;
  EXPECT_EQ(pinkBox(&left, &right, &bottom), 0);  // OverlayMap off

  rig.Settings(SEASURFACETEMPERATURE_DATA).OverlayMap = true;
  rig.Settings(SEALEVELPRESSURE_DATA).OverlayMap = true;
  ASSERT_GT(pinkBox(&left, &right, &bottom), 100);
  EXPECT_NEAR((left + right + 1) / 2.0, 200, 1.0);
  EXPECT_EQ(bottom, 300 - 20 - 1);
  EXPECT_TRUE(rig.Engine()->m_render.m_overlayTextures[0][SEASURFACETEMPERATURE_DATA].textureName == 0);
}

// --- dispatch -----------------------------------------------------------

TEST(RenderDispatch, KeepsTheOuterContextAcrossANestedRedraw) {
  Rig rig(wxSize(200, 150), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ZonalisOverlayEngine& engine = *rig.Engine();
  wxBitmap outerBitmap(10, 10), innerBitmap(10, 10);
  wxMemoryDC outer(outerBitmap), inner(innerBitmap);
  PlugIn_ViewPort vp = rig.Host().GetViewPort();

  engine.m_render.m_dc = &outer;  // as during an outer redraw
  EXPECT_TRUE(engine.Render(&inner, &vp));
  EXPECT_EQ(engine.m_render.m_dc, &outer);
  EXPECT_TRUE(engine.Render(nullptr, &vp));  // an OpenGL redraw inside
  EXPECT_EQ(engine.m_render.m_dc, &outer);
}

TEST(RenderDispatch, LineWidthIsTruncatedOnADrawingContext) {
  Rig rig(wxSize(200, 150), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  ZonalisOverlayEngine& engine = *rig.Engine();
  wxBitmap bitmap(40, 40, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  engine.m_render.m_dc = &dc;
  engine.DrawOverlayLine(5.7, 20.2, 35.9, 20.9, kRed, 0, 2.9);  // opacity unused here
  engine.DrawOverlayCircle(1e30, 20, 5, kRed, 255, 1);          // far off: no crash
  engine.m_render.m_dc = nullptr;
  dc.SelectObject(wxNullBitmap);
  wxImage image = bitmap.ConvertToImage();
  int rows = 0;
  for (int y = 0; y < 40; ++y)
    if (ColourDistance(image, 20, y, kRed) <= 10) ++rows;
  EXPECT_EQ(rows, 2);
}

}  // namespace

}  // namespace zonalis
