#include "render/zonalis_isobar_map.h"

#include <GL/gl.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/intl.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>

#include "data/data_store.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {
constexpr int kLabelMaxWidth = 120;
constexpr int kLabelMaxHeight = 25;
constexpr int kLabelFontPoints = 15;
constexpr int kLineWidth = 3;
constexpr size_t kStrokeChunk = 1024;
}  // namespace

ZonalisIsoBarMap::ZonalisIsoBarMap(const wxString& name, double spacing, double step,
                                   const ZonalisDataStore* engine, int type, int units)
    : IsoBarMap(name, spacing, step),
      m_engine(engine),
      m_type(type),
      m_units(units),
      m_month(engine ? engine->m_selectedMonth : 0),
      m_colour(*wxBLACK) {
  // Read once: the map stays valid only while the type's Units equals
  // `units`, which is what the settings hold when a map is made.
  if (engine && engine->m_displaySettings) {
    m_unitOffset = engine->m_displaySettings->UnitOffset(type);
    m_unitFactor = engine->m_displaySettings->UnitFactor(type);
  }
}

double ZonalisIsoBarMap::ValueAt(double lat, double lon) {
  if (!m_engine) return NAN;
  // The lookup reads the selected month at every call; a map whose month
  // changed under it would mix two months, so it stops and gets replaced.
  if (m_type != SEADEPTH_DATA && m_engine->m_selectedMonth != m_month) RequestAbort();
  const double v = m_engine->LookupValue(ValueKind::Magnitude, m_type, lat, lon);
  return (v + m_unitOffset) * m_unitFactor;
}

void ZonalisIsoBarMap::SampleRow(double lat, size_t count, double* out) {
  if (!m_engine) return IsoBarMap::SampleRow(lat, count, out);
  // The lookup reads the selected month; see ValueAt.
  if (m_type != SEADEPTH_DATA && m_engine->m_selectedMonth != m_month) RequestAbort();
  // A row of the estimate's grid has its values already, from the same
  // look-up and conversion. Whole-degree steps accumulate exactly, so the
  // build's longitudes are the estimate's.
  const double row = m_estimate.empty() ? -1 : (lat - SOUTH_LIMIT) / m_estimateStep;
  if (row >= 0 && row < m_estimateRows && row == std::floor(row) &&
      SOUTH_LIMIT + row * m_estimateStep == lat && m_estimateStep == std::floor(m_estimateStep) &&
      count <= static_cast<size_t>(m_estimateCols)) {
    const double* from = &m_estimate[static_cast<size_t>(row) * m_estimateCols];
    std::copy(from, from + count, out);
    return;
  }
  // Otherwise the row at once: LookupValue's values at the longitudes the
  // cell loop accumulates.
  if (m_rowLons.size() != count) {
    m_rowLons.resize(count);
    double lon = -180;
    for (size_t i = 0; i < count; ++i, lon += Step()) m_rowLons[i] = lon;
  }
  m_engine->LookupRow(ValueKind::Magnitude, m_type, lat, m_rowLons.data(), static_cast<int>(count),
                      out);
  for (size_t i = 0; i < count; ++i) out[i] = (out[i] + m_unitOffset) * m_unitFactor;
}

void ZonalisIsoBarMap::SamplePoints(const double* lats, const double* lons, size_t count,
                                    double* out) {
  if (!m_engine) return IsoBarMap::SamplePoints(lats, lons, count, out);
  // The lookup reads the selected month; see ValueAt.
  if (m_type != SEADEPTH_DATA && m_engine->m_selectedMonth != m_month) RequestAbort();
  m_engine->LookupPoints(ValueKind::Magnitude, m_type, lats, lons, static_cast<int>(count), out);
  for (size_t i = 0; i < count; ++i) out[i] = (out[i] + m_unitOffset) * m_unitFactor;
}

void ZonalisIsoBarMap::ReleaseEstimate() {
  std::vector<double>().swap(m_estimate);
  m_estimateRows = m_estimateCols = 0;
}

void ZonalisIsoBarMap::EstimateRange(double* low, double* high) {
  *low = NAN;
  *high = NAN;
  if (!m_engine) return;
  const double step = Step() > 1 ? Step() : 1;
  const long rows = static_cast<long>((NORTH_LIMIT - SOUTH_LIMIT) / step);
  const long cols = static_cast<long>(360 / step);
  ReleaseEstimate();
  m_estimate.resize(static_cast<size_t>(rows + 1) * static_cast<size_t>(cols));
  std::vector<double> lons(static_cast<size_t>(cols));
  for (long j = 0; j < cols; ++j) lons[j] = -180 + static_cast<double>(j) * step;
  for (long i = 0; i <= rows; ++i) {
    const double lat = SOUTH_LIMIT + static_cast<double>(i) * step;
    double* values = &m_estimate[static_cast<size_t>(i) * static_cast<size_t>(cols)];
    m_engine->LookupRow(ValueKind::Magnitude, m_type, lat, lons.data(), static_cast<int>(cols),
                        values);
    for (long j = 0; j < cols; ++j) {
      const double v = (values[j] + m_unitOffset) * m_unitFactor;
      values[j] = v;
      if (std::isnan(v)) continue;
      if (!(*low <= v)) *low = v;
      if (!(*high >= v)) *high = v;
    }
  }
  // On a finer grid than the estimate's, few corners are the estimate's and
  // finding them costs more than looking them up.
  if (step != Step()) return ReleaseEstimate();
  m_estimateStep = step;
  m_estimateRows = rows + 1;
  m_estimateCols = cols;
}


