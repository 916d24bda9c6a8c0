// Placeholder: render dispatch and primitives.
#include "data/overlay_engine.h"

bool ZonalisOverlayEngine::Render(wxDC* dc, PlugIn_ViewPort*) {
  m_dc = dc;
  return true;
}
void ZonalisOverlayEngine::DrawOverlayLine(double, double, double, double, const wxColour&, int,
                                           double) {}
void ZonalisOverlayEngine::DrawOverlayCircle(double, double, double, const wxColour&, int, double) {
}
