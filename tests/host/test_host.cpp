// The minimal host: loader, capability gating, projection, message bus,
// rendering in both modes and scripted actions, driven through a small
// plug-in compiled into this test.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cmath>
#include <memory>

#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

// The capability word Load() uses by default. Tests clear bits from it, or pass another word, to
// see which calls the host then withholds.
constexpr int kAllServices = 0xC01F;
// Both render callbacks draw their marker at this position, and the frame tests look up its pixel
// again through GetCanvasPixLL, so drawing and checking share one projection.
constexpr double kRedLat = 10, kRedLon = 20;

// Counts every call the host makes and draws a marker at a known position.
class ProbePlugin : public plotara_plugin_19 {
 public:
  // CreateProbe receives nothing but the manager pointer, so the capability word travels through
  // this static. The constructor copies it, which keeps a later Load() from changing plug-ins that
  // already exist.
  static int s_nextCapabilities;

  explicit ProbePlugin(void* pmgr) : plotara_plugin_19(pmgr), m_capabilities(s_nextCapabilities) {}

  // Registers the tool whatever the capability word says, so a test can load a probe with 0 and
  // see the host drop its tool. The config object may be null when the host runs without a store,
  // hence the guard.
  int Init() override {
    ++inits;
    config = GetPlotaraConfigObject();
    if (config) config->Write("/Probe/Initialised", true);
    AddLocaleCatalog("plotara-probe");
    wxBitmap bitmap(16, 16);
    toolId =
        InsertPlugInTool("", &bitmap, &bitmap, wxITEM_NORMAL, "Probe", "", nullptr, -1, 0, this);
    return m_capabilities;
  }
  // Sends its farewell while the plug-in is still loaded, then gives up the dialog. Clearing the
  // pointer keeps later code from using a window that is on its way out.
  bool DeInit() override {
    ++deinits;
    SendPluginMessage("PROBE_BYE", "");
    if (dialog) dialog->Destroy();
    dialog = nullptr;
    return true;
  }
  // The count goes up before the showRed check, so it records calls from the host rather than
  // squares drawn. The 11-pixel rectangle starting at p - 5 reaches p + 5, which puts the
  // projected position in its middle.
  bool RenderOverlay(wxDC& dc, PlugIn_ViewPort* vp) override {
    ++dcRenders;
    wxPoint p;
    GetCanvasPixLL(vp, &p, kRedLat, kRedLon);
    if (!showRed) return true;
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(p.x - 5, p.y - 5, 11, 11);
    return true;
  }
  // Vertices are given in canvas pixels, so this relies on the host having set up a matching
  // projection. Edges at p - 5 and p + 6 span 11 pixels like the drawing-context square; green
  // instead of red tells a test which path painted the frame. This marker ignores showRed.
  bool RenderGLOverlay(wxGLContext*, PlugIn_ViewPort* vp) override {
    ++glRenders;
    wxPoint p;
    GetCanvasPixLL(vp, &p, kRedLat, kRedLon);
    glColor3ub(0, 255, 0);
    glBegin(GL_QUADS);
    glVertex2i(p.x - 5, p.y - 5);
    glVertex2i(p.x + 6, p.y - 5);
    glVertex2i(p.x + 6, p.y + 6);
    glVertex2i(p.x - 5, p.y + 6);
    glEnd();
    return true;
  }
  void SetCursorLatLon(double lat, double lon) override {
    ++cursors;
    lastLat = lat;
    lastLon = lon;
  }
  // The dialog is built on the first press and kept. Each press flips its visibility, so the first
  // shows it, the second hides it and the third shows the same window with its control states
  // intact.
  void OnToolbarToolCallback(int) override {
    ++presses;
    if (!dialog) BuildDialog();
    dialog->Show(!dialog->IsShown());
    RequestRefresh(GetPlotaraCanvasWindow());
  }
  // The id is recorded before any reply goes out, because a reply is delivered from inside this
  // call and re-enters it. PONG gets no answer, which ends a PING exchange, while ECHO answers
  // itself and leaves stopping to the host.
  void SetPluginMessage(wxString& id, wxString& body) override {
    received.Add(id);
    if (id == "PING") SendPluginMessage("PONG", body);
    if (id == "ECHO") SendPluginMessage("ECHO", body);  // a plug-in that never stops
  }

