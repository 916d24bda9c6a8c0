// The host object: configuration store, data location, view, toolbar,
// cursor reports, refresh requests, messages and colour scheme.
#include <sys/stat.h>
#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/sstream.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "chart_canvas.h"
#include "label_sprites.h"
#include "land_outlines.h"
#include "land_painter.h"
#include "mercator.h"
#include "plotara_host.h"

#ifndef PLOTARA_DEFAULT_SHARED_DIR
#define PLOTARA_DEFAULT_SHARED_DIR "/usr/local/share/plotara/"
#endif

#ifdef __WXGTK__
// From the toolkit's own GTK libraries; the GTK headers are not needed for three calls.
extern "C" int gtk_widget_get_mapped(void* widget);
extern "C" void* gdk_display_get_default();
extern "C" void gdk_display_sync(void* display);
extern "C" void gdk_window_process_all_updates();
extern "C" int g_main_context_pending(void* context);
extern "C" void* gtk_settings_get_default();
extern "C" void g_object_set(void* object, const char* firstProperty, ...);
#endif

namespace zonalis {

namespace {

// The innermost living host. Each host remembers the one before it, so creating a second and
// destroying it brings the first back.
PlotaraHost* g_currentHost = nullptr;

// Lets the display server answer everything asked of it so far, so that the
// events it sends back (a window's map above all) are there to be handled.
void SyncWithDisplay() {
#ifdef __WXGTK__
  if (void* display = gdk_display_get_default()) gdk_display_sync(display);
#endif
}

// A window shown a moment ago may not be on screen yet. If it were hidden
// before it is mapped, the late map would mark it shown again, so a script
// (or a test) must not act before every shown window has appeared.
bool AllShownWindowsMapped() {
#ifdef __WXGTK__
  for (wxWindow* top : wxTopLevelWindows) {
    // The GTK query reports whether the window has been mapped, which IsShown cannot tell: it
    // turns true as soon as Show is called. A window without a native handle is skipped.
    if (top->IsShown() && top->GetHandle() && !gtk_widget_get_mapped(top->GetHandle()))
      return false;
  }
#endif
  return true;
}

// Tool ids stay clear of the toolkit's own and of the viewer's menu ids.
constexpr int kFirstToolId = wxID_HIGHEST + 2000;
// A plug-in answering its own message with another would otherwise recurse
// forever; real exchanges (request, answer) are two or three deep.
constexpr int kMaxMessageDepth = 8;

// Passes every modal dialog of the process to the host, which either answers it or lets it open.
// It works only between Register and Unregister.
class PlotaraModalHook : public wxModalDialogHook {
 public:
  explicit PlotaraModalHook(PlotaraHost* host) : m_host(host) {}

 protected:
  int Enter(wxDialog* dialog) override { return m_host->AnswerDialog(dialog); }
  void Exit(wxDialog*) override {}

 private:
  PlotaraHost* m_host;
};

// One named colour with a value for each column that SchemeColumn can return; the two must stay in
// step.
struct SchemeColour {
  const char* name;
  unsigned char rgb[3][3];  // day (also RGB), dusk, night
};

// Dialog colours run light to dark by number in daylight and invert at night.
const SchemeColour kSchemeColours[] = {
    {"DILG0", {{238, 239, 242}, {110, 110, 110}, {40, 40, 40}}},
    {"DILG1", {{212, 208, 200}, {90, 90, 90}, {30, 30, 30}}},
    {"DILG2", {{255, 255, 255}, {120, 120, 120}, {50, 50, 50}}},
    {"DILG3", {{0, 0, 0}, {210, 210, 210}, {150, 150, 150}}},
    {"DILG4", {{0, 0, 0}, {210, 210, 210}, {150, 150, 150}}},
    {"UBLCK", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"UWHIT", {{255, 255, 255}, {200, 200, 200}, {90, 90, 90}}},
    {"URED", {{255, 0, 0}, {200, 0, 0}, {120, 0, 0}}},
    {"UGREN", {{0, 200, 0}, {0, 150, 0}, {0, 80, 0}}},
    {"UINFD", {{0, 0, 255}, {0, 0, 180}, {0, 0, 100}}},
    {"CHGRD", {{110, 140, 160}, {80, 100, 115}, {45, 55, 65}}},
};

int SchemeColumn(PI_ColorScheme scheme) {
  switch (scheme) {
    case PI_GLOBAL_COLOR_SCHEME_DUSK:
      return 1;
    case PI_GLOBAL_COLOR_SCHEME_NIGHT:
      return 2;
    default:
      return 0;
  }
}

// Recolours a window and everything inside it, but stops at child dialogs, which are dimmed by
// calls of their own.
void ApplyScheme(wxWindow* window, const wxColour& bg, const wxColour& fg) {
  window->SetBackgroundColour(bg);
  window->SetForegroundColour(fg);
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel()) ApplyScheme(child, bg, fg);
}

}  // namespace

