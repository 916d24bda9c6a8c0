// Where symbols (direction arrows, wind-atlas roses) go on the chart: the
// data's grid step, doubled until the view holds at most one symbol per
// wanted spacing along each axis, then walked from one degree before the
// view's south-west corner to one degree past its north-east corner.
#ifndef ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
#define ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H

#include <cmath>

// Rounds half away from zero.
double RoundHalfAway(double x);

// The thinned step in degrees. A spacing of 0 (or below: a negative spacing
// means nothing sensible and must not keep doubling for ever) leaves the
// data's own step. Zero when there is no usable step (nothing to walk).
double ThinnedGridStep(double dataStep, double latSpan, double lonSpan, int canvasWidth,
                       int canvasHeight, double spacing);

// Calls visit(lat, lon) for every symbol position of a step over the view
// bounds, row by row from the south. Positions are whole multiples of the
// step shifted down by one degree, reaching a degree beyond every edge.
template <typename Visit>
void ForEachSymbolPosition(double step, double latMin, double latMax, double lonMin, double lonMax,
                           Visit&& visit) {
  if (!(step > 0) || !std::isfinite(step)) return;
  const double latStart = RoundHalfAway(latMin / step) * step - 1;
  const double lonStart = RoundHalfAway(lonMin / step) * step - 1;
  for (double lat = latStart; lat <= latMax + 1; lat += step)
    for (double lon = lonStart; lon <= lonMax + 1; lon += step) visit(lat, lon);
}

#endif  // ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
