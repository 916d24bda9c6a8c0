// The minimal Plotara host: a chart canvas, the host services of
// plotara/plugin.h, and a plug-in loader, as one object that both the viewer
// and the tests drive.
//
// One PlotaraHost is current at a time (the last one constructed that is
// still alive); the plain C service functions a plug-in imports talk to it.
// Everything a test wants to look at afterwards (messages sent, refresh
// requests, tools, answered dialogs, the configuration file) is ordinary
// state of this object.
//
// Typical use:
//
//   PlotaraHost host;
//   host.SetConfigFile("/tmp/x/plotara.conf");     // or SetNoConfig()
//   host.SetSharedDataLocation("/tmp/x/root");     // '/' is appended
//   host.CreateCanvas(wxSize(800, 600), PlotaraRenderMode::DrawingContext);
//   host.SetView(20, -40, 3);                      // centre lat, lon, zoom
//   wxString error;
//   PlotaraLoadedPlugin* pi = host.LoadPlugin(path, &error);
//   host.PressPluginTool(pi);                      // as a toolbar click
//   host.ReportCursor(35.5, -20.25);
//   wxImage frame = host.RenderFrame();
//   host.Act("tick:Wind", &error);                 // scripted user action
//   host.UnloadPlugin(pi);                         // DeInit + destroy_pi
//
// Modal dialogs: by default every modal dialog is answered "no" at once (see
// SetModalAnswer), so a test never waits for a person. The viewer switches
// this to PlotaraModalAnswer::Ask for interactive use.
#ifndef PLOTARA_HOST_H
#define PLOTARA_HOST_H

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <vector>

#include "plotara/plugin.h"

class wxFileConfig;
class wxMemoryDC;
class wxModalDialogHook;

namespace zonalis {

class PlotaraChartCanvas;
struct PlotaraLabelSprites;
class LandOutlines;
class LandPainter;

enum class PlotaraRenderMode { DrawingContext, OpenGL };

enum class PlotaraModalAnswer {
  Ask,  // show modal dialogs to a person
  No,   // answer No (or Cancel; OK where that is the only button)
  Yes,  // answer Yes (or OK)
};

// One plug-in the host has loaded and initialised.
struct PlotaraLoadedPlugin {
  wxString path;           // library file; empty for an in-process plug-in
  void* handle = nullptr;  // dlopen handle, or null
  plotara_plugin* plugin = nullptr;
  plotara_destroy_fn destroy = nullptr;
  int capabilities = 0;  // the word Init() returned
  int apiMajor = 1, apiMinor = 0;

  bool Wants(int bits) const { return (capabilities & bits) == bits; }
  // The interface generation the plug-in declares (1.6 adds the wxDC&
  // overlay, 1.7 OpenGL, 1.8 messages).
  bool ApiAtLeast(int minor) const { return apiMajor > 1 || (apiMajor == 1 && apiMinor >= minor); }
};

// A toolbar tool a plug-in inserted.
struct PlotaraTool {
  int id = -1;
  plotara_plugin* plugin = nullptr;
  wxString label, shortHelp, longHelp;
  wxBitmap bitmap;
  wxItemKind kind = wxITEM_NORMAL;
  int presses = 0;  // presses delivered to the plug-in
};

struct PlotaraMessage {
  wxString id, body;
};

// A modal dialog that was answered without being shown.
struct PlotaraAnsweredDialog {
  wxString title, message;
  int answer = 0;  // the wxID_* ShowModal() returned
};

// Starts the user's language for the whole program from the environment
// (LC_ALL, LC_MESSAGES, LANG, as the C library reads them) and lets
// catalogues DIR/LANG/LC_MESSAGES/NAME.mo below each existing folder of
// `catalogDirs` be found, in that order, before the system's own. A
// plug-in's AddLocaleCatalog then loads its catalogue from there. Returns
// the language started ("fr_FR"), or empty when the environment names none
// the system has: text then stays untranslated. Numbers printed and read
// through the C library follow that language from then on.
wxString PlotaraStartLocale(const wxArrayString& catalogDirs);
// Back to the C language (for programs that start and stop hosts).
void PlotaraStopLocale();

// The chart's own colours in each colour scheme (RGB is drawn as day).
struct PlotaraChartColours {
  wxColour sea, land, coast, graticule, label, halo;
};
const PlotaraChartColours& PlotaraChartColoursFor(PI_ColorScheme scheme);
// The day colours, for tests that look at pixels.
wxColour PlotaraSeaColour();
wxColour PlotaraLandColour();
wxColour PlotaraGraticuleColour();
wxColour PlotaraRouteColour();

struct PlotaraWaypoint {
  double lat = 0, lon = 0;  // degrees
};

class PlotaraHost {
 public:
  PlotaraHost();
  // Unloads every plug-in (DeInit, destroy_pi), flushes the configuration
  // and destroys the host's windows.
  ~PlotaraHost();
  PlotaraHost(const PlotaraHost&) = delete;
  PlotaraHost& operator=(const PlotaraHost&) = delete;

