// The chart canvas window: what plug-ins get from GetPlotaraCanvasWindow().
// In OpenGL mode a wxGLCanvas fills it as a child; switching modes only adds
// or removes that child, so windows parented on the canvas survive.
#ifndef PLOTARA_CHART_CANVAS_H
#define PLOTARA_CHART_CANVAS_H

#include <wx/glcanvas.h>
#include <wx/window.h>

#include <memory>

namespace zonalis {

class PlotaraHost;

class PlotaraChartCanvas : public wxWindow {
 public:
  PlotaraChartCanvas(wxWindow* parent, PlotaraHost* host, const wxSize& size);
  ~PlotaraChartCanvas() override;

  // Creates or removes the OpenGL child. False when OpenGL is unavailable.
  bool UseOpenGL(bool on);
  wxGLCanvas* GetGLCanvas() const { return m_gl; }
  wxGLContext* GetGLContext() const { return m_context.get(); }
  // Makes the context current on the OpenGL child.
  bool MakeCurrent();
  void RefreshChart();

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void BindMouse(wxWindow* window);

  PlotaraHost* m_host;
  wxGLCanvas* m_gl = nullptr;
  std::unique_ptr<wxGLContext> m_context;
  bool m_dragging = false;
  wxPoint m_dragLast;
};

}  // namespace zonalis

#endif  // PLOTARA_CHART_CANVAS_H
