// Placeholder: direction arrows and barbs.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::DrawDirectionArrows(int, PlugIn_ViewPort*) {}
