#include "render/geometry/mercator_pixels.h"

#include <algorithm>
#include <cmath>

namespace zonalis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kEarthRadiusMetres = 6378137.0;
constexpr double kPoleLatitude = 89.999;
constexpr double kPixelLimit = 1.0e8;

double WholePixel(double v) {
  if (std::isnan(v)) return -kPixelLimit;
  return double(static_cast<int>(std::lround(std::clamp(v, -kPixelLimit, kPixelLimit))));
}

double LatitudeOfNorthing(double northing) {
  return std::atan(std::sinh(northing / kEarthRadiusMetres)) / kDegToRad;
}

}  // namespace

double MercatorNorthing(double latDegrees) {
  const double lat = std::clamp(latDegrees, -kPoleLatitude, kPoleLatitude) * kDegToRad;
  return kEarthRadiusMetres * std::log(std::tan(kPi / 4.0 + lat / 2.0));
}

void MercatorPoint(const MercatorView& view, double centreNorthing, double northing, double lon,
                   double* x, double* y) {
  double dLon = lon - view.centreLon;
  // Within a turn the remainder is the difference itself, exactly; the call
  // is the dearest step of a point.
  if (std::isfinite(dLon) && !(dLon > -360.0 && dLon < 360.0)) dLon = std::fmod(dLon, 360.0);
  if (dLon >= 180.0) dLon -= 360.0;
  if (dLon < -180.0) dLon += 360.0;
  *x = view.width / 2.0 + dLon * kDegToRad * kEarthRadiusMetres * view.pixelsPerMetre;
  *y = view.height / 2.0 - (northing - centreNorthing) * view.pixelsPerMetre;
}

void MercatorPixel(const MercatorView& view, double centreNorthing, double northing, double lon,
                   double* x, double* y) {
  MercatorPoint(view, centreNorthing, northing, lon, x, y);
  *x = WholePixel(*x);
  *y = WholePixel(*y);
}

bool MercatorAgreement(const MercatorView& view,
                       const std::function<void(double lat, double lon, int* x, int* y)>& project) {
  if (!(view.pixelsPerMetre > 0) || view.width <= 0 || view.height <= 0 ||
      !std::isfinite(view.centreLat) || !std::isfinite(view.centreLon))
    return false;
  const double centreNorthing = MercatorNorthing(view.centreLat);
  const double metresPerDegree = kDegToRad * kEarthRadiusMetres * view.pixelsPerMetre;
  // Whole pixels of the canvas (those of the world, where the canvas shows
  // more), and positions just short of the opposite meridian either way,
  // given a turn away so that they are taken the short way round.
  struct Place {
    double x, y, turn;
  };
  const double w = view.width, h = view.height;
  const double opposite = 179.75 * metresPerDegree;
  const double top =
      std::max(0.0, h / 2.0 - (MercatorNorthing(85) - centreNorthing) * view.pixelsPerMetre);
  const double bottom =
      std::min(h - 1, h / 2.0 - (MercatorNorthing(-85) - centreNorthing) * view.pixelsPerMetre);
  const double left = std::max(0.0, w / 2.0 - opposite + 1);
  const double right = std::min(w - 1, w / 2.0 + opposite - 1);
  if (!(top + 1 < bottom && left + 1 < right)) return false;
  const double middle = (top + bottom) / 2;
  const Place places[] = {{left, top, 0},
                          {right, top, 0},
                          {left, bottom, 0},
                          {right, bottom, 0},
                          {w / 2, middle, 0},
                          {w / 2 + opposite - 1, (top + middle) / 2, -360},
                          {w / 2 - opposite + 1, (middle + bottom) / 2, 360}};
  for (const Place& place : places)
    for (double offset : {-0.1, 0.1}) {
      // A tenth of a pixel either side of where one pixel gives way to the
      // next: the two round apart only if the host is within a tenth of ours.
      const double px = std::floor(place.x) + 0.5 + offset;
      const double py = std::floor(place.y) + 0.5 + offset;
      const double lon = view.centreLon + (px - w / 2.0) / metresPerDegree + place.turn;
      const double northing = centreNorthing - (py - h / 2.0) / view.pixelsPerMetre;
      const double lat = LatitudeOfNorthing(northing);
      // Our own figure from the position itself, so that the way back above
      // need not be exact.
      double ux = 0, uy = 0;
      MercatorPoint(view, centreNorthing, MercatorNorthing(lat), lon, &ux, &uy);
      if (!(std::fabs(ux - px) < 0.05 && std::fabs(uy - py) < 0.05)) return false;
      int hx = 0, hy = 0;
      project(lat, lon, &hx, &hy);
      if (double(hx) != WholePixel(ux) || double(hy) != WholePixel(uy)) return false;
    }
  return true;
}

}  // namespace zonalis
