// Pixels of a north-up Mercator view worked out here, in bulk, instead of a
// call into the chart plotter per point. The arithmetic is the plotter's own
// for such a view, step for step, so where the plotter agrees with it (which
// MercatorAgreement checks for a view) the pixels are the same.
#ifndef ZONALIS_RENDER_GEOMETRY_MERCATOR_PIXELS_H
#define ZONALIS_RENDER_GEOMETRY_MERCATOR_PIXELS_H

#include <cstddef>
#include <functional>

namespace zonalis {

struct MercatorView {
  double centreLat = 0, centreLon = 0;
  double pixelsPerMetre = 0;
  int width = 0, height = 0;
};

// Northing in metres on the sphere; latitudes are held just short of the
// poles. It does not depend on the view, so it can be kept per point.
double MercatorNorthing(double latDegrees);

// The whole pixel of a position given by its northing and longitude; the
// longitude is taken as the copy nearest the view's centre. A NaN lands far
// off the canvas, and results are held to a range no drawing overflows.
void MercatorPixel(const MercatorView& view, double centreNorthing, double northing, double lon,
                   double* x, double* y);

// The same before rounding.
void MercatorPoint(const MercatorView& view, double centreNorthing, double northing, double lon,
                   double* x, double* y);

// True when `project` (the plotter's whole pixels of a position) agrees with
// the arithmetic above for this view: at the corners, the centre and across
// the meridian opposite the centre, positions a tenth of a pixel either side
// of where one pixel gives way to the next must round to the same pixels,
// which holds only when the two agree there to a tenth of a pixel.
bool MercatorAgreement(const MercatorView& view,
                       const std::function<void(double lat, double lon, int* x, int* y)>& project);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_MERCATOR_PIXELS_H
