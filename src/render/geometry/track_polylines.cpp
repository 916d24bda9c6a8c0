/*
 * Reduces storm tracks to thinned polylines grouped by colour. CollectShownTracks filters each
 * storm's points, and the fingerprints condense its inputs into numbers to compare. AddStorm cuts
 * a storm's pieces into unbroken runs of one colour and hands each to AppendMergedPolyline, which
 * thins it into that colour's set. Reset must come between frames: it empties the sets but keeps
 * them in the map, and an empty set is how AddStorm recognises a colour new to the frame.
 */
#include "render/geometry/track_polylines.h"

#include <cstring>

namespace zonalis {

namespace {

bool Closer(const PolylinePoint& a, const PolylinePoint& b, double distance) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < distance * distance;
}

// 64-bit FNV-1a over whole words.
class Fingerprint {
 public:
  void Add(uint64_t word) {
    m_hash ^= word;
    m_hash *= 0x100000001b3ULL;
  }
  void Add(double value) {
    uint64_t word;
    // Hashes the exact bits, so 0.0 and -0.0 count as different while a NaN matches its own copy.
    std::memcpy(&word, &value, sizeof word);
    Add(word);
  }
  void Add(const wxDateTime& time) {
    // Validity goes in first: an invalid time has no value to read.
    Add(static_cast<uint64_t>(time.IsValid()));
    if (time.IsValid()) Add(static_cast<uint64_t>(time.GetValue().GetValue()));
  }
  uint64_t Value() const { return m_hash; }

 private:
  uint64_t m_hash = 0xcbf29ce484222325ULL;
};

}  // namespace

void CollectShownTracks(const std::vector<Cyclone>& storms, const CycloneFilter& filter,
                        const ElNinoYears& elNinoYears, ShownTracks* out) {
  out->Clear();
  CycloneMonthCache cache;
  for (size_t s = 0; s < storms.size(); ++s) {
    const size_t begin = out->points.size();
    int year = 0;
    for (const CycloneState& point : storms[s].states) {
      // A rejected point leaves no mark, so the shown points on either side of it become
      // neighbours.
      if (!CyclonePointPasses(point, filter, elNinoYears, &cache)) continue;
      if (out->points.size() == begin) {
        int month = 0;
        cache.MonthOf(point.time, &month, &year);
      }
      ShownPoint shown{point.lat, point.lon, 0, 0, 0};
      CycloneColour(point, &shown.red, &shown.green, &shown.blue);
      out->points.push_back(shown);
    }
    // A single point joins nothing and is not drawn.
    if (out->points.size() - begin < 2)
      out->points.resize(begin);
    else
      out->storms.push_back(ShownTracks::Storm{s, begin, out->points.size(), year});
  }
}

uint64_t CycloneDataFingerprint(const std::vector<Cyclone>& storms) {
  Fingerprint f;
  f.Add(static_cast<uint64_t>(storms.size()));
  for (const Cyclone& storm : storms) {
    // The count marks where a storm ends, so moving a point from one storm to the next changes the
    // words hashed.
    f.Add(static_cast<uint64_t>(storm.states.size()));
    for (const CycloneState& p : storm.states) {
      f.Add(static_cast<uint64_t>(p.type));
      f.Add(p.time);
      f.Add(p.lat);
      f.Add(p.lon);
      f.Add(p.windSpeed);
      f.Add(p.pressure);
    }
  }
  return f.Value();
}

