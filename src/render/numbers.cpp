// Placeholder: numbers overlay.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::DrawNumbers(int, PlugIn_ViewPort*) {}
void ZonalisOverlayEngine::DrawNumberLabel(int, int, const wxColour&, double) {}
wxImage& ZonalisOverlayEngine::GetNumberLabel(double) { return m_numberLabels[wxString()]; }
