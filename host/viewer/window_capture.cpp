#include "window_capture.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include "plotara_host.h"

namespace zonalis {

wxImage CaptureWindow(wxWindow* window) {
  if (!window || !window->IsShownOnScreen()) return wxImage();
  window->Raise();
  if (PlotaraHost* host = PlotaraHost::Current()) host->FinishPendingPaints();
  // The whole window, so a frame's menus and toolbar are in the picture.
  const wxRect rect = window->GetScreenRect();
  if (rect.width <= 0 || rect.height <= 0) return wxImage();
  wxBitmap bitmap(rect.width, rect.height, 24);
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxBLACK_BRUSH);
    memory.Clear();
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  return bitmap.ConvertToImage();
}

}  // namespace zonalis
