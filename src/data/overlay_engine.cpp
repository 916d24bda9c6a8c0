// Placeholder: the loading sequence lands with the data loaders.
#include "data/overlay_engine.h"

ZonalisOverlayEngine::ZonalisOverlayEngine(ZonalisDialog* dialog) : m_dialog(dialog) {}
ZonalisOverlayEngine::~ZonalisOverlayEngine() = default;
void ZonalisOverlayEngine::OnWindFileOpened() {}
void ZonalisOverlayEngine::OnCurrentFileOpened() {}
void ZonalisOverlayEngine::OnScalarGridLoaded(int) {}
wxString DataDirectory() { return wxString(); }
