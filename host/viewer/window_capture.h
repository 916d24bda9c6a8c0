// Pictures of top-level windows for --snapshot-window.
#ifndef ZONALIS_VIEWER_WINDOW_CAPTURE_H
#define ZONALIS_VIEWER_WINDOW_CAPTURE_H

#include <wx/image.h>
#include <wx/window.h>

namespace zonalis {

// The window as the screen shows it; an invalid image when the
// window is hidden or cannot be read back.
wxImage CaptureWindow(wxWindow* window);

}  // namespace zonalis

#endif  // ZONALIS_VIEWER_WINDOW_CAPTURE_H
