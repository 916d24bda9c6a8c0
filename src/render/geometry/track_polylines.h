// Cyclone track pieces joined into polylines, one set per colour, with the
// points that lie closer together than the screen can show merged away.
#ifndef ZONALIS_RENDER_GEOMETRY_TRACK_POLYLINES_H
#define ZONALIS_RENDER_GEOMETRY_TRACK_POLYLINES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/geometry/cyclone_filter.h"

namespace zonalis {

struct PolylinePoint {
  double x, y;
};

// Polylines in one flat list of points: polyline i runs from points[starts[i]]
// to the point before points[starts[i + 1]] (or the end). Every polyline has
// at least two points; both may be the same (a dot).
struct PolylineSet {
  std::vector<PolylinePoint> points;
  std::vector<size_t> starts;

  size_t Count() const { return starts.size(); }
  size_t Begin(size_t i) const { return starts[i]; }
  size_t End(size_t i) const { return i + 1 < starts.size() ? starts[i + 1] : points.size(); }
  void Clear() {
    points.clear();
    starts.clear();
  }
};

// Appends the polyline through `points[0 .. count)` to `out`, leaving out
// every point closer than `minDistance` to the last point kept. The first and
// the last point always stay where they are (the last replaces a kept point
// it lies too close to), so a track ends where it ended; a polyline whose
// points all lie within the distance of its first becomes a dot. Fewer than
// two points add nothing.
void AppendMergedPolyline(const PolylinePoint* points, size_t count, double minDistance,
                          PolylineSet* out);

// True when every point of the storm lies north of `north` or every point
// south of `south` (degrees): then no piece of its track reaches the band, and
// a view of that band need neither filter nor project it.
bool TrackBeyondLatitudes(const Cyclone& storm, double south, double north);

// A point of a storm that passes the filter, with the colour of the piece
// that ends at it.
struct ShownPoint {
  double lat, lon;
  unsigned char red, green, blue;
};

// The storms of one basin as a filter leaves them: nothing here depends on
// the view, so a frame that only moves the chart starts from it instead of
// filtering every point again.
struct ShownTracks {
  struct Storm {
    size_t index;       // into the basin's storms
    size_t begin, end;  // into points
    int year;           // local year of the first shown point
  };
  std::vector<ShownPoint> points;
  std::vector<Storm> storms;  // those with two shown points or more
  void Clear() {
    points.clear();
    storms.clear();
  }
};

void CollectShownTracks(const std::vector<Cyclone>& storms, const CycloneFilter& filter,
                        const ElNinoYears& elNinoYears, ShownTracks* out);

// Fingerprints of what the shown tracks are made from: every field of every
// point, and every field of the filter with the El Nino table. Equal
// fingerprints stand for equal inputs.
uint64_t CycloneDataFingerprint(const std::vector<Cyclone>& storms);
uint64_t CycloneFilterFingerprint(const CycloneFilter& filter, const ElNinoYears& elNinoYears);

// The pieces BuildCycloneTrack gives for the storm whose shown points these
// are. project(lat, lon, &x, &y), or project(point, &x, &y) for a projection
// that keeps something per shown point, gives the pixel of a point.
template <typename Project>
void BuildShownTrack(const ShownPoint* points, size_t count, double centreLon, Project&& project,
                     std::vector<TrackPiece>* out) {
  double prevLon = 0, prevX = 0, prevY = 0;
  for (size_t i = 0; i < count; ++i) {
    const ShownPoint& point = points[i];
    double x = 0, y = 0;
    if constexpr (std::is_invocable_v<Project, const ShownPoint&, double*, double*>)
      project(point, &x, &y);
    else
      project(point.lat, point.lon, &x, &y);
    if (i > 0 && !CrossesOppositeMeridian(centreLon, prevLon, point.lon))
      out->push_back(TrackPiece{prevX, prevY, x, y, point.red, point.green, point.blue});
    prevLon = point.lon;
    prevX = x;
    prevY = y;
  }
}

// 0xRRGGBB of a piece's colour.
inline uint32_t TrackColourKey(const TrackPiece& p) {
  return (uint32_t(p.red) << 16) | (uint32_t(p.green) << 8) | uint32_t(p.blue);
}

// The tracks of a frame by colour, in the order each colour first appeared
// (a later colour lies on top of an earlier one where they cross).
class TrackPolylines {
 public:
  explicit TrackPolylines(double minDistance) : m_minDistance(minDistance) {}
  // A copy or a move starts with no sets met lately: they belong to the map
  // they were found in.
  TrackPolylines(const TrackPolylines& other)
      : m_minDistance(other.m_minDistance), m_order(other.m_order), m_lines(other.m_lines) {}
  TrackPolylines(TrackPolylines&& other) noexcept
      : m_minDistance(other.m_minDistance),
        m_order(std::move(other.m_order)),
        m_lines(std::move(other.m_lines)) {
    other.ForgetRecent();
  }
  TrackPolylines& operator=(const TrackPolylines& other) {
    m_minDistance = other.m_minDistance;
    m_order = other.m_order;
    m_lines = other.m_lines;
    ForgetRecent();
    return *this;
  }
  TrackPolylines& operator=(TrackPolylines&& other) noexcept {
    m_minDistance = other.m_minDistance;
    m_order = std::move(other.m_order);
    m_lines = std::move(other.m_lines);
    ForgetRecent();
    other.ForgetRecent();
    return *this;
  }

  // Empty again, for another frame; the space the sets took is kept.
  void Reset(double minDistance);

  // One storm's pieces, in track order. Consecutive pieces of one colour of
  // which each starts where the one before ended form one polyline.
  void AddStorm(const std::vector<TrackPiece>& pieces);

  const std::vector<uint32_t>& ColourOrder() const { return m_order; }
  const PolylineSet& Lines(uint32_t colour) const { return m_lines.at(colour); }
  size_t PointCount() const;

 private:
  double m_minDistance;
  std::vector<uint32_t> m_order;
  std::unordered_map<uint32_t, PolylineSet> m_lines;
  std::vector<PolylinePoint> m_run;  // the polyline being gathered
  // The sets of colours met lately, by a few bits of the colour: a track
  // changes colour at nearly every point, among a few colours. (The map
  // never moves a set it holds.)
  static constexpr size_t kRecent = 64;
  std::pair<uint32_t, PolylineSet*> m_recent[kRecent] = {};
  void ForgetRecent() {
    for (auto& recent : m_recent) recent = {0, nullptr};
  }
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_TRACK_POLYLINES_H
