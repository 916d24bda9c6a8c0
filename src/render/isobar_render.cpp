// Placeholder: isobar drawing.
#include "data/overlay_engine.h"

void ZonalisOverlayEngine::RenderIsoBars(int, PlugIn_ViewPort*) {}
