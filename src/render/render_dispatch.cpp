// One redraw: colour maps first, then per data type its isobars, numbers and
// arrows, then the wind atlas and the cyclone tracks on top.
#define GL_GLEXT_PROTOTYPES 1
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/overlay_engine.h"
#include "query/angles.h"
#include "render/geometry/track_polylines.h"
#include "render/gl_headers.h"
#include "settings/display_settings.h"
#include "settings/view_settings.h"

namespace zonalis {

namespace {

// Pixel coordinate for a drawing context: truncated toward zero, with
// non-finite and far-off values kept inside int (a cast would be undefined).
int ContextCoordinate(double v) {
  constexpr double kLimit = 1 << 24;
  if (std::isnan(v)) return 0;
  if (v > kLimit) return static_cast<int>(kLimit);
  if (v < -kLimit) return static_cast<int>(-kLimit);
  return static_cast<int>(v);
}

bool AllFinite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// The vertices of a circle as OpenGL draws it, edge by edge, the loop's
// closing edge last. The angle is accumulated, not multiplied out, so the
// vertex count is the one the repeated addition gives.
template <typename Edge>
void ForEachGLCircleEdge(double x, double y, double radius, Edge&& edge) {
  constexpr double kStep = kPi / 30;
  const double x0 = x + radius, y0 = y;
  double px = x0, py = y0;
  for (double a = kStep; a < 2 * kPi; a += kStep) {
    const double nx = x + radius * std::cos(a), ny = y + radius * std::sin(a);
    edge(px, py, nx, ny);
    px = nx;
    py = ny;
  }
  edge(px, py, x0, y0);
}

void SetGLLineState() {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void SetContextPen(wxDC* dc, const wxColour& colour, double width) {
  // An arrow field sets the same pen thousands of times a frame, and each
  // new pen costs the context a graphics pen of its own; reuse the last one
  // while it is still what the context holds.
  static wxPen last;
  const int penWidth = std::max(0, ContextCoordinate(width));
  if (!last.IsOk() || last.GetColour() != colour || last.GetWidth() != penWidth)
    last = wxPen(colour, penWidth, wxPENSTYLE_SOLID);
  if (!(dc->GetPen() == last)) dc->SetPen(last);
  if (!(dc->GetBrush() == *wxTRANSPARENT_BRUSH)) dc->SetBrush(*wxTRANSPARENT_BRUSH);
}

// Lines on a drawing context are hard-edged (smoothing is OpenGL's); the
// toolkit's contexts smooth by default, so switch it off for our strokes and
// give the host's setting back afterwards.
class HardEdges {
 public:
  explicit HardEdges(wxDC* dc) : m_gc(dc ? dc->GetGraphicsContext() : nullptr) {
    if (!m_gc) return;
    m_mode = m_gc->GetAntialiasMode();
    m_gc->SetAntialiasMode(wxANTIALIAS_NONE);
  }
  ~HardEdges() {
    if (m_gc) m_gc->SetAntialiasMode(m_mode);
  }
  HardEdges(const HardEdges&) = delete;
  HardEdges& operator=(const HardEdges&) = delete;
  wxGraphicsContext* Context() const { return m_gc; }

 private:
  wxGraphicsContext* m_gc;
  wxAntialiasMode m_mode = wxANTIALIAS_DEFAULT;
};

void SetGLColour(const wxColour& colour, int opacity, double width) {
  const int alpha = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
  glColor4ub(colour.Red(), colour.Green(), colour.Blue(), static_cast<GLubyte>(alpha));
  glLineWidth(static_cast<float>(width));
}

}  // namespace

bool ZonalisOverlayEngine::IsDataTypeShown(int type) const {
  if (!IsValidDataType(type) || !m_displaySettings) return false;
  const zonalis::ViewSettings& view = m_view.Current();
  return view.controls && view.ticked[type] && (*m_displaySettings)[type].Enabled;
}

bool ZonalisOverlayEngine::Render(wxDC* dc, PlugIn_ViewPort* vp) {
  // A redraw can start inside this one (a progress dialog lets events
  // through) and stores its own context; put ours back when it returns, and
  // leave the caller's when we return, so every overlay reaches its frame.
  wxDC* const outerContext = m_render.m_dc;
  m_render.m_dc = dc;
  if (vp) {
    // Maps whose colours reached the chart, for their legends.
    std::vector<int> mapped;
    for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
      if (!IsDataTypeShown(type)) continue;
      DrawOverlayMap(type, vp);
      const int slot = type == SEADEPTH_DATA ? 0 : m_selectedMonth;
      if (!m_render.m_dc && m_displaySettings && (*m_displaySettings)[type].OverlayMap &&
          IsValidMonth(slot) && m_render.m_overlayTextures[slot][type].textureName != 0 &&
          HasMapData(type, slot))
        mapped.push_back(type);
    }

    for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
      if (!IsDataTypeShown(type)) continue;
      RenderIsoBars(type, vp);
      DrawNumbers(type, vp);
      DrawDirectionArrows(type, vp);
    }

