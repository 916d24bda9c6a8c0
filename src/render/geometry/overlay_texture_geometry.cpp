#include "render/geometry/overlay_texture_geometry.h"

#include <algorithm>
#include <cmath>

#include "query/angles.h"
#include "render/geometry/longitude_wrap.h"

namespace zonalis {

namespace {

// clang-format off
const double kDensityByType[] = {
    1,    // wind: 2 for records finer than a degree, see below
    3,    // current
    0.5,  // sea-level pressure
    1,    // sea-surface temperature
    0.5,  // air temperature
    0.5,  // cloud cover
    1,    // precipitation
    1,    // relative humidity
    1,    // sea depth
};
// clang-format on

double Mercator(double latDegrees) {
  double s = std::sin(latDegrees * kPi / 180);
  return 0.5 * std::log((1 + s) / (1 - s));
}

}  // namespace

double OverlayTextureDensity(int type, int windColumns) {
  if (type < 0 || type >= static_cast<int>(sizeof kDensityByType / sizeof *kDensityByType))
    return 1;
  if (type == 0 && windColumns > 360) return 2;
  return kDensityByType[type];
}

OverlayTextureSize OverlayTextureSizeFor(double density) {
  return OverlayTextureSize{static_cast<int>(360 * density + 1), static_cast<int>(360 * density)};
}

double OverlayTextureRowLatitude(int row, int height) {
  double ordinate = (2.0 * row / height - 1) * kPi;
  return 2 * std::atan(std::exp(ordinate)) * 180 / kPi - 90;
}

OverlayTexelRect OverlayTexelRectFor(int lastColumn, int height, double lat0, double lon0,
                                     double lat1, double lon1) {
  // In floating point: integer division would make k 0 for the textures
  // sampled at half a texel per degree and collapse the map to one column.
  const double k = lastColumn / 360.0;
  OverlayTexelRect r;
  r.x0 = WrapLongitude360(lon0) * k;
  r.x1 = WrapLongitude360(lon1) * k + 1;
  r.y0 = (Mercator(lat0) / kPi + 1) * height / 2;
  r.y1 = (Mercator(lat1) / kPi + 1) * height / 2 + 1;
  return r;
}

std::vector<OverlayQuadColumns> OverlayQuadColumnsFor(int lastColumn, double lon0, double lon1,
                                                      int width) {
  constexpr double kMaxTurns = 1000;
  std::vector<OverlayQuadColumns> quads;
  const double span = lon1 - lon0;
  if (!std::isfinite(lon0) || !std::isfinite(span) || !(span > 0) || span > kMaxTurns * 360 ||
      width <= 0)
    return quads;
  const double k = lastColumn / 360.0;
  // Counted from the copy the left edge lies in: no step ever adds to a
  // large longitude.
  const double west = WrapLongitude360(lon0);
  const double east = west + span;
  const double pixelsPerDegree = width / span;
  for (double turn = 0; turn * 360 < east; ++turn) {
    const double a = std::max(west, turn * 360), b = std::min(east, (turn + 1) * 360);
    if (!(b > a)) continue;
    quads.push_back(OverlayQuadColumns{(a - turn * 360) * k + 0.5, (b - turn * 360) * k + 0.5,
                                       (a - west) * pixelsPerDegree, (b - west) * pixelsPerDegree});
  }
  return quads;
}

}  // namespace zonalis
