#include "window_capture.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

wxImage CaptureWindow(wxWindow* window) {
  if (!window || !window->IsShownOnScreen()) return wxImage();
  window->Raise();
  window->Update();
  const wxSize size = window->GetClientSize();
  if (size.x <= 0 || size.y <= 0) return wxImage();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxBLACK_BRUSH);
    memory.Clear();
    wxScreenDC screen;
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
  }
  return bitmap.ConvertToImage();
}
