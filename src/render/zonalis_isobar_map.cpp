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
#include "render/geometry/mercator_pixels.h"
#include "render/view_keys.h"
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
  StrokePolylines(gc, lines);
}

void StrokePolylines(wxGraphicsContext* gc, const PolylineSet& lines) {
  if (!gc || lines.Count() == 0) return;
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


const std::vector<double>& ZonalisIsoBarMap::Northings() {
  if (!m_northings.empty() || SegmentCount() == 0) return m_northings;
  m_northings.reserve(3 * SegmentCount());
  for (const std::vector<IsoBarSegment>& cell : m_cells)
    for (const IsoBarSegment& s : cell) {
      m_northings.push_back(zonalis::MercatorNorthing(s.lat1));
      m_northings.push_back(zonalis::MercatorNorthing(s.lat2));
      m_northings.push_back(zonalis::MercatorNorthing((s.lat1 + s.lat2) / 2));
    }
  return m_northings;
}

void ZonalisIsoBarMap::ProjectView(PlugIn_ViewPort* vp, bool mercator) {
  PlotCache& c = m_plot;
  c.begins.clear();
  c.ends.clear();
  c.labels.clear();
  c.joinedValid = false;
  // Through the host, or by the same arithmetic here where the host was
  // found to agree with it for this view (the same whole pixels).
  const zonalis::MercatorView view = zonalis::MercatorViewOf(*vp);
  const double centreNorthing = zonalis::MercatorNorthing(vp->centreLat);
  const double* northing = mercator ? Northings().data() : nullptr;
  // Where each cell's segments start among the northings.
  std::vector<size_t> cellStart;
  if (mercator) {
    cellStart.resize(CELL_COUNT + 1);
    for (int cell = 0; cell < CELL_COUNT; ++cell)
      cellStart[cell + 1] = cellStart[cell] + 3 * m_cells[cell].size();
  }
  auto pixel = [&](const double* n, double lat, double lon) {
    if (!n) {
      wxPoint p;
      GetCanvasPixLL(vp, &p, lat, lon);
      return p;
    }
    double x = 0, y = 0;
    zonalis::MercatorPixel(view, centreNorthing, *n, lon, &x, &y);
    return wxPoint(static_cast<int>(x), static_cast<int>(y));
  };
  const int w = vp->canvasWidth, h = vp->canvasHeight;
  for (int cell : VisibleCells(vp->latMin, vp->latMax, vp->lonMin, vp->lonMax)) {
    const double* n = northing ? northing + cellStart[cell] : nullptr;
    for (const IsoBarSegment& s : m_cells[cell]) {
      const int index = LabelIndex(s.value);
      if (index >= 0) {
        const wxPoint at =
            pixel(n ? n + 2 : nullptr, (s.lat1 + s.lat2) / 2, (s.lon1 + s.lon2) / 2);
        c.labels.push_back(LabelSpot{index, at.x, at.y});
      }
      const double* n1 = n;
      const double* n2 = n ? n + 1 : nullptr;
      if (n) n += 3;
      if (StraddlesOppositeMeridian(vp->centreLon, s.lon1, s.lon2)) continue;
      const wxPoint p1 = pixel(n1, s.lat1, s.lon1);
      const wxPoint p2 = pixel(n2, s.lat2, s.lon2);
      if (p1 == p2) continue;
      if ((p1.x < 0 && p2.x < 0) || (p1.y < 0 && p2.y < 0) || (p1.x > w && p2.x > w) ||
          (p1.y > h && p2.y > h))
        continue;
      c.begins.push_back(p1);
      c.ends.push_back(p2);
    }
  }
  c.view = *vp;
  c.mercator = mercator;
  c.valid = true;
}

void ZonalisIsoBarMap::Plot(wxDC* dc, PlugIn_ViewPort* vp, bool mercator) {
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
  // beside the view draw nothing and are left out. Labels go on top. What
  // the view's projection gives is kept while the view holds.
  PlotCache& c = m_plot;
  // A map still being built (drawn by a redraw that came during the build)
  // grows between frames: nothing of it is kept, and it goes through the
  // host.
  const bool building = IsBuilding();
  if (building) mercator = false;
  // What was kept belongs to the segments it was made from.
  const size_t segments = SegmentCount();
  if (segments != m_keptFor) {
    m_northings.clear();
    c.valid = false;
    m_keptFor = segments;
  }
  if (building || !c.valid || c.mercator != mercator || !zonalis::SameView(c.view, *vp))
    ProjectView(vp, mercator);
  if (building) c.valid = false;
  if (dc && dc->GetGraphicsContext() && !c.begins.empty()) {
    wxGraphicsContext* gc = dc->GetGraphicsContext();
    gc->SetPen(wxPen(m_colour, kLineWidth, wxPENSTYLE_SOLID));
    if (!c.joinedValid) {
      std::vector<zonalis::PixelSegment> pieces;
      pieces.reserve(c.begins.size());
      for (size_t i = 0; i < c.begins.size(); ++i)
        pieces.push_back(
            zonalis::PixelSegment{c.begins[i].x, c.begins[i].y, c.ends[i].x, c.ends[i].y});
      zonalis::JoinSegments(pieces, &c.joined);
      c.joinedValid = true;
    }
    zonalis::StrokePolylines(gc, c.joined);
  } else if (dc) {
    for (size_t i = 0; i < c.begins.size(); ++i) dc->DrawLine(c.begins[i], c.ends[i]);
  } else if (!c.begins.empty()) {
    glBegin(GL_LINES);
    for (size_t i = 0; i < c.begins.size(); ++i) {
      glVertex2i(c.begins[i].x, c.begins[i].y);
      glVertex2i(c.ends[i].x, c.ends[i].y);
    }
    glEnd();
  }
  // The labels' claims depend on those of the frames before, so they are
  // made afresh in every frame, in the same order.
  for (const LabelSpot& l : c.labels) DrawLabelAt(dc, l.index, l.x, l.y);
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
  DrawLabelAt(dc, index, p.x, p.y);
}

void ZonalisIsoBarMap::DrawLabelAt(wxDC* dc, int index, int px, int py) {
  if (!ClaimLabelPosition(index, px, py)) return;

  const IsoBarLabel& label = Label(index);
  if (!label.image.IsOk()) return;
  const int w = label.image.GetWidth();
  const int h = label.image.GetHeight();
  const int x = px - w / 2;
  const int y = py - h / 2;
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
