// One redraw: colour maps first, then per data type its isobars, numbers and
// arrows, then the wind atlas and the cyclone tracks on top.
#include <wx/brush.h>
#include <wx/pen.h>

#include <cmath>

#include "data/overlay_engine.h"
#include "render/gl_headers.h"
#include "ui/display_settings.h"
#include "ui/main_dialog.h"

namespace {

// The main dialog's check box of each data type, in data-type order.
wxCheckBox* ZonalisDialogBase::*const kTypeCheckBoxes[DATA_TYPE_COUNT] = {
    &ZonalisDialogBase::m_showWind,           &ZonalisDialogBase::m_showCurrent,
    &ZonalisDialogBase::m_showPressure,       &ZonalisDialogBase::m_showSeaTemperature,
    &ZonalisDialogBase::m_showAirTemperature, &ZonalisDialogBase::m_showCloudCover,
    &ZonalisDialogBase::m_showPrecipitation,  &ZonalisDialogBase::m_showRelHumidity,
    &ZonalisDialogBase::m_showSeaDepth,
};

bool IsTicked(const wxCheckBox* box) { return box && box->IsChecked(); }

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

void SetGLLineState() {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void SetContextPen(wxDC* dc, const wxColour& colour, double width) {
  const int penWidth = ContextCoordinate(width);
  dc->SetPen(wxPen(colour, penWidth < 0 ? 0 : penWidth, wxPENSTYLE_SOLID));
  dc->SetBrush(*wxTRANSPARENT_BRUSH);
}

void SetGLColour(const wxColour& colour, int opacity, double width) {
  const int alpha = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
  glColor4ub(colour.Red(), colour.Green(), colour.Blue(), static_cast<GLubyte>(alpha));
  glLineWidth(static_cast<float>(width));
}

}  // namespace

bool ZonalisOverlayEngine::IsDataTypeShown(int type) const {
  if (!IsValidDataType(type) || !m_dialog || !m_displaySettings) return false;
  return IsTicked(m_dialog->*kTypeCheckBoxes[type]) && (*m_displaySettings)[type].Enabled;
}

bool ZonalisOverlayEngine::Render(wxDC* dc, PlugIn_ViewPort* vp) {
  // A redraw can start inside this one (a progress dialog lets events
  // through) and stores its own context; put ours back when it returns, and
  // leave the caller's when we return, so every overlay reaches its frame.
  wxDC* const outerContext = m_dc;
  m_dc = dc;
  if (vp) {
    for (int type = 0; type < DATA_TYPE_COUNT; ++type)
      if (IsDataTypeShown(type)) DrawOverlayMap(type, vp);

    for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
      if (!IsDataTypeShown(type)) continue;
      RenderIsoBars(type, vp);
      DrawNumbers(type, vp);
      DrawDirectionArrows(type, vp);
    }

    if (m_dialog && IsTicked(m_dialog->m_showWind)) DrawWindAtlas(vp);
    if (m_dialog && IsTicked(m_dialog->m_showCyclones)) DrawCyclones(vp);
  }
  m_dc = outerContext;
  return true;
}

void ZonalisOverlayEngine::DrawOverlayLine(double x1, double y1, double x2, double y2,
                                           const wxColour& colour, int opacity, double width) {
  if (!AllFinite(x1, y1, x2) || !std::isfinite(y2)) return;
  if (m_dc) {
    SetContextPen(m_dc, colour, width);
    m_dc->DrawLine(ContextCoordinate(x1), ContextCoordinate(y1), ContextCoordinate(x2),
                   ContextCoordinate(y2));
  } else {
    SetGLColour(colour, opacity, width);
    DrawGLLine(x1, y1, x2, y2);
  }
}

void ZonalisOverlayEngine::DrawOverlayCircle(double x, double y, double radius,
                                             const wxColour& colour, int opacity, double width) {
  if (!AllFinite(x, y, radius)) return;
  if (m_dc) {
    SetContextPen(m_dc, colour, width);
    m_dc->DrawCircle(ContextCoordinate(x), ContextCoordinate(y), ContextCoordinate(radius));
  } else {
    SetGLColour(colour, opacity, width);
    DrawGLCircle(x, y, radius);
  }
}

void DrawGLLine(double x1, double y1, double x2, double y2) {
  SetGLLineState();
  glBegin(GL_LINES);
  glVertex2d(x1, y1);
  glVertex2d(x2, y2);
  glEnd();
}

void DrawGLCircle(double x, double y, double radius) {
  constexpr double kPi = 3.14159265358979323846;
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
