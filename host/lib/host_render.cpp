// Drawing a frame: the chart (sea and graticule), the plug-ins' overlays and
// the chart bar, on a memory drawing context or with OpenGL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "chart_canvas.h"
#include "mercator.h"
#include "plotara_host.h"

namespace {

// Graticule steps in degrees, finest first; the first one at least
// kMinGridPixels apart on screen is drawn.
const double kGridSteps[] = {1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 15.0 / 60, 0.5, 1, 2,
                             5,        10,       15,       20,        30,        45,  90};
constexpr double kMinGridPixels = 90;

wxString FormatAngle(double value, char positive, char negative) {
  const double a = std::fabs(value);
  int degrees = static_cast<int>(std::floor(a + 1e-9));
  int minutes = static_cast<int>(std::lround((a - degrees) * 60));
  if (minutes == 60) {
    ++degrees;
    minutes = 0;
  }
  const bool zero = degrees == 0 && minutes == 0;
  const wxString hemisphere = zero ? wxString() : wxString(value > 0 ? positive : negative);
  if (minutes == 0) return wxString::Format(wxT("%d\u00B0%s"), degrees, hemisphere);
  return wxString::Format(wxT("%d\u00B0%02d'%s"), degrees, minutes, hemisphere);
}

wxString FormatLongitude(double lon) {
  const double n = plotara::NormalizeLongitude(lon);
  if (std::fabs(std::fabs(n) - 180) < 1e-9) return wxT("180\u00B0");
  return FormatAngle(n, 'E', 'W');
}

}  // namespace

wxColour PlotaraSeaColour() { return wxColour(170, 211, 223); }
wxColour PlotaraGraticuleColour() { return wxColour(110, 140, 160); }
wxColour PlotaraRouteColour() { return wxColour(200, 0, 120); }

namespace {

// The route as pixel polylines: each leg follows the great circle in steps
// of at most a degree of arc, and a line is broken where a step would jump
// across the whole chart (the view shows the other copy of the longitude).
std::vector<std::vector<wxPoint>> RoutePolylines(const std::vector<PlotaraWaypoint>& route,
                                                 const PlugIn_ViewPort& vp) {
  std::vector<std::vector<wxPoint>> lines;
  const double pixelsPerDegree =
      vp.viewScalePpm * plotara::kEarthRadiusMetres / plotara::kDegreesPerRadian;
  const double halfWorld = 180 * pixelsPerDegree;
  auto unit = [](const PlotaraWaypoint& p, double v[3]) {
    const double phi = p.lat / plotara::kDegreesPerRadian,
                 lambda = p.lon / plotara::kDegreesPerRadian;
    v[0] = std::cos(phi) * std::cos(lambda);
    v[1] = std::cos(phi) * std::sin(lambda);
    v[2] = std::sin(phi);
  };
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    double a[3], b[3];
    unit(route[i], a);
    unit(route[i + 1], b);
    const double dot = std::max(-1.0, std::min(1.0, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]));
    const double angle = std::acos(dot);
    const int steps = std::max(1, static_cast<int>(std::ceil(angle * plotara::kDegreesPerRadian)));
    std::vector<wxPoint> line;
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      // Spherical interpolation; antipodal ends have no single great circle
      // and are drawn through the straight average instead.
      double wa = 1 - t, wb = t;
      if (std::sin(angle) > 1e-9) {
        wa = std::sin((1 - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
      }
      const double x = wa * a[0] + wb * b[0], y = wa * a[1] + wb * b[1], z = wa * a[2] + wb * b[2];
      const double lat = std::atan2(z, std::hypot(x, y)) * plotara::kDegreesPerRadian;
      const double lon = std::atan2(y, x) * plotara::kDegreesPerRadian;
      const wxPoint p = plotara::PixelFromLatLon(vp, lat, lon);
      if (!line.empty() && std::abs(p.x - line.back().x) > halfWorld) {
        if (line.size() > 1) lines.push_back(line);
        line.clear();
      }
      line.push_back(p);
    }
    if (line.size() > 1) lines.push_back(line);
  }
  return lines;
}

