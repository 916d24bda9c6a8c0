// Which historical storms came near a route, month by month. The track
// points are filed once into buckets of a few degrees; a route then looks
// only at the buckets its legs pass within the radius of, so the cost
// follows the points near the route, not all storms times all legs.
#ifndef ZONALIS_TOOLS_PASSAGE_STORM_PROXIMITY_H
#define ZONALIS_TOOLS_PASSAGE_STORM_PROXIMITY_H

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "data/cyclones.h"
#include "render/geometry/cyclone_filter.h"
#include "route.h"

namespace zonalis::passage {

// Storm proximity works on a sphere of this radius; at a few hundred miles
// the difference from the ellipsoid is well below the track positions'
// tenth of a degree.
constexpr double kEarthRadiusNm = 3440.065;

constexpr int kEnsoClassCount = 4;  // ElNinoClass values, in order

struct StormCounts {
  int storms = 0;
  // Indexed by ElNinoClass: el_nino, neutral, la_nina, unknown.
  std::array<int, kEnsoClassCount> byEnso{};
};

class StormIndex {
 public:
  // Files every point of every basin with a valid time, and notes the
  // years the tracks cover.
  StormIndex(const std::vector<Cyclone> (&basins)[CYCLONE_BASIN_COUNT],
             const ElNinoYears& elNinoYears);

  size_t PointCount() const { return m_pointCount; }
  // Years from the first to the last track point, both included; 0 without
  // points.
  int YearsCovered() const { return m_yearCount; }

  // counts[scope][month]: scope 0 .. legs-1 for each leg, then one for the
  // whole route; month 0..11, and 12 for storms near it in any month. A
  // storm counts once per scope and month, under the El Nino class of its
  // point nearest that scope in that month.
  std::vector<std::array<StormCounts, 13>> Count(const Route& route, double radiusNm) const;

 private:
  // Kept as a unit vector: a route asks for distances only, and this way
  // no point needs trigonometry at query time.
  struct Point {
    float x, y, z;
    uint32_t storm;  // across all basins
    int8_t month;    // local month 0..11, as the track overlay reads it
    int8_t enso;     // ElNinoClass of the point's year and month
  };
  static constexpr int kBucketDegrees = 5;
  static constexpr int kLatBuckets = 180 / kBucketDegrees;
  static constexpr int kLonBuckets = 360 / kBucketDegrees;

  std::vector<std::vector<Point>> m_buckets;  // kLatBuckets * kLonBuckets
  size_t m_pointCount = 0;
  uint32_t m_stormCount = 0;
  int m_yearCount = 0;
};

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_STORM_PROXIMITY_H