  // Builds one control for each situation the scripted actions must handle: enabled, disabled,
  // hidden, on an unselected page, and opening a modal question. The handlers store what they
  // receive in the probe's fields, so a test can tell a delivered event from a mere change of
  // state.
  void BuildDialog() {
    dialog = new wxDialog(GetPlotaraCanvasWindow(), wxID_ANY, "Probe Control");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The ampersand marks the keyboard mnemonic. Scripts name this box "Red square", so the label
    // lookup has to work without it.
    auto* red = new wxCheckBox(dialog, wxID_ANY, "&Red square");
    red->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { showRed = e.IsChecked(); });
    auto* off = new wxCheckBox(dialog, wxID_ANY, "Disabled box");
    off->Disable();
    auto* month = new wxChoice(dialog, wxID_ANY);
    month->Append("January");
    month->Append("July");
    month->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { chosen = e.GetString(); });
    auto* apply = new wxButton(dialog, wxID_ANY, "Apply");
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The modal box would normally wait for a person. The tests set the host's modal answer
      // first, and the value returned here shows which answer came back.
      answer = wxMessageBox("Really apply?", "Probe Question", wxYES_NO, dialog);
    });
    auto* hidden = new wxCheckBox(dialog, wxID_ANY, "Hidden row");
    hidden->Hide();
    auto* book = new wxNotebook(dialog, wxID_ANY, wxDefaultPosition, wxSize(200, 80));
    book->AddPage(new wxPanel(book), "General");
    auto* colours = new wxPanel(book);
    // Sits two levels below the dialog, on a page that is not selected at first. It exercises both
    // the search through nested windows and the rule about controls that are not shown.
    new wxCheckBox(colours, wxID_ANY, "Bold labels", wxPoint(4, 4));
    book->AddPage(colours, "Colours");
    // Bound after both pages are added, so no event raised while filling the notebook can reach
    // it. The field page therefore stays at -1 until a real page change.
    book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
               [this](wxBookCtrlEvent& e) { page = e.GetSelection(); });
    for (wxWindow* w : std::initializer_list<wxWindow*>{red, off, month, apply, hidden, book})
      sizer->Add(w, 0, wxALL, 2);
    dialog->SetSizerAndFit(sizer);
  }

  int m_capabilities;
  // Counters are public and start at zero for each instance, so a test reads the number of host
  // calls directly from the probe it loaded.
  int inits = 0, deinits = 0, dcRenders = 0, glRenders = 0, cursors = 0, presses = 0;
  // -1 stands for "nothing yet" in toolId and page, since 0 is a valid value for both.
  int toolId = -1, answer = 0, page = -1;
  double lastLat = 0, lastLon = 0;
  bool showRed = true;
  wxString chosen;
  wxArrayString received;
  wxConfigBase* config = nullptr;
  wxDialog* dialog = nullptr;
};

int ProbePlugin::s_nextCapabilities = kAllServices;
// Kept outside the probe because the object is gone by the time its destruction is checked. It is
// not reset between tests, so compare it with a value taken beforehand.
int g_destroyed = 0;

plotara_plugin* CreateProbe(void* pmgr) { return new ProbePlugin(pmgr); }
void DestroyProbe(plotara_plugin* p) {
  ++g_destroyed;
  delete p;
}