constexpr int kRouteWidth = 3;
constexpr int kWaypointRadius = 5;

}  // namespace

void PlotaraHost::DrawRoute(wxDC* dc, const PlugIn_ViewPort& vp) const {
  if (m_route.empty()) return;
  const wxColour colour = PlotaraRouteColour();
  const auto lines = RoutePolylines(m_route, vp);
  if (dc) {
    dc->SetPen(wxPen(colour, kRouteWidth));
    for (const auto& line : lines) dc->DrawLines(static_cast<int>(line.size()), line.data());
    dc->SetBrush(*wxWHITE_BRUSH);
    dc->SetPen(wxPen(colour, 2));
    for (const PlotaraWaypoint& w : m_route) {
      const wxPoint p = plotara::PixelFromLatLon(vp, w.lat, w.lon);
      dc->DrawCircle(p, kWaypointRadius);
    }
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glLineWidth(kRouteWidth);
  glColor3ub(colour.Red(), colour.Green(), colour.Blue());
  for (const auto& line : lines) {
    glBegin(GL_LINE_STRIP);
    for (const wxPoint& p : line) glVertex2d(p.x, p.y);
    glEnd();
  }
  glLineWidth(2);
  for (const PlotaraWaypoint& w : m_route) {
    const wxPoint p = plotara::PixelFromLatLon(vp, w.lat, w.lon);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) {
        glColor3ub(255, 255, 255);
        glBegin(GL_POLYGON);
      } else {
        glColor3ub(colour.Red(), colour.Green(), colour.Blue());
        glBegin(GL_LINE_LOOP);
      }
      for (int k = 0; k < 16; ++k)
        glVertex2d(p.x + kWaypointRadius * std::cos(k * M_PI / 8),
                   p.y + kWaypointRadius * std::sin(k * M_PI / 8));
      glEnd();
    }
  }
  glPopAttrib();
}

void PlotaraHost::DrawChart(wxDC& dc, const PlugIn_ViewPort& vp) const {
  const int w = vp.canvasWidth, h = vp.canvasHeight;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(PlotaraSeaColour()));
  dc.DrawRectangle(0, 0, w, h);

  const double pixelsPerDegree =
      vp.viewScalePpm * plotara::kEarthRadiusMetres / plotara::kDegreesPerRadian;
  double step = kGridSteps[sizeof(kGridSteps) / sizeof(kGridSteps[0]) - 1];
  for (double s : kGridSteps) {
    if (s * pixelsPerDegree >= kMinGridPixels) {
      step = s;
      break;
    }
  }
  const wxColour grid = PlotaraGraticuleColour();
  dc.SetPen(wxPen(grid, 1));
  dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
  dc.SetTextForeground(wxColour(40, 60, 80));
  dc.SetBackgroundMode(wxTRANSPARENT);

  const int firstLon = static_cast<int>(std::ceil(vp.lonMin / step));
  const int lastLon = static_cast<int>(std::floor(vp.lonMax / step));
  for (int i = firstLon; i <= lastLon && i - firstLon < 2000; ++i) {
    const double lon = i * step;
    const int x = static_cast<int>(std::lround(w / 2.0 + (lon - vp.centreLon) * pixelsPerDegree));
    dc.DrawLine(x, 0, x, h);
    dc.DrawText(FormatLongitude(lon), x + 3, 2);
  }
  const double south = std::max(vp.latMin, -plotara::kMaxCentreLatitude);
  const double north = std::min(vp.latMax, plotara::kMaxCentreLatitude);
  const int firstLat = static_cast<int>(std::ceil(south / step));
  const int lastLat = static_cast<int>(std::floor(north / step));
  for (int i = firstLat; i <= lastLat && i - firstLat < 2000; ++i) {
    const double lat = i * step;
    const int y = plotara::PixelFromLatLon(vp, lat, vp.centreLon).y;
    dc.DrawLine(0, y, w, y);
    const wxString label = FormatAngle(lat, 'N', 'S');
    dc.DrawText(label, 3, y - dc.GetCharHeight() - 1);
  }
}

