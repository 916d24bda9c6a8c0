#include "storm_proximity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "query/angles.h"

namespace zonalis::passage {

namespace {

constexpr double kRadiansPerDegree = zonalis::kPi / 180;

struct Vec3 {
  double x, y, z;
};

Vec3 UnitVector(double lat, double lon) {
  const double phi = lat * kRadiansPerDegree, lambda = lon * kRadiansPerDegree;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// The same in single precision, for the many track points: their positions
// come in tenths of a degree, far coarser than a float's error.
void UnitVectorFloat(double lat, double lon, float* x, float* y, float* z) {
  const float phi = static_cast<float>(lat * kRadiansPerDegree);
  const float lambda = static_cast<float>(lon * kRadiansPerDegree);
  const float c = std::cos(phi);
  *x = c * std::cos(lambda);
  *y = c * std::sin(lambda);
  *z = std::sin(phi);
}

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Angle between two unit vectors, accurate for small angles too.
double Angle(const Vec3& a, const Vec3& b) {
  const Vec3 c = Cross(a, b);
  return std::atan2(std::sqrt(Dot(c, c)), Dot(a, b));
}

double NormalizedLon(double lon) {
  double l = std::fmod(lon, 360.0);
  if (l < 0) l += 360;
  return l >= 360 ? 0 : l;
}

// The great-circle arc between two neighbouring samples of one leg.
struct Segment {
  Vec3 a, b, normal;  // normal: unit vector of the arc's plane, zero for a point
  Vec3 mid;           // unit vector halfway along
  double cosReach;    // points with a smaller cosine to mid are beyond the radius
  int leg;
};

// 1 - cos(angular distance from p to the arc): it grows with the distance,
// which is all the comparisons need, and takes no trigonometry.
double SeparationToSegment(const Segment& s, const Vec3& p) {
  if (s.normal.x != 0 || s.normal.y != 0 || s.normal.z != 0) {
    // Inside the arc's span when p lies on the inner side of both end planes.
    if (Dot(Cross(s.a, p), s.normal) >= 0 && Dot(Cross(p, s.b), s.normal) >= 0) {
      const double sine = Dot(p, s.normal);
      const double sine2 = std::min(1.0, sine * sine);
      return sine2 / (1 + std::sqrt(1 - sine2));  // 1 - cos, exact for small angles
    }
  }
  return 1 - std::max(Dot(p, s.a), Dot(p, s.b));
}

}  // namespace

StormIndex::StormIndex(const std::vector<Cyclone> (&basins)[CYCLONE_BASIN_COUNT],
                       const ElNinoYears& elNinoYears)
    : m_buckets(kLatBuckets * kLonBuckets) {
  uint32_t stormId = 0;
  int firstYear = std::numeric_limits<int>::max(), lastYear = std::numeric_limits<int>::min();
  CycloneMonthCache cache;
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    for (const Cyclone& storm : basins[b]) {
      for (const CycloneState& point : storm.states) {
        if (!point.time.IsValid() || !std::isfinite(point.lat) || !std::isfinite(point.lon) ||
            std::fabs(point.lat) > 90)
          continue;
        int month = 0, year = 0;
        cache.MonthOf(point.time, &month, &year);
        firstYear = std::min(firstYear, year);
        lastYear = std::max(lastYear, year);
        const double lon = NormalizedLon(point.lon);
        const int row =
            std::min(kLatBuckets - 1, static_cast<int>((point.lat + 90) / kBucketDegrees));
        const int col = std::min(kLonBuckets - 1, static_cast<int>(lon / kBucketDegrees));
        Point p{0,
                0,
                0,
                stormId,
                static_cast<int8_t>(month),
                static_cast<int8_t>(ClassifyElNino(elNinoYears, year, month))};
        UnitVectorFloat(point.lat, lon, &p.x, &p.y, &p.z);
        m_buckets[row * kLonBuckets + col].push_back(p);
        ++m_pointCount;
      }
      ++stormId;
    }
  }
  m_stormCount = stormId;
  m_yearCount = m_pointCount ? lastYear - firstYear + 1 : 0;
}

std::vector<std::array<StormCounts, 13>> StormIndex::Count(const Route& route,
                                                           double radiusNm) const {
  const int legCount = static_cast<int>(route.legs.size());
  std::vector<std::array<StormCounts, 13>> counts(legCount + 1);
  const double radius = radiusNm / kEarthRadiusNm;  // radians
  const double within = 1 - std::cos(radius);       // as SeparationToSegment measures

  // Arcs between neighbouring samples of the same leg (a one-sample leg is
  // a point), and for each bucket the arcs that may come within the radius
  // of a point in it.
  std::vector<Segment> segments;
  std::vector<std::vector<int>> near(m_buckets.size());
  const auto& samples = route.samples;
  for (size_t i = 0; i < samples.size(); ++i) {
    const bool last = i + 1 == samples.size() || samples[i + 1].leg != samples[i].leg;
    if (last && i > 0 && samples[i - 1].leg == samples[i].leg) continue;
    const RouteSample& a = samples[i];
    const RouteSample& b = last ? samples[i] : samples[i + 1];
    Segment s{UnitVector(a.lat, a.lon), UnitVector(b.lat, b.lon), {0, 0, 0}, {0, 0, 1}, -1, a.leg};
    const Vec3 n = Cross(s.a, s.b);
    const double length = std::sqrt(Dot(n, n));
    if (length > 1e-15) s.normal = {n.x / length, n.y / length, n.z / length};
    const int id = static_cast<int>(segments.size());

    // Every point within the radius of the arc lies within half the arc
    // plus the radius of its midpoint: cover that cap with buckets.
    Vec3 mid{s.a.x + s.b.x, s.a.y + s.b.y, s.a.z + s.b.z};
    const double midLength = std::sqrt(Dot(mid, mid));
    double midLat = a.lat, midLon = a.lon;
    const double reachAngle = Angle(s.a, s.b) / 2 + radius;
    s.mid = s.a;
    // The margin covers the points' single-precision vectors.
    s.cosReach = reachAngle < zonalis::kPi ? std::cos(reachAngle) - 1e-6 : -2;
    if (midLength > 1e-12) {
      s.mid = {mid.x / midLength, mid.y / midLength, mid.z / midLength};
      midLat = std::asin(std::max(-1.0, std::min(1.0, mid.z / midLength))) / kRadiansPerDegree;
      midLon = std::atan2(mid.y, mid.x) / kRadiansPerDegree;
    }
    const double reach = reachAngle / kRadiansPerDegree + 0.01;
    segments.push_back(s);
    const double south = midLat - reach, north = midLat + reach;
    const int row0 = std::max(0, static_cast<int>(std::floor((south + 90) / kBucketDegrees)));
    const int row1 =
        std::min(kLatBuckets - 1, static_cast<int>(std::floor((north + 90) / kBucketDegrees)));
    const double poleward = std::max(std::fabs(south), std::fabs(north));
    const double widen = poleward < 89 ? reach / std::cos(poleward * kRadiansPerDegree) : 360;
    int col0 = 0, col1 = kLonBuckets - 1;
    if (widen < 180) {
      col0 = static_cast<int>(std::floor((NormalizedLon(midLon) - widen) / kBucketDegrees));
      col1 = static_cast<int>(std::floor((NormalizedLon(midLon) + widen) / kBucketDegrees));
    }
    for (int r = row0; r <= row1; ++r) {
      for (int c = col0; c <= col1; ++c) {
        const int wrapped = ((c % kLonBuckets) + kLonBuckets) % kLonBuckets;
        std::vector<int>& list = near[r * kLonBuckets + wrapped];
        if (list.empty() || list.back() != id) list.push_back(id);
      }
    }
  }

  // The nearest qualifying point per storm and month (12: any month):
  // for the whole route in a table by storm, for the legs as a list of hits
  // reduced afterwards. Distances as SeparationToSegment measures them.
  struct Nearest {
    double distance = std::numeric_limits<double>::infinity();
    int enso = 0;
  };
  struct LegHit {
    int leg;
    int month;
    uint32_t storm;
    int enso;
    double distance;
  };
  std::vector<Nearest> routeNearest(static_cast<size_t>(m_stormCount) * 13);
  std::vector<LegHit> legHits;
  auto keep = [](Nearest& n, double distance, int enso) {
    if (distance < n.distance) n = Nearest{distance, enso};
  };
  // Legs a point came within the radius of, with their distance; segments
  // of one leg are consecutive, so a leg seen again is the last entry.
  std::vector<std::pair<int, double>> legs;
  for (size_t b = 0; b < m_buckets.size(); ++b) {
    if (near[b].empty()) continue;
    for (const Point& point : m_buckets[b]) {
      const Vec3 p{point.x, point.y, point.z};
      legs.clear();
      for (int id : near[b]) {
        const Segment& s = segments[id];
        if (Dot(p, s.mid) < s.cosReach) continue;  // the usual case: far from this arc
        const double d = SeparationToSegment(s, p);
        if (!(d <= within)) continue;
        if (!legs.empty() && legs.back().first == s.leg) {
          legs.back().second = std::min(legs.back().second, d);
        } else {
          legs.emplace_back(s.leg, d);
        }
      }
      if (legs.empty()) continue;
      double best = std::numeric_limits<double>::infinity();
      for (const auto& [leg, d] : legs) {
        best = std::min(best, d);
        legHits.push_back({leg, point.month, point.storm, point.enso, d});
      }
      Nearest* row = &routeNearest[static_cast<size_t>(point.storm) * 13];
      keep(row[point.month], best, point.enso);
      keep(row[12], best, point.enso);
    }
  }
  for (size_t storm = 0; storm < static_cast<size_t>(m_stormCount); ++storm) {
    for (int month = 0; month < 13; ++month) {
      const Nearest& n = routeNearest[storm * 13 + month];
      if (!std::isfinite(n.distance)) continue;
      ++counts[legCount][month].storms;
      ++counts[legCount][month].byEnso[n.enso];
    }
  }
  // Per leg and storm: its months in order, then the nearest of any month.
  std::sort(legHits.begin(), legHits.end(), [](const LegHit& x, const LegHit& y) {
    if (x.leg != y.leg) return x.leg < y.leg;
    if (x.storm != y.storm) return x.storm < y.storm;
    if (x.month != y.month) return x.month < y.month;
    return x.distance < y.distance;
  });
  for (size_t i = 0; i < legHits.size();) {
    const LegHit& first = legHits[i];
    Nearest any;
    size_t j = i;
    while (j < legHits.size() && legHits[j].leg == first.leg && legHits[j].storm == first.storm) {
      const LegHit& monthFirst = legHits[j];  // the nearest of its month
      ++counts[first.leg][monthFirst.month].storms;
      ++counts[first.leg][monthFirst.month].byEnso[monthFirst.enso];
      keep(any, monthFirst.distance, monthFirst.enso);
      while (j < legHits.size() && legHits[j].leg == first.leg && legHits[j].storm == first.storm &&
             legHits[j].month == monthFirst.month)
        ++j;
    }
    ++counts[first.leg][12].storms;
    ++counts[first.leg][12].byEnso[any.enso];
    i = j;
  }
  return counts;
}

}  // namespace zonalis::passage
