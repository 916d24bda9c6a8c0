// Plotara plug-in interface.
//
// A plug-in is a shared library exporting `create_pi` and `destroy_pi`. The
// host creates the plug-in object, calls Init(), and from then on calls the
// virtual operations below on its user-interface thread. Which callbacks a
// plug-in receives is decided by the capability word that Init() returns.
//
// The host also exports the plain C-named service functions at the bottom of
// this file; a plug-in imports them by name when it is loaded.
#ifndef PLOTARA_PLUGIN_H
#define PLOTARA_PLUGIN_H

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/config.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/toolbar.h>
#include <wx/window.h>

class wxGLContext;
class wxMenuItem;
class wxNotebook;
class wxScrolledWindow;

// ---------------------------------------------------------------------------
// Capability bits returned by Init(). The host honours them: a plug-in that
// does not set a bit never receives the matching calls.
// ---------------------------------------------------------------------------
enum PlotaraCapability : int {
  WANTS_OVERLAY_CALLBACK = 1 << 0,          // RenderOverlay(wxDC&, ...)
  WANTS_CURSOR_LATLON = 1 << 1,             // SetCursorLatLon
  WANTS_TOOLBAR_CALLBACK = 1 << 2,          // OnToolbarToolCallback
  INSTALLS_TOOLBAR_TOOL = 1 << 3,           // may call InsertPlugInTool
  WANTS_CONFIG = 1 << 4,                    // GetPlotaraConfigObject
  INSTALLS_TOOLBOX_PAGE = 1 << 5,           // SetupToolboxPanel
  INSTALLS_CONTEXTMENU_ITEMS = 1 << 6,      // OnContextMenuItemCallback
  WANTS_NMEA_SENTENCES = 1 << 7,            // SetNMEASentence
  WANTS_NMEA_EVENTS = 1 << 8,               // SetPositionFix
  WANTS_AIS_SENTENCES = 1 << 9,             // SetAISSentence
  USES_AUI_MANAGER = 1 << 10,               // UpdateAuiStatus
  WANTS_PREFERENCES = 1 << 11,              // ShowPreferencesDialog
  INSTALLS_PLUGIN_CHART = 1 << 12,          // GetDynamicChartClassNameArray
  WANTS_ONPAINT_VIEWPORT = 1 << 13,         // SetCurrentViewPort
  WANTS_OPENGL_OVERLAY_CALLBACK = 1 << 14,  // RenderGLOverlay
  WANTS_PLUGIN_MESSAGING = 1 << 15,         // SetPluginMessage
  WANTS_LATE_INIT = 1 << 16,                // reserved
};

// ---------------------------------------------------------------------------
// Colour schemes of the host's day/dusk/night palettes.
// ---------------------------------------------------------------------------
enum PI_ColorScheme {
  PI_GLOBAL_COLOR_SCHEME_RGB,
  PI_GLOBAL_COLOR_SCHEME_DAY,
  PI_GLOBAL_COLOR_SCHEME_DUSK,
  PI_GLOBAL_COLOR_SCHEME_NIGHT,
  PI_N_COLOR_SCHEMES
};

// ---------------------------------------------------------------------------
// The view being drawn. The host draws in spherical Mercator: a point's pixel
// follows from centreLat/centreLon and viewScalePpm (pixels per metre at the
// equator), with the centre at (canvasWidth / 2, canvasHeight / 2).
// ---------------------------------------------------------------------------
struct PlugIn_ViewPort {
  double centreLat = 0;     // degrees
  double centreLon = 0;     // degrees, may lie outside [-180, 180]
  double viewScalePpm = 0;  // pixels per metre of Mercator easting
  double skew = 0;          // radians; this host always draws north up
  double rotation = 0;      // radians; likewise always 0
  double chartScale = 0;    // 1 : chartScale, for information only

  int canvasWidth = 0;      // pixels
  int canvasHeight = 0;
  int viewRectWidth = 0;    // pixel size of the area covered by the bounds
  int viewRectHeight = 0;

  double latMin = 0, latMax = 0;  // degrees, south and north bounds
  double lonMin = 0, lonMax = 0;  // degrees, west and east bounds; lonMin < lonMax

  bool bValid = false;
  int projection = 0;  // 0 = Mercator, the only one this host draws
};

struct PlugIn_Position_Fix;
struct PlugIn_Position_Fix_Ex;

// ---------------------------------------------------------------------------
// Base classes. Each generation of the interface adds operations at the end of
// the virtual table; the defaults are the host's behaviour for plug-ins that
// do not override them.
// ---------------------------------------------------------------------------
class plotara_plugin {
 public:
  explicit plotara_plugin(void* pmgr) : m_pluginManager(pmgr) {}
  virtual ~plotara_plugin() {}

  virtual int Init() { return 0; }
  virtual bool DeInit() { return true; }

  virtual int GetAPIVersionMajor() { return 1; }
  virtual int GetAPIVersionMinor() { return 9; }
  virtual int GetPlugInVersionMajor() { return 0; }
  virtual int GetPlugInVersionMinor() { return 0; }
  virtual wxBitmap* GetPlugInBitmap() { return nullptr; }

  virtual wxString GetCommonName() { return wxString(); }
  virtual wxString GetShortDescription() { return wxString(); }
  virtual wxString GetLongDescription() { return wxString(); }