uint64_t CycloneFilterFingerprint(const CycloneFilter& filter, const ElNinoYears& elNinoYears) {
  Fingerprint f;
  f.Add(static_cast<uint64_t>(filter.month));
  f.Add(filter.start);
  f.Add(filter.end);
  for (bool b : {filter.elNino, filter.laNina, filter.neutral, filter.notAvailable, filter.tropical,
                 filter.subTropical, filter.extraTropical, filter.remanent})
    f.Add(static_cast<uint64_t>(b));
  f.Add(static_cast<uint64_t>(static_cast<int64_t>(filter.minWindSpeed)));
  f.Add(static_cast<uint64_t>(static_cast<int64_t>(filter.maxPressure)));
  f.Add(static_cast<uint64_t>(elNinoYears.size()));
  for (const auto& [year, months] : elNinoYears) {
    f.Add(static_cast<uint64_t>(static_cast<int64_t>(year)));
    for (double m : months) f.Add(m);
  }
  return f.Value();
}

void AppendMergedPolyline(const PolylinePoint* points, size_t count, double minDistance,
                          PolylineSet* out) {
  if (count < 2) return;
  const size_t first = out->points.size();
  out->starts.push_back(first);
  out->points.push_back(points[0]);
  // Distances run from the last kept point, so small steps add up: with minDistance 1 and x at 0,
  // 0.4, 0.8, 1.2, 2, the loop keeps 0 and 1.2, then 2 replaces 1.2.
  for (size_t i = 1; i + 1 < count; ++i)
    if (!Closer(points[i], out->points.back(), minDistance)) out->points.push_back(points[i]);
  const PolylinePoint& last = points[count - 1];
  // The end stays exact: it replaces the kept point it would crowd, unless
  // that point is the start.
  if (out->points.size() - first > 1 && Closer(last, out->points.back(), minDistance))
    out->points.back() = last;
  else
    out->points.push_back(last);
}

bool TrackBeyondLatitudes(const Cyclone& storm, double south, double north) {
  bool allNorth = true, allSouth = true;
  for (const CycloneState& point : storm.states) {
    // NaN is neither: such a storm is kept and the projection decides.
    allNorth = allNorth && point.lat > north;
    allSouth = allSouth && point.lat < south;
    if (!allNorth && !allSouth) return false;
  }
  return !storm.states.empty();
}

void TrackPolylines::AddStorm(const std::vector<TrackPiece>& pieces) {
  size_t i = 0;
  while (i < pieces.size()) {
    const uint32_t key = TrackColourKey(pieces[i]);
    m_run.clear();
    m_run.push_back({pieces[i].x1, pieces[i].y1});
    m_run.push_back({pieces[i].x2, pieces[i].y2});
    size_t j = i + 1;
    for (; j < pieces.size(); ++j) {
      const TrackPiece& p = pieces[j];
      // Exact comparison suffices because BuildShownTrack copies a piece's end into the next one's
      // start; a piece it skips breaks the run.
      if (TrackColourKey(p) != key || p.x1 != pieces[j - 1].x2 || p.y1 != pieces[j - 1].y2) break;
      m_run.push_back({p.x2, p.y2});
    }
    std::pair<uint32_t, PolylineSet*>& recent =
        m_recent[(key ^ (key >> 7) ^ (key >> 15)) % kRecent];
    // The key must be checked because colours share slots: 0xFF0000 and 0x0000FF both land in 62.
    // The null test covers black, whose key 0 equals that of an unused slot.
    if (!recent.second || recent.first != key) recent = {key, &m_lines[key]};
    PolylineSet& set = *recent.second;
    // A set left empty by Reset is a colour not seen yet this time.
    if (set.starts.empty()) m_order.push_back(key);
    // A run has at least two points, so the set is no longer empty and its colour enters m_order
    // once.
    AppendMergedPolyline(m_run.data(), m_run.size(), m_minDistance, &set);
    i = j;
  }
}

void TrackPolylines::Reset(double minDistance) {
  m_minDistance = minDistance;
  m_order.clear();
  // Erasing the entries instead would leave m_recent pointing at destroyed sets.
  for (auto& entry : m_lines) entry.second.Clear();
}

size_t TrackPolylines::PointCount() const {
  size_t n = 0;
  for (const auto& entry : m_lines) n += entry.second.points.size();
  return n;
}

}  // namespace zonalis
