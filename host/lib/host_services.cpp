// The plain C services a plug-in imports, forwarded to the current host.
// Without a host they answer as a host with nothing set up would.
#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

// Asked afresh on each call rather than kept, so these services follow whichever host is current
// at that moment.
PlotaraHost* Host() { return PlotaraHost::Current(); }

// A null viewport stands for the host's own, and without a host a fixed one at zoom 0 takes its
// place, so both pixel conversions below have a view to work from.
PlugIn_ViewPort ViewPortOrCurrent(const PlugIn_ViewPort* vp) {
  if (vp) return *vp;
  return Host() ? Host()->GetViewPort()
                : plotara::MakeViewPort(0, 0, plotara::ScaleFromZoom(0), 1, 1);
}

}  // namespace

}  // namespace zonalis

extern "C" {

wxWindow* GetPlotaraCanvasWindow() {
  return zonalis::Host() ? zonalis::Host()->GetCanvas() : nullptr;
}

wxConfigBase* GetPlotaraConfigObject() {
  return zonalis::Host() ? zonalis::Host()->GetConfig() : nullptr;
}

wxString* GetpSharedDataLocation() {
  // Static, so the returned pointer stays valid. Each call overwrites the same string: a caller
  // that needs the text later copies it, and must not delete it.
  static wxString location;
  location = zonalis::Host() ? zonalis::Host()->GetSharedDataLocation() : wxString("./");
  return &location;
}

bool AddLocaleCatalog(wxString catalog) {
  return zonalis::Host() && zonalis::Host()->AddLocaleCatalog(catalog);
}

int InsertPlugInTool(wxString label, wxBitmap* bitmap, wxBitmap* /*bmpRollover*/, wxItemKind kind,
                     wxString shortHelp, wxString longHelp, wxObject* /*clientData*/, int position,
                     int /*toolSel*/, plotara_plugin* plugin) {
  // Tests for a host first, since there is nothing to insert into without one; the caller then
  // gets -1.
  if (!zonalis::Host()) return -1;
  return zonalis::Host()->InsertTool(plugin, label, bitmap, kind, shortHelp, longHelp, position);
}

void RequestRefresh(wxWindow* window) {
  if (zonalis::Host()) zonalis::Host()->RequestRefresh(window);
}

void DimeWindow(wxWindow* window) {
  if (zonalis::Host()) zonalis::Host()->DimeWindow(window);
}

void GetCanvasPixLL(PlugIn_ViewPort* vp, wxPoint* pp, double lat, double lon) {
  // With no place for the result, the call does nothing.
  if (!pp) return;
  *pp = zonalis::plotara::PixelFromLatLon(zonalis::ViewPortOrCurrent(vp), lat, lon);
}

void GetCanvasLLPix(PlugIn_ViewPort* vp, wxPoint p, double* plat, double* plon) {
  zonalis::plotara::LatLonFromPixel(zonalis::ViewPortOrCurrent(vp), p.x, p.y, plat, plon);
}

// Without a host the answer is false and the colour is left untouched.
bool GetGlobalColor(wxString name, wxColour* colour) {
  return zonalis::Host() && zonalis::Host()->GetGlobalColor(name, colour);
}

int GetChartbarHeight() { return zonalis::Host() ? zonalis::Host()->GetChartbarHeight() : 0; }

void SendPluginMessage(wxString messageId, wxString messageBody) {
  // Without a host the message is dropped, not queued.
  if (zonalis::Host()) zonalis::Host()->SendMessage(messageId, messageBody);
}

}  // extern "C"
