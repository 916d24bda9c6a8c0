// Drawing a frame: the chart (sea, land and graticule), the plug-ins'
// overlays, the graticule labels and the chart bar, on a memory drawing
// context or with OpenGL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "chart_canvas.h"
#include "label_sprites.h"
#include "land_outlines.h"
#include "land_painter.h"
#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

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

// Sea, land, coastline, graticule, label ink, label halo; one row per
// scheme (day, dusk, night). Land is muted so that overlays stay the loudest
// thing on the chart; at night everything is dark enough to keep eyes adapted.
const PlotaraChartColours kChartColours[] = {
    {{170, 211, 223},
     {232, 226, 206},
     {140, 128, 100},
     {110, 140, 160},
     {40, 60, 80},
     {236, 242, 245}},
    {{72, 96, 108}, {112, 108, 94}, {62, 58, 48}, {80, 100, 115}, {215, 215, 210}, {50, 66, 74}},
    {{18, 28, 38}, {52, 50, 42}, {30, 28, 24}, {45, 55, 65}, {150, 150, 140}, {14, 20, 26}},
};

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

const PlotaraChartColours& PlotaraChartColoursFor(PI_ColorScheme scheme) {
  switch (scheme) {
    case PI_GLOBAL_COLOR_SCHEME_DUSK:
      return kChartColours[1];
    case PI_GLOBAL_COLOR_SCHEME_NIGHT:
      return kChartColours[2];
    default:
      return kChartColours[0];
  }
}

wxColour PlotaraSeaColour() { return kChartColours[0].sea; }
wxColour PlotaraLandColour() { return kChartColours[0].land; }
wxColour PlotaraGraticuleColour() { return kChartColours[0].graticule; }

namespace {

double PixelsPerDegree(const PlugIn_ViewPort& vp) {
  return vp.viewScalePpm * plotara::kEarthRadiusMetres / plotara::kDegreesPerRadian;
}

double GridStep(const PlugIn_ViewPort& vp) {
  const double pixelsPerDegree = PixelsPerDegree(vp);
  for (double s : kGridSteps)
    if (s * pixelsPerDegree >= kMinGridPixels) return s;
  return kGridSteps[sizeof(kGridSteps) / sizeof(kGridSteps[0]) - 1];
}

// Walks the graticule of the view: meridians with their x, then parallels
// with their y; at most 2000 of each, whatever the view.
template <typename Meridian, typename Parallel>
void ForEachGridLine(const PlugIn_ViewPort& vp, Meridian meridian, Parallel parallel) {
  const double step = GridStep(vp);
  const double pixelsPerDegree = PixelsPerDegree(vp);
  const int firstLon = static_cast<int>(std::ceil(vp.lonMin / step));
  const int lastLon = static_cast<int>(std::floor(vp.lonMax / step));
  for (int i = firstLon; i <= lastLon && i - firstLon < 2000; ++i) {
    const double lon = i * step;
    meridian(lon, static_cast<int>(
                      std::lround(vp.canvasWidth / 2.0 + (lon - vp.centreLon) * pixelsPerDegree)));
  }
  const double south = std::max(vp.latMin, -plotara::kMaxCentreLatitude);
  const double north = std::min(vp.latMax, plotara::kMaxCentreLatitude);
  const int firstLat = static_cast<int>(std::ceil(south / step));
  const int lastLat = static_cast<int>(std::floor(north / step));
  for (int i = firstLat; i <= lastLat && i - firstLat < 2000; ++i) {
    const double lat = i * step;
    parallel(lat, plotara::PixelFromLatLon(vp, lat, vp.centreLon).y);
  }
}

wxFont LabelFont() { return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)); }

// The built-in outlines, decoded once for every host in the process.
std::shared_ptr<const zonalis::LandOutlines> BuiltInLand() {
  static std::once_flag once;
  static std::shared_ptr<const zonalis::LandOutlines> land;
  std::call_once(once, [] {
    auto decoded = std::make_shared<zonalis::LandOutlines>();
    wxString error;
    if (!decoded->Decode(zonalis::EmbeddedLandData(), zonalis::EmbeddedLandSize(), &error))
      std::fprintf(stderr,
                   "zonalis_pi: the built-in land outlines are damaged (%s); the chart is drawn "
                   "without land\n",
                   static_cast<const char*>(error.utf8_str()));
    land = decoded;
  });
  return land;
}

}  // namespace

