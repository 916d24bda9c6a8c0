#include "land_painter.h"

#include <algorithm>
#include <cmath>

#include "mercator.h"

namespace zonalis {
namespace {

// Outlines are clipped this far outside the canvas, so that the clip's own
// edges never show and the coastline's pen never ends visibly.
constexpr double kClipMargin = 4;
// A ring wholly within this many pixels of the canvas is handed over as it
// is; drawing code keeps coordinates in fixed point and a ring reaching
// further (any large one close in) is clipped first.
constexpr double kUnclippedReach = 16384;
// Copies of the world drawn side by side in a very wide view.
constexpr int kMaxWorldCopies = 8;
// Pixels (east plus south) between outline points kept at a zoom.
constexpr double kMinPointSpacing = 0.7;

struct Rect {
  double left, top, right, bottom;
};

// Sutherland-Hodgman against one edge of `r`; points as x, y pairs.
template <typename Inside, typename Cross>
void ClipEdge(const std::vector<double>& in, std::vector<double>* out, Inside inside, Cross cross) {
  out->clear();
  const size_t n = in.size() / 2;
  if (n == 0) return;
  double px = in[2 * (n - 1)], py = in[2 * (n - 1) + 1];
  bool pIn = inside(px, py);
  for (size_t i = 0; i < n; ++i) {
    const double x = in[2 * i], y = in[2 * i + 1];
    const bool cIn = inside(x, y);
    if (cIn != pIn) {
      double cx, cy;
      cross(px, py, x, y, &cx, &cy);
      out->push_back(cx);
      out->push_back(cy);
    }
    if (cIn) {
      out->push_back(x);
      out->push_back(y);
    }
    px = x;
    py = y;
    pIn = cIn;
  }
}

void ClipPolygon(std::vector<double>* a, std::vector<double>* b, const Rect& r) {
  ClipEdge(
      *a, b, [&](double x, double) { return x >= r.left; },
      [&](double x1, double y1, double x2, double y2, double* x, double* y) {
        *x = r.left;
        *y = y1 + (r.left - x1) * (y2 - y1) / (x2 - x1);
      });
  ClipEdge(
      *b, a, [&](double x, double) { return x <= r.right; },
      [&](double x1, double y1, double x2, double y2, double* x, double* y) {
        *x = r.right;
        *y = y1 + (r.right - x1) * (y2 - y1) / (x2 - x1);
      });
  ClipEdge(
      *a, b, [&](double, double y) { return y >= r.top; },
      [&](double x1, double y1, double x2, double y2, double* x, double* y) {
        *y = r.top;
        *x = x1 + (r.top - y1) * (x2 - x1) / (y2 - y1);
      });
  ClipEdge(
      *b, a, [&](double, double y) { return y <= r.bottom; },
      [&](double x1, double y1, double x2, double y2, double* x, double* y) {
        *y = r.bottom;
        *x = x1 + (r.bottom - y1) * (x2 - x1) / (y2 - y1);
      });
}

// Liang-Barsky: the part of a segment inside `r`, false when none is.
bool ClipSegment(double* x1, double* y1, double* x2, double* y2, const Rect& r) {
  double t0 = 0, t1 = 1;
  const double dx = *x2 - *x1, dy = *y2 - *y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x1 - r.left, r.right - *x1, *y1 - r.top, r.bottom - *y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ax = *x1 + t0 * dx, ay = *y1 + t0 * dy;
  *x2 = *x1 + t1 * dx;
  *y2 = *y1 + t1 * dy;
  *x1 = ax;
  *y1 = ay;
  return true;
}

wxPoint Pixel(double x, double y) {
  return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

}  // namespace

void LandPainter::Project(const LandLevel& level, double pixelsPerDegree, double pixelsPerMetre) {
  m_level = &level;
  m_pixelsPerMetre = pixelsPerMetre;
  ++m_projections;
  m_rings.resize(level.rings.size());
  for (size_t r = 0; r < level.rings.size(); ++r) {
    const LandRing& ring = level.rings[r];
    ProjectedRing& out = m_rings[r];
    const size_t n = ring.lon.size();
    out.x.clear();
    out.y.clear();
    out.coast.clear();
    // Points closer than a fraction of a pixel to the last one kept add
    // nothing to the picture, only work for the rasteriser; a point where
    // coast turns into a cut (or back) is always kept.
    for (size_t i = 0; i < n; ++i) {
      const double x = ring.lon[i] * pixelsPerDegree, y = -ring.northing[i] * pixelsPerMetre;
      const bool turn = i > 0 && ring.coast[i] != ring.coast[i - 1];
      if (i > 0 && !turn &&
          std::fabs(x - out.x.back()) + std::fabs(y - out.y.back()) < kMinPointSpacing)
        continue;
      out.x.push_back(x);
      out.y.push_back(y);
      out.coast.push_back(ring.coast[i]);
    }
    out.west = ring.west * pixelsPerDegree;
    out.east = ring.east * pixelsPerDegree;
    out.top = -ring.north * pixelsPerMetre;
    out.bottom = -ring.south * pixelsPerMetre;
  }
}

bool LandPainter::Prepare(const PlugIn_ViewPort& vp, const LandOutlines& land) {
  m_visible.clear();
  if (!vp.bValid || vp.viewScalePpm <= 0) return false;
  const double ppd = vp.viewScalePpm * plotara::kEarthRadiusMetres / plotara::kDegreesPerRadian;
  const LandLevel* level = land.LevelFor(ppd);
  if (!level) return false;
  if (level != m_level || vp.viewScalePpm != m_pixelsPerMetre)
    Project(*level, ppd, vp.viewScalePpm);

  const double w = vp.canvasWidth, h = vp.canvasHeight;
  const double ox = w / 2 - vp.centreLon * ppd;
  m_oy = h / 2 + plotara::MercatorY(vp.centreLat) * vp.viewScalePpm;
  const double world = 360 * ppd;
  const Rect clip{-kClipMargin, -kClipMargin, w + kClipMargin, h + kClipMargin};
  for (size_t r = 0; r < m_rings.size(); ++r) {
    const ProjectedRing& ring = m_rings[r];
    if (m_oy + ring.bottom < clip.top || m_oy + ring.top > clip.bottom) continue;
    const int first = static_cast<int>(std::ceil((clip.left - ox - ring.east) / world));
    const int last = static_cast<int>(std::floor((clip.right - ox - ring.west) / world));
    for (int k = first; k <= last && k - first < kMaxWorldCopies; ++k)
      m_visible.push_back({r, ox + k * world});
  }
  return !m_visible.empty();
}

bool LandPainter::Nearby(const Visible& v, double w, double h) const {
  const ProjectedRing& ring = m_rings[v.ring];
  return v.dx + ring.west > -kUnclippedReach && v.dx + ring.east < w + kUnclippedReach &&
         m_oy + ring.top > -kUnclippedReach && m_oy + ring.bottom < h + kUnclippedReach;
}

bool LandPainter::CutsRings(const PlugIn_ViewPort& vp, const LandOutlines& land) {
  if (!Prepare(vp, land)) return false;
  for (const Visible& v : m_visible)
    if (!Nearby(v, vp.canvasWidth, vp.canvasHeight)) return true;
  return false;
}

void LandPainter::Draw(wxDC& dc, const PlugIn_ViewPort& vp, const LandOutlines& land,
                       const wxColour& fill, const wxColour& coast) {
  if (!Prepare(vp, land)) return;
  const double w = vp.canvasWidth, h = vp.canvasHeight;
  const double oy = m_oy;
  const Rect clip{-kClipMargin, -kClipMargin, w + kClipMargin, h + kClipMargin};
  const std::vector<Visible>& visible = m_visible;

  m_points.clear();
  m_counts.clear();
  for (const Visible& v : visible) {
    const ProjectedRing& ring = m_rings[v.ring];
    const size_t n = ring.x.size();
    const size_t before = m_points.size();
    const bool nearby = Nearby(v, w, h);
    if (nearby) {
      for (size_t i = 0; i < n; ++i) m_points.push_back(Pixel(v.dx + ring.x[i], oy + ring.y[i]));
    } else {
      m_clipA.resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        m_clipA[2 * i] = v.dx + ring.x[i];
        m_clipA[2 * i + 1] = oy + ring.y[i];
      }
      ClipPolygon(&m_clipA, &m_clipB, clip);
      for (size_t i = 0; i + 1 < m_clipA.size(); i += 2)
        m_points.push_back(Pixel(m_clipA[i], m_clipA[i + 1]));
    }
    const size_t count = m_points.size() - before;
    if (count >= 3) {
      m_counts.push_back(static_cast<int>(count));
    } else {
      m_points.resize(before);
    }
  }
  if (!m_counts.empty()) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    // Some drawing contexts want at least two polygons in a set.
    if (m_counts.size() == 1)
      dc.DrawPolygon(m_counts[0], m_points.data(), 0, 0, wxODDEVEN_RULE);
    else
      dc.DrawPolyPolygon(static_cast<int>(m_counts.size()), m_counts.data(), m_points.data(), 0, 0,
                         wxODDEVEN_RULE);
  }