  // The host the plug-in services talk to, or null.
  static PlotaraHost* Current();

  // --- configuration store -------------------------------------------------
  // Opens (creating on first flush) a wxFileConfig at `path`; its folder is
  // created when missing. Plug-ins keep the store they were given, so the
  // store can only be chosen while none is loaded: false then, when the
  // folder cannot be made or when `path` is a folder itself.
  bool SetConfigFile(const wxString& path);
  bool SetNoConfig();  // GetPlotaraConfigObject() then returns null
  wxConfigBase* GetConfig() const;
  wxString GetConfigPath() const { return m_configPath; }
  // Writes the file now (through a temporary file beside it that is removed
  // again whatever happens); false without a store or on error.
  bool FlushConfig();

  // --- shared data location ------------------------------------------------
  // Stored with a trailing '/'. The default is the installed location.
  void SetSharedDataLocation(const wxString& dir);
  const wxString& GetSharedDataLocation() const { return m_sharedData; }
  // <location>plugins/<name>/data/, where plug-in <name> keeps its data.
  wxString GetPluginDataDir(const wxString& name) const;

  // --- windows -------------------------------------------------------------
  // Creates the host frame (toolbar on top, chart canvas filling the rest)
  // with a canvas of `size` pixels. The frame is not shown; Show() it, or let
  // RenderFrame() in OpenGL mode show it. Calling it again returns the frame.
  wxFrame* CreateCanvas(const wxSize& size, PlotaraRenderMode mode,
                        const wxString& title = wxT("Plotara"));
  wxFrame* GetFrame() const { return m_frame; }
  // Shows the frame and, once the toolbar has its real height, gives the
  // canvas the size asked for. False when the window did not come up.
  bool ShowFrame();
  // Gives the canvas the size asked for at CreateCanvas again if the
  // window's bars took some of it; false when it cannot have it.
  bool FitCanvasToRequest();
  wxWindow* GetCanvas() const;  // what GetPlotaraCanvasWindow() returns
  wxToolBar* GetToolBar() const { return m_toolbar; }
  // Switching keeps the canvas window (plug-in dialogs are parented on it)
  // and the OpenGL context (plug-in textures live in it).
  bool SetRenderMode(PlotaraRenderMode mode);
  PlotaraRenderMode GetRenderMode() const { return m_mode; }
  wxSize GetCanvasSize() const;

  // --- view ----------------------------------------------------------------
  // Centre and zoom level (zoom Z shows the world 256 * 2^Z pixels wide).
  void SetView(double centreLat, double centreLon, double zoom);
  void SetViewScale(double centreLat, double centreLon, double pixelsPerMetre);
  double GetZoom() const;
  // The view port of the canvas as it is now, as given to plug-ins.
  PlugIn_ViewPort GetViewPort() const;
  void PanByPixels(int dx, int dy);                  // content moves by (dx, dy)
  void ZoomAt(double factor, const wxPoint& pixel);  // keeps `pixel` fixed
  // While on, the view never zooms out so far that the world is narrower
  // than the canvas: one copy of it always spans the canvas width. A host a
  // person drives wants this; tests of wide views leave it off.
  void SetWorldFillsWidth(bool on);
  bool GetWorldFillsWidth() const { return m_worldFillsWidth; }
  // The smallest scale the view may have now (pixels per metre).
  double GetMinViewScale() const;

