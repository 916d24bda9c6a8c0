// Placeholder: wind atlas roses.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::DrawWindAtlas(PlugIn_ViewPort*) {}
