// A passage as the user gives it: waypoints joined by geodesics on the
// WGS 84 ellipsoid, sampled at even distances along each leg.
#ifndef ZONALIS_TOOLS_PASSAGE_ROUTE_H
#define ZONALIS_TOOLS_PASSAGE_ROUTE_H

#include <vector>

#include "query/position_text.h"

namespace zonalis::passage {

constexpr double kMetresPerNauticalMile = 1852.0;

struct Leg {
  LatLon from, to;
  double distanceNm = 0;
  double course = 0;  // initial course, degrees true in [0, 360)
};

// One point along the route: where it is, the course there and the share of
// the distance it stands for (half the gap to each neighbour on its leg).
struct RouteSample {
  double lat = 0;
  double lon = 0;  // [-180, 180]
  double course = 0;
  double weightNm = 0;
  int leg = 0;
};

struct Route {
  std::vector<LatLon> waypoints;
  std::vector<Leg> legs;
  std::vector<RouteSample> samples;  // leg by leg, each leg's both ends included
  double distanceNm = 0;
};

// Each leg is the shortest geodesic between its waypoints, sampled every
// stepNm or closer (so that the samples are evenly spaced) and at both ends.
// Legs of zero length get one sample and no weight.
Route BuildRoute(const std::vector<LatLon>& waypoints, double stepNm);

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_ROUTE_H
