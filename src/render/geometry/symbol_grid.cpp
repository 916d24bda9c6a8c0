#include "render/geometry/symbol_grid.h"

namespace zonalis {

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

double NormalizeLongitude180(double lon) {
  if (!std::isfinite(lon) || (lon >= -180 && lon < 180)) return lon;
  double r = std::fmod(lon + 180, 360.0);
  if (r < 0) r += 360;
  if (r >= 360) r = 0;
  return r - 180;
}

bool SymbolWalkLongitudes(double step, double lonMin, double lonMax, SymbolLongitudes* out) {
  if (!std::isfinite(lonMin) || !std::isfinite(lonMax) || !(step > 0)) return false;
  const double span = lonMax - lonMin;
  if (!(span >= 0)) return false;
  const double west = NormalizeLongitude180(lonMin);
  // The walk reaches a degree beyond both edges; past a whole turn every
  // further position would be a copy of one already drawn.
  const long perTurn = static_cast<long>(std::floor(360 / step));
  if (span + 2 >= 360) {
    const double middle = west + span / 2;
    out->start = RoundHalfAway((middle - 180) / step) * step - 1;
    out->count = perTurn > 0 ? perTurn : 1;
    return true;
  }
  out->start = RoundHalfAway(west / step) * step - 1;
  const double east = west + span + 1;
  const double columns = std::floor((east - out->start) / step);
  out->count = columns >= 0 ? static_cast<long>(columns) + 1 : 0;
  // Rounding at the last column must not add a position past the edge.
  if (out->count > 0 && out->start + static_cast<double>(out->count - 1) * step > east)
    --out->count;
  if (perTurn > 0 && out->count > perTurn) out->count = perTurn;
  return true;
}

}  // namespace zonalis