// Creates the base folder if needed, but not any subfolder contained in name. Files stay behind
// between runs, so a test that depends on a clean start must remove its own leftovers first.
wxString TempPath(const wxString& name) {
  const char* root = std::getenv("ZONALIS_TEST_TMP");
  wxString dir = wxString(root ? root : "/tmp") + "/host";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir + "/" + name;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own host and no
// loaded plug-ins. Statics such as g_destroyed carry over.
struct HostFixture : ::testing::Test {
  PlotaraHost host;
  // The static must be set before LoadPlugin, which constructs the probe through CreateProbe. The
  // returned pointer is borrowed: it dangles once the host unloads the plug-in. On failure the
  // test is marked as failed but continues, so callers get null and should assert on it.
  ProbePlugin* Load(int caps = kAllServices) {
    ProbePlugin::s_nextCapabilities = caps;
    wxString error;
    PlotaraLoadedPlugin* loaded = host.LoadPlugin(CreateProbe, DestroyProbe, &error);
    EXPECT_TRUE(loaded) << error;
    return loaded ? static_cast<ProbePlugin*>(loaded->plugin) : nullptr;
  }
  PlotaraLoadedPlugin* Loaded(ProbePlugin* p) { return host.FindPlugin(p); }
};

// Compares channel by channel with the limit included. With the default tolerance, (243, 12, 0)
// still counts as red and (242, 12, 0) does not.
bool Near(const wxColour& c, int r, int g, int b, int tolerance = 12) {
  return std::abs(c.Red() - r) <= tolerance && std::abs(c.Green() - g) <= tolerance &&
         std::abs(c.Blue() - b) <= tolerance;
}

// The point must lie inside the image, so callers choose positions that their view is known to
// cover.
wxColour PixelOf(const wxImage& image, wxPoint p) {
  return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

}  // namespace

TEST_F(HostFixture, CapabilityWordGatesEveryCallback) {
  host.CreateCanvas(wxSize(300, 200), PlotaraRenderMode::DrawingContext);
  ProbePlugin* all = Load(kAllServices);
  // A word of 0 asks for nothing. This probe still registers a tool in Init and has every
  // callback, so anything it receives comes from missing gating in the host.
  ProbePlugin* none = Load(0);
  ASSERT_TRUE(all && none);

  EXPECT_GE(all->toolId, 0);
  EXPECT_EQ(host.GetTools().size(), 1u) << "the tool of a plug-in that did not ask is dropped";
  EXPECT_FALSE(host.PressPluginTool(Loaded(none)));
  EXPECT_TRUE(host.PressPluginTool(Loaded(all)));
  EXPECT_EQ(all->presses, 1);

  // 190 degrees east is the same meridian as 190 - 360 = -170, the value the plug-in must see.
  host.ReportCursor(12.5, 190);
  EXPECT_EQ(all->cursors, 1);
  EXPECT_NEAR(all->lastLon, -170, 1e-9) << "cursor longitudes are brought into -180..180";
  EXPECT_EQ(none->cursors, 0);

  host.RenderFrame();
  EXPECT_EQ(all->dcRenders, 1);
  EXPECT_EQ(none->dcRenders, 0);

  SendPluginMessage("HELLO", "{}");
  // Index 0 means HELLO was the first message this probe received, so loading the two plug-ins
  // delivered nothing to it beforehand.
  EXPECT_EQ(all->received.Index("HELLO"), 0);
  EXPECT_TRUE(none->received.empty());

  // A plug-in may ask for drawing-context overlays only.
  ProbePlugin* dcOnly = Load(WANTS_OVERLAY_CALLBACK);
  host.RenderFrame();
  EXPECT_EQ(dcOnly->dcRenders, 1);
  EXPECT_EQ(dcOnly->cursors, 0);
}

TEST_F(HostFixture, LifecycleCallsInitDeInitAndDestroyOnce) {
  host.CreateCanvas(wxSize(200, 150), PlotaraRenderMode::DrawingContext);
  // Earlier tests have already raised the counter, so only the difference across this unload is
  // meaningful.
  const int destroyedBefore = g_destroyed;
  ProbePlugin* probe = Load();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->inits, 1);
  host.PressPluginTool(Loaded(probe));
  EXPECT_TRUE(probe->dialog && probe->dialog->IsShown());
  // The single request comes from the tool callback, which asks for a refresh after toggling the
  // dialog.
  EXPECT_EQ(host.GetRefreshCount(), 1);
  EXPECT_EQ(host.GetLocaleCatalogs().Index("plotara-probe"), 0);

  // From here on probe points to a deleted object. The remaining checks therefore look at the
  // global counter and the host's own records, not at the probe.
  EXPECT_TRUE(host.UnloadPlugin(Loaded(probe)));
  EXPECT_EQ(g_destroyed, destroyedBefore + 1);
  EXPECT_TRUE(host.GetTools().empty());
  EXPECT_TRUE(host.GetPlugins().empty());
  ASSERT_FALSE(host.GetMessages().empty());
  EXPECT_EQ(host.GetMessages().back().id, "PROBE_BYE") << "messages sent in DeInit still go out";
  EXPECT_FALSE(host.UnloadPlugin(nullptr));
}

TEST_F(HostFixture, LoaderReportsUnusableFiles) {
  wxString error;
  EXPECT_FALSE(host.LoadPlugin(TempPath("no-such-plugin.so"), &error));
  EXPECT_TRUE(error.Contains("no-such-plugin.so")) << error;

  const wxString junk = TempPath("junk_pi.so");
  // The temporary wxFFile closes at the end of this statement, so the text is on disk before the
  // loader opens the file.
  wxFFile(junk, "w").Write("not a library");
  error.clear();
  EXPECT_FALSE(host.LoadPlugin(junk, &error));
  EXPECT_TRUE(error.Contains("cannot load")) << error;

  // A real shared library that is no plug-in.
  error.clear();
  EXPECT_FALSE(host.LoadPlugin(ZONALIS_BINARY_DIR "/host/libplotara_host.so", &error));
  EXPECT_TRUE(error.Contains("create_pi")) << error;

  // The overload taking functions must refuse a null creator. The next check also confirms that
  // none of the failed loads left a plug-in registered.
  EXPECT_FALSE(host.LoadPlugin(nullptr, DestroyProbe, &error));
  EXPECT_TRUE(host.GetPlugins().empty());
}

