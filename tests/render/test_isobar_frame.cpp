// July pressure isobars end to end: a pressure file on disk, the plug-in in
// the host, the user ticking "Pressure" and choosing July, one frame drawn
// on a drawing context and one with OpenGL.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/overlay_engine.h"
#include "mercator.h"
#include "support/data_files.h"
#include "support/plugin_host_fixture.h"
#include "ui/config_dialog.h"
#include "settings/display_settings.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

constexpr int kJuly = 6;

// Twelve months of 90 x 180 little-endian int16 values in hundredths of a
// millibar above 1000, north row first. July falls from 1030 at the equator
// by half a millibar per degree, so its 4-millibar isobars run along the
// latitudes 4, 12, 20, 28, ...; every other month is flat.
Bytes PressureFile() {
  Bytes out;
  for (int month = 0; month < 12; ++month)
    for (int r = 0; r < 90; ++r) {
      const double lat = 89 - 2 * r;
      for (int c = 0; c < 180; ++c) {
        const double mb = month == kJuly ? 1030 - std::fabs(lat) * 0.5 : 1013;
        PutS16(out, static_cast<int>(std::lround((mb - 1000) * 100)));
      }
    }
  return out;
}

class IsoBarFrameTest : public PluginHostTest {
 protected:
  void StartWithJulyPressure() {
    const wxString data = m_dir + "/share/plugins/zonalis/data";
    ASSERT_TRUE(wxFileName::Mkdir(data, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(WriteFile((data + "/sealevelpressure").ToStdString(), PressureFile()));
    StartHost(
        "[PlugIns/Zonalis]\n"
        "SeaLevelPressureEnabled=1\n"
        "SeaLevelPressureOverlayMap=0\n"
        "SeaLevelPressureIsoBars=1\n"
        "SeaLevelPressureIsoBarSpacing=4\n"
        "SeaLevelPressureIsoBarStep=2\n");
    PressTool();
    wxString error;
    ASSERT_TRUE(m_host->Act("tick:Pressure", &error)) << error;
    ASSERT_TRUE(m_host->Act("choose:July", &error)) << error;
  }
};

// Gives up at the first progress point, as a user pressing Cancel would.
class CancellingProgress : public IsoBarProgress {
 public:
  long long NowMilliseconds() const override { return m_now++ * 1000; }
  void Open(const wxString&) override {}
  bool Update(int) override { return false; }
  void Close() override {}

 private:
  mutable long long m_now = 0;
};

TEST_F(IsoBarFrameTest, JulyPressureIsobarsInBothModes) {
  StartWithJulyPressure();

  for (PlotaraRenderMode mode : {PlotaraRenderMode::DrawingContext, PlotaraRenderMode::OpenGL}) {
    SCOPED_TRACE(mode == PlotaraRenderMode::OpenGL ? "OpenGL" : "drawing context");
    ASSERT_TRUE(m_host->SetRenderMode(mode));
    const wxImage frame = m_host->RenderFrame();
    ASSERT_TRUE(frame.IsOk());
    const PlugIn_ViewPort vp = m_host->GetViewPort();
    auto darkNear = [&](double lat, double lon) {
      const wxPoint p = plotara::PixelFromLatLon(vp, lat, lon);
      for (int dy = -2; dy <= 2; ++dy) {
        const int y = p.y + dy;
        if (p.x < 0 || y < 0 || p.x >= frame.GetWidth() || y >= frame.GetHeight()) continue;
        if (frame.GetRed(p.x, y) + frame.GetGreen(p.x, y) + frame.GetBlue(p.x, y) < 150)
          return true;
      }
      return false;
    };
    for (double lon : {-70.0, -45.5, -20.0}) {
      for (double lat : {12.0, 20.0, 28.0}) EXPECT_TRUE(darkNear(lat, lon)) << lat << " " << lon;
      // Half way between isobars, beyond the reach of labels centred on them.
      for (double lat : {16.0, 24.0}) EXPECT_FALSE(darkNear(lat, lon)) << lat << " " << lon;
    }
  }
}

TEST_F(IsoBarFrameTest, CancelledBuildUnticksIsoBarsInTheConfigurationDialog) {
  StartWithJulyPressure();
  ZonalisOverlayEngine* engine = Plugin()->m_engine;
  ASSERT_NE(engine, nullptr);
  ZonalisConfigDialog* config = Config();
  ASSERT_NE(config, nullptr);
  wxString error;
  ASSERT_TRUE(m_host->Act("choose:Sea Level Pressure", &error)) << error;
  ASSERT_EQ(config->SelectedDataType(), SEALEVELPRESSURE_DATA);
  // The choice shows the stored setting once the type is selected.
  ASSERT_TRUE(config->m_isoBars->GetValue());

  engine->m_isoBarProgressFactory = [](wxWindow*) {
    return std::make_unique<CancellingProgress>();
  };
  m_host->RenderFrame();
  EXPECT_FALSE(config->m_settings[SEALEVELPRESSURE_DATA].IsoBars);
  EXPECT_FALSE(config->m_isoBars->GetValue());
  EXPECT_FALSE(config->m_settings[SEALEVELPRESSURE_DATA].IsoBarMaps[kJuly]);
}

}  // namespace

}  // namespace zonalis