void PlotaraHost::DrawChartbar(wxDC& dc, const PlugIn_ViewPort& vp) const {
  if (m_chartbarHeight <= 0) return;
  const int top = vp.canvasHeight - m_chartbarHeight;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(225, 225, 225)));
  dc.DrawRectangle(0, top, vp.canvasWidth, m_chartbarHeight);
  dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
  dc.SetTextForeground(wxColour(30, 30, 30));
  wxString text = wxString::Format("zoom %.2f   1:%.0f", GetZoom(), vp.chartScale);
  if (m_hasCursor)
    text = FormatAngle(m_cursorLat, 'N', 'S') + wxT("  ") + FormatLongitude(m_cursorLon) +
           wxT("   ") + text;
  dc.DrawText(text, 6, top + (m_chartbarHeight - dc.GetCharHeight()) / 2);
}

void PlotaraHost::NotifyViewPort(PlugIn_ViewPort& vp) {
  for (size_t i = 0; i < m_plugins.size(); ++i) {
    if (!m_plugins[i]->Wants(WANTS_ONPAINT_VIEWPORT)) continue;
    PlugIn_ViewPort copy = vp;
    m_plugins[i]->plugin->SetCurrentViewPort(copy);
  }
}

void PlotaraHost::DrawOverlaysDC(wxDC& dc, PlugIn_ViewPort& vp) {
  for (size_t i = 0; i < m_plugins.size(); ++i) {
    PlotaraLoadedPlugin* p = m_plugins[i].get();
    if (!p->Wants(WANTS_OVERLAY_CALLBACK)) continue;
    PlugIn_ViewPort copy = vp;  // a plug-in may scribble on its copy
    if (p->ApiAtLeast(6)) {
      static_cast<plotara_plugin_16*>(p->plugin)->RenderOverlay(dc, &copy);
    } else if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc)) {
      p->plugin->RenderOverlay(memory, &copy);
    }
  }
}

wxImage PlotaraHost::RenderFrame() {
  if (!m_canvas) return wxImage();
  if (m_mode == PlotaraRenderMode::OpenGL) {
    wxImage image;
    return DrawGL(true, &image) ? image : wxImage();
  }
  PlugIn_ViewPort vp = GetViewPort();
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  {
    wxMemoryDC dc(bitmap);
    ++m_frameCount;
    NotifyViewPort(vp);
    DrawChart(dc, vp);
    DrawOverlaysDC(dc, vp);
    DrawRoute(&dc, vp);
    DrawChartbar(dc, vp);
  }
  return bitmap.ConvertToImage();
}

void PlotaraHost::PaintCanvas(wxDC& dc) {
  PlugIn_ViewPort vp = GetViewPort();
  wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
  {
    wxMemoryDC memory(bitmap);
    ++m_frameCount;
    NotifyViewPort(vp);
    DrawChart(memory, vp);
    DrawOverlaysDC(memory, vp);
    DrawRoute(&memory, vp);
    DrawChartbar(memory, vp);
  }
  dc.DrawBitmap(bitmap, 0, 0);
}

void PlotaraHost::PaintGL() { DrawGL(false, nullptr); }

