/*
 * Hosts the chart's drawing surface and turns raw mouse and key input into pan, zoom and cursor
 * calls on the host object. Painting takes one of two paths: without an OpenGL child the canvas
 * paints through a device context, and with one the child covers the canvas and calls the host's
 * OpenGL painter. Both windows send their input through the same handlers, so dragging works alike
 * in either mode. The view itself lives in the host; only the drag state is kept here.
 * UseOpenGL(true) must succeed before MakeCurrent can.
 */
#include "chart_canvas.h"

#include <wx/dcbuffer.h>

#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

class PlotaraGLView : public wxGLCanvas {
 public:
  PlotaraGLView(wxWindow* parent, const wxGLAttributes& attrs, PlotaraHost* host)
      : wxGLCanvas(parent, attrs, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
                   wxFULL_REPAINT_ON_RESIZE),
        m_host(host) {
    // The lambdas capture the host as a raw pointer, so the host must outlive this window.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);  // a paint handler must validate the area
      m_host->PaintGL();
    });
    // Swallowing the erase event keeps the toolkit from filling the background before each frame,
    // which would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  }

 private:
  PlotaraHost* m_host;
};

// Asks for depth and stencil planes first and falls back to a plain double-buffered format, so the
// result may lack both and may still be unsupported; UseOpenGL checks it again.
wxGLAttributes ChartGLAttributes() {
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).Stencil(8).EndList();
  if (!wxGLCanvas::IsDisplaySupported(attrs)) {
    attrs.Reset();
    attrs.PlatformDefaults().RGBA().DoubleBuffer().EndList();
  }
  return attrs;
}

}  // namespace

PlotaraChartCanvas::PlotaraChartCanvas(wxWindow* parent, PlotaraHost* host, const wxSize& size)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_host(host) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(size);
  Bind(wxEVT_PAINT, &PlotaraChartCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &PlotaraChartCanvas::OnSize, this);
  BindMouse(this);
}

PlotaraChartCanvas::~PlotaraChartCanvas() = default;

// Called for the canvas and again for each new OpenGL child, because mouse events go to the window
// under the pointer and the child covers the canvas.
void PlotaraChartCanvas::BindMouse(wxWindow* window) {
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    window->Bind(type, [this](wxMouseEvent& e) { OnMouse(e); });
  // wxWidgets requires a window that captures the mouse to handle losing it; the drag ends here
  // because no button-up may follow.
  window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
  window->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { OnKey(e); });
}

bool PlotaraChartCanvas::UseOpenGL(bool on) {
  if (!on) {
    if (m_gl) {
      m_gl->Destroy();
      m_gl = nullptr;
    }
    Refresh();
    return true;
  }
  if (m_gl) return true;
  const wxGLAttributes attrs = ChartGLAttributes();
  if (!wxGLCanvas::IsDisplaySupported(attrs)) return false;
  m_gl = new PlotaraGLView(this, attrs, m_host);
  m_gl->SetSize(GetClientSize());
  BindMouse(m_gl);
  // The context is made once and outlives the child, so turning OpenGL off and on again reuses it
  // with the new child.
  if (!m_context) {
    m_context = std::make_unique<wxGLContext>(m_gl);
    if (!m_context->IsOK()) {
      m_context.reset();
      m_gl->Destroy();
      m_gl = nullptr;
      return false;
    }
  }
  return true;
}

bool PlotaraChartCanvas::MakeCurrent() {
  if (!m_gl || !m_context) return false;
  if (!m_gl->IsShownOnScreen()) return false;
  return m_gl->SetCurrent(*m_context);
}

void PlotaraChartCanvas::RefreshChart() {
  Refresh(false);
  if (m_gl) m_gl->Refresh(false);
}

void PlotaraChartCanvas::OnPaint(wxPaintEvent&) {
  // The paint context is created even in OpenGL mode, since a paint handler must always validate
  // its area.
  wxAutoBufferedPaintDC dc(this);
  if (!m_gl) m_host->PaintCanvas(dc);
}

void PlotaraChartCanvas::OnSize(wxSizeEvent& event) {
  if (m_gl) m_gl->SetSize(GetClientSize());
  m_host->KeepViewScaleInRange();
  RefreshChart();
  event.Skip();
}

void PlotaraChartCanvas::OnMouse(wxMouseEvent& event) {
  const wxPoint pos = event.GetPosition();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    m_dragging = true;
    m_dragLast = pos;
    wxWindow* w = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (w && !w->HasCapture()) w->CaptureMouse();
  } else if (type == wxEVT_LEFT_UP) {
    m_dragging = false;
    wxWindow* w = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (w && w->HasCapture()) w->ReleaseMouse();
  } else if (type == wxEVT_MOTION) {
    // The button is tested as well as the flag, so a release that went unseen does not leave the
    // chart stuck to the pointer.
    if (m_dragging && event.LeftIsDown()) {
      m_host->PanByPixels(pos.x - m_dragLast.x, pos.y - m_dragLast.y);
      m_dragLast = pos;
    }
    const PlugIn_ViewPort vp = m_host->GetViewPort();
    double lat = 0, lon = 0;
    plotara::LatLonFromPixel(vp, pos.x, pos.y, &lat, &lon);
    m_host->ReportCursor(lat, lon);
  } else if (type == wxEVT_MOUSEWHEEL) {
    const int rotation = event.GetWheelRotation();
    // 1.25 and 0.8 are reciprocals: one notch in and one out restore the scale, unless a limit cut
    // one short.
    if (rotation != 0) m_host->ZoomAt(rotation > 0 ? 1.25 : 0.8, pos);
  }
  event.Skip();
}

void PlotaraChartCanvas::OnKey(wxKeyEvent& event) {
  // Arrows move the chart a quarter of the view; + and - zoom about the centre.
  const wxSize s = GetClientSize();
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
      // A positive step drags the chart right and so shows what lies to the west: on an 800 pixel
      // canvas the left arrow shifts it 200 pixels.
      m_host->PanByPixels(s.x / 4, 0);
      break;
    case WXK_RIGHT:
      m_host->PanByPixels(-s.x / 4, 0);
      break;
    case WXK_UP:
      m_host->PanByPixels(0, s.y / 4);
      break;
    case WXK_DOWN:
      m_host->PanByPixels(0, -s.y / 4);
      break;
    case '+':
    case '=':
    case WXK_NUMPAD_ADD:
      m_host->ZoomAt(2, wxPoint(s.x / 2, s.y / 2));
      break;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
      m_host->ZoomAt(0.5, wxPoint(s.x / 2, s.y / 2));
      break;
    default:
      event.Skip();
  }
}

}  // namespace zonalis