bool PlotaraHost::SetLandFile(const wxString& path) {
  if (path.empty()) {
    m_land.reset();  // the built-in outlines, read when first drawn
    return HasLand();
  }
  auto loaded = std::make_shared<zonalis::LandOutlines>();
  wxString error;
  const bool ok = loaded->Load(path, &error);
  if (!ok)
    std::fprintf(stderr, "zonalis_pi: land outline file %s %s; the chart is drawn without land\n",
                 static_cast<const char*>(path.utf8_str()),
                 static_cast<const char*>(error.utf8_str()));
  m_land = loaded;  // empty when it failed: never read again, never said again
  if (m_canvas) m_canvas->RefreshChart();
  return ok;
}

void PlotaraHost::SetShowLand(bool on) {
  m_showLand = on;
  if (m_canvas) m_canvas->RefreshChart();
}

const zonalis::LandOutlines* PlotaraHost::Land() {
  if (!m_land) m_land = BuiltInLand();
  return m_land->Empty() ? nullptr : m_land.get();
}

bool PlotaraHost::HasLand() { return Land() != nullptr; }

bool PlotaraHost::IsLandAt(double lat, double lon) {
  const zonalis::LandOutlines* land = Land();
  if (!land) return false;
  const zonalis::LandLevel* level = land->LevelFor(PixelsPerDegree(GetViewPort()));
  return level && zonalis::LandOutlines::Contains(*level, lat, lon);
}

namespace {

// Pixels of sea and land kept round the view on every side: a drag that
// stays within them copies the chart instead of rasterising the outlines,
// whose antialiased fill and coastline cost several empty frames each.
constexpr int kLandLayerMargin = 256;
// The layer serves a view whose origin lies a whole number of pixels from
// its own, give or take what the arithmetic of a pan leaves behind; any
// other view would round the outlines differently and is drawn afresh.
constexpr double kWholePixelSlack = 1e-6;
// Pixels of the largest layer kept (about 64 MB); a larger canvas has its
// land drawn on itself every time the view changes.
constexpr double kMaxLandLayerPixels = 16e6;

// Where 0 E on the equator falls on a canvas of `width` x `height` showing
// the centre and scale of `vp`, as the land painter places it.
void WorldOrigin(const PlugIn_ViewPort& vp, int width, int height, double* x, double* y) {
  const double w = width, h = height;
  *x = w / 2 - vp.centreLon * PixelsPerDegree(vp);
  *y = h / 2 + plotara::MercatorY(vp.centreLat) * vp.viewScalePpm;
}

// The whole-pixel offset from a view's origin to the layer's, if it is one
// that keeps the view inside the layer.
bool LayerShift(double layer, double view, int* shift) {
  const double d = layer - view;
  const double whole = std::round(d);
  if (!(std::fabs(d - whole) <= kWholePixelSlack) || whole < 0 || whole > 2 * kLandLayerMargin)
    return false;
  *shift = static_cast<int>(whole);
  return true;
}

}  // namespace

bool PlotaraHost::DrawLandLayer(wxDC& dc, const PlugIn_ViewPort& vp,
                                const zonalis::LandOutlines& land) {
  double viewX = 0, viewY = 0;
  WorldOrigin(vp, vp.canvasWidth, vp.canvasHeight, &viewX, &viewY);
  const LandLayerKey& key = m_landKey;
  int shiftX = 0, shiftY = 0;
  const bool reuse = m_landDC && key.ppm == vp.viewScalePpm && key.width == vp.canvasWidth &&
                     key.height == vp.canvasHeight && key.scheme == m_scheme &&
                     key.outlines == &land && LayerShift(key.originX, viewX, &shiftX) &&
                     LayerShift(key.originY, viewY, &shiftY);
  if (!m_landPainter) m_landPainter = std::make_unique<zonalis::LandPainter>();
  const PlotaraChartColours& colours = PlotaraChartColoursFor(m_scheme);
  const int width = vp.canvasWidth + 2 * kLandLayerMargin;
  const int height = vp.canvasHeight + 2 * kLandLayerMargin;
  // The same centre on a canvas larger by the margin: the outlines fall
  // where they would on the view, moved by the margin.
  PlugIn_ViewPort wide = vp;
  wide.canvasWidth = width;
  wide.canvasHeight = height;
  // Close in, where rings are cut to the canvas, a layer's cuts would not be
  // the view's: the caller draws on the view itself (the coast is short there).
  if (!reuse && (static_cast<double>(width) * height > kMaxLandLayerPixels ||
                 m_landPainter->CutsRings(wide, land))) {
    m_landDC.reset();
    return false;
  }
  if (!reuse && ScrollLandLayer(vp, land, wide)) {
    LayerShift(m_landKey.originX, viewX, &shiftX);
    LayerShift(m_landKey.originY, viewY, &shiftY);
  } else if (!reuse) {
    if (!m_landDC || m_landBitmap.GetWidth() != width || m_landBitmap.GetHeight() != height) {
      m_landDC.reset();
      m_landBitmap = wxBitmap(width, height, 24);
      if (!m_landBitmap.IsOk()) return false;
      m_landDC = std::make_unique<wxMemoryDC>(m_landBitmap);
    }
    m_landDC->SetPen(*wxTRANSPARENT_PEN);
    m_landDC->SetBrush(wxBrush(colours.sea));
    m_landDC->DrawRectangle(0, 0, width, height);
    m_landPainter->Draw(*m_landDC, wide, land, colours.land, colours.coast);
    ++m_landLayerDraws;
    m_landKey.ppm = vp.viewScalePpm;
    m_landKey.width = vp.canvasWidth;
    m_landKey.height = vp.canvasHeight;
    m_landKey.scheme = m_scheme;
    m_landKey.outlines = &land;
    WorldOrigin(vp, width, height, &m_landKey.originX, &m_landKey.originY);
    LayerShift(m_landKey.originX, viewX, &shiftX);
    LayerShift(m_landKey.originY, viewY, &shiftY);
  }
  dc.Blit(0, 0, vp.canvasWidth, vp.canvasHeight, m_landDC.get(), shiftX, shiftY);
  return true;
}