  // Height of the bar drawn along the bottom of the canvas (0: none).
  void SetChartbarHeight(int pixels);
  int GetChartbarHeight() const { return m_chartbarHeight; }

  // Colour scheme: passed to every plug-in's SetColorScheme and used by
  // GetGlobalColor and DimeWindow.
  void SetColorScheme(PI_ColorScheme scheme);
  PI_ColorScheme GetColorScheme() const { return m_scheme; }
  bool GetGlobalColor(const wxString& name, wxColour* colour) const;
  void DimeWindow(wxWindow* window);
  int GetDimeCount() const { return m_dimeCount; }

  // --- land ----------------------------------------------------------------
  // Land is drawn under the overlays from the outlines built into this
  // library, or from a file in their format (tools/make_land_outlines.py)
  // once one is given; an empty path goes back to the built-in outlines. A
  // file that is missing or damaged is said once on standard error, naming
  // it, and the chart is then drawn without land: false.
  bool SetLandFile(const wxString& path);
  // Off draws the bare chart (sea and graticule), as before land existed.
  void SetShowLand(bool on);
  bool GetShowLand() const { return m_showLand; }
  // True when there are outlines to draw.
  bool HasLand();
  // True when the land drawn at this position covers it, at the level of
  // detail the current zoom draws (false without land).
  bool IsLandAt(double lat, double lon);

  // --- plug-ins ------------------------------------------------------------
  // dlopen(RTLD_NOW | RTLD_GLOBAL), create_pi, Init. Null and `*error` set
  // (if given) when the file is missing or unloadable or lacks the exports.
  PlotaraLoadedPlugin* LoadPlugin(const wxString& path, wxString* error = nullptr);
  // The same for a plug-in compiled into the calling program.
  PlotaraLoadedPlugin* LoadPlugin(plotara_create_fn create, plotara_destroy_fn destroy,
                                  wxString* error = nullptr);
  // DeInit, removes its tools, destroy_pi. False for an unknown plug-in.
  bool UnloadPlugin(PlotaraLoadedPlugin* plugin);
  void UnloadAllPlugins();
  const std::vector<std::unique_ptr<PlotaraLoadedPlugin>>& GetPlugins() const { return m_plugins; }
  PlotaraLoadedPlugin* FindPlugin(const plotara_plugin* plugin) const;

  // --- toolbar -------------------------------------------------------------
  int InsertTool(plotara_plugin* plugin, const wxString& label, const wxBitmap* bitmap,
                 wxItemKind kind, const wxString& shortHelp, const wxString& longHelp,
                 int position);
  const std::vector<PlotaraTool>& GetTools() const { return m_tools; }
  // Presses a tool as a click would: a wxEVT_TOOL event through the toolbar
  // (straight to the handler when there is no toolbar). False: no such tool.
  bool PressTool(int id);
  bool PressPluginTool(const PlotaraLoadedPlugin* plugin, size_t index = 0);

  // --- cursor, refresh, messages -------------------------------------------
  // Tells every plug-in that asked for cursor reports; the longitude is
  // brought into [-180, 180).
  void ReportCursor(double lat, double lon);
  bool HasCursor() const { return m_hasCursor; }
  double GetCursorLat() const { return m_cursorLat; }
  double GetCursorLon() const { return m_cursorLon; }

  void RequestRefresh(wxWindow* window);  // counts, then redraws soon
  int GetRefreshCount() const { return m_refreshCount; }

  // Records the message, then hands it to every plug-in that asked for
  // messages (the sender included).
  void SendMessage(const wxString& id, const wxString& body);
  const std::vector<PlotaraMessage>& GetMessages() const { return m_messages; }
  void ClearMessages() { m_messages.clear(); }

  bool AddLocaleCatalog(const wxString& catalog);
  const wxArrayString& GetLocaleCatalogs() const { return m_catalogs; }