TEST_F(HostFixture, ProjectionRoundTripsAndMatchesTheViewPort) {
  // The views cover a near-whole world, ordinary mid-latitudes, both sides of the antimeridian and
  // a tall window at a high latitude.
  struct View {
    double lat, lon, zoom;
    int w, h;
  } views[] = {{0, 0, 1, 400, 300},
               {55, -3, 6, 640, 480},
               {-40, 175, 3, 800, 600},
               {20, -179.5, 4, 500, 500},
               {80, 90, 2, 300, 700}};
  host.CreateCanvas(wxSize(100, 100), PlotaraRenderMode::DrawingContext);
  for (const View& v : views) {
    SCOPED_TRACE(wxString::Format("view %g,%g z%g", v.lat, v.lon, v.zoom).ToStdString());
    PlugIn_ViewPort vp =
        plotara::MakeViewPort(v.lat, v.lon, plotara::ScaleFromZoom(v.zoom), v.w, v.h);
    ASSERT_TRUE(vp.bValid);
    // Must hold across the antimeridian too. At 175 E and zoom 3 the world is 256 * 8 = 2048
    // pixels wide, so 800 pixels span about 140.6 degrees and the bounds run from roughly 104.7 to
    // 245.3 instead of wrapping to a negative maximum.
    EXPECT_LT(vp.lonMin, vp.lonMax);
    EXPECT_LT(vp.latMin, vp.latMax);
    EXPECT_EQ(vp.viewRectWidth, v.w);
    wxPoint centre;
    GetCanvasPixLL(&vp, &centre, v.lat, v.lon);
    EXPECT_EQ(centre, wxPoint(v.w / 2, v.h / 2));
    // The bounds are the corners' positions.
    wxPoint sw, ne;
    GetCanvasPixLL(&vp, &sw, vp.latMin, vp.lonMin);
    GetCanvasPixLL(&vp, &ne, vp.latMax, vp.lonMax);
    EXPECT_NEAR(sw.x, 0, 1);
    // Pixel rows count downwards, so the southern edge is at the full height and the northern edge
    // at 0. One pixel of slack absorbs rounding to whole pixels.
    EXPECT_NEAR(sw.y, v.h, 1);
    EXPECT_NEAR(ne.x, v.w, 1);
    EXPECT_NEAR(ne.y, 0, 1);
    for (wxPoint p : {wxPoint(0, 0), wxPoint(v.w - 1, v.h - 1), wxPoint(v.w / 3, v.h / 4)}) {
      double lat = 0, lon = 0;
      GetCanvasLLPix(&vp, p, &lat, &lon);
      EXPECT_GE(lon, vp.lonMin - 1e-9);
      EXPECT_LE(lon, vp.lonMax + 1e-9);
      wxPoint back;
      GetCanvasPixLL(&vp, &back, lat, lon);
      EXPECT_NEAR(back.x, p.x, 1);
      EXPECT_NEAR(back.y, p.y, 1);
      // The same place written as a longitude in -180..180 lands on the same pixel.
      GetCanvasPixLL(&vp, &back, lat, plotara::NormalizeLongitude(lon));
      EXPECT_NEAR(back.x, p.x, 1);
    }
  }
  // Across the antimeridian the bounds run past 180 and 179 W sits east of 179 E.
  host.SetView(0, 179, 5);
  PlugIn_ViewPort vp = host.GetViewPort();
  EXPECT_GT(vp.lonMax, 180);
  wxPoint east, west;
  GetCanvasPixLL(&vp, &east, 0, 179.5);
  GetCanvasPixLL(&vp, &west, 0, -179.5);
  EXPECT_GT(west.x, east.x);
  // Nonsense input gives a far-away pixel, never undefined behaviour.
  wxPoint far;
  GetCanvasPixLL(&vp, &far, NAN, 0);
  EXPECT_LT(far.y, -1000000);
  // Nothing is asserted about the result. The pole has no finite Mercator position and the
  // longitude is enormous, so the point is that the call returns at all.
  GetCanvasPixLL(&vp, &far, 90, 1e300);
}