// Becomes the current host at once and starts answering dialogs. The previous host is saved in the
// initialiser list, before the body overwrites g_currentHost.
PlotaraHost::PlotaraHost()
    : m_sharedData(wxString::FromUTF8(PLOTARA_DEFAULT_SHARED_DIR)),
      m_ppm(plotara::ScaleFromZoom(1)),
      m_nextToolId(kFirstToolId),
      m_hook(std::make_unique<PlotaraModalHook>(this)),
      m_previous(g_currentHost) {
  g_currentHost = this;
  m_hook->Register();
}

// The order matters: plug-ins go first, while the canvas that their windows sit on still exists,
// then settings they saved on the way out are written, and only then is the frame deleted.
PlotaraHost::~PlotaraHost() {
  UnloadAllPlugins();
  FlushConfig();
  if (m_frame) {
    // The members are cleared before the delete, so code that runs during the frame's destruction
    // sees no canvas rather than one half destroyed.
    wxFrame* frame = m_frame;
    m_frame = nullptr;
    m_canvas = nullptr;
    m_toolbar = nullptr;
    delete frame;
  }
  m_hook->Unregister();
  // A host created later and still alive stays the current one.
  if (g_currentHost == this) g_currentHost = m_previous;
}

PlotaraHost* PlotaraHost::Current() { return g_currentHost; }

// --- configuration ----------------------------------------------------------