  // --- rendering -----------------------------------------------------------
  // One frame as the screen would show it: chart, then the overlays of the
  // plug-ins that asked for them, then the chart bar. In drawing-context mode
  // it draws on a memory DC over the chart bitmap; in OpenGL mode it shows
  // the frame if needed and draws with the canvas's context (the one the
  // plug-ins get) into an offscreen framebuffer of the view's size, which it
  // reads back. An empty image when there is no canvas or OpenGL fails.
  wxImage RenderFrame();
  int GetFrameCount() const { return m_frameCount; }
  // On (the default), frames are drawn on one bitmap and read back through
  // one buffer kept from frame to frame; off makes new ones every frame, as
  // the host once did (for measuring what keeping them saves).
  void SetKeepFrameBuffers(bool on) { m_keepFrameBuffers = on; }
  // Times the sea and land were rasterised (the rest of the frames copied
  // them from the layer kept round the view).
  int GetLandLayerDraws() const { return m_landLayerDraws; }
  // Times the view left the layer and it was moved, only the strips that
  // came into it being drawn.
  int GetLandLayerScrolls() const { return m_landLayerScrolls; }
  // Renders a frame and writes it to `path`, as JPEG when the name ends in
  // .jpg or .jpeg, else as PNG. False with `*error` (if given) saying why.
  bool SaveFrame(const wxString& path, wxString* error = nullptr);
  static bool SaveImageFile(const wxImage& image, const wxString& path, wxString* error = nullptr);

  // A passage drawn over the chart and every overlay, in both modes: legs
  // as great circles between the waypoints, a ring at each waypoint. An
  // empty list draws nothing.
  void SetRoute(const std::vector<PlotaraWaypoint>& waypoints) { m_route = waypoints; }
  const std::vector<PlotaraWaypoint>& GetRoute() const { return m_route; }

  // --- scripted user actions -----------------------------------------------
  // Runs one action on the plug-ins' own controls, found by their visible
  // labels in any window of the plug-ins, sending the events a click sends:
  //   tool                 presses the first plug-in toolbar tool
  //   tick:LABEL           ticks a check box, then its click event
  //   untick:LABEL         unticks it, likewise
  //   choose:TEXT          selects TEXT in the first choice offering it
  //   press:LABEL          presses a button
  //   cursor:LAT,LON       reports a cursor position
  //   page:TITLE           selects a notebook page by its title
  // False with `*error` naming the action when nothing matches, the control
  // is disabled or the action is malformed. With SetActOnShownOnly(true) a
  // control a person could not reach (in a hidden window or row, on a
  // notebook page not selected) is an error too.
  bool Act(const wxString& action, wxString* error);
  // Off by default, so tests may drive a dialog before it is shown.
  void SetActOnShownOnly(bool on) { m_actOnShownOnly = on; }

  // Windows searched for controls: shown top-level windows other than the
  // host frame, then hidden ones, then the canvas's own children.
  std::vector<wxWindow*> GetPluginWindows() const;
  // First control of class `kind` (e.g. CLASSINFO(wxCheckBox)) whose visible
  // label (mnemonics removed) is `label`; exact match first, then ignoring case.
  wxWindow* FindControl(const wxString& label, wxClassInfo* kind) const;
  wxTopLevelWindow* FindTopLevelWindow(const wxString& title) const;

  // Lets pending events run (layout, deferred calls, paints).
  void ProcessEvents();
  // A change to a control is painted on the toolkit's next frame, and the
  // screen shows it only once the display server has drawn it: runs what is
  // pending, does every paint that waits and syncs with the server, until
  // some frames pass with nothing left to do (bounded, so that a window
  // that keeps asking for paints cannot hang a script). For pictures of
  // the screen.
  void FinishPendingPaints();
  // A check box fading into its ticked state, caught halfway by a picture,
  // would show what a person never saw: scripted runs turn animations off.
  static void TurnOffToolkitAnimations();

  // --- modal dialogs -------------------------------------------------------
  void SetModalAnswer(PlotaraModalAnswer answer);
  PlotaraModalAnswer GetModalAnswer() const { return m_answer; }
  // Called with each answered dialog (the viewer prints it).
  void SetModalAnswerListener(std::function<void(const PlotaraAnsweredDialog&)> listener) {
    m_answerListener = std::move(listener);
  }
  const std::vector<PlotaraAnsweredDialog>& GetAnsweredDialogs() const { return m_answered; }

