// Placeholder: cyclone tracks.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort*) {}
void ZonalisOverlayEngine::DrawCycloneBasin(CycloneBasin, PlugIn_ViewPort*) {}
