// The plug-in object the host creates.
#ifndef ZONALIS_PI_H
#define ZONALIS_PI_H

#include <wx/bitmap.h>
#include <wx/config.h>
#include <wx/window.h>

#include "plotara/plugin.h"
#include "settings/stored_values.h"

namespace zonalis {

class ZonalisDialog;
class ZonalisOverlayEngine;

#define ZONALIS_VERSION_MAJOR 0
#define ZONALIS_VERSION_MINOR 2

// Capability word returned by Init: drawing on a DC and with OpenGL, cursor
// reports, one toolbar tool and its presses, the config store, messages.
constexpr int ZONALIS_CAPABILITIES = WANTS_OVERLAY_CALLBACK | WANTS_CURSOR_LATLON |
                                     WANTS_TOOLBAR_CALLBACK | INSTALLS_TOOLBAR_TOOL | WANTS_CONFIG |
                                     WANTS_OPENGL_OVERLAY_CALLBACK | WANTS_PLUGIN_MESSAGING;
static_assert(ZONALIS_CAPABILITIES == 0xC01F, "the host grants exactly these services");

// Signature of the look-up handed to other plug-ins.
typedef bool (*ZonalisLookupFunction)(int type, wxDateTime* date, double lat, double lon,
                                      double* direction, double* speed);

class zonalis_pi : public plotara_plugin_19 {
 public:
  explicit zonalis_pi(void* pmgr);
  ~zonalis_pi() override;

  int Init() override;
  bool DeInit() override;

  int GetAPIVersionMajor() override;
  int GetAPIVersionMinor() override;
  int GetPlugInVersionMajor() override;
  int GetPlugInVersionMinor() override;
  wxBitmap* GetPlugInBitmap() override;
  wxString GetCommonName() override;
  wxString GetShortDescription() override;
  wxString GetLongDescription() override;

  void SetDefaults() override;
  int GetToolbarToolCount() override;
  void ShowPreferencesDialog(wxWindow* parent) override;

  using plotara_plugin_19::RenderOverlay;
  bool RenderOverlay(wxDC& dc, PlugIn_ViewPort* vp) override;
  bool RenderGLOverlay(wxGLContext* context, PlugIn_ViewPort* vp) override;
  void SetCursorLatLon(double lat, double lon) override;
  void SetColorScheme(PI_ColorScheme cs) override;
  void OnToolbarToolCallback(int id) override;
  void SetPluginMessage(wxString& id, wxString& body) override;

  // Broadcasts the look-up's address (null: none available) as "ZONALIS".
  void AnnounceDataProvider(ZonalisLookupFunction function);

  // Dialog geometry in "/Settings/Zonalis"; false without a store.
  bool LoadConfig();
  bool SaveConfig();

  wxBitmap* m_pluginBitmap = nullptr;  // owned; built by the constructor

  wxConfigBase* m_config = nullptr;
  wxWindow* m_parentWindow = nullptr;
  ZonalisDialog* m_dialog = nullptr;
  ZonalisOverlayEngine* m_engine = nullptr;
  int m_dialogPosX = 0, m_dialogPosY = 0;
  // The dialog keys as read, so that unchanged ones are saved as they were.
  zonalis::StoredValues m_stored;
  int m_dialogSizeX = 200, m_dialogSizeY = 400;
};

// Library-wide engine reference read by DataProviderLookup.
extern ZonalisOverlayEngine* g_engine;

// Mean wind (type 0) or current (type 1) at a position; null date means the
// month selected in the main dialog.
bool DataProviderLookup(int type, wxDateTime* date, double lat, double lon, double* direction,
                        double* speed);

}  // namespace zonalis

// The exported factory pair, under plain names.
extern "C" {
__attribute__((visibility("default"))) plotara_plugin* create_pi(void* pmgr);
__attribute__((visibility("default"))) void destroy_pi(plotara_plugin* p);
}

#endif  // ZONALIS_PI_H