bool PlotaraHost::SetConfigFile(const wxString& path) {
  // Refused while plug-ins are loaded: they may hold the pointer from GetConfig, and replacing the
  // store would destroy it under them.
  if (!m_plugins.empty() || path.empty()) return false;
  wxFileName name(path);
  name.MakeAbsolute();
  if (wxFileName::DirExists(name.GetFullPath())) return false;
  wxLogNull quiet;  // false says it; the caller words it for its user
  if (!name.DirExists() && !wxFileName::Mkdir(name.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    return false;
  // Must come before m_configPath changes, because FlushConfig writes to that path and would put
  // the old settings into the new file.
  FlushConfig();
  m_configPath = name.GetFullPath();
  m_config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, m_configPath,
                                            wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  return true;
}

bool PlotaraHost::SetNoConfig() {
  if (!m_plugins.empty()) return false;
  FlushConfig();
  m_config.reset();
  m_configPath.clear();
  return true;
}

wxConfigBase* PlotaraHost::GetConfig() const { return m_config.get(); }

// Writes the whole store to a temporary file and renames it over the real one, so a failure part
// way leaves the old file intact. Returns false when there is no store.
bool PlotaraHost::FlushConfig() {
  if (!m_config) return false;
  // The store's own flush leaves its temporary file behind whenever the
  // final rename fails, one per attempt; this one cleans up after itself
  // and reports failure without message boxes.
  wxStringOutputStream text;
  if (!m_config->Save(text)) return false;
  wxLogNull quiet;
  // Made from the full path of the store, so it lands in the same directory and the rename stays
  // within one file system.
  const wxString temp = wxFileName::CreateTempFileName(m_configPath);
  if (temp.empty()) return false;
  // The temporary file is private; the store gets the permissions it had,
  // or those a new file gets.
  struct stat existing;
  if (stat(m_configPath.fn_str(), &existing) == 0) {
    chmod(temp.fn_str(), existing.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.fn_str(), 0666 & ~mask);
  }
  bool ok = false;
  {
    wxFile file(temp, wxFile::write);
    const wxScopedCharBuffer bytes = text.GetString().utf8_str();
    // Close is part of the test because a write error may show up only then. The braces make sure
    // the file is closed before it is renamed.
    ok = file.IsOpened() && file.Write(bytes.data(), bytes.length()) == bytes.length() &&
         file.Close();
  }
  ok = ok && wxRenameFile(temp, m_configPath, true);
  if (!ok) wxRemoveFile(temp);
  return ok;
}

// --- shared data ------------------------------------------------------------

void PlotaraHost::SetSharedDataLocation(const wxString& dir) {
  // Keeps the rule that the path ends in a separator, which GetPluginDataDir relies on: "/data"
  // becomes "/data/", and an empty path means the current directory.
  m_sharedData = dir.empty() ? wxString("./") : dir;
  if (!m_sharedData.EndsWith(wxFILE_SEP_PATH)) m_sharedData += wxFILE_SEP_PATH;
}

wxString PlotaraHost::GetPluginDataDir(const wxString& name) const {
  const wxString sep(wxFILE_SEP_PATH);
  return m_sharedData + "plugins" + sep + name + sep + "data" + sep;
}

// --- windows ----------------------------------------------------------------

wxFrame* PlotaraHost::CreateCanvas(const wxSize& size, PlotaraRenderMode mode,
                                   const wxString& title) {
  // A second call returns the existing frame and ignores its arguments.
  if (m_frame) return m_frame;
  m_requestedSize = wxSize(std::max(size.x, 16), std::max(size.y, 16));
  m_frame = new wxFrame(nullptr, wxID_ANY, title);
  m_toolbar = m_frame->CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  m_canvas = new PlotaraChartCanvas(m_frame, this, m_requestedSize);
  // Tools may have been inserted before there was a toolbar; they are added now in the order they
  // came.
  for (const PlotaraTool& tool : m_tools) AddToolToBar(tool, -1);
  m_toolbar->Realize();
  m_frame->SetClientSize(m_requestedSize);
  m_frame->Layout();
  m_frame->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { OnToolEvent(e); });
  m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { OnFrameClose(e); });
  SetRenderMode(mode);
  return m_frame;
}

wxWindow* PlotaraHost::GetCanvas() const { return m_canvas; }

// Before the canvas exists the mode is only noted. Afterwards a failed switch to OpenGL falls back
// to drawing through a device context and returns false, so m_mode tells what is really in use.
bool PlotaraHost::SetRenderMode(PlotaraRenderMode mode) {
  if (!m_canvas) {
    m_mode = mode;
    return true;
  }
  const bool ok = m_canvas->UseOpenGL(mode == PlotaraRenderMode::OpenGL);
  m_mode = ok ? mode : PlotaraRenderMode::DrawingContext;
  m_canvas->RefreshChart();
  return ok;
}

wxSize PlotaraHost::GetCanvasSize() const {
  if (!m_canvas) return m_requestedSize;
  const wxSize s = m_canvas->GetClientSize();
  // A canvas not laid out yet can report zero width or height, which would break the view
  // arithmetic, so the requested size stands in.
  return (s.x > 0 && s.y > 0) ? s : m_requestedSize;
}

void PlotaraHost::OnFrameClose(wxCloseEvent& event) {
  // Plug-in dialogs are children of the canvas: the plug-ins must let go of
  // them before the frame takes them down.
  UnloadAllPlugins();
  FlushConfig();
  // Cleared first, as in the destructor, so that nothing reaches for the canvas while the frame
  // waits for its delayed destruction.
  wxFrame* frame = m_frame;
  m_frame = nullptr;
  m_canvas = nullptr;
  m_toolbar = nullptr;
  if (frame) frame->Destroy();
  // The close is fully handled here; skipping would let the default handler destroy the frame as
  // well.
  event.Skip(false);
}

void PlotaraHost::ProcessEvents() {
  if (!wxTheApp) return;
  // Several rounds, because handling one event often queues another or makes the display server
  // send more.
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    SyncWithDisplay();
    wxTheApp->Yield(true);
  }
  // Bounded: a window the display never maps must not hang the host.
  for (int waited = 0; waited < 2000 && !AllShownWindowsMapped(); waited += 5) {
    wxMilliSleep(5);
    wxTheApp->ProcessPendingEvents();
    SyncWithDisplay();
    wxTheApp->Yield(true);
  }
  wxTheApp->ProcessIdle();
}

