// The pixel grid on which value labels are written: centres half a spacing in
// from the top-left corner, one spacing apart, while they stay at least half
// a spacing inside the view rectangle.
#ifndef ZONALIS_RENDER_GEOMETRY_NUMBER_GRID_H
#define ZONALIS_RENDER_GEOMETRY_NUMBER_GRID_H

#include <cmath>

namespace zonalis {

// Calls visit(x, y) row by row. Below one pixel the step would not move the
// truncated position on, so such a spacing (or NaN) gives no labels at all.
template <typename Visit>
void ForEachNumberGridPixel(double spacing, int viewWidth, int viewHeight, Visit&& visit) {
  if (!(spacing >= 1) || !std::isfinite(spacing)) return;
  const double half = spacing * 0.5;
  const int start = static_cast<int>(half);
  for (int y = start; y <= viewHeight - half; y = static_cast<int>(y + spacing))
    for (int x = start; x <= viewWidth - half; x = static_cast<int>(x + spacing)) visit(x, y);
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_NUMBER_GRID_H