  // The coastline: runs of coast segments, each clipped to the canvas.
  // Joins and caps that need no arcs: at one pixel they look the same.
  wxPen pen(coast, 1);
  pen.SetJoin(wxJOIN_BEVEL);
  pen.SetCap(wxCAP_BUTT);
  dc.SetPen(pen);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (const Visible& v : visible) {
    const ProjectedRing& ring = m_rings[v.ring];
    const bool nearby = Nearby(v, w, h);
    const std::vector<std::uint8_t>& isCoast = ring.coast;
    const size_t n = ring.x.size();
    m_points.clear();
    auto flush = [&] {
      if (m_points.size() >= 2) dc.DrawLines(static_cast<int>(m_points.size()), m_points.data());
      m_points.clear();
    };
    for (size_t i = 0; i < n; ++i) {
      const size_t j = i + 1 == n ? 0 : i + 1;
      double x1 = v.dx + ring.x[i], y1 = oy + ring.y[i];
      double x2 = v.dx + ring.x[j], y2 = oy + ring.y[j];
      const double whole[4] = {x1, y1, x2, y2};
      if (!isCoast[i] || !ClipSegment(&x1, &y1, &x2, &y2, clip)) {
        flush();
        continue;
      }
      // A segment in reach is stroked whole: cut at the canvas, its rounded
      // end would tilt it by where the canvas happens to lie.
      if (nearby) {
        x1 = whole[0];
        y1 = whole[1];
        x2 = whole[2];
        y2 = whole[3];
      }
      const wxPoint a = Pixel(x1, y1), b = Pixel(x2, y2);
      if (m_points.empty() || m_points.back() != a) {
        flush();
        m_points.push_back(a);
      }
      if (b != m_points.back()) m_points.push_back(b);
    }
    flush();
  }
}

}  // namespace zonalis
