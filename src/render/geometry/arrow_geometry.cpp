#include "render/geometry/arrow_geometry.h"

#include <cmath>

namespace zonalis {

namespace {

// clang-format off
const ArrowTypeConstants kArrowConstants[] = {
    // componentScale, minimumSpeed, speedPerTick
    {1.0 / 15, 2,    5},     // wind, knots
    {1,        0.25, 0.25},  // current, knots
};
// clang-format on

// Heads and feathers are proportioned in thirds.
constexpr double kThird = 1.0 / 3;
constexpr double kTwoThirds = 2.0 / 3;

}  // namespace

bool ArrowConstantsForType(int type, ArrowTypeConstants* constants) {
  if (type < 0 || type > 1) return false;
  *constants = kArrowConstants[type];
  return true;
}

int BarbTickCount(double speed, double speedPerTick) {
  if (!(speedPerTick > 0)) return 0;
  // The repeated subtraction keeps the boundaries exact where the speed is a
  // whole number of ticks (10 knots is one feather, not two).
  int ticks = 0;
  double r = speed;
  while (r > speedPerTick && ticks < kMaxBarbTicks) {
    ++ticks;
    r -= speedPerTick;
  }
  return ticks;
}

bool ArrowHalfShaft(int type, ArrowStyle style, double u, double v, double size, double* hx,
                    double* hy) {
  ArrowTypeConstants c{};
  if (!ArrowConstantsForType(type, &c)) return false;
  if (std::isnan(u) || std::isnan(v)) return false;
  double m = std::sqrt(u * u + v * v);
  double du, dv;
  if (style == ArrowStyle::Length) {
    if (!(m >= c.minimumSpeed)) return false;
    du = u * c.componentScale;
    dv = v * c.componentScale;
  } else {
    if (!(m > 0) || !std::isfinite(m)) return false;
    du = u / m;
    dv = v / m;
  }
  *hx = -du * size;
  *hy = dv * size;
  return true;
}

bool AppendArrowSegments(int type, ArrowStyle style, double u, double v, double size, double px,
                         double py, std::vector<OverlaySegment>* out) {
  double hx, hy;
  if (!ArrowHalfShaft(type, style, u, v, size, &hx, &hy)) return false;
  // n: the half-shaft turned by a right angle, for feathers and head.
  const double nx = hy, ny = -hx;
  const double tipX = px - hx, tipY = py - hy;

  out->push_back({px + hx, py + hy, tipX, tipY});

  if (style == ArrowStyle::Barbs) {
    ArrowTypeConstants c{};
    ArrowConstantsForType(type, &c);
    const int ticks = BarbTickCount(std::sqrt(u * u + v * v), c.speedPerTick);
    double reach = 1;  // pair distance from the centre, as a fraction of h
    for (int k = 0; k < ticks; ++k) {
      if (k > 0 && k % 2 == 0) reach *= kTwoThirds;
      const double side = (k % 2 == 0) ? 0.5 : -0.5;
      const double bx = px + hx * reach, by = py + hy * reach;
      out->push_back({bx, by, bx + hx * kThird + side * nx, by + hy * kThird + side * ny});
    }
  }

  const double neckX = px - hx * kThird, neckY = py - hy * kThird;
  out->push_back({tipX, tipY, neckX + kTwoThirds * nx, neckY + kTwoThirds * ny});
  out->push_back({tipX, tipY, neckX - kTwoThirds * nx, neckY - kTwoThirds * ny});
  return true;
}

}  // namespace zonalis
