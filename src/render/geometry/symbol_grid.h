// Where symbols (direction arrows, wind-atlas roses) go on the chart: the
// data's grid step, doubled until the view holds at most one symbol per
// wanted spacing along each axis, then walked from one degree before the
// view's south-west corner to one degree past its north-east corner.
#ifndef ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
#define ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H

#include <cmath>

namespace zonalis {

// Rounds half away from zero.
double RoundHalfAway(double x);

// The thinned step in degrees. A spacing of 0 (or below: a negative spacing
// means nothing sensible and must not keep doubling for ever) leaves the
// data's own step. Zero when there is no usable step (nothing to walk).
double ThinnedGridStep(double dataStep, double latSpan, double lonSpan, int canvasWidth,
                       int canvasHeight, double spacing);

// Closest that arrows and roses come to each other, and value labels (the
// configuration dialog's own minimum), in pixels. Closer symbols cannot be
// told apart, and a frame full of them takes seconds to draw.
constexpr double kMinSymbolSpacing = 8;
constexpr double kMinNumberSpacing = 10;

// The spacing a frame draws with: the wanted one, but never below `minimum`
// (0, "the data's own step", included: a grid finer than the screen would
// otherwise put a symbol on every pixel).
inline double BoundedSpacing(double spacing, double minimum) {
  return spacing >= minimum ? spacing : minimum;
}

// A longitude brought into [-180, 180) by whole turns; non-finite ones stay.
double NormalizeLongitude180(double lon);

// Longitude bounds of a symbol walk: the west edge brought into [-180, 180)
// and the east edge moved with it, so that a far-off view (a centre at
// 1e17 degrees) walks numbers the step can still advance. A view of a whole
// turn or more walks one turn about its middle: the host puts a longitude
// and its copies a turn away at the same pixels, and each position is drawn
// once. False when the bounds are not finite.
struct SymbolLongitudes {
  double start;  // first walked longitude
  long count;    // positions along a row
};
bool SymbolWalkLongitudes(double step, double lonMin, double lonMax, SymbolLongitudes* out);

// Calls visit(lat, lon) for every symbol position of a step over the view
// bounds, row by row from the south. Positions are whole multiples of the
// step shifted down by one degree, reaching a degree beyond every edge (but
// not past the poles, where there is nothing to draw). Positions are counted
// out by index, so the walk ends whatever the magnitude of the bounds.
template <typename Visit>
void ForEachSymbolPosition(double step, double latMin, double latMax, double lonMin, double lonMax,
                           Visit&& visit) {
  if (!(step > 0) || !std::isfinite(step)) return;
  if (!std::isfinite(latMin) || !std::isfinite(latMax)) return;
  zonalis::SymbolLongitudes lons;
  if (!zonalis::SymbolWalkLongitudes(step, lonMin, lonMax, &lons)) return;
  const double latStart = RoundHalfAway(latMin / step) * step - 1;
  const double latEnd = std::fmin(latMax + 1, 90.0);
  // Rows south of the pole hold no data; skip them by count, not by walking.
  long firstRow = 0;
  if (latStart < -90) firstRow = static_cast<long>(std::ceil((-90 - latStart) / step));
  const double rows = std::floor((latEnd - latStart) / step);
  if (!(rows >= firstRow)) return;
  for (long i = firstRow; i <= static_cast<long>(rows); ++i) {
    const double lat = latStart + static_cast<double>(i) * step;
    if (lat > latEnd) break;
    for (long j = 0; j < lons.count; ++j) visit(lat, lons.start + static_cast<double>(j) * step);
  }
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_SYMBOL_GRID_H
