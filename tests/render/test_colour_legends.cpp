// The colour maps' legends on the chart: the bar's end colours and the
// colour at a tick, the user's unit, the switch, and no legend without data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/geometry/colour_legend.h"
#include "support/zonalis_rig.h"

namespace zonalis {

using zonalis_rig::ColourDistance;
using zonalis_rig::Rig;

namespace {

constexpr int kMonth = 6;

wxColour Colour(const MapColour& c) { return wxColour(c.red, c.green, c.blue); }

// Where the legend's bar lies: the row of the lower left quarter in which a
// run of the first stop's colour is followed, further right, by the last
// stop's colour.
struct FoundBar {
  bool found = false;
  int y = 0, left = 0, right = 0;
};

FoundBar FindBar(const wxImage& image, const zonalis::ColourLegend& legend) {
  const wxColour first = Colour(legend.stops.front().colour);
  const wxColour last = Colour(legend.stops.back().colour);
  for (int y = image.GetHeight() - 1; y > image.GetHeight() / 2; --y) {
    int left = -1, right = -1;
    for (int x = 0; x < image.GetWidth() / 2; ++x) {
      if (left < 0 && ColourDistance(image, x, y, first) <= 4) left = x;
      if (left >= 0 && ColourDistance(image, x, y, last) <= 4) right = x;
    }
    if (left >= 0 && right > left + 100) return FoundBar{true, y, left, right};
  }
  return FoundBar{};
}

class ColourLegendChart : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<Rig>(wxSize(800, 600), PlotaraRenderMode::OpenGL);
    ASSERT_TRUE(rig->Ok()) << rig->Error();
    ZonalisOverlayEngine& engine = *rig->Engine();
    engine.m_selectedMonth = kMonth;
    rig->Dialog()->m_monthSlider->SetValue(kMonth);
    for (int r = 0; r < 180; ++r)
      for (int c = 0; c < 360; ++c) engine.m_seaTemperature[kMonth][r][c] = 5000;
    engine.m_gridState[SEASURFACETEMPERATURE_DATA] = LoadState::Loaded;
    ASSERT_NEAR(engine.LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 10, -40), 20,
                0.01);
    ZonalisTypeSettings& s = rig->Show(SEASURFACETEMPERATURE_DATA);
    s.OverlayMap = true;
    s.OverlayTransparency = 0;
    rig->Host().SetView(10, -40, 3);
  }
  std::unique_ptr<Rig> rig;
};

TEST_F(ColourLegendChart, BarShowsTheTableEndsAndTheFieldColourAtItsTick) {
  const wxImage frame = rig->Frame();
  ASSERT_TRUE(frame.IsOk());
  const zonalis::ColourLegend legend =
      zonalis::BuildColourLegend(SEASURFACETEMPERATURE_DATA, kMonth, 0);
  ASSERT_TRUE(legend.valid);
  const FoundBar bar = FindBar(frame, legend);
  ASSERT_TRUE(bar.found);
  const zonalis::LegendTick* twenty = nullptr;
  for (const zonalis::LegendTick& t : legend.ticks)
    if (std::fabs(t.displayValue - 20) < 1e-9) twenty = &t;
  ASSERT_NE(twenty, nullptr);
  const int x = static_cast<int>(std::lround(bar.left + twenty->position * (bar.right - bar.left)));
  // The 20 degree colour of the bar is the colour the map paints the field.
  const wxColour field(frame.GetRed(400, 300), frame.GetGreen(400, 300), frame.GetBlue(400, 300));
  int best = 256;
  for (int dx = -2; dx <= 2; ++dx)
    best = std::min(best, ColourDistance(frame, x + dx, bar.y, field));
  EXPECT_LE(best, 6);
  EXPECT_LE(ColourDistance(frame, 400, 300, Colour(twenty->colour)), 6);
}

TEST_F(ColourLegendChart, FahrenheitUserReadsRoundFahrenheitTicks) {
  rig->Settings(SEASURFACETEMPERATURE_DATA).Units = 1;
  ASSERT_TRUE(rig->Frame().IsOk());
  const zonalis::ColourLegend legend =
      zonalis::BuildColourLegend(SEASURFACETEMPERATURE_DATA, kMonth, 1);
  ASSERT_GE(legend.ticks.size(), 5u);
  // Every tick written on the chart is a whole multiple of its step in
  // Fahrenheit, and the unit named is Fahrenheit.
  const auto& labels = rig->Engine()->m_render.m_numberLabels;
  auto written = [&labels](const wxString& text) {
    for (const auto& entry : labels)
      if (entry.first.EndsWith(" " + text)) return true;
    return false;
  };
  EXPECT_TRUE(written(legend.unitName));
  EXPECT_EQ(legend.unitName, "Fahrenheit");
  for (const zonalis::LegendTick& t : legend.ticks) {
    EXPECT_NEAR(std::remainder(t.displayValue, legend.tickStep), 0, 1e-9) << t.label;
    EXPECT_TRUE(written(t.label)) << t.label;
  }
}

TEST_F(ColourLegendChart, SwitchedOffOrWithoutDataNoLegendIsDrawn) {
  const zonalis::ColourLegend legend =
      zonalis::BuildColourLegend(SEASURFACETEMPERATURE_DATA, kMonth, 0);
  ASSERT_TRUE(FindBar(rig->Frame(), legend).found);

  rig->Dialog()->m_configDialog->m_showLegend->SetValue(false);
  EXPECT_FALSE(FindBar(rig->Frame(), legend).found);

  rig->Dialog()->m_configDialog->m_showLegend->SetValue(true);
  rig->Engine()->m_gridState[SEASURFACETEMPERATURE_DATA] = LoadState::Missing;
  EXPECT_FALSE(FindBar(rig->Frame(), legend).found);
}


// The legend is kept from frame to frame: a change of unit must show at
// once, and going back must give the very same legend again.
TEST_F(ColourLegendChart, KeptLegendFollowsTheUnitAndComesBackTheSame) {
  const zonalis::ColourLegend legend =
      zonalis::BuildColourLegend(SEASURFACETEMPERATURE_DATA, kMonth, 0);
  const wxImage celsius = rig->Frame();
  const FoundBar bar = FindBar(celsius, legend);
  ASSERT_TRUE(bar.found);
  // The box round the bar: the title above it, the tick values below.
  const int top = std::max(0, bar.y - 30), bottom = std::min(celsius.GetHeight(), bar.y + 30);
  auto differing = [&](const wxImage& a, const wxImage& b) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < std::min(a.GetWidth(), bar.right + 80); ++x)
        if (ColourDistance(a, x, y, wxColour(b.GetRed(x, y), b.GetGreen(x, y), b.GetBlue(x, y))))
          ++n;
    return n;
  };
  rig->Settings(SEASURFACETEMPERATURE_DATA).Units = 1;
  const wxImage fahrenheit = rig->Frame();
  EXPECT_GT(differing(celsius, fahrenheit), 50);
  rig->Settings(SEASURFACETEMPERATURE_DATA).Units = 0;
  EXPECT_EQ(differing(celsius, rig->Frame()), 0);
}

}  // namespace

}  // namespace zonalis
