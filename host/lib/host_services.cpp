// The plain C services a plug-in imports, forwarded to the current host.
// Without a host they answer as a host with nothing set up would.
#include "mercator.h"
#include "plotara_host.h"

namespace {

PlotaraHost* Host() { return PlotaraHost::Current(); }

PlugIn_ViewPort ViewPortOrCurrent(const PlugIn_ViewPort* vp) {
  if (vp) return *vp;
  return Host() ? Host()->GetViewPort()
                : plotara::MakeViewPort(0, 0, plotara::ScaleFromZoom(0), 1, 1);
}

}  // namespace

extern "C" {

wxWindow* GetPlotaraCanvasWindow() { return Host() ? Host()->GetCanvas() : nullptr; }

wxConfigBase* GetPlotaraConfigObject() { return Host() ? Host()->GetConfig() : nullptr; }

wxString* GetpSharedDataLocation() {
  static wxString location;
  location = Host() ? Host()->GetSharedDataLocation() : wxString("./");
  return &location;
}

bool AddLocaleCatalog(wxString catalog) { return Host() && Host()->AddLocaleCatalog(catalog); }

int InsertPlugInTool(wxString label, wxBitmap* bitmap, wxBitmap* /*bmpRollover*/, wxItemKind kind,
                     wxString shortHelp, wxString longHelp, wxObject* /*clientData*/, int position,
                     int /*toolSel*/, plotara_plugin* plugin) {
  if (!Host()) return -1;
  return Host()->InsertTool(plugin, label, bitmap, kind, shortHelp, longHelp, position);
}

void RequestRefresh(wxWindow* window) {
  if (Host()) Host()->RequestRefresh(window);
}

void DimeWindow(wxWindow* window) {
  if (Host()) Host()->DimeWindow(window);
}

void GetCanvasPixLL(PlugIn_ViewPort* vp, wxPoint* pp, double lat, double lon) {
  if (!pp) return;
  *pp = plotara::PixelFromLatLon(ViewPortOrCurrent(vp), lat, lon);
}

void GetCanvasLLPix(PlugIn_ViewPort* vp, wxPoint p, double* plat, double* plon) {
  plotara::LatLonFromPixel(ViewPortOrCurrent(vp), p.x, p.y, plat, plon);
}

bool GetGlobalColor(wxString name, wxColour* colour) {
  return Host() && Host()->GetGlobalColor(name, colour);
}

int GetChartbarHeight() { return Host() ? Host()->GetChartbarHeight() : 0; }

void SendPluginMessage(wxString messageId, wxString messageBody) {
  if (Host()) Host()->SendMessage(messageId, messageBody);
}

}  // extern "C"