bool PlotaraHost::ScrollLandLayer(const PlugIn_ViewPort& vp, const zonalis::LandOutlines& land,
                                  const PlugIn_ViewPort& wide) {
  const LandLayerKey& key = m_landKey;
  if (!m_landDC || key.ppm != vp.viewScalePpm || key.width != vp.canvasWidth ||
      key.height != vp.canvasHeight || key.scheme != m_scheme || key.outlines != &land)
    return false;
  // The layer centred on the view again, and how far its content moves.
  double originX = 0, originY = 0;
  WorldOrigin(vp, wide.canvasWidth, wide.canvasHeight, &originX, &originY);
  const double moveX = originX - key.originX, moveY = originY - key.originY;
  const double wholeX = std::round(moveX), wholeY = std::round(moveY);
  const int width = wide.canvasWidth, height = wide.canvasHeight;
  if (!(std::fabs(moveX - wholeX) <= kWholePixelSlack) ||
      !(std::fabs(moveY - wholeY) <= kWholePixelSlack) || std::fabs(wholeX) >= width ||
      std::fabs(wholeY) >= height)
    return false;
  const int dx = static_cast<int>(wholeX), dy = static_cast<int>(wholeY);
  if (!m_spareLandDC || m_spareLandBitmap.GetWidth() != width ||
      m_spareLandBitmap.GetHeight() != height) {
    m_spareLandDC.reset();
    m_spareLandBitmap = wxBitmap(width, height, 24);
    if (!m_spareLandBitmap.IsOk()) return false;
    m_spareLandDC = std::make_unique<wxMemoryDC>(m_spareLandBitmap);
  }
  wxMemoryDC& to = *m_spareLandDC;
  // What both layers hold, copied; then the strips that came into view.
  const int left = std::max(0, dx), top = std::max(0, dy);
  const int right = std::min(width, width + dx), bottom = std::min(height, height + dy);
  to.Blit(left, top, right - left, bottom - top, m_landDC.get(), left - dx, top - dy);
  const wxRect strips[] = {wxRect(0, 0, left, height), wxRect(right, 0, width - right, height),
                           wxRect(0, 0, width, top), wxRect(0, bottom, width, height - bottom)};
  const PlotaraChartColours& colours = PlotaraChartColoursFor(m_scheme);
  for (const wxRect& strip : strips) {
    if (strip.width <= 0 || strip.height <= 0) continue;
    to.SetClippingRegion(strip);
    to.SetPen(*wxTRANSPARENT_PEN);
    to.SetBrush(wxBrush(colours.sea));
    to.DrawRectangle(strip);
    m_landPainter->Draw(to, wide, land, colours.land, colours.coast);
    to.DestroyClippingRegion();
  }
  ++m_landLayerScrolls;
  std::swap(m_landBitmap, m_spareLandBitmap);
  std::swap(m_landDC, m_spareLandDC);
  m_landKey.originX = originX;
  m_landKey.originY = originY;
  return true;
}

bool PlotaraHost::DrawChartFromLandLayer(wxDC& dc, const PlugIn_ViewPort& vp) {
  const zonalis::LandOutlines* land = m_showLand ? Land() : nullptr;
  if (!land || !vp.bValid || vp.viewScalePpm <= 0 || !DrawLandLayer(dc, vp, *land)) return false;
  DrawGraticuleLines(dc, vp);
  return true;
}