void StrokeJoinedSegments(wxGraphicsContext* gc, const std::vector<PixelSegment>& pieces) {
  if (!gc || pieces.empty()) return;
  // The pieces of an isobar meet end to end; chained into polylines they are
  // stroked with a join at each corner instead of two caps, which covers the
  // same pixels for a fraction of the stroker's work.
  PolylineSet lines;
  JoinSegments(pieces, &lines);
  // In paths of a bounded size: a single path of a hundred thousand wide
  // lines costs the context's stroker more time and memory than the pieces
  // do.
  size_t inPath = 0;
  wxGraphicsPath path = gc->CreatePath();
  for (size_t i = 0; i < lines.Count(); ++i) {
    for (size_t k = lines.Begin(i); k < lines.End(i); ++k) {
      const PolylinePoint& p = lines.points[k];
      if (inPath >= kStrokeChunk) {
        gc->StrokePath(path);
        path = gc->CreatePath();
        inPath = 0;
        if (k > lines.Begin(i)) {
          // A polyline cut here goes on from the point it had reached.
          const PolylinePoint& q = lines.points[k - 1];
          path.MoveToPoint(q.x, q.y);
          ++inPath;
        }
      }
      if (inPath == 0 || k == lines.Begin(i))
        path.MoveToPoint(p.x, p.y);
      else
        path.AddLineToPoint(p.x, p.y);
      ++inPath;
    }
  }
  if (inPath > 0) gc->StrokePath(path);
}


void ZonalisIsoBarMap::Plot(wxDC* dc, PlugIn_ViewPort* vp) {
  if (!vp) return;
  if (dc) {
    dc->SetPen(wxPen(m_colour, kLineWidth, wxPENSTYLE_SOLID));
  } else {
    glLineWidth(kLineWidth);
    glColor4ub(m_colour.Red(), m_colour.Green(), m_colour.Blue(), m_colour.Alpha());
  }
  // Every level shares the pen, so all the lines of the view go out as one
  // stroke (one primitive in OpenGL): a stroke per segment made a frame of
  // a rough field take minutes. Pieces that fall within one pixel or wholly
  // beside the view draw nothing and are left out. Labels go on top.
  std::vector<wxPoint2DDouble> begins, ends;
  struct LabelAt {
    double value, lat, lon;
  };
  std::vector<LabelAt> labels;
  const int w = vp->canvasWidth, h = vp->canvasHeight;
  for (int cell : VisibleCells(vp->latMin, vp->latMax, vp->lonMin, vp->lonMax)) {
    for (const IsoBarSegment& s : m_cells[cell]) {
      labels.push_back(LabelAt{s.value, (s.lat1 + s.lat2) / 2, (s.lon1 + s.lon2) / 2});
      if (StraddlesOppositeMeridian(vp->centreLon, s.lon1, s.lon2)) continue;
      wxPoint p1, p2;
      GetCanvasPixLL(vp, &p1, s.lat1, s.lon1);
      GetCanvasPixLL(vp, &p2, s.lat2, s.lon2);
      if (p1 == p2) continue;
      if ((p1.x < 0 && p2.x < 0) || (p1.y < 0 && p2.y < 0) || (p1.x > w && p2.x > w) ||
          (p1.y > h && p2.y > h))
        continue;
      begins.emplace_back(p1.x, p1.y);
      ends.emplace_back(p2.x, p2.y);
    }
  }
  if (dc && dc->GetGraphicsContext() && !begins.empty()) {
    wxGraphicsContext* gc = dc->GetGraphicsContext();
    gc->SetPen(wxPen(m_colour, kLineWidth, wxPENSTYLE_SOLID));
    std::vector<zonalis::PixelSegment> pieces;
    pieces.reserve(begins.size());
    for (size_t i = 0; i < begins.size(); ++i)
      pieces.push_back(zonalis::PixelSegment{int(begins[i].m_x), int(begins[i].m_y),
                                             int(ends[i].m_x), int(ends[i].m_y)});
    zonalis::StrokeJoinedSegments(gc, pieces);
  } else if (dc) {
    for (size_t i = 0; i < begins.size(); ++i)
      dc->DrawLine(wxPoint(begins[i].m_x, begins[i].m_y), wxPoint(ends[i].m_x, ends[i].m_y));
  } else if (!begins.empty()) {
    glBegin(GL_LINES);
    for (size_t i = 0; i < begins.size(); ++i) {
      glVertex2i(static_cast<int>(begins[i].m_x), static_cast<int>(begins[i].m_y));
      glVertex2i(static_cast<int>(ends[i].m_x), static_cast<int>(ends[i].m_y));
    }
    glEnd();
  }
  for (const LabelAt& l : labels) DrawLabel(dc, vp, l.value, l.lat, l.lon);
}

