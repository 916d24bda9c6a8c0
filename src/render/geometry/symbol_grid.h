// The thinned grid that arrows and wind-atlas roses are drawn on: the data's
// own step, doubled until the view holds at most one symbol per spacing
// pixels along each axis, walked one degree beyond every edge of the view.
#ifndef ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
#define ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H

#include <cmath>

// The part of a view port the grid depends on.
struct SymbolGridView {
  double latMin = 0, latMax = 0;  // degrees
  double lonMin = 0, lonMax = 0;
  int canvasWidth = 0;  // pixels
  int canvasHeight = 0;
};

// Grid step in degrees. A spacing of 0 or less keeps the data's own step;
// the step never grows past a whole turn, so no view can make this spin.
double ThinSymbolGridStep(double dataStep, const SymbolGridView& view, double spacing);

// Half away from zero.
inline double NearestWhole(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

// Calls visit(lat, lon) for every grid position of step d over the view:
// whole multiples of d shifted down by one degree, from the row and column
// nearest the south-west corner to one degree past the north-east one.
template <typename Visit>
void WalkSymbolGrid(double d, const SymbolGridView& view, Visit&& visit) {
  if (!(d > 0) || !std::isfinite(d)) return;
  const double latStart = NearestWhole(view.latMin / d) * d - 1;
  const double lonStart = NearestWhole(view.lonMin / d) * d - 1;
  // Count the steps instead of accumulating, so rounding never adds or
  // loses a row at the far edge.
  for (int row = 0;; ++row) {
    double lat = latStart + row * d;
    if (!(lat <= view.latMax + 1)) break;
    for (int col = 0;; ++col) {
      double lon = lonStart + col * d;
      if (!(lon <= view.lonMax + 1)) break;
      visit(lat, lon);
    }
  }
}

#endif  // ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