    if (m_view.Current().controls && m_view.Current().ticked[WIND_DATA]) DrawWindAtlas(vp);
    if (m_view.Current().controls && m_view.Current().cyclonesTicked) {
      DrawCyclones(vp);
      DrawCycloneMarkers(vp);
    }
    DrawColourLegends(mapped, vp);
  }
  m_render.m_dc = outerContext;
  return true;
}

void ZonalisOverlayEngine::DrawOverlayLine(double x1, double y1, double x2, double y2,
                                           const wxColour& colour, int opacity, double width) {
  if (!AllFinite(x1, y1, x2) || !std::isfinite(y2)) return;
  if (m_render.m_dc) {
    SetContextPen(m_render.m_dc, colour, width);
    HardEdges hard(m_render.m_dc);
    m_render.m_dc->DrawLine(ContextCoordinate(x1), ContextCoordinate(y1), ContextCoordinate(x2),
                            ContextCoordinate(y2));
  } else {
    SetGLColour(colour, opacity, width);
    DrawGLLine(x1, y1, x2, y2);
  }
}

void ZonalisOverlayEngine::DrawOverlayLines(const std::vector<OverlaySegment>& segments,
                                            const wxColour& colour, int opacity, double width) {
  if (segments.empty()) return;
  if (!m_render.m_dc) {
    // The state DrawGLLine sets once, then every line in one primitive.
    SetGLColour(colour, opacity, width);
    SetGLLineState();
    glBegin(GL_LINES);
    for (const OverlaySegment& s : segments) {
      if (!AllFinite(s.x1, s.y1, s.x2) || !std::isfinite(s.y2)) continue;
      glVertex2d(s.x1, s.y1);
      glVertex2d(s.x2, s.y2);
    }
    glEnd();
    return;
  }
  if (!m_render.m_dc->GetGraphicsContext()) {
    for (const OverlaySegment& s : segments)
      DrawOverlayLine(s.x1, s.y1, s.x2, s.y2, colour, opacity, width);
    return;
  }
  // One stroke for the lot: a context composites every stroke over its
  // bounds, which for thousands of short lines costs far more than the lines.
  std::vector<wxPoint2DDouble> begins, ends;
  begins.reserve(segments.size());
  ends.reserve(segments.size());
  for (const OverlaySegment& s : segments) {
    if (!AllFinite(s.x1, s.y1, s.x2) || !std::isfinite(s.y2)) continue;
    begins.emplace_back(ContextCoordinate(s.x1), ContextCoordinate(s.y1));
    ends.emplace_back(ContextCoordinate(s.x2), ContextCoordinate(s.y2));
  }
  SetContextPen(m_render.m_dc, colour, width);
  HardEdges hard(m_render.m_dc);
  hard.Context()->StrokeLines(begins.size(), begins.data(), ends.data());
}