void PlotaraHost::DrawChart(wxDC& dc, const PlugIn_ViewPort& vp) {
  if (DrawChartFromLandLayer(dc, vp)) return;
  const PlotaraChartColours& colours = PlotaraChartColoursFor(m_scheme);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colours.sea));
  dc.DrawRectangle(0, 0, vp.canvasWidth, vp.canvasHeight);
  if (const zonalis::LandOutlines* land = m_showLand ? Land() : nullptr) {
    if (!m_landPainter) m_landPainter = std::make_unique<zonalis::LandPainter>();
    m_landPainter->Draw(dc, vp, *land, colours.land, colours.coast);
    ++m_landLayerDraws;
  }
  DrawGraticuleLines(dc, vp);
}

void PlotaraHost::DrawGraticuleLines(wxDC& dc, const PlugIn_ViewPort& vp) const {
  const PlotaraChartColours& colours = PlotaraChartColoursFor(m_scheme);
  dc.SetPen(wxPen(colours.graticule, 1));
  ForEachGridLine(
      vp, [&](double, int x) { dc.DrawLine(x, 0, x, vp.canvasHeight); },
      [&](double, int y) { dc.DrawLine(0, y, vp.canvasWidth, y); });
}

PlotaraHost::ChartKey PlotaraHost::ChartKeyFor(const PlugIn_ViewPort& vp) {
  ChartKey key;
  key.lat = vp.centreLat;
  key.lon = vp.centreLon;
  key.ppm = vp.viewScalePpm;
  key.width = vp.canvasWidth;
  key.height = vp.canvasHeight;
  key.scheme = m_scheme;
  key.land = m_showLand;
  key.outlines = m_showLand ? Land() : nullptr;
  return key;
}

wxDC& PlotaraHost::ChartLayer(const PlugIn_ViewPort& vp) {
  const ChartKey key = ChartKeyFor(vp);
  if (m_chartDC && key == m_chartKey) return *m_chartDC;
  if (!m_chartDC || m_chartBitmap.GetWidth() != vp.canvasWidth ||
      m_chartBitmap.GetHeight() != vp.canvasHeight) {
    m_chartDC.reset();
    m_chartBitmap = wxBitmap(vp.canvasWidth, vp.canvasHeight, 24);
    m_chartDC = std::make_unique<wxMemoryDC>(m_chartBitmap);
  }
  m_chartKey = key;
  DrawChart(*m_chartDC, vp);
  return *m_chartDC;
}

const wxImage& PlotaraHost::ChartLayerImage(const PlugIn_ViewPort& vp) {
  const ChartKey key = ChartKeyFor(vp);
  if (m_chartImage.IsOk() && key == m_chartImageKey) return m_chartImage;
  wxBitmap chart(vp.canvasWidth, vp.canvasHeight, 24);
  {
    wxMemoryDC dc(chart);
    DrawChart(dc, vp);
  }
  m_chartImageKey = key;
  m_chartImage = chart.ConvertToImage();
  return m_chartImage;
}

namespace {

struct PlacedLabel {
  const PlotaraLabelSprite* sprite;
  int x, y;  // top-left corner of the sprite
};

std::vector<PlacedLabel> PlaceLabels(const PlugIn_ViewPort& vp, PlotaraLabelSprites& sprites,
                                     const PlotaraChartColours& colours) {
  std::vector<PlacedLabel> placed;
  const wxFont font = LabelFont();
  ForEachGridLine(
      vp,
      [&](double lon, int x) {
        const PlotaraLabelSprite& s =
            sprites.Get(FormatLongitude(lon), font, colours.label, colours.halo);
        placed.push_back({&s, x + 3 - s.inset, 2 - s.inset});
      },
      [&](double lat, int y) {
        const PlotaraLabelSprite& s =
            sprites.Get(FormatAngle(lat, 'N', 'S'), font, colours.label, colours.halo);
        const int textHeight = s.height - 2 * s.inset;
        placed.push_back({&s, 3 - s.inset, y - textHeight - 1 - s.inset});
      });
  return placed;
}

}  // namespace

void PlotaraHost::DrawGraticuleLabelsDC(wxDC& dc, const PlugIn_ViewPort& vp) {
  if (!m_labelSprites) m_labelSprites = std::make_unique<PlotaraLabelSprites>();
  for (const PlacedLabel& l : PlaceLabels(vp, *m_labelSprites, PlotaraChartColoursFor(m_scheme)))
    dc.DrawBitmap(l.sprite->bitmap, l.x, l.y, true);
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
  wxBitmap& bitmap = FrameBitmap(vp);
  {
    // Selected for this frame only: the toolkit hands out what a context
    // drew only once the context lets go of the bitmap.
    wxMemoryDC dc(bitmap);
    FrameDC(dc, vp);
  }
  return bitmap.ConvertToImage();
}

