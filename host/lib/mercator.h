// Spherical Mercator arithmetic of the chart canvas. Pure functions, so the
// view port handed to plug-ins and the pixel conversions they call back with
// come from one place and cannot drift apart.
#ifndef PLOTARA_MERCATOR_H
#define PLOTARA_MERCATOR_H

#include "plotara/plugin.h"

namespace zonalis {

namespace plotara {

constexpr double kEarthRadiusMetres = 6378137.0;
constexpr double kDegreesPerRadian = 57.295779513082320876798;
// Latitudes beyond this square the Mercator world; the view centre stays inside.
constexpr double kMaxCentreLatitude = 85.0;
constexpr double kMinZoom = 0.0;
constexpr double kMaxZoom = 20.0;

// Zoom level Z shows the whole world 256 * 2^Z pixels wide.
double ScaleFromZoom(double zoom);
double ZoomFromScale(double pixelsPerMetre);

// Mercator northing in metres; latitudes are clamped just short of the poles.
double MercatorY(double latDegrees);
double LatitudeFromMercatorY(double y);

// Brings a longitude into [-180, 180).
double NormalizeLongitude(double lon);

// A complete, valid view port for a north-up view of the given size.
PlugIn_ViewPort MakeViewPort(double centreLat, double centreLon, double pixelsPerMetre, int width,
                             int height);

// Pixel of a position. The longitude is taken as the copy nearest the view
// centre, so a view across the antimeridian places 179 E and 179 W side by
// side. Results are clamped to a safe integer range; NaN lands far off-canvas.
wxPoint PixelFromLatLon(const PlugIn_ViewPort& vp, double lat, double lon);

// Position of a pixel. The longitude is not wrapped: it runs on past 180 in
// step with the view port's lonMin/lonMax.
void LatLonFromPixel(const PlugIn_ViewPort& vp, double x, double y, double* lat, double* lon);

}  // namespace plotara

}  // namespace zonalis

#endif  // PLOTARA_MERCATOR_H