TEST_F(HostFixture, ViewPortFollowsPanAndZoom) {
  host.CreateCanvas(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
  host.SetView(30, -40, 4);
  PlugIn_ViewPort vp = host.GetViewPort();
  EXPECT_EQ(vp.canvasWidth, 400);
  EXPECT_EQ(vp.canvasHeight, 300);
  EXPECT_NEAR(host.GetZoom(), 4, 1e-9);
  double lat = 0, lon = 0;
  // Remembers the place under an off-centre pixel. Zooming about that pixel must leave the place
  // where it was, which a zoom about the canvas centre would not.
  GetCanvasLLPix(&vp, wxPoint(300, 100), &lat, &lon);
  host.ZoomAt(2, wxPoint(300, 100));
  vp = host.GetViewPort();
  wxPoint fixed;
  GetCanvasPixLL(&vp, &fixed, lat, lon);
  EXPECT_NEAR(fixed.x, 300, 1);
  EXPECT_NEAR(fixed.y, 100, 1);
  // Positive x moves the chart right and negative y moves it up, so the remembered place goes from
  // (300, 100) to (350, 80).
  host.PanByPixels(50, -20);
  PlugIn_ViewPort panned = host.GetViewPort();
  GetCanvasPixLL(&panned, &fixed, lat, lon);
  EXPECT_NEAR(fixed.x, 350, 1);
  EXPECT_NEAR(fixed.y, 80, 1);
}

TEST_F(HostFixture, MessagesReachEveryPluginThatAskedIncludingReplies) {
  ProbePlugin* a = Load();
  ProbePlugin* b = Load();
  // Clears the messaging bit alone, so silence at this probe can be put down to that one missing
  // capability.
  ProbePlugin* deaf = Load(kAllServices & ~WANTS_PLUGIN_MESSAGING);
  // Drops anything logged while loading, so that the indexes below start at the PING.
  host.ClearMessages();
  SendPluginMessage("PING", "42");
  // PING, then each listener's PONG, each delivered to both listeners.
  ASSERT_EQ(host.GetMessages().size(), 3u);
  EXPECT_EQ(host.GetMessages()[0].id, "PING");
  EXPECT_EQ(host.GetMessages()[1].id, "PONG");
  EXPECT_EQ(host.GetMessages()[1].body, "42");
  for (ProbePlugin* p : {a, b}) {
    // Replies are delivered as they are sent, inside the PING's delivery.
    EXPECT_EQ(p->received.GetCount(), 3u);
    // Counts are compared rather than order: a PONG sent from inside the first listener's PING can
    // reach the second listener before the PING itself does.
    int pings = 0, pongs = 0;
    for (const wxString& id : p->received) (id == "PING" ? pings : pongs) += 1;
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(pongs, 2);
  }
  EXPECT_TRUE(deaf->received.empty());

  // Endless replies are cut off instead of overflowing the stack.
  host.ClearMessages();
  // Both listeners answer every ECHO they get, so nested levels double: 1 + 2 + 4 and so on. Ten
  // full levels would already make 1023 messages, beyond the upper bound, while the lower bound
  // shows that replies are still delivered before the cut-off.
  SendPluginMessage("ECHO", "");
  EXPECT_GT(host.GetMessages().size(), 2u);
  EXPECT_LT(host.GetMessages().size(), 1000u);
}

TEST_F(HostFixture, ConfigStoreAndSharedDataLocation) {
  const wxString path = TempPath("config/probe.conf");
  // Removes the file of an earlier run, so that the text checked below must have been written by
  // this one.
  wxRemoveFile(path);
  ASSERT_TRUE(host.SetConfigFile(path));
  ProbePlugin* probe = Load();
  ASSERT_TRUE(probe && probe->config);
  EXPECT_EQ(probe->config, GetPlotaraConfigObject());
  EXPECT_FALSE(host.SetConfigFile(TempPath("config/other.conf")))
      << "a loaded plug-in would be left holding a deleted store";
  // Dropping the store is refused for the same reason as replacing it. The next line confirms that
  // neither refusal disturbed the pointer plug-ins hold.
  EXPECT_FALSE(host.SetNoConfig());
  EXPECT_EQ(GetPlotaraConfigObject(), probe->config);
  host.UnloadAllPlugins();  // flushes the store
  wxString text;
  ASSERT_TRUE(wxFFile(path).ReadAll(&text));
  EXPECT_TRUE(text.Contains("[Probe]")) << text;
  EXPECT_TRUE(text.Contains("Initialised=1")) << text;
  // Allowed now because no plug-in is loaded any more. The probe loaded next runs the null branch
  // in Init.
  EXPECT_TRUE(host.SetNoConfig());
  EXPECT_EQ(GetPlotaraConfigObject(), nullptr);
  probe = Load();
  EXPECT_EQ(probe->config, nullptr);

  host.SetSharedDataLocation("/srv/charts");
  EXPECT_EQ(*GetpSharedDataLocation(), "/srv/charts/");
  // The separator is added only when missing: with or without it in the argument, the stored path
  // ends in exactly one slash.
  host.SetSharedDataLocation("/srv/charts/");
  EXPECT_EQ(*GetpSharedDataLocation(), "/srv/charts/");
  EXPECT_EQ(host.GetPluginDataDir("zonalis"), "/srv/charts/plugins/zonalis/data/");
}

TEST_F(HostFixture, ColoursAndChartbar) {
  wxColour background, text;
  ASSERT_TRUE(GetGlobalColor("DILG0", &background));
  ASSERT_TRUE(GetGlobalColor("DILG3", &text));
  EXPECT_GT(background.GetLuminance(), 0.8);
  EXPECT_LT(text.GetLuminance(), 0.2);
  // An unusual colour serves as a marker, so that any write to the output on a failed lookup shows
  // up.
  wxColour untouched(1, 2, 3);
  EXPECT_FALSE(GetGlobalColor("NO_SUCH", &untouched));
  EXPECT_EQ(untouched, wxColour(1, 2, 3));
  host.SetColorScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT);
  wxColour night;
  GetGlobalColor("DILG0", &night);
  EXPECT_LT(night.GetLuminance(), background.GetLuminance());
  DimeWindow(nullptr);
  EXPECT_EQ(host.GetDimeCount(), 0);
  wxDialog dialog(nullptr, wxID_ANY, "Dimmed");
  auto* child = new wxCheckBox(&dialog, wxID_ANY, "Child");
  DimeWindow(&dialog);
  EXPECT_EQ(host.GetDimeCount(), 1);
  // The night scheme was chosen before the dialog was dimmed, so the child must carry that
  // scheme's DILG0 and not the day colour.
  EXPECT_EQ(child->GetBackgroundColour(), night) << "the scheme reaches the children";

  host.SetChartbarHeight(20);
  EXPECT_EQ(GetChartbarHeight(), 20);
}