  // Used by the modal-dialog hook.
  int AnswerDialog(wxDialog* dialog);

  // Used by the canvas.
  void KeepViewScaleInRange();  // after the canvas changed size
  void PaintCanvas(wxDC& dc);
  void PaintGL();
  void OnToolEvent(wxCommandEvent& event);
  void OnFrameClose(wxCloseEvent& event);

 private:
  // Sea, land and graticule lines: what lies under the overlays.
  void DrawChart(wxDC& dc, const PlugIn_ViewPort& vp);
  // Graticule labels, above the overlays so that none hides them.
  void DrawGraticuleLabelsDC(wxDC& dc, const PlugIn_ViewPort& vp);
  void DrawGraticuleLabelsGL(const PlugIn_ViewPort& vp);
  void FrameDC(wxDC& dc, PlugIn_ViewPort& vp);
  const zonalis::LandOutlines* Land();
  void DrawChartbar(wxDC& dc, const PlugIn_ViewPort& vp) const;
  void DrawOverlaysDC(wxDC& dc, PlugIn_ViewPort& vp);
  void DrawRoute(wxDC* dc, const PlugIn_ViewPort& vp) const;  // null: OpenGL
  void NotifyViewPort(PlugIn_ViewPort& vp);
  bool DrawGL(bool readBack, wxImage* out);
  PlotaraLoadedPlugin* Initialise(std::unique_ptr<PlotaraLoadedPlugin> loaded, wxString* error);
  void RemoveTools(const plotara_plugin* plugin);
  void AddToolToBar(const PlotaraTool& tool, int position);
  bool EnsureShown();
  bool Reachable(const wxWindow* control) const;  // for Act, as SetActOnShownOnly says
  // Act's verbs, each given the text after the colon; false with *why
  // saying what went wrong.
  bool ActTool(const wxString& verb, const wxString& arg, wxString* why);
  bool ActTick(const wxString& verb, const wxString& arg, wxString* why);
  bool ActChoose(const wxString& verb, const wxString& arg, wxString* why);
  bool ActPress(const wxString& verb, const wxString& arg, wxString* why);
  bool ActCursor(const wxString& verb, const wxString& arg, wxString* why);
  bool ActPage(const wxString& verb, const wxString& arg, wxString* why);
  bool m_sizedOnShow = false;

  wxFrame* m_frame = nullptr;
  wxToolBar* m_toolbar = nullptr;
  PlotaraChartCanvas* m_canvas = nullptr;
  PlotaraRenderMode m_mode = PlotaraRenderMode::DrawingContext;
  wxSize m_requestedSize{800, 600};

  std::unique_ptr<wxFileConfig> m_config;
  wxString m_configPath;
  wxString m_sharedData;

  double m_centreLat = 0, m_centreLon = 0, m_ppm = 0;
  bool m_worldFillsWidth = false;
  bool m_actOnShownOnly = false;
  int m_chartbarHeight = 0;
  std::vector<PlotaraWaypoint> m_route;
  PI_ColorScheme m_scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
  int m_dimeCount = 0;