  virtual void SetDefaults() {}
  virtual int GetToolbarToolCount() { return 0; }
  virtual int GetToolboxPanelCount() { return 0; }
  virtual void SetupToolboxPanel(int /*page*/, wxNotebook* /*book*/) {}
  virtual void OnCloseToolboxPanel(int /*page*/, int /*ok_apply_cancel*/) {}
  virtual void ShowPreferencesDialog(wxWindow* /*parent*/) {}

  virtual bool RenderOverlay(wxMemoryDC* /*dc*/, PlugIn_ViewPort* /*vp*/) { return false; }
  virtual void SetCursorLatLon(double /*lat*/, double /*lon*/) {}
  virtual void SetCurrentViewPort(PlugIn_ViewPort& /*vp*/) {}
  virtual void SetPositionFix(PlugIn_Position_Fix& /*fix*/) {}
  virtual void SetNMEASentence(wxString& /*sentence*/) {}
  virtual void SetAISSentence(wxString& /*sentence*/) {}
  virtual void ProcessParentResize(int /*x*/, int /*y*/) {}
  virtual void SetColorScheme(PI_ColorScheme /*cs*/) {}
  virtual void OnToolbarToolCallback(int /*id*/) {}
  virtual void OnContextMenuItemCallback(int /*id*/) {}
  virtual void UpdateAuiStatus() {}
  virtual wxArrayString GetDynamicChartClassNameArray() { return wxArrayString(); }

  void* PluginManager() const { return m_pluginManager; }

 private:
  void* m_pluginManager;
};

class plotara_plugin_16 : public plotara_plugin {
 public:
  explicit plotara_plugin_16(void* pmgr) : plotara_plugin(pmgr) {}
  using plotara_plugin::RenderOverlay;
  virtual bool RenderOverlay(wxDC& /*dc*/, PlugIn_ViewPort* /*vp*/) { return false; }
};

class plotara_plugin_17 : public plotara_plugin_16 {
 public:
  explicit plotara_plugin_17(void* pmgr) : plotara_plugin_16(pmgr) {}
  virtual bool RenderGLOverlay(wxGLContext* /*context*/, PlugIn_ViewPort* /*vp*/) { return false; }
};

class plotara_plugin_18 : public plotara_plugin_17 {
 public:
  explicit plotara_plugin_18(void* pmgr) : plotara_plugin_17(pmgr) {}
  virtual void SetPluginMessage(wxString& /*id*/, wxString& /*body*/) {}
  virtual void SetPositionFixEx(PlugIn_Position_Fix_Ex& /*fix*/) {}
};

class plotara_plugin_19 : public plotara_plugin_18 {
 public:
  explicit plotara_plugin_19(void* pmgr) : plotara_plugin_18(pmgr) {}
  virtual void OnSetupOptions() {}
};

// The two functions every plug-in library exports.
extern "C" {
typedef plotara_plugin* (*plotara_create_fn)(void* pmgr);
typedef void (*plotara_destroy_fn)(plotara_plugin* p);
}

// ---------------------------------------------------------------------------
// Host services, exported by the host under plain names.
// ---------------------------------------------------------------------------
#if defined(__GNUC__)
#define PLOTARA_HOST_API __attribute__((visibility("default")))
#else
#define PLOTARA_HOST_API
#endif

extern "C" {
PLOTARA_HOST_API wxWindow* GetPlotaraCanvasWindow();
PLOTARA_HOST_API wxConfigBase* GetPlotaraConfigObject();
PLOTARA_HOST_API wxString* GetpSharedDataLocation();
PLOTARA_HOST_API bool AddLocaleCatalog(wxString catalog);

// Adds a tool to the host's toolbar; presses call plugin->OnToolbarToolCallback(id)
// when the plug-in asked for WANTS_TOOLBAR_CALLBACK. Called from Init(), before
// the capability word is known, the tool is kept only if that word then holds
// INSTALLS_TOOLBAR_TOOL. Returns the tool id, or -1 for a null plug-in or, after
// Init(), one that did not ask for a toolbar tool.
PLOTARA_HOST_API int InsertPlugInTool(wxString label, wxBitmap* bitmap, wxBitmap* bmpRollover,
                                      wxItemKind kind, wxString shortHelp, wxString longHelp,
                                      wxObject* clientData, int position, int toolSel,
                                      plotara_plugin* plugin);

PLOTARA_HOST_API void RequestRefresh(wxWindow* window);
PLOTARA_HOST_API void DimeWindow(wxWindow* window);

PLOTARA_HOST_API void GetCanvasPixLL(PlugIn_ViewPort* vp, wxPoint* pp, double lat, double lon);
PLOTARA_HOST_API void GetCanvasLLPix(PlugIn_ViewPort* vp, wxPoint p, double* plat, double* plon);

// Colour of the current scheme by name ("DILG0" dialog background, "DILG3"
// dialog text, ...). Returns false and leaves *colour alone for unknown names.
PLOTARA_HOST_API bool GetGlobalColor(wxString name, wxColour* colour);
PLOTARA_HOST_API int GetChartbarHeight();

PLOTARA_HOST_API void SendPluginMessage(wxString messageId, wxString messageBody);
}

#endif  // PLOTARA_PLUGIN_H
