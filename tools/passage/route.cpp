/*
 * Joins neighbouring waypoints by WGS 84 geodesics, takes each leg's length and starting course
 * from the inverse solution, then walks the leg in equal gaps to place weighted samples.
 */
#include "route.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>

namespace zonalis::passage {

namespace {

// Folds an azimuth into [0, 360), so -90 becomes 270. A tiny negative value plus 360 can round to
// 360 itself, which the last line turns into 0.
double Compass(double azimuth) {
  double a = std::fmod(azimuth, 360.0);
  if (a < 0) a += 360;
  return a >= 360 ? 0 : a;
}

// Enough to follow any ocean-crossing geodesic closely while bounding the
// work a tiny --step can ask for.
constexpr long kMaxSamplesPerLeg = 20000;

}  // namespace

Route BuildRoute(const std::vector<LatLon>& waypoints, double stepNm) {
  const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
  Route route;
  route.waypoints = waypoints;
  for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
    const LatLon& a = waypoints[i];
    const LatLon& b = waypoints[i + 1];
    double metres = 0, azi1 = 0, azi2 = 0;
    earth.Inverse(a.lat, a.lon, b.lat, b.lon, metres, azi1, azi2);
    Leg leg;
    leg.from = a;
    leg.to = b;
    leg.distanceNm = metres / kMetresPerNauticalMile;
    leg.course = Compass(azi1);
    route.legs.push_back(leg);
    route.distanceNm += leg.distanceNm;

    const int legIndex = static_cast<int>(i);
    // A leg without length has no gap to divide; its single sample keeps the leg represented.
    if (!(leg.distanceNm > 0)) {
      route.samples.push_back({a.lat, a.lon, leg.course, 0, legIndex});
      continue;
    }
    // The 1e-9 stops rounding noise from adding a gap. With a step of 20, 100 nm gives 5 gaps and
    // 101 nm gives 6 of about 16.8 nm.
    const long gaps =
        std::min(kMaxSamplesPerLeg,
                 std::max(1L, static_cast<long>(std::ceil(leg.distanceNm / stepNm - 1e-9))));
    const double gapNm = leg.distanceNm / gaps;
    const GeographicLib::GeodesicLine line = earth.InverseLine(a.lat, a.lon, b.lat, b.lon);
    for (long k = 0; k <= gaps; ++k) {
      double lat = 0, lon = 0, azi = 0;
      line.Position(k * gapNm * kMetresPerNauticalMile, lat, lon, azi);
      // Halving both ends makes the weights add up to the leg: 5 gaps of 20 nm give 10 + 4 * 20 +
      // 10 = 100.
      const double weight = (k == 0 || k == gaps) ? gapNm / 2 : gapNm;
      route.samples.push_back({lat, lon, Compass(azi), weight, legIndex});
    }
  }
  return route;
}

}  // namespace zonalis::passage
