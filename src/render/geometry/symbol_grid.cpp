#include "render/geometry/symbol_grid.h"

namespace {
// Past one symbol per half globe there is nothing left to thin; stopping here
// also ends the doubling for degenerate views (a zero-sized canvas).
constexpr double kCoarsestStep = 360;
}  // namespace

double RoundHalfAway(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

double ThinnedGridStep(double dataStep, double latSpan, double lonSpan, int canvasWidth,
                       int canvasHeight, double spacing) {
  if (!(dataStep > 0) || !std::isfinite(dataStep)) return 0;
  if (!(spacing > 0)) return dataStep;  // 0: no bound; negative or NaN: treated alike
  double d = dataStep;
  const double rowBound = canvasHeight / spacing;
  const double columnBound = canvasWidth / spacing;
  while ((latSpan / d > rowBound || lonSpan / d > columnBound) && d < kCoarsestStep) d *= 2;
  return d;
}