// Returns after six rounds in a row with nothing pending, or after 300 rounds in any case. One
// busy round sets the count back to zero, so work that arrives late is waited for as well.
void PlotaraHost::FinishPendingPaints() {
  if (!wxTheApp) return;
  constexpr int kQuietRoundsWanted = 6;  // 10 ms each: more than three frames
  constexpr int kMaxRounds = 300;
  int quiet = 0;
  for (int round = 0; round < kMaxRounds && quiet < kQuietRoundsWanted; ++round) {
    // Sampled before the events are processed; afterwards the queue would look empty even in a
    // round that had work.
    bool busy = wxTheApp->HasPendingEvents();
#ifdef __WXGTK__
    busy = busy || g_main_context_pending(nullptr);
#endif
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown()) top->Update();
#ifdef __WXGTK__
    gdk_window_process_all_updates();
#endif
    SyncWithDisplay();
    quiet = busy ? 0 : quiet + 1;
    wxMilliSleep(10);
  }
}

void PlotaraHost::TurnOffToolkitAnimations() {
#ifdef __WXGTK__
  // The list of properties must end in a null pointer. The cast matters because a bare 0 would
  // pass through the variable arguments as an int.
  if (void* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-enable-animations", 0, static_cast<void*>(nullptr));
#endif
}

// --- view -------------------------------------------------------------------

void PlotaraHost::SetView(double centreLat, double centreLon, double zoom) {
  // Infinity and NaN both become zoom 1; NaN would pass through the clamp unchanged.
  if (!std::isfinite(zoom)) zoom = 1;
  zoom = std::clamp(zoom, plotara::kMinZoom, plotara::kMaxZoom);
  SetViewScale(centreLat, centreLon, plotara::ScaleFromZoom(zoom));
}

void PlotaraHost::SetViewScale(double centreLat, double centreLon, double pixelsPerMetre) {
  // Each value is taken on its own: one that is not finite, or a scale that is not positive,
  // leaves the current setting as it was.
  if (std::isfinite(centreLat))
    m_centreLat = std::clamp(centreLat, -plotara::kMaxCentreLatitude, plotara::kMaxCentreLatitude);
  if (std::isfinite(centreLon)) m_centreLon = plotara::NormalizeLongitude(centreLon);
  if (std::isfinite(pixelsPerMetre) && pixelsPerMetre > 0) m_ppm = pixelsPerMetre;
  m_ppm = std::clamp(m_ppm, GetMinViewScale(), plotara::ScaleFromZoom(plotara::kMaxZoom));
  if (m_canvas) m_canvas->RefreshChart();
}

double PlotaraHost::GetMinViewScale() const {
  double least = plotara::ScaleFromZoom(plotara::kMinZoom);
  if (m_worldFillsWidth) {
    // The world is 256 * 2^zoom pixels wide.
    least = std::max(least, plotara::ScaleFromZoom(std::log2(GetCanvasSize().x / 256.0)));
  }
  // Keeps the minimum from passing the maximum on a very wide canvas; std::clamp needs its bounds
  // in order.
  return std::min(least, plotara::ScaleFromZoom(plotara::kMaxZoom));
}

void PlotaraHost::SetWorldFillsWidth(bool on) {
  m_worldFillsWidth = on;
  KeepViewScaleInRange();
}

// Needed whenever the minimum may have moved, as when the canvas is resized or the fill rule is
// switched on. It repaints only if the scale had to change.
void PlotaraHost::KeepViewScaleInRange() {
  const double ppm =
      std::clamp(m_ppm, GetMinViewScale(), plotara::ScaleFromZoom(plotara::kMaxZoom));
  if (ppm == m_ppm) return;
  m_ppm = ppm;
  if (m_canvas) m_canvas->RefreshChart();
}

double PlotaraHost::GetZoom() const {
  // The round trip through the scale leaves zoom 0 a hair below zero, which
  // would read "-0.00".
  const double zoom = plotara::ZoomFromScale(m_ppm);
  return std::fabs(zoom) < 1e-9 ? 0.0 : zoom;
}

PlugIn_ViewPort PlotaraHost::GetViewPort() const {
  const wxSize s = GetCanvasSize();
  return plotara::MakeViewPort(m_centreLat, m_centreLon, m_ppm, s.x, s.y);
}

// Moves the chart with the pointer: for dx = 10 the new centre is the point that was 10 pixels
// left of the old one, so the picture shifts right.
void PlotaraHost::PanByPixels(int dx, int dy) {
  const PlugIn_ViewPort vp = GetViewPort();
  double lat = 0, lon = 0;
  plotara::LatLonFromPixel(vp, vp.canvasWidth / 2.0 - dx, vp.canvasHeight / 2.0 - dy, &lat, &lon);
  SetViewScale(lat, lon, m_ppm);
}

// Zooms so that the place under the given pixel stays there. It finds that place at the old scale,
// then puts the centre at the same pixel distance from it at the new scale.
void PlotaraHost::ZoomAt(double factor, const wxPoint& pixel) {
  const PlugIn_ViewPort vp = GetViewPort();
  double lat = 0, lon = 0;
  plotara::LatLonFromPixel(vp, pixel.x, pixel.y, &lat, &lon);
  // Clamped before the offsets are worked out. With the unclamped scale the chart would creep
  // sideways on each wheel step at the zoom limit.
  const double ppm =
      std::clamp(m_ppm * factor, GetMinViewScale(), plotara::ScaleFromZoom(plotara::kMaxZoom));
  // Offsets from the centre in projected metres: 100 pixels at 0.01 pixels per metre is 10,000 m.
  const double dx = (pixel.x - vp.canvasWidth / 2.0) / ppm;
  const double dy = (pixel.y - vp.canvasHeight / 2.0) / ppm;
  const double centreLon = lon - dx / plotara::kEarthRadiusMetres * plotara::kDegreesPerRadian;
  // Pixel rows count downwards, so a pixel below the middle has a positive dy and the centre lies
  // north of it. The sum is done in Mercator metres because latitude is not linear in pixels.
  const double centreLat = plotara::LatitudeFromMercatorY(plotara::MercatorY(lat) + dy);
  SetViewScale(centreLat, centreLon, ppm);
}

void PlotaraHost::SetChartbarHeight(int pixels) {
  m_chartbarHeight = std::clamp(pixels, 0, 200);
  if (m_canvas) m_canvas->RefreshChart();
}

// --- colour scheme ----------------------------------------------------------

void PlotaraHost::SetColorScheme(PI_ColorScheme scheme) {
  // An unknown value falls back to day, so m_scheme is always one of the defined schemes.
  if (scheme < PI_GLOBAL_COLOR_SCHEME_RGB || scheme >= PI_N_COLOR_SCHEMES)
    scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
  m_scheme = scheme;
  // Looped by index because a plug-in's callback may change the list, which would invalidate an
  // iterator.
  for (size_t i = 0; i < m_plugins.size(); ++i) m_plugins[i]->plugin->SetColorScheme(scheme);
  if (m_canvas) m_canvas->RefreshChart();
}

bool PlotaraHost::GetGlobalColor(const wxString& name, wxColour* colour) const {
  for (const SchemeColour& c : kSchemeColours) {
    if (name == c.name) {
      const unsigned char* rgb = c.rgb[SchemeColumn(m_scheme)];
      // The colour pointer may be null when the caller only asks whether the name exists. An
      // unknown name returns false and leaves the colour untouched.
      if (colour) colour->Set(rgb[0], rgb[1], rgb[2]);
      return true;
    }
  }
  return false;
}

void PlotaraHost::DimeWindow(wxWindow* window) {
  if (!window) return;
  ++m_dimeCount;
  if (SchemeColumn(m_scheme) == 0) {
    // Null colours clear what an earlier dusk or night call set, so a window goes back to its
    // normal look in daylight.
    ApplyScheme(window, wxNullColour, wxNullColour);  // the toolkit's own colours
  } else {
    wxColour bg, fg;
    GetGlobalColor("DILG0", &bg);
    GetGlobalColor("DILG3", &fg);
    ApplyScheme(window, bg, fg);
  }
  window->Refresh();
}

// --- toolbar ----------------------------------------------------------------

int PlotaraHost::InsertTool(plotara_plugin* plugin, const wxString& label, const wxBitmap* bitmap,
                            wxItemKind kind, const wxString& shortHelp, const wxString& longHelp,
                            int position) {
  if (!plugin) return -1;
  // During Init the capability word is not known yet; the tool is kept only
  // if the word asks for it.
  if (plugin != m_initialising) {
    const PlotaraLoadedPlugin* loaded = FindPlugin(plugin);
    if (!loaded || !loaded->Wants(INSTALLS_TOOLBAR_TOOL)) return -1;
  }
  PlotaraTool tool;
  // Ids only count upwards and are not reused after a removal, so an old id cannot come to mean
  // another tool.
  tool.id = m_nextToolId++;
  tool.plugin = plugin;
  tool.label = label;
  tool.shortHelp = shortHelp;
  tool.longHelp = longHelp;
  tool.kind = (kind == wxITEM_CHECK || kind == wxITEM_RADIO) ? kind : wxITEM_NORMAL;
  if (bitmap && bitmap->IsOk()) tool.bitmap = *bitmap;
  m_tools.push_back(tool);
  AddToolToBar(tool, position);
  // wxWidgets shows toolbar changes only after Realize, so every change to the tools ends with it.
  if (m_toolbar) m_toolbar->Realize();
  return tool.id;
}

// Does nothing without a toolbar; CreateCanvas calls it again for each stored tool.
void PlotaraHost::AddToolToBar(const PlotaraTool& tool, int position) {
  if (!m_toolbar) return;
  wxBitmap bitmap = tool.bitmap;
  if (!bitmap.IsOk()) {
    // A plain grey square, so a tool without a usable picture can still be seen and clicked.
    wxImage blank(32, 32);
    blank.SetRGB(wxRect(0, 0, 32, 32), 200, 200, 200);
    bitmap = wxBitmap(blank);
  }
  const wxString help = tool.shortHelp.empty() ? tool.label : tool.shortHelp;
  // A position equal to the number of tools is valid and means the end. Negative or larger ones
  // are appended instead.
  if (position >= 0 && static_cast<size_t>(position) <= m_toolbar->GetToolsCount())
    m_toolbar->InsertTool(position, tool.id, tool.label, bitmap, wxNullBitmap, tool.kind, help,
                          tool.longHelp);
  else
    m_toolbar->AddTool(tool.id, tool.label, bitmap, wxNullBitmap, tool.kind, help, tool.longHelp);
}

void PlotaraHost::RemoveTools(const plotara_plugin* plugin) {
  for (auto it = m_tools.begin(); it != m_tools.end();) {
    if (it->plugin == plugin) {
      if (m_toolbar) m_toolbar->DeleteTool(it->id);
      // erase returns the next valid iterator; advancing the old one would be undefined.
      it = m_tools.erase(it);
    } else {
      ++it;
    }
  }
  if (m_toolbar) m_toolbar->Realize();
}

// Acts like a click: the event goes to the toolbar and rises to the frame, whose binding calls
// OnToolEvent. Returns false only for an unknown id.
bool PlotaraHost::PressTool(int id) {
  auto it = std::find_if(m_tools.begin(), m_tools.end(),
                         [id](const PlotaraTool& t) { return t.id == id; });
  if (it == m_tools.end()) return false;
  wxCommandEvent event(wxEVT_TOOL, id);
  if (m_toolbar && m_toolbar->FindById(id)) {
    if (it->kind == wxITEM_CHECK) {
      // ToggleTool sends no event, so the state is flipped first and then reported in the event,
      // as a real click does.
      m_toolbar->ToggleTool(id, !m_toolbar->GetToolState(id));
      event.SetInt(m_toolbar->GetToolState(id) ? 1 : 0);
    }
    event.SetEventObject(m_toolbar);
    m_toolbar->HandleWindowEvent(event);
  } else {
    // Without a toolbar there is nothing to send the event through, so the handler is called
    // directly and plug-ins can be driven with no window.
    OnToolEvent(event);
  }
  return true;
}

bool PlotaraHost::PressPluginTool(const PlotaraLoadedPlugin* plugin, size_t index) {
  if (!plugin) return false;
  size_t seen = 0;
  for (const PlotaraTool& tool : m_tools) {
    if (tool.plugin != plugin->plugin) continue;
    // Counts only this plug-in's tools: index 1 is its second tool, wherever others sit between.
    // Too large an index falls through to false.
    if (seen++ == index) return PressTool(tool.id);
  }
  return false;
}

void PlotaraHost::OnToolEvent(wxCommandEvent& event) {
  const int id = event.GetId();
  auto it = std::find_if(m_tools.begin(), m_tools.end(),
                         [id](const PlotaraTool& t) { return t.id == id; });
  if (it == m_tools.end()) {
    // Not one of the plug-ins' tools, so other handlers get their chance.
    event.Skip();
    return;
  }
  PlotaraLoadedPlugin* loaded = FindPlugin(it->plugin);
  if (loaded && loaded->Wants(WANTS_TOOLBAR_CALLBACK)) {
    // Counted before the callback, which may add or remove tools and so invalidate the iterator.
    ++it->presses;
    loaded->plugin->OnToolbarToolCallback(id);
  }
}

// --- cursor, refresh, messages ------------------------------------------------

void PlotaraHost::ReportCursor(double lat, double lon) {
  // A position that is not finite is dropped whole, and the last good one stays.
  if (!std::isfinite(lat) || !std::isfinite(lon)) return;
  m_hasCursor = true;
  m_cursorLat = std::clamp(lat, -90.0, 90.0);
  m_cursorLon = plotara::NormalizeLongitude(lon);
  for (size_t i = 0; i < m_plugins.size(); ++i)
    if (m_plugins[i]->Wants(WANTS_CURSOR_LATLON))
      m_plugins[i]->plugin->SetCursorLatLon(m_cursorLat, m_cursorLon);
}

// Counts every request, even one with a null window. The canvas goes through RefreshChart so that
// its OpenGL child is repainted too.
void PlotaraHost::RequestRefresh(wxWindow* window) {
  ++m_refreshCount;
  if (!window) return;
  if (m_canvas && window == m_canvas)
    m_canvas->RefreshChart();
  else
    window->Refresh();
}

void PlotaraHost::SendMessage(const wxString& id, const wxString& body) {
  // Logged before the depth check, so a message too deeply nested to be delivered still appears in
  // the list.
  m_messages.push_back({id, body});
  // The outermost message runs at depth 0 and up to eight may be nested; the ninth is recorded
  // only, which ends a loop of plug-ins answering each other.
  if (m_messageDepth >= kMaxMessageDepth) return;
  ++m_messageDepth;
  for (size_t i = 0; i < m_plugins.size(); ++i) {
    PlotaraLoadedPlugin* p = m_plugins[i].get();
    // The version test has to come before the static_cast below, which does no checking of its
    // own. The sender is not left out, so it receives its own message if it takes messages.
    if (!p->Wants(WANTS_PLUGIN_MESSAGING) || !p->ApiAtLeast(8)) continue;
    // Copied anew for every receiver, so one that alters the text does not change what the next
    // one reads.
    wxString idCopy = id, bodyCopy = body;  // receivers take them by reference
    static_cast<plotara_plugin_18*>(p->plugin)->SetPluginMessage(idCopy, bodyCopy);
  }
  --m_messageDepth;
}

bool PlotaraHost::AddLocaleCatalog(const wxString& catalog) {
  if (catalog.empty()) return false;
  // Each name is remembered once, but the catalogue is still passed to the translations object on
  // every call.
  if (m_catalogs.Index(catalog) == wxNOT_FOUND) m_catalogs.Add(catalog);
  // wxWidgets takes ownership of the new object. One already installed is kept, along with its
  // catalogues.
  if (!wxTranslations::Get()) wxTranslations::Set(new wxTranslations);
  return wxTranslations::Get()->AddCatalog(catalog);
}

// Compares by address and returns null for a plug-in that is not in the list, which callers must
// test.
PlotaraLoadedPlugin* PlotaraHost::FindPlugin(const plotara_plugin* plugin) const {
  for (const auto& p : m_plugins)
    if (p->plugin == plugin) return p.get();
  return nullptr;
}

}  // namespace zonalis
