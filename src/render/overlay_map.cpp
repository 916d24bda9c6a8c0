// Placeholder: colour-overlay textures.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::DrawOverlayMap(int, PlugIn_ViewPort*) {}