wxBitmap& PlotaraHost::FrameBitmap(const PlugIn_ViewPort& vp) {
  if (!m_keepFrameBuffers || !m_frameBitmap.IsOk() || m_frameBitmap.GetWidth() != vp.canvasWidth ||
      m_frameBitmap.GetHeight() != vp.canvasHeight)
    m_frameBitmap = wxBitmap(vp.canvasWidth, vp.canvasHeight, 24);
  return m_frameBitmap;
}

bool PlotaraHost::SaveFrame(const wxString& path, wxString* error) {
  const wxImage image = RenderFrame();
  if (!image.IsOk()) {
    if (error) *error = "could not render the chart";
    return false;
  }
  return SaveImageFile(image, path, error);
}

bool PlotaraHost::SaveImageFile(const wxImage& picture, const wxString& path, wxString* error) {
  wxImage image = picture;
  const wxString lower = path.Lower();
  const bool jpeg = lower.EndsWith(".jpg") || lower.EndsWith(".jpeg");
  const wxBitmapType type = jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG;
  if (jpeg) image.SetOption(wxIMAGE_OPTION_QUALITY, 92);
  if (!wxImage::FindHandler(type)) wxInitAllImageHandlers();
  wxLogNull quiet;  // the failure is the caller's to word
  if (!image.SaveFile(path, type)) {
    if (error) *error = wxString::Format("cannot write %s", path);
    return false;
  }
  return true;
}

void PlotaraHost::FrameDC(wxDC& dc, PlugIn_ViewPort& vp) {
  ++m_frameCount;
  NotifyViewPort(vp);
  // A view seen for the first time (the chart being dragged) takes its
  // chart straight from the land kept round the view: keeping it as well
  // would cost a second copy. Once the view stays, its chart is kept whole.
  const ChartKey key = ChartKeyFor(vp);
  const bool newView = !(key == m_lastFrameKey);
  m_lastFrameKey = key;
  if (!newView || (m_chartDC && key == m_chartKey) || !DrawChartFromLandLayer(dc, vp))
    dc.Blit(0, 0, vp.canvasWidth, vp.canvasHeight, &ChartLayer(vp), 0, 0);
  DrawOverlaysDC(dc, vp);
  DrawRoute(&dc, vp);
  DrawGraticuleLabelsDC(dc, vp);
  DrawChartbar(dc, vp);
}

void PlotaraHost::PaintCanvas(wxDC& dc) {
  PlugIn_ViewPort vp = GetViewPort();
  wxBitmap& bitmap = FrameBitmap(vp);
  {
    wxMemoryDC memory(bitmap);
    FrameDC(memory, vp);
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

void PlotaraHost::DrawGraticuleLabelsGL(const PlugIn_ViewPort& vp) {
  if (!m_labelSprites) m_labelSprites = std::make_unique<PlotaraLabelSprites>();
  const std::vector<PlacedLabel> labels =
      PlaceLabels(vp, *m_labelSprites, PlotaraChartColoursFor(m_scheme));
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelZoom(1.0f, -1.0f);
  const int h = vp.canvasHeight;
  for (const PlacedLabel& l : labels) {
    // A raster position off the window would drop the whole picture; skip
    // the rows and columns that fall outside instead.
    int x = l.x, y = l.y, skipX = 0, skipY = 0;
    if (x < 0) {
      skipX = -x;
      x = 0;
    }
    if (y < 0) {
      skipY = -y;
      y = 0;
    }
    const int width = std::min(l.sprite->width - skipX, vp.canvasWidth - x);
    const int height = std::min(l.sprite->height - skipY, h - y);
    if (width <= 0 || height <= 0) continue;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, l.sprite->width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipY);
    glWindowPos2i(x, h - y);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, l.sprite->rgba.data());
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelZoom(1.0f, 1.0f);
  glPopAttrib();
}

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
  DrawImageGL(ChartLayerImage(vp), 0, 0, h);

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
  DrawGraticuleLabelsGL(vp);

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
    if (!m_keepFrameBuffers) std::vector<unsigned char>().swap(m_readBack);
    std::vector<unsigned char>& pixels = m_readBack;
    pixels.resize(static_cast<size_t>(w) * h * 3);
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

}  // namespace zonalis