namespace {

// Mapping a window is asynchronous; on a loaded machine under Xvfb it can
// take a while, so waits are bounded by time rather than by rounds.
template <typename Done>
bool WaitFor(PlotaraHost* host, Done&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    host->ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

bool PlotaraHost::ShowFrame() {
  if (!m_frame) return false;
  if (!m_frame->IsShown()) m_frame->Show();
  WaitFor(this, [this] { return m_canvas->IsShownOnScreen(); });
  ProcessEvents();
  if (!m_sizedOnShow) {
    // The toolbar and menus take their real height only once shown.
    m_sizedOnShow = true;
    FitCanvasToRequest();
  }
  return m_canvas->IsShownOnScreen();
}

bool PlotaraHost::FitCanvasToRequest() {
  if (!m_frame || !m_canvas) return false;
  // On a loaded display the bars may settle after a correction, which then
  // falls short: correct again whenever the canvas has moved on to another
  // wrong size, until it holds the size asked for a few rounds running.
  wxSize corrected(-1, -1);
  int steady = 0;
  return WaitFor(this, [this, &corrected, &steady] {
    const wxSize have = m_canvas->GetClientSize();
    if (have == m_requestedSize) return ++steady >= 10;
    steady = 0;
    if (have != corrected) {
      m_frame->SetClientSize(m_frame->GetClientSize() + (m_requestedSize - have));
      corrected = have;
    }
    return false;
  });
}

bool PlotaraHost::EnsureShown() {
  if (!ShowFrame()) return false;
  wxGLCanvas* gl = m_canvas->GetGLCanvas();
  return gl && WaitFor(this, [gl] { return gl->IsShownOnScreen(); });
}

namespace {

// Draws an image with its top-left corner at window pixel (x, y from the top).
void DrawImageGL(const wxImage& image, int x, int yTop, int windowHeight) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelZoom(1.0f, -1.0f);
  glWindowPos2i(x, windowHeight - yTop);
  glDrawPixels(image.GetWidth(), image.GetHeight(), GL_RGB, GL_UNSIGNED_BYTE, image.GetData());
  glPixelZoom(1.0f, 1.0f);
}

// A colour and depth-stencil framebuffer, bound while it lives.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  ~OffscreenTarget() {
    if (!m_fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, m_buffers);
    glDeleteFramebuffers(1, &m_fbo);
  }

  bool Create(int w, int h) {
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(2, m_buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_buffers[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

 private:
  GLuint m_fbo = 0;
  GLuint m_buffers[2] = {0, 0};
};

}  // namespace

bool PlotaraHost::DrawGL(bool readBack, wxImage* out) {
  if (!m_canvas || !m_canvas->GetGLCanvas()) return false;
  if (readBack && !EnsureShown()) return false;
  if (!m_canvas->MakeCurrent()) return false;
  PlugIn_ViewPort vp = GetViewPort();
  const int w = vp.canvasWidth, h = vp.canvasHeight;
  ++m_frameCount;
  NotifyViewPort(vp);

  // A frame that is read back is drawn into a framebuffer object of exactly
  // the view's size: the window's own drawable follows a resize only some
  // time after the toolkit reports the new size.
  OffscreenTarget offscreen;
  if (readBack && !offscreen.Create(w, h)) return false;

  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);  // pixel coordinates, y down, as on a drawing context
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // The chart is drawn with the same code as in drawing-context mode, so
  // both modes show the same picture under the overlays.
  {
    wxBitmap chart(w, h, 24);
    {
      wxMemoryDC dc(chart);
      DrawChart(dc, vp);
    }
    DrawImageGL(chart.ConvertToImage(), 0, 0, h);
  }

  for (size_t i = 0; i < m_plugins.size(); ++i) {
    PlotaraLoadedPlugin* p = m_plugins[i].get();
    if (!p->Wants(WANTS_OPENGL_OVERLAY_CALLBACK) || !p->ApiAtLeast(7)) continue;
    PlugIn_ViewPort copy = vp;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    static_cast<plotara_plugin_17*>(p->plugin)->RenderGLOverlay(m_canvas->GetGLContext(), &copy);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }

  DrawRoute(nullptr, vp);

  if (m_chartbarHeight > 0) {
    wxBitmap bar(w, m_chartbarHeight, 24);
    {
      wxMemoryDC dc(bar);
      PlugIn_ViewPort barView = vp;
      barView.canvasHeight = m_chartbarHeight;
      DrawChartbar(dc, barView);
    }
    DrawImageGL(bar.ConvertToImage(), 0, h - m_chartbarHeight, h);
  }
  glFinish();

  if (readBack && out) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    wxImage image(w, h, false);
    unsigned char* dst = image.GetData();
    const size_t row = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y)  // OpenGL rows run bottom up
      std::memcpy(dst + row * y, pixels.data() + row * (h - 1 - y), row);
    *out = image;
    return true;
  }
  m_canvas->GetGLCanvas()->SwapBuffers();
  return true;
}