TEST_F(HostFixture, DrawingContextFrameHasChartAndOverlay) {
  host.CreateCanvas(wxSize(320, 240), PlotaraRenderMode::DrawingContext);
  // At zoom 4 a degree is 4096 / 360, about 11.4 pixels. The marker, 5 degrees east and north of
  // the centre (160, 120), falls near (217, 63), well inside the frame.
  host.SetView(5, 15, 4);
  ProbePlugin* probe = Load();
  const wxImage frame = host.RenderFrame();
  ASSERT_TRUE(frame.IsOk());
  ASSERT_EQ(frame.GetSize(), wxSize(320, 240));
  PlugIn_ViewPort vp = host.GetViewPort();
  wxPoint red;
  GetCanvasPixLL(&vp, &red, kRedLat, kRedLon);
  EXPECT_TRUE(Near(PixelOf(frame, red), 255, 0, 0));
  // Grid lines at 5 degree steps; (2.5 N, 7.5 E), in the Gulf of Guinea,
  // lies between them.
  wxPoint sea;
  GetCanvasPixLL(&vp, &sea, 2.5, 7.5);
  const wxColour seaColour = PlotaraSeaColour();
  EXPECT_TRUE(Near(PixelOf(frame, sea), seaColour.Red(), seaColour.Green(), seaColour.Blue(), 2));
  wxPoint meridian;
  // Latitude 7.5 is midway between the parallels at 5 and 10, so the sample meets only the
  // meridian at 10 E. The line gets a wider tolerance than the flat sea, which must match within
  // 2.
  GetCanvasPixLL(&vp, &meridian, 7.5, 10);
  const wxColour grid = PlotaraGraticuleColour();
  EXPECT_TRUE(Near(PixelOf(frame, meridian), grid.Red(), grid.Green(), grid.Blue(), 30));
  EXPECT_EQ(probe->dcRenders, 1);
  EXPECT_EQ(probe->glRenders, 0);
}

TEST_F(HostFixture, OpenGLFrameHasChartAndOverlay) {
  host.CreateCanvas(wxSize(320, 240), PlotaraRenderMode::OpenGL);
  // Stops the test here if the canvas ended up in another mode, since the OpenGL pixel and counter
  // checks would then say nothing useful.
  ASSERT_EQ(host.GetRenderMode(), PlotaraRenderMode::OpenGL) << "no OpenGL on this display";
  host.SetView(5, 15, 4);
  ProbePlugin* probe = Load();
  ProbePlugin* dcOnly = Load(WANTS_OVERLAY_CALLBACK);
  const wxImage frame = host.RenderFrame();
  ASSERT_TRUE(frame.IsOk());
  ASSERT_EQ(frame.GetSize(), wxSize(320, 240));
  EXPECT_EQ(dcOnly->glRenders, 0) << "OpenGL overlays only for plug-ins that asked";
  PlugIn_ViewPort vp = host.GetViewPort();
  wxPoint green, sea;
  GetCanvasPixLL(&vp, &green, kRedLat, kRedLon);
  GetCanvasPixLL(&vp, &sea, 2.5, 7.5);
  EXPECT_TRUE(Near(PixelOf(frame, green), 0, 255, 0));
  const wxColour seaColour = PlotaraSeaColour();
  EXPECT_TRUE(Near(PixelOf(frame, sea), seaColour.Red(), seaColour.Green(), seaColour.Blue(), 2));
  EXPECT_GE(probe->glRenders, 1);  // paints of the shown window draw too
  EXPECT_EQ(probe->dcRenders, 0);

  // Switching back keeps the canvas window the plug-ins hold.
  wxWindow* canvas = GetPlotaraCanvasWindow();
  ASSERT_TRUE(host.SetRenderMode(PlotaraRenderMode::DrawingContext));
  EXPECT_EQ(GetPlotaraCanvasWindow(), canvas);
  EXPECT_TRUE(host.RenderFrame().IsOk());
  EXPECT_GE(probe->dcRenders, 1);
}

