#include "render/geometry/track_polylines.h"

namespace zonalis {

namespace {

bool Closer(const PolylinePoint& a, const PolylinePoint& b, double distance) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < distance * distance;
}

}  // namespace

void AppendMergedPolyline(const PolylinePoint* points, size_t count, double minDistance,
                          PolylineSet* out) {
  if (count < 2) return;
  const size_t first = out->points.size();
  out->starts.push_back(first);
  out->points.push_back(points[0]);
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
      if (TrackColourKey(p) != key || p.x1 != pieces[j - 1].x2 || p.y1 != pieces[j - 1].y2) break;
      m_run.push_back({p.x2, p.y2});
    }
    auto [it, added] = m_lines.try_emplace(key);
    if (added) m_order.push_back(key);
    AppendMergedPolyline(m_run.data(), m_run.size(), m_minDistance, &it->second);
    i = j;
  }
}

size_t TrackPolylines::PointCount() const {
  size_t n = 0;
  for (const auto& entry : m_lines) n += entry.second.points.size();
  return n;
}

}  // namespace zonalis
