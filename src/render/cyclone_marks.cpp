// What tells the drawn storms apart: a dot where each track begins, its year
// when few are in view, and a key to the track colours.
#define GL_GLEXT_PROTOTYPES 1
#include <wx/brush.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/overlay_engine.h"
#include "query/units.h"
#include "render/geometry/cyclone_markers.h"
#include "render/gl_headers.h"
#include "settings/display_settings.h"
#include "settings/view_settings.h"

namespace zonalis {

namespace {

// In pixels. Marker placement gets this radius too, so the room reserved for a dot matches the dot
// drawn.
constexpr double kDotRadius = 3;
constexpr int kYearPointSize = 8;
constexpr int kKeyPointSize = 8;
constexpr double kKeyMargin = 8;
constexpr double kKeyPadding = 4;
constexpr double kSwatchWidth = 26;
constexpr double kSwatchHeight = 8;

// Cosine and sine pairs of a unit circle. Neither way of drawing adds a closing edge, so the rim
// has to end on its first point.
const std::vector<std::pair<double, double>>& DotRim() { return zonalis::TrackDotRim(); }

}  // namespace

// Draws through the device context when there is one, otherwise with OpenGL; colours are always
// opaque here.
void ZonalisOverlayEngine::DrawFilledDot(double x, double y, double radius,
                                         const wxColour& colour) {
  // Written as a negated comparison so that a NaN radius is refused as well.
  if (!std::isfinite(x) || !std::isfinite(y) || !(radius > 0)) return;
  if (m_render.m_dc) {
    m_render.m_dc->SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    m_render.m_dc->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    m_render.m_dc->DrawCircle(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                              static_cast<int>(std::lround(radius)));
    // Leaves no fill behind, or shapes drawn later on this context would be filled with the dot's
    // colour.
    m_render.m_dc->SetBrush(*wxTRANSPARENT_BRUSH);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(colour.Red(), colour.Green(), colour.Blue(), 255);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2d(x, y);
  for (const auto& [cosine, sine] : DotRim()) glVertex2d(x + radius * cosine, y + radius * sine);
  glEnd();
}

void ZonalisOverlayEngine::DrawFilledRect(double x, double y, double w, double h,
                                          const wxColour& colour, int opacity) {
  if (!std::isfinite(x) || !std::isfinite(y) || !(w > 0) || !(h > 0)) return;
  const int alpha = std::clamp(opacity, 0, 255);
  if (m_render.m_dc) {
    const wxColour fill(colour.Red(), colour.Green(), colour.Blue(), alpha);
    // Without this an outline in the previous pen would surround the rectangle.
    m_render.m_dc->SetPen(*wxTRANSPARENT_PEN);
    m_render.m_dc->SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    m_render.m_dc->DrawRectangle(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                 static_cast<int>(std::lround(w)),
                                 static_cast<int>(std::lround(h)));
    m_render.m_dc->SetBrush(*wxTRANSPARENT_BRUSH);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(colour.Red(), colour.Green(), colour.Blue(), static_cast<GLubyte>(alpha));
  glBegin(GL_QUADS);
  glVertex2d(x, y);
  glVertex2d(x + w, y);
  glVertex2d(x + w, y + h);
  glVertex2d(x, y + h);
  glEnd();
}

// Also fills in *style, which the caller needs afterwards to centre the year labels.
zonalis::TrackMarkers ZonalisOverlayEngine::PlaceCycloneMarkers(PlugIn_ViewPort* vp,
                                                                zonalis::TrackMarkerStyle* style) {
  style->dotRadius = kDotRadius;
  // One four-digit sample stands for every year, so all labels reserve the same room.
  const wxSize yearSize = TextMarkSize("0000", kYearPointSize);
  style->labelWidth = yearSize.x;
  style->labelHeight = yearSize.y;
  return zonalis::PlaceTrackMarkers(m_render.m_trackStarts, vp->viewRectWidth, vp->viewRectHeight,
                                    *style);
}

void ZonalisOverlayEngine::DrawTrackDots(const zonalis::TrackMarkers& markers) {
  if (m_render.m_dc) {
    for (const zonalis::TrackDot& dot : markers.dots) {
      // dot.track is an index into m_trackStarts, so that list must not change between placing and
      // drawing the markers.
      const zonalis::TrackStart& s = m_render.m_trackStarts[dot.track];
      DrawFilledDot(dot.x, dot.y, kDotRadius, wxColour(s.red, s.green, s.blue));
    }
    return;
  }
  if (markers.dots.empty()) return;
  // DrawFilledDot's fans as the triangles they are made of, all in one
  // primitive: a primitive per dot cost more than the dots.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // In a layer the alpha is kept for a later blend. The plain function would multiply source alpha
  // by itself: 0.5 on an empty layer would store 0.25, where this stores 0.5.
  if (m_render.m_glLayerTarget)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // From arrays: a call per corner cost the driver more than the dots.
  const std::vector<std::pair<double, double>>& rim = DotRim();
  // Members rather than locals, so their memory is reused from frame to frame.
  std::vector<double>& corners = m_render.m_dotCorners;
  std::vector<unsigned char>& colours = m_render.m_dotColours;
  corners.clear();
  colours.clear();
  for (const zonalis::TrackDot& dot : markers.dots) {
    if (!std::isfinite(dot.x) || !std::isfinite(dot.y)) continue;
    const zonalis::TrackStart& s = m_render.m_trackStarts[dot.track];
    // Each pair of neighbouring rim points forms a triangle with the centre, so n points give n -
    // 1 triangles.
    for (size_t i = 0; i + 1 < rim.size(); ++i) {
      const double triangle[6] = {dot.x,
                                  dot.y,
                                  dot.x + kDotRadius * rim[i].first,
                                  dot.y + kDotRadius * rim[i].second,
                                  dot.x + kDotRadius * rim[i + 1].first,
                                  dot.y + kDotRadius * rim[i + 1].second};
      corners.insert(corners.end(), triangle, triangle + 6);
      // One RGBA colour per corner: a triangle adds 6 coordinates and 12 colour bytes, and the two
      // arrays must stay in step.
      for (int k = 0; k < 3; ++k) colours.insert(colours.end(), {s.red, s.green, s.blue, 255});
    }
  }
  // The colour restored at the end reads the last four bytes, which exist only if a triangle was
  // added.
  if (corners.empty()) return;
  // Saves the array state, so that the pop below undoes the enabled arrays and their pointers.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_DOUBLE, 0, corners.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
  // Two coordinates make a corner, hence half the array's size.
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(corners.size() / 2));
  glPopClientAttrib();
  // The colour the last corner left, as drawing them one by one left it.
  glColor4ub(colours[colours.size() - 4], colours[colours.size() - 3], colours[colours.size() - 2],
             255);
}

// Draws dots and year labels first and the key after them, so the key lies on top where they meet.
void ZonalisOverlayEngine::DrawCycloneMarkers(PlugIn_ViewPort* vp) {
  if (!vp || !m_view.Current().configuration) return;

  zonalis::TrackMarkerStyle style;
  const zonalis::TrackMarkers markers = PlaceCycloneMarkers(vp, &style);
  // A track layer laid over this frame holds the dots already.
  if (!m_render.m_dotsInLayer) DrawTrackDots(markers);
  // Placement gives a label's top-left corner while DrawTextMark takes the centre, so half the
  // label size is added.
  for (const zonalis::TrackYearLabel& label : markers.labels)
    DrawTextMark(label.x + style.labelWidth / 2, label.y + style.labelHeight / 2, label.text,
                 *wxBLACK, kYearPointSize);

  // The key, in the lower right corner above the chart bar, in the user's
  // wind unit.
  const int units = m_displaySettings ? (*m_displaySettings)[WIND_DATA].Units : 0;
  const wxArrayString unitNames = UnitChoiceNames(UnitFamily::Speed);
  // A unit index outside the list gives an empty name here and a factor of 1 from UnitFactor.
  const wxString unitName =
      units >= 0 && units < static_cast<int>(unitNames.size()) ? unitNames[units] : wxString();
  const zonalis::CycloneKey key =
      zonalis::BuildCycloneKey(m_view.Current().cycloneFilter, UnitFactor(UnitFamily::Speed, units), unitName);
  // Also guarantees the first row that the column labels below are taken from.
  if (key.rows.empty()) return;

  const wxSize titleSize = TextMarkSize(key.title + " (" + key.unitName + ")", kKeyPointSize);
  // Starting from the swatch height keeps a row tall enough for its swatches even if its text is
  // lower.
  double nameWidth = 0, rowHeight = kSwatchHeight;
  size_t swatches = 0;
  for (const zonalis::CycloneKeyRow& row : key.rows) {
    const wxSize size = TextMarkSize(row.name, kKeyPointSize);
    nameWidth = std::max<double>(nameWidth, size.x);
    rowHeight = std::max<double>(rowHeight, size.y);
    swatches = std::max(swatches, row.swatches.size());
  }
  const double labelHeight = TextMarkSize("0", kKeyPointSize).y;
  // The wider of title and table: names 40 wide with 5 swatches need 40 + 5 * 26 = 170, plus 8 of
  // padding.
  const double width =
      std::max<double>(titleSize.x, nameWidth + swatches * kSwatchWidth) + 2 * kKeyPadding;
  const double height = titleSize.y + labelHeight + key.rows.size() * rowHeight + 2 * kKeyPadding;
  const double left = vp->viewRectWidth - width - kKeyMargin;
  const double top = vp->viewRectHeight - GetChartbarHeight() - height - kKeyMargin;
  // A view too small for the whole key gets none, rather than one cut off.
  if (left < 0 || top < 0) return;

  DrawFilledRect(left, top, width, height, *wxWHITE, 210);
  double y = top + kKeyPadding;
  DrawTextMark(left + width / 2, y + titleSize.y / 2.0, key.title + " (" + key.unitName + ")",
               *wxBLACK, kKeyPointSize);
  y += titleSize.y;
  const double swatchLeft = left + kKeyPadding + nameWidth;
  // The first row's labels head the columns for all rows, so every row must use the same speed
  // steps. Column 2 is centred 2.5 * 26 = 65 pixels from swatchLeft.
  for (size_t i = 0; i < key.rows.front().swatches.size(); ++i)
    DrawTextMark(swatchLeft + (i + 0.5) * kSwatchWidth, y + labelHeight / 2,
                 key.rows.front().swatches[i].label, *wxBLACK, kKeyPointSize);
  y += labelHeight;
  for (const zonalis::CycloneKeyRow& row : key.rows) {
    const wxSize size = TextMarkSize(row.name, kKeyPointSize);
    // Adding half the text's own width to the left edge makes the names start flush left, although
    // the mark is centred.
    DrawTextMark(left + kKeyPadding + size.x / 2.0, y + rowHeight / 2, row.name, *wxBLACK,
                 kKeyPointSize);
    for (size_t i = 0; i < row.swatches.size(); ++i) {
      const zonalis::CycloneKeySwatch& s = row.swatches[i];
      // One pixel is left free on each side, so neighbouring swatches are 24 wide and 2 apart; a
      // row 14 high puts them 3 down.
      DrawFilledRect(swatchLeft + i * kSwatchWidth + 1, y + (rowHeight - kSwatchHeight) / 2,
                     kSwatchWidth - 2, kSwatchHeight, wxColour(s.red, s.green, s.blue), 255);
    }
    y += rowHeight;
  }
}

}  // namespace zonalis
