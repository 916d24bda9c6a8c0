#include "storm_proximity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace zonalis::passage {

namespace {

constexpr double kRadiansPerDegree = M_PI / 180;

struct Vec3 {
  double x, y, z;
};

Vec3 UnitVector(double lat, double lon) {
  const double phi = lat * kRadiansPerDegree, lambda = lon * kRadiansPerDegree;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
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
  int leg;
};

// Angular distance from p to the arc.
double DistanceToSegment(const Segment& s, const Vec3& p) {
  const double n2 = Dot(s.normal, s.normal);
  if (n2 > 0) {
    // Inside the arc's span when p lies on the inner side of both end planes.
    if (Dot(Cross(s.a, p), s.normal) >= 0 && Dot(Cross(p, s.b), s.normal) >= 0) {
      const double sine = std::fabs(Dot(p, s.normal));
      return std::asin(std::min(1.0, sine));
    }
  }
  return std::min(Angle(p, s.a), Angle(p, s.b));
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
        const float lon = static_cast<float>(NormalizedLon(point.lon));
        const int row =
            std::min(kLatBuckets - 1, static_cast<int>((point.lat + 90) / kBucketDegrees));
        const int col = std::min(kLonBuckets - 1, static_cast<int>(lon / kBucketDegrees));
        m_buckets[row * kLonBuckets + col].push_back(
            {static_cast<float>(point.lat), lon, stormId, static_cast<int8_t>(month),
             static_cast<int8_t>(ClassifyElNino(elNinoYears, year, month))});
        ++m_pointCount;
      }
      ++stormId;
    }
  }
  m_yearCount = m_pointCount ? lastYear - firstYear + 1 : 0;
}

std::vector<std::array<StormCounts, 13>> StormIndex::Count(const Route& route,
                                                           double radiusNm) const {
  const int legCount = static_cast<int>(route.legs.size());
  std::vector<std::array<StormCounts, 13>> counts(legCount + 1);
  const double radius = radiusNm / kEarthRadiusNm;  // radians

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
    Segment s{UnitVector(a.lat, a.lon), UnitVector(b.lat, b.lon), {0, 0, 0}, a.leg};
    const Vec3 n = Cross(s.a, s.b);
    const double length = std::sqrt(Dot(n, n));
    if (length > 1e-15) s.normal = {n.x / length, n.y / length, n.z / length};
    const int id = static_cast<int>(segments.size());
    segments.push_back(s);

    // Every point within the radius of the arc lies within half the arc
    // plus the radius of its midpoint: cover that cap with buckets.
    Vec3 mid{s.a.x + s.b.x, s.a.y + s.b.y, s.a.z + s.b.z};
    const double midLength = std::sqrt(Dot(mid, mid));
    double midLat = a.lat, midLon = a.lon;
    if (midLength > 1e-12) {
      midLat = std::asin(std::max(-1.0, std::min(1.0, mid.z / midLength))) / kRadiansPerDegree;
      midLon = std::atan2(mid.y, mid.x) / kRadiansPerDegree;
    }
    const double reach = (Angle(s.a, s.b) / 2 + radius) / kRadiansPerDegree + 0.01;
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

  // Nearest qualifying point per (scope, month, storm), month 12 for any.
  struct Nearest {
    double distance;
    int enso;
  };
  std::unordered_map<uint64_t, Nearest> nearest;
  auto keep = [&](int scope, int month, uint32_t storm, double distance, int enso) {
    const uint64_t key = (static_cast<uint64_t>(scope) * 13 + month) << 32 | storm;
    auto found = nearest.find(key);
    if (found == nearest.end()) {
      nearest.emplace(key, Nearest{distance, enso});
    } else if (distance < found->second.distance) {
      found->second = Nearest{distance, enso};
    }
  };
  std::vector<double> legDistance(legCount);
  for (size_t b = 0; b < m_buckets.size(); ++b) {
    if (near[b].empty()) continue;
    for (const Point& point : m_buckets[b]) {
      const Vec3 p = UnitVector(point.lat, point.lon);
      std::fill(legDistance.begin(), legDistance.end(), std::numeric_limits<double>::infinity());
      for (int id : near[b]) {
        const Segment& s = segments[id];
        legDistance[s.leg] = std::min(legDistance[s.leg], DistanceToSegment(s, p));
      }
      double best = std::numeric_limits<double>::infinity();
      for (int leg = 0; leg < legCount; ++leg) {
        if (!(legDistance[leg] <= radius)) continue;
        best = std::min(best, legDistance[leg]);
        keep(leg, point.month, point.storm, legDistance[leg], point.enso);
        keep(leg, 12, point.storm, legDistance[leg], point.enso);
      }
      if (best <= radius) {
        keep(legCount, point.month, point.storm, best, point.enso);
        keep(legCount, 12, point.storm, best, point.enso);
      }
    }
  }
  for (const auto& entry : nearest) {
    const int scope = static_cast<int>((entry.first >> 32) / 13);
    const int month = static_cast<int>((entry.first >> 32) % 13);
    StormCounts& c = counts[scope][month];
    ++c.storms;
    ++c.byEnso[entry.second.enso];
  }
  return counts;
}

}  // namespace zonalis::passage
