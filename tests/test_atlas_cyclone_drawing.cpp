// The wind atlas and the cyclone tracks drawn through the host on a drawing
// context, read back at a few chosen pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "support/plugin_host_fixture.h"
#include "support/zonalis_rig.h"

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
  rig.Engine()->m_cyclones[Atlantic] = {storm};
  rig.Engine()->m_cyclones[EastPacific] = {storm};  // unticked basin: not drawn twice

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
