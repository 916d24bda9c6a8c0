// The plug-in object: lifecycle, toolbar tool, render and cursor gating.
#include "zonalis_pi.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "engine/overlay_engine.h"
#include "settings/display_settings.h"
#include "ui/main_dialog.h"

// Connects the host to the dialog and the overlay engine. Init() loads the stored geometry and
// adds the toolbar tool, but the dialog and engine are built only when that tool is first pressed;
// until then the render calls decline and cursor reports are dropped. Once the engine exists it is
// published through g_engine, and the look-up that reads it is announced to other plug-ins.
// DeInit() withdraws the look-up before it deletes the dialog and the engine.
extern const unsigned char zonalis_icon_png[];
extern const std::size_t zonalis_icon_png_size;

namespace zonalis {

namespace {

const char* const kLongDescription = wxTRANSLATE(
    "Zonalis PlugIn for Plotara\n"
    "Provides overlay capabilities for history weather data.\n\n"
    "Supported ZONALIS file types include:\n"
    "- Average wind directions and speed\n"
    "- Percentage of gale and calm conditions\n"
    "- Average swell and seastate (not yet implemented)\n"
    "- ITCZ (doldrum) positions (not yet implemented)\n"
    "- Monthly average Sea Level pressure and Sea Temperature\n"
    "- Tropical Storm tracks.- Additional data.");

wxBitmap* LoadToolbarBitmap() {
  // The host may not have registered the PNG decoder; the image is useless
  // without it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(zonalis_icon_png, zonalis_icon_png_size);
  wxImage image(stream, wxBITMAP_TYPE_ANY);
  // A failed decode still yields a 32 by 32 bitmap, so the tool and GetPlugInBitmap() have an
  // object to use.
  if (!image.IsOk()) {
    wxLogMessage("zonalis_pi: " + wxString(_("cannot decode the toolbar image")));
    return new wxBitmap(32, 32);
  }
  return new wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

}  // namespace

}  // namespace zonalis

extern "C" plotara_plugin* create_pi(void* pmgr) { return new zonalis::zonalis_pi(pmgr); }

// Frees the object in the library that allocated it. The base destructor is virtual, so
// ~zonalis_pi() runs and deletes the bitmap.
extern "C" void destroy_pi(plotara_plugin* p) { delete p; }

namespace zonalis {

zonalis_pi::zonalis_pi(void* pmgr) : plotara_plugin_19(pmgr), m_pluginBitmap(LoadToolbarBitmap()) {}

zonalis_pi::~zonalis_pi() { delete m_pluginBitmap; }

int zonalis_pi::Init() {
  AddLocaleCatalog(ZONALIS_CATALOG);

  // These sizes and positions last only when there is no store, since LoadConfig() then returns
  // before reading.
  m_dialogPosX = 0;
  m_dialogPosY = 0;
  m_dialogSizeX = 200;
  m_dialogSizeY = 400;
  m_dialog = nullptr;
  m_engine = nullptr;

  m_config = GetPlotaraConfigObject();
  LoadConfig();

  m_parentWindow = GetPlotaraCanvasWindow();

  // The caption is translated at this call, so the catalogue has to be added first. The bitmap
  // passed here stays valid through DeInit(); the destructor deletes it.
  InsertPlugInTool(wxEmptyString, m_pluginBitmap, m_pluginBitmap, wxITEM_NORMAL, _("Zonalis"),
                   wxEmptyString, nullptr, -1, 0, this);

  return ZONALIS_CAPABILITIES;
}

bool zonalis_pi::DeInit() {
  // Told first, so that other plug-ins can let go of the look-up while the engine behind it still
  // exists.
  AnnounceDataProvider(nullptr);

  if (m_dialog) {
    // By default, closing a modeless wxDialog only hides it, hence the explicit delete.
    m_dialog->Close(false);
    delete m_dialog;
    m_dialog = nullptr;
  }
  if (m_engine) {
    // Other plug-ins reach the engine through g_engine: drop that first.
    g_engine = nullptr;
    delete m_engine;
  }
  m_engine = nullptr;
  g_engine = nullptr;
  return true;
}

int zonalis_pi::GetAPIVersionMajor() { return 1; }
int zonalis_pi::GetAPIVersionMinor() { return 9; }
int zonalis_pi::GetPlugInVersionMajor() { return ZONALIS_VERSION_MAJOR; }
int zonalis_pi::GetPlugInVersionMinor() { return ZONALIS_VERSION_MINOR; }
wxBitmap* zonalis_pi::GetPlugInBitmap() { return m_pluginBitmap; }
wxString zonalis_pi::GetCommonName() { return _("Zonalis"); }
wxString zonalis_pi::GetShortDescription() { return _("Zonalis PlugIn for Plotara"); }
wxString zonalis_pi::GetLongDescription() { return wxGetTranslation(kLongDescription); }
void zonalis_pi::SetDefaults() {}
int zonalis_pi::GetToolbarToolCount() { return 1; }

void zonalis_pi::ShowPreferencesDialog(wxWindow* parent) {
  wxDialog dialog(parent, wxID_ANY, _("Zonalis Preferences"), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE);
  dialog.Fit();
  if (dialog.ShowModal() == wxID_OK) SaveConfig();
}

bool zonalis_pi::RenderOverlay(wxDC& dc, PlugIn_ViewPort* vp) {
  // The engine is tested apart from the dialog because the dialog exists first, while the engine
  // is still loading.
  if (!m_dialog || !m_dialog->IsShown() || !m_engine) return false;
  m_engine->Render(&dc, vp);
  return true;
}

bool zonalis_pi::RenderGLOverlay(wxGLContext* /*context*/, PlugIn_ViewPort* vp) {
  if (!m_dialog || !m_dialog->IsShown() || !m_engine) return false;
  // The null DC is what sets this call apart from RenderOverlay(), which passes the host's DC.
  m_engine->Render(nullptr, vp);
  return true;
}

void zonalis_pi::SetCursorLatLon(double lat, double lon) {
  if (m_dialog) m_dialog->SetCursorLatLon(lat, lon);
}

void zonalis_pi::SetColorScheme(PI_ColorScheme /*cs*/) { DimeWindow(m_dialog); }

void zonalis_pi::OnToolbarToolCallback(int /*id*/) {
  if (!m_dialog) {
    // The dialog is stored before loading starts, the engine only after:
    // presses and redraws that arrive while loading find no engine.
    m_dialog = new ZonalisDialog(m_parentWindow, this);
    m_dialog->Move(wxPoint(m_dialogPosX, m_dialogPosY));

    ZonalisOverlayEngine* engine = new ZonalisOverlayEngine(m_dialog);
    m_engine = engine;
    g_engine = engine;
    m_dialog->SetEngineValues(engine);
    // Announced after g_engine is set, because a plug-in may call the look-up as soon as it has
    // the address.
    AnnounceDataProvider(DataProviderLookup);
    RequestRefresh(m_parentWindow);
  }
  // A wxDialog is created hidden, so one toggle serves both a new dialog and an existing one.
  m_dialog->Show(!m_dialog->IsShown());
}

bool zonalis_pi::LoadConfig() {
  if (!m_config) return false;
  m_config->SetPath(DIALOG_SETTINGS_GROUP);
  m_stored.ReadInt(m_config, "DialogSizeX", &m_dialogSizeX, 300);
  m_stored.ReadInt(m_config, "DialogSizeY", &m_dialogSizeY, 540);
  m_stored.ReadInt(m_config, "DialogPosX", &m_dialogPosX, 20);
  m_stored.ReadInt(m_config, "DialogPosY", &m_dialogPosY, 170);
  return true;
}

// Writes through the same m_stored that LoadConfig() read into, so both must use the same key
// names; renaming a key in one of them would separate the saved value from the one read.
bool zonalis_pi::SaveConfig() {
  if (!m_config) return false;
  m_config->SetPath(DIALOG_SETTINGS_GROUP);
  m_stored.WriteLong(m_config, "DialogSizeX", m_dialogSizeX);
  m_stored.WriteLong(m_config, "DialogSizeY", m_dialogSizeY);
  m_stored.WriteLong(m_config, "DialogPosX", m_dialogPosX);
  m_stored.WriteLong(m_config, "DialogPosY", m_dialogPosY);
  return true;
}

}  // namespace zonalis
