/*
 * Converts between positions, Mercator metres and canvas pixels on a sphere, holding no state
 * beyond the view port passed in. PixelFromLatLon and LatLonFromPixel both measure from the canvas
 * centre, so they undo each other up to rounding, clamping and whole turns of longitude.
 * MakeViewPort takes its corner bounds from LatLonFromPixel, so they agree with later conversions.
 */
#include "mercator.h"

#include <algorithm>
#include <cmath>

namespace zonalis {

namespace plotara {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// At -90 the tangent in MercatorY would reach 0 and its logarithm minus infinity.
constexpr double kPoleLatitude = 89.999;
constexpr double kPixelLimit = 1.0e8;

int SafePixel(double v) {
  // std::clamp lets NaN through, and rounding NaN gives no defined integer.
  if (std::isnan(v)) return static_cast<int>(-kPixelLimit);
  return static_cast<int>(std::lround(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

}  // namespace

double ScaleFromZoom(double zoom) {
  return 256.0 * std::pow(2.0, zoom) / (2.0 * kPi * kEarthRadiusMetres);
}

double ZoomFromScale(double pixelsPerMetre) {
  return std::log2(pixelsPerMetre * 2.0 * kPi * kEarthRadiusMetres / 256.0);
}

double MercatorY(double latDegrees) {
  const double lat = std::clamp(latDegrees, -kPoleLatitude, kPoleLatitude) * kDegToRad;
  return kEarthRadiusMetres * std::log(std::tan(kPi / 4.0 + lat / 2.0));
}

double LatitudeFromMercatorY(double y) {
  return std::atan(std::sinh(y / kEarthRadiusMetres)) / kDegToRad;
}

double NormalizeLongitude(double lon) {
  if (!std::isfinite(lon)) return lon;
  double r = std::fmod(lon + 180.0, 360.0);
  // fmod keeps the sign of its dividend: -190 gives -10, then 350, and returns 170.
  if (r < 0) r += 360.0;
  return r - 180.0;
}

PlugIn_ViewPort MakeViewPort(double centreLat, double centreLon, double pixelsPerMetre, int width,
                             int height) {
  PlugIn_ViewPort vp;
  vp.centreLat = centreLat;
  vp.centreLon = centreLon;
  vp.viewScalePpm = pixelsPerMetre;
  vp.canvasWidth = width;
  vp.canvasHeight = height;
  vp.viewRectWidth = width;
  vp.viewRectHeight = height;
  // A screen pixel is taken as 0.28 mm, and distances are true at the centre.
  const double metresPerPixel = std::cos(centreLat * kDegToRad) / pixelsPerMetre;
  vp.chartScale = metresPerPixel / 0.00028;
  // Reads the centre, scale and canvas size set above. Pixel y grows downwards, so the bottom left
  // corner gives the minima.
  LatLonFromPixel(vp, 0, height, &vp.latMin, &vp.lonMin);
  LatLonFromPixel(vp, width, 0, &vp.latMax, &vp.lonMax);
  vp.bValid = width > 0 && height > 0 && pixelsPerMetre > 0;
  vp.projection = 0;
  return vp;
}

wxPoint PixelFromLatLon(const PlugIn_ViewPort& vp, double lat, double lon) {
  double dLon = lon - vp.centreLon;
  if (std::isfinite(dLon)) {
    dLon = std::fmod(dLon, 360.0);
    // With the centre at 179 and lon at -179, dLon is -358 and becomes 2.
    if (dLon >= 180.0) dLon -= 360.0;
    if (dLon < -180.0) dLon += 360.0;
  }
  const double x = vp.canvasWidth / 2.0 + dLon * kDegToRad * kEarthRadiusMetres * vp.viewScalePpm;
  const double y =
      vp.canvasHeight / 2.0 - (MercatorY(lat) - MercatorY(vp.centreLat)) * vp.viewScalePpm;
  return wxPoint(SafePixel(x), SafePixel(y));
}

void LatLonFromPixel(const PlugIn_ViewPort& vp, double x, double y, double* lat, double* lon) {
  // A zero or negative scale falls back to zoom 0, which avoids dividing by zero.
  const double ppm = vp.viewScalePpm > 0 ? vp.viewScalePpm : ScaleFromZoom(0);
  const double dx = (x - vp.canvasWidth / 2.0) / ppm;
  const double dy = (y - vp.canvasHeight / 2.0) / ppm;
  if (lon) *lon = vp.centreLon + dx / kEarthRadiusMetres / kDegToRad;
  if (lat) *lat = LatitudeFromMercatorY(MercatorY(vp.centreLat) - dy);
}

}  // namespace plotara

}  // namespace zonalis