void ZonalisIsoBarMap::DrawSegment(wxDC* dc, PlugIn_ViewPort* vp, double lat1, double lon1,
                                   double lat2, double lon2) {
  if (StraddlesOppositeMeridian(vp->centreLon, lon1, lon2)) return;
  wxPoint p1, p2;
  GetCanvasPixLL(vp, &p1, lat1, lon1);
  GetCanvasPixLL(vp, &p2, lat2, lon2);
  if (dc) {
    dc->DrawLine(p1, p2);
  } else {
    glBegin(GL_LINES);
    glVertex2i(p1.x, p1.y);
    glVertex2i(p2.x, p2.y);
    glEnd();
  }
}

const IsoBarLabel& ZonalisIsoBarMap::Label(int index) {
  if (m_labelImages.size() != static_cast<size_t>(LabelCount())) {
    m_labelImages.assign(static_cast<size_t>(LabelCount()), IsoBarLabel());
    m_labelMade.assign(static_cast<size_t>(LabelCount()), false);
    m_labelValues.assign(static_cast<size_t>(LabelCount()), 0.0);
  }
  const size_t i = static_cast<size_t>(index);
  // A second build may give the same count for other values.
  if (!m_labelMade[i] || m_labelValues[i] != LabelValue(index)) {
    m_labelImages[i] = MakeLabel(LabelValue(index));
    m_labelValues[i] = LabelValue(index);
    m_labelMade[i] = true;
  }
  return m_labelImages[i];
}

void ZonalisIsoBarMap::DrawLabel(wxDC* dc, PlugIn_ViewPort* vp, double value, double lat,
                                 double lon) {
  const int index = LabelIndex(value);
  if (index < 0) return;
  wxPoint p;
  GetCanvasPixLL(vp, &p, lat, lon);
  if (!ClaimLabelPosition(index, p.x, p.y)) return;

  const IsoBarLabel& label = Label(index);
  if (!label.image.IsOk()) return;
  const int w = label.image.GetWidth();
  const int h = label.image.GetHeight();
  const int x = p.x - w / 2;
  const int y = p.y - h / 2;
  if (dc) {
    dc->DrawBitmap(wxBitmap(label.image), x, y, true);
    return;
  }
  // A raster position off the view is invalid and would drop the whole
  // label; start at the edge instead and skip the columns and rows beyond
  // it, so that a label cut by the left or top edge shows as on a context.
  const int skipX = x < 0 ? std::min(-x, w) : 0;
  const int skipY = y < 0 ? std::min(-y, h) : 0;
  if (skipX == w || skipY == h) return;
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skipY);
  glRasterPos2i(x + skipX, y + skipY);
  glPixelZoom(1, -1);
  glDrawPixels(w - skipX, h - skipY, GL_RGBA, GL_UNSIGNED_BYTE, label.rgba.data());
  glPixelZoom(1, 1);
  glPopClientAttrib();
  glPopAttrib();
}

IsoBarLabel ZonalisIsoBarMap::MakeLabel(double value) {
  IsoBarLabel label;
  // TRANSLATORS: the pressure written on an isobar, in whole units.
  const wxString text = wxString::Format(_("%.0f"), value);

  wxBitmap bitmap(kLabelMaxWidth, kLabelMaxHeight);
  wxMemoryDC mdc(bitmap);
  mdc.SetBackground(*wxWHITE_BRUSH);
  mdc.Clear();
  mdc.SetFont(wxFont(kLabelFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_ITALIC,
                     wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT));
  mdc.SetPen(*wxBLACK_PEN);
  mdc.SetBrush(*wxWHITE_BRUSH);
  wxCoord w = 0, h = 0;
  mdc.GetTextExtent(text, &w, &h);
  w = std::min(std::max(w, 1), kLabelMaxWidth);
  h = std::min(std::max(h, 1), kLabelMaxHeight);
  mdc.DrawText(text, 0, 0);
  mdc.SelectObject(wxNullBitmap);

  label.image = bitmap.GetSubBitmap(wxRect(0, 0, w, h)).ConvertToImage();
  if (!label.image.HasAlpha()) label.image.InitAlpha();
  const unsigned char* rgb = label.image.GetData();
  unsigned char* alpha = label.image.GetAlpha();
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  label.rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    alpha[i] = static_cast<unsigned char>(255 - rgb[3 * i]);
    label.rgba[4 * i + 0] = rgb[3 * i + 0];
    label.rgba[4 * i + 1] = rgb[3 * i + 1];
    label.rgba[4 * i + 2] = rgb[3 * i + 2];
    label.rgba[4 * i + 3] = alpha[i];
  }
  return label;
}

}  // namespace zonalis