  std::shared_ptr<const zonalis::LandOutlines> m_land;  // null: not yet read
  bool m_showLand = true;
  std::unique_ptr<zonalis::LandPainter> m_landPainter;
  std::unique_ptr<PlotaraLabelSprites> m_labelSprites;
  // The chart under the overlays, kept while the view and its colours stay:
  // most frames only redraw the overlays.
  struct ChartKey {
    double lat = 0, lon = 0, ppm = 0;
    int width = 0, height = 0;
    PI_ColorScheme scheme = PI_GLOBAL_COLOR_SCHEME_RGB;
    bool land = false;
    const void* outlines = nullptr;
    bool operator==(const ChartKey& o) const {
      return lat == o.lat && lon == o.lon && ppm == o.ppm && width == o.width &&
             height == o.height && scheme == o.scheme && land == o.land && outlines == o.outlines;
    }
  };
  ChartKey ChartKeyFor(const PlugIn_ViewPort& vp);
  // Drawing-context mode: the chart stays selected in its own memory
  // context, so that copying it out costs no conversion of the picture.
  ChartKey m_chartKey;
  ChartKey m_lastFrameKey;  // the view of the last drawing-context frame
  wxBitmap m_chartBitmap;
  std::unique_ptr<wxMemoryDC> m_chartDC;  // declared after its bitmap: goes first
  wxDC& ChartLayer(const PlugIn_ViewPort& vp);
  // OpenGL mode: the chart as the picture glDrawPixels takes.
  ChartKey m_chartImageKey;
  wxImage m_chartImage;
  const wxImage& ChartLayerImage(const PlugIn_ViewPort& vp);
  // Sea and land drawn once with a margin round the view: while the view
  // moves by whole pixels within the margin, at the same scale and colours,
  // the chart is copied out of it instead of rasterised again.
  struct LandLayerKey {
    double ppm = 0;
    int width = 0, height = 0;  // of the canvas it serves
    PI_ColorScheme scheme = PI_GLOBAL_COLOR_SCHEME_RGB;
    const void* outlines = nullptr;
    double originX = 0, originY = 0;  // where 0 E on the equator falls in the layer
  };
  LandLayerKey m_landKey;
  wxBitmap m_landBitmap;
  std::unique_ptr<wxMemoryDC> m_landDC;  // declared after its bitmap: goes first
  int m_landLayerDraws = 0;
  // The layer the next move is drawn into, swapped with the one in use.
  wxBitmap m_spareLandBitmap;
  std::unique_ptr<wxMemoryDC> m_spareLandDC;  // declared after its bitmap: goes first
  int m_landLayerScrolls = 0;
  // When the view has left the layer by whole pixels at the same scale and
  // colours: the layer centred on the view again, keeping what it holds and
  // drawing only the strips that came in. False when it cannot.
  bool ScrollLandLayer(const PlugIn_ViewPort& vp, const zonalis::LandOutlines& land,
                       const PlugIn_ViewPort& wide);
  // Copies the sea and land under `vp` from the layer into `dc`, drawing the
  // layer afresh first when it cannot serve the view; false, with nothing
  // drawn, where the land must be drawn on the view itself.
  bool DrawLandLayer(wxDC& dc, const PlugIn_ViewPort& vp, const zonalis::LandOutlines& land);
  // The whole chart through the layer (sea, land, graticule lines); false
  // when there is no land to draw or it cannot come from the layer.
  bool DrawChartFromLandLayer(wxDC& dc, const PlugIn_ViewPort& vp);
  void DrawGraticuleLines(wxDC& dc, const PlugIn_ViewPort& vp) const;
  // What a frame is drawn on before it is read back or painted, kept from
  // frame to frame: a fresh one costs more than drawing an empty chart.
  wxBitmap m_frameBitmap;
  bool m_keepFrameBuffers = true;
  wxBitmap& FrameBitmap(const PlugIn_ViewPort& vp);
  std::vector<unsigned char> m_readBack;  // OpenGL rows, bottom up

  std::vector<std::unique_ptr<PlotaraLoadedPlugin>> m_plugins;
  plotara_plugin* m_initialising = nullptr;  // inside its Init()
  std::vector<PlotaraTool> m_tools;
  int m_nextToolId;

  bool m_hasCursor = false;
  double m_cursorLat = 0, m_cursorLon = 0;
  int m_refreshCount = 0;
  int m_frameCount = 0;
  int m_messageDepth = 0;
  std::vector<PlotaraMessage> m_messages;
  wxArrayString m_catalogs;

  PlotaraModalAnswer m_answer = PlotaraModalAnswer::No;
  std::unique_ptr<wxModalDialogHook> m_hook;
  std::function<void(const PlotaraAnsweredDialog&)> m_answerListener;
  std::vector<PlotaraAnsweredDialog> m_answered;

  PlotaraHost* m_previous = nullptr;  // restored as current when this one goes
};

}  // namespace zonalis

#endif  // PLOTARA_HOST_H
