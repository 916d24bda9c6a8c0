#include "render/geometry/symbol_grid.h"

double ThinSymbolGridStep(double dataStep, const SymbolGridView& view, double spacing) {
  double d = dataStep;
  if (!(d > 0) || !std::isfinite(d) || !(spacing > 0)) return d;
  const double rowsAllowed = view.canvasHeight / spacing;
  const double colsAllowed = view.canvasWidth / spacing;
  // A step of a whole turn or more already gives at most two symbols per axis;
  // doubling further would only loop for an empty canvas or a broken view.
  while (d < 360 && ((view.latMax - view.latMin) / d > rowsAllowed ||
                     (view.lonMax - view.lonMin) / d > colsAllowed))
    d *= 2;
  return d;
}