TEST_F(HostFixture, ScriptedActionsSendTheEventsOfAClick) {
  host.CreateCanvas(wxSize(300, 200), PlotaraRenderMode::DrawingContext);
  // Has to be set before Apply is pressed, because the message box opens and is answered within
  // that action.
  host.SetModalAnswer(PlotaraModalAnswer::Yes);
  ProbePlugin* probe = Load();
  wxString error;
  ASSERT_TRUE(host.Act("tool", &error)) << error;
  ASSERT_TRUE(probe->dialog && probe->dialog->IsShown());

  // Setting a wxCheckBox from code sends no event by itself. That showRed changes proves the
  // action also delivered the event a click would have sent.
  EXPECT_TRUE(host.Act("untick:Red square", &error)) << error;
  EXPECT_FALSE(probe->showRed);
  EXPECT_TRUE(host.Act("tick:Red square", &error)) << error;
  EXPECT_TRUE(probe->showRed);
  EXPECT_TRUE(host.Act("choose:July", &error)) << error;
  EXPECT_EQ(probe->chosen, "July");
  EXPECT_TRUE(host.Act("page:Colours", &error)) << error;
  EXPECT_EQ(probe->page, 1);
  EXPECT_TRUE(host.Act("cursor:12.5,-30.25", &error)) << error;
  EXPECT_NEAR(probe->lastLon, -30.25, 1e-12);

  EXPECT_TRUE(host.Act("press:Apply", &error)) << error;
  EXPECT_EQ(probe->answer, wxYES);
  ASSERT_EQ(host.GetAnsweredDialogs().size(), 1u);
  EXPECT_EQ(host.GetAnsweredDialogs()[0].title, "Probe Question");
  EXPECT_TRUE(host.GetAnsweredDialogs()[0].message.Contains("Really apply?"));

  // Each error must name both the cause and the full action, so that a failing line in a script
  // can be found. Latitude 95 is a well-formed number but out of range, and is rejected with the
  // same hint as text that is no number.
  struct Bad {
    const char* action;
    const char* says;
  } bad[] = {{"tick:No such box", "No such box"}, {"tick:Disabled box", "disabled"},
             {"choose:Smarch", "Smarch"},         {"press:Nothing", "Nothing"},
             {"page:Missing", "Missing"},         {"cursor:north", "LAT,LON"},
             {"cursor:95,0", "LAT,LON"},          {"dance", "unknown action"}};
  for (const Bad& b : bad) {
    error.clear();
    EXPECT_FALSE(host.Act(b.action, &error)) << b.action;
    EXPECT_TRUE(error.Contains(b.says)) << error;
    EXPECT_TRUE(error.Contains(b.action)) << error;
  }
  // The new answer applies to the next dialog without reloading the plug-in or rebuilding its
  // window.
  host.SetModalAnswer(PlotaraModalAnswer::No);
  host.Act("press:Apply", &error);
  EXPECT_EQ(probe->answer, wxNO);
}

TEST_F(HostFixture, CanvasMouseDragPansWheelZoomsAndMotionReportsTheCursor) {
  host.CreateCanvas(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(host.ShowFrame());
  host.SetView(30, -40, 4);
  ProbePlugin* probe = Load();
  wxWindow* canvas = host.GetCanvas();
  // Hands the canvas a made-up mouse event, which is handled before the call returns. The button
  // state is passed in because a motion counts as a drag only while the button is down; a rotation
  // of 120 with a delta of 120 is one wheel notch.
  auto send = [canvas](wxEventType type, wxPoint at, bool leftDown, int wheel = 0) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(canvas);
    event.m_leftDown = leftDown;
    event.m_wheelRotation = wheel;
    event.m_wheelDelta = 120;
    canvas->HandleWindowEvent(event);
  };

  PlugIn_ViewPort vp = host.GetViewPort();
  double lat = 0, lon = 0;
  GetCanvasLLPix(&vp, wxPoint(100, 100), &lat, &lon);
  // With no button held, motion must report the position under the pointer and leave the view
  // alone. The expected values come from the same viewport, hence the tight tolerance.
  send(wxEVT_MOTION, wxPoint(100, 100), false);
  EXPECT_NEAR(probe->lastLat, lat, 1e-9);
  EXPECT_NEAR(probe->lastLon, lon, 1e-9);

  // Dragging by (50, 20) moves what was under the pointer along with it.
  send(wxEVT_LEFT_DOWN, wxPoint(100, 100), true);
  send(wxEVT_MOTION, wxPoint(150, 120), true);
  send(wxEVT_LEFT_UP, wxPoint(150, 120), false);
  vp = host.GetViewPort();
  wxPoint moved;
  GetCanvasPixLL(&vp, &moved, lat, lon);
  EXPECT_NEAR(moved.x, 150, 1);
  EXPECT_NEAR(moved.y, 120, 1);

  // The wheel zooms in about the pointer.
  const double zoom = host.GetZoom();
  // The dragged place is now under (150, 120), so zooming there must enlarge the chart without
  // moving that place.
  send(wxEVT_MOUSEWHEEL, wxPoint(150, 120), false, 120);
  EXPECT_GT(host.GetZoom(), zoom);
  vp = host.GetViewPort();
  GetCanvasPixLL(&vp, &moved, lat, lon);
  EXPECT_NEAR(moved.x, 150, 1);
  EXPECT_NEAR(moved.y, 120, 1);
}