void ZonalisOverlayEngine::DrawOverlayPolylines(const zonalis::PolylineSet& lines,
                                                const wxColour& colour, int opacity, double width) {
  if (lines.Count() == 0) return;
  const auto finite = [](const zonalis::PolylinePoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
  };
  if (!m_render.m_dc) {
    // Pieces as separate lines, as DrawOverlayLine gives them: a strip
    // would blend its joints once instead of twice.
    SetGLColour(colour, opacity, width);
    SetGLLineState();
    // Into a transparent layer: coverage gathers in alpha as it would over
    // the chart, so that laying the layer over gives the same blend.
    if (m_render.m_glLayerTarget)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_LINES);
    for (size_t i = 0; i < lines.Count(); ++i)
      for (size_t k = lines.Begin(i) + 1; k < lines.End(i); ++k) {
        const zonalis::PolylinePoint &a = lines.points[k - 1], &b = lines.points[k];
        if (!finite(a) || !finite(b)) continue;
        glVertex2d(a.x, a.y);
        glVertex2d(b.x, b.y);
      }
    glEnd();
    return;
  }
  wxGraphicsContext* gc = m_render.m_dc->GetGraphicsContext();
  if (!gc) {
    for (size_t i = 0; i < lines.Count(); ++i)
      for (size_t k = lines.Begin(i) + 1; k < lines.End(i); ++k) {
        const zonalis::PolylinePoint &a = lines.points[k - 1], &b = lines.points[k];
        DrawOverlayLine(a.x, a.y, b.x, b.y, colour, opacity, width);
      }
    return;
  }
  // Round joins cover what the round caps of separate pieces covered, with
  // a fraction of the stroker's work.
  SetContextPen(m_render.m_dc, colour, width);
  HardEdges hard(m_render.m_dc);
  wxGraphicsPath path = gc->CreatePath();
  for (size_t i = 0; i < lines.Count(); ++i) {
    bool open = false;
    for (size_t k = lines.Begin(i); k < lines.End(i); ++k) {
      const zonalis::PolylinePoint& p = lines.points[k];
      if (!finite(p)) {
        open = false;
        continue;
      }
      const double x = ContextCoordinate(p.x), y = ContextCoordinate(p.y);
      if (open) {
        path.AddLineToPoint(x, y);
      } else {
        path.MoveToPoint(x, y);
        open = true;
      }
    }
  }
  gc->StrokePath(path);
}

void ZonalisOverlayEngine::DrawOverlayCircle(double x, double y, double radius,
                                             const wxColour& colour, int opacity, double width) {
  if (!AllFinite(x, y, radius)) return;
  if (m_render.m_dc) {
    SetContextPen(m_render.m_dc, colour, width);
    HardEdges hard(m_render.m_dc);
    m_render.m_dc->DrawCircle(ContextCoordinate(x), ContextCoordinate(y),
                              ContextCoordinate(radius));
  } else {
    SetGLColour(colour, opacity, width);
    DrawGLCircle(x, y, radius);
  }
}

void ZonalisOverlayEngine::DrawOverlayCircles(const std::vector<OverlayCircle>& circles,
                                              const wxColour& colour, int opacity, double width) {
  if (circles.empty()) return;
  if (!m_render.m_dc) {
    // The loops' edges as separate lines in one primitive, in the loops'
    // order: the rasteriser smooths every edge of a loop on its own anyway,
    // so the pixels are the loops', without a draw call per circle.
    SetGLColour(colour, opacity, width);
    SetGLLineState();
    glBegin(GL_LINES);
    for (const OverlayCircle& c : circles) {
      if (!AllFinite(c.x, c.y, c.radius)) continue;
      ForEachGLCircleEdge(c.x, c.y, c.radius, [](double x1, double y1, double x2, double y2) {
        glVertex2d(x1, y1);
        glVertex2d(x2, y2);
      });
    }
    glEnd();
    return;
  }
  wxGraphicsContext* gc = m_render.m_dc->GetGraphicsContext();
  if (!gc) {
    for (const OverlayCircle& c : circles)
      DrawOverlayCircle(c.x, c.y, c.radius, colour, opacity, width);
    return;
  }
  SetContextPen(m_render.m_dc, colour, width);
  HardEdges hard(m_render.m_dc);
  wxGraphicsPath path = gc->CreatePath();
  for (const OverlayCircle& c : circles) {
    if (!AllFinite(c.x, c.y, c.radius)) continue;
    path.AddCircle(ContextCoordinate(c.x), ContextCoordinate(c.y), ContextCoordinate(c.radius));
  }
  gc->StrokePath(path);
}

void DrawGLLine(double x1, double y1, double x2, double y2) {
  SetGLLineState();
  glBegin(GL_LINES);
  glVertex2d(x1, y1);
  glVertex2d(x2, y2);
  glEnd();
}

void DrawGLCircle(double x, double y, double radius) {
  constexpr double kStep = kPi / 30;
  SetGLLineState();
  glBegin(GL_LINE_LOOP);
  // The angle is accumulated, not multiplied out, so the vertex count is the
  // one the repeated addition gives (the loop closes itself).
  double a = 0;
  do {
    glVertex2d(x + radius * std::cos(a), y + radius * std::sin(a));
    a += kStep;
  } while (a < 2 * kPi);
  glEnd();
}

}  // namespace zonalis
