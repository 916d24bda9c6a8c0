// A host with the plug-in compiled in, its dialog shown and its engine made
// from an empty data directory, so that a test or benchmark fills the
// engine's grids and records by hand and renders real frames.
//
// Header-only: the benchmarks include it without the test support library.
#ifndef ZONALIS_TESTS_SUPPORT_ZONALIS_RIG_H
#define ZONALIS_TESTS_SUPPORT_ZONALIS_RIG_H

#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/overlay_engine.h"
#include "plotara_host.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace zonalis_rig {

inline plotara_plugin* CreateZonalis(void* manager) { return new zonalis_pi(manager); }
inline void DestroyZonalis(plotara_plugin* plugin) { delete plugin; }

// A folder that holds no data files (the loaders find nothing there).
inline wxString EmptySharedLocation() {
  const char* tmp = std::getenv("ZONALIS_TEST_TMP");
  wxString dir = tmp ? wxString(tmp) : wxFileName::GetTempDir();
  return dir + "/zonalis-rig-empty-" + wxString::Format("%ld", static_cast<long>(::getpid()));
}

// A failed toolkit assertion would open a modal dialog and stall an
// unattended run; print it instead.
inline void PrintAssert(const wxString& file, int line, const wxString& function,
                        const wxString& condition, const wxString& message) {
  std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
               line, static_cast<const char*>(function.utf8_str()),
               static_cast<const char*>(condition.utf8_str()),
               static_cast<const char*>(message.BeforeFirst('\n').utf8_str()));
}

class Rig {
 public:
  Rig(wxSize size, PlotaraRenderMode mode) {
    wxSetAssertHandler(&PrintAssert);
    m_host.SetNoConfig();
    m_host.SetSharedDataLocation(EmptySharedLocation());
    m_host.CreateCanvas(size, mode);
    m_plugin = m_host.LoadPlugin(&CreateZonalis, &DestroyZonalis, &m_error);
    if (!m_plugin) return;
    m_host.PressPluginTool(m_plugin);  // dialog and engine; nothing to load
    m_pi = static_cast<zonalis_pi*>(m_plugin->plugin);
    if (Engine() && !Engine()->m_displaySettings && m_pi->m_dialog->m_configDialog)
      Engine()->m_displaySettings = &m_pi->m_dialog->m_configDialog->m_settings;
  }

  bool Ok() const { return m_pi && m_pi->m_engine && m_pi->m_engine->m_displaySettings; }
  const wxString& Error() const { return m_error; }

  PlotaraHost& Host() { return m_host; }
  ZonalisOverlayEngine* Engine() const { return m_pi ? m_pi->m_engine : nullptr; }
  ZonalisDialog* Dialog() const { return m_pi ? m_pi->m_dialog : nullptr; }
  ZonalisTypeSettings& Settings(int type) { return (*Engine()->m_displaySettings)[type]; }

  // Ticks the type's check box (enabling it, as loading would for data
  // present) and turns its Enabled setting on; every overlay setting off.
  ZonalisTypeSettings& Show(int type) {
    wxCheckBox* box = Dialog()->DataTypeCheckBox(type);
    box->Enable();
    box->SetValue(true);
    ZonalisTypeSettings& s = Settings(type);
    s.Enabled = true;
    s.OverlayMap = false;
    s.IsoBars = false;
    s.Numbers = false;
    s.DirectionArrows = false;
    return s;
  }

  // Every texel of a month's sea-surface temperature at one value (deg C).
  void FillSeaTemperature(int month, double celsius) {
    const int16_t stored = static_cast<int16_t>(std::lround((celsius - 15) * 1000));
    std::fill(&Engine()->m_seaTemperature[month][0][0],
              &Engine()->m_seaTemperature[month][0][0] + 180 * 360, stored);
  }

  // A month of currents, 1 degree, the same (u, v) knots everywhere.
  void FillCurrent(int month, float u, float v) {
    auto record = std::make_unique<CurrentRecord>();
    record->rows = 161;
    record->cols = 360;
    const size_t count = static_cast<size_t>(record->rows) * record->cols;
    record->u.assign(count, u);
    record->v.assign(count, v);
    Engine()->m_currentRecords[month] = std::move(record);
  }

  // A month of 8-sector wind roses, 1 degree, every cell a rose of one
  // observation in sector 0: mean vector U = speed knots, V = 0.
  void FillWind(int month, int speed) {
    const int rows = 180, cols = 360, n = 8;
    WindRecordBuilder builder(rows, cols, n);
    uint8_t direction[n] = {1};                         // direction weights
    uint8_t speeds[n] = {static_cast<uint8_t>(speed)};  // speed weights
    for (int i = 0; i < rows * cols; ++i) builder.AddCell(0, 0, direction, speeds);
    Engine()->m_windRecords[month] = std::make_unique<WindRecord>(builder.Finish());
  }

  wxImage Frame() { return m_host.RenderFrame(); }

 private:
  PlotaraHost m_host;
  wxString m_error;
  PlotaraLoadedPlugin* m_plugin = nullptr;
  zonalis_pi* m_pi = nullptr;
};

// Largest channel difference between a pixel and a colour.
inline int ColourDistance(const wxImage& image, int x, int y, const wxColour& c) {
  if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return 256;
  const int dr = std::abs(image.GetRed(x, y) - c.Red());
  const int dg = std::abs(image.GetGreen(x, y) - c.Green());
  const int db = std::abs(image.GetBlue(x, y) - c.Blue());
  return std::max(dr, std::max(dg, db));
}

}  // namespace zonalis_rig

}  // namespace zonalis

#endif  // ZONALIS_TESTS_SUPPORT_ZONALIS_RIG_H