TEST_F(HostFixture, ActingOnlyOnShownControlsRefusesWhatAPersonCannotReach) {
  host.CreateCanvas(wxSize(300, 200), PlotaraRenderMode::DrawingContext);
  ProbePlugin* probe = Load();
  wxString error;
  ASSERT_TRUE(host.Act("tool", &error)) << error;
  // By default code may drive controls a person cannot see.
  EXPECT_TRUE(host.Act("tick:Hidden row", &error)) << error;
  EXPECT_TRUE(host.Act("tick:Bold labels", &error)) << error;

  host.SetActOnShownOnly(true);
  // The rows depend on their order, as each acts on the state left by the one before. Choosing the
  // Colours page makes "Bold labels" reachable, the first "tool" hides the dialog with all its
  // controls, and the second brings it back.
  struct Case {
    const char* action;
    bool works;
  } cases[] = {
      {"tick:Hidden row", false},   // a row the dialog hides
      {"tick:Bold labels", false},  // on the notebook page not selected
      {"page:Colours", true},
      {"tick:Bold labels", true},
      {"tick:Red square", true},
      {"tool", true},  // closes the dialog
      {"tick:Red square", false},
      {"choose:July", false},
      {"press:Apply", false},
      {"page:General", false},
      {"tool", true},
      {"choose:July", true},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_EQ(host.Act(c.action, &error), c.works) << c.action << ": " << error;
    if (!c.works) {
      EXPECT_TRUE(error.Contains("not shown")) << error;
    }
  }
  EXPECT_EQ(probe->chosen, "July");
}

TEST_F(HostFixture, WorldFillsTheCanvasWidthWhenAsked) {
  host.CreateCanvas(wxSize(1024, 300), PlotaraRenderMode::DrawingContext);
  ASSERT_TRUE(host.ShowFrame());
  ASSERT_EQ(host.GetCanvasSize().x, 1024);
  host.SetView(10, 20, 0);
  EXPECT_NEAR(host.GetZoom(), 0, 1e-9) << "off by default: wide views stay possible";
  // The tolerance above would accept a tiny negative zoom, which prints as "-0.00". Comparing the
  // text rules that out.
  EXPECT_EQ(wxString::Format("%.2f", host.GetZoom()), "0.00");

  host.SetWorldFillsWidth(true);
  EXPECT_NEAR(host.GetZoom(), 2, 1e-9);  // 256 * 2^2 = 1024 pixels
  // At zoom 1.5 the world would be about 724 pixels wide, short of the 1024-pixel canvas, so the
  // request is raised to 2.
  host.SetView(10, 20, 1.5);
  EXPECT_NEAR(host.GetZoom(), 2, 1e-9);
  host.ZoomAt(0.5, wxPoint(512, 150));
  EXPECT_NEAR(host.GetZoom(), 2, 1e-9);
  PlugIn_ViewPort vp = host.GetViewPort();
  EXPECT_LE(vp.lonMax - vp.lonMin, 360 + 1e-6);
  // Starts above the limit and zooms out, checking that the minimum can be reached from a closer
  // view and not just held.
  host.SetView(10, 20, 3);
  host.ZoomAt(0.5, wxPoint(512, 150));
  EXPECT_NEAR(host.GetZoom(), 2, 1e-9);
}

TEST_F(HostFixture, ConfigFileThatCannotBeWrittenLeavesNothingBehind) {
  const wxString dir = TempPath("unwritable-config");
  // Clears what an earlier run left. The result is ignored because the folder may not exist yet.
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  ASSERT_TRUE(wxFileName::Mkdir(dir + "/a-folder", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  EXPECT_FALSE(host.SetConfigFile(dir + "/a-folder")) << "a folder is no configuration file";

  ASSERT_TRUE(host.SetConfigFile(dir + "/plotara.conf"));
  host.GetConfig()->Write("/Probe/Value", 42);
  ASSERT_TRUE(host.FlushConfig());
  wxFFile written(dir + "/plotara.conf");
  wxString text;
  ASSERT_TRUE(written.ReadAll(&text));
  EXPECT_TRUE(text.Contains("Value=42")) << text;
  written.Close();
  // Written through a private temporary file, yet with the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat((dir + "/plotara.conf").fn_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  // The file turns into a folder under the store's feet: every flush fails
  // and none leaves a temporary file beside it.
  ASSERT_TRUE(wxRemoveFile(dir + "/plotara.conf"));
  ASSERT_TRUE(wxFileName::Mkdir(dir + "/plotara.conf"));
  for (int i = 0; i < 3; ++i) {
    // The value differs on each round, so the store has an unsaved change to write every time and
    // the flush cannot succeed by having nothing to do.
    host.GetConfig()->Write("/Probe/Value", 43 + i);
    EXPECT_FALSE(host.FlushConfig());
  }
  wxArrayString left;
  // The tree now holds just two folders, one of them named plotara.conf. Since GetAllFiles lists
  // files and not folders, anything found is a leftover.
  wxDir::GetAllFiles(dir, &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS);
  // The message after << is evaluated only when the check fails, so left[0] is not touched while
  // the array is empty.
  EXPECT_TRUE(left.empty()) << left[0];
  ASSERT_TRUE(host.SetNoConfig());
}

}  // namespace zonalis
