#include "render/geometry/polyline_join.h"

#include <algorithm>

namespace zonalis {

namespace {

uint64_t PointKey(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y)); }

// Each end of each segment, sorted by its point: the ends meeting at a point
// form one run.
struct End {
  uint64_t key;
  uint32_t end;  // segment * 2 + (0: start, 1: finish)
  bool operator<(const End& o) const { return key != o.key ? key < o.key : end < o.end; }
};

}  // namespace

void JoinSegments(const std::vector<PixelSegment>& segments, PolylineSet* out) {
  out->Clear();
  const size_t n = segments.size();
  std::vector<End> ends;
  ends.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const PixelSegment& s = segments[i];
    if (s.x1 == s.x2 && s.y1 == s.y2) continue;
    ends.push_back(End{PointKey(s.x1, s.y1), uint32_t(2 * i)});
    ends.push_back(End{PointKey(s.x2, s.y2), uint32_t(2 * i + 1)});
  }
  std::sort(ends.begin(), ends.end());
  // Where each end sits in the sorted list, to find its neighbours.
  std::vector<uint32_t> at(2 * n, UINT32_MAX);
  for (size_t k = 0; k < ends.size(); ++k) at[ends[k].end] = uint32_t(k);
  std::vector<bool> used(n, false);

  // A free segment with an end at the same point as the sorted end k, other
  // than k's own segment; its end there, or UINT32_MAX.
  auto freeNeighbour = [&](uint32_t k) -> uint32_t {
    const uint64_t key = ends[k].key;
    size_t first = k;
    while (first > 0 && ends[first - 1].key == key) --first;
    for (size_t j = first; j < ends.size() && ends[j].key == key; ++j)
      if (j != k && !used[ends[j].end / 2]) return ends[j].end;
    return UINT32_MAX;
  };
  auto point = [&](uint32_t end) {
    const PixelSegment& s = segments[end / 2];
    return end % 2 ? PolylinePoint{double(s.x2), double(s.y2)}
                   : PolylinePoint{double(s.x1), double(s.y1)};
  };

  std::vector<PolylinePoint> backward;
  for (size_t i = 0; i < n; ++i) {
    if (used[i] || at[2 * i] == UINT32_MAX) continue;
    used[i] = true;
    // Backward from the start first, so that the polyline can be written
    // out in one direction.
    backward.clear();
    for (uint32_t end = uint32_t(2 * i);;) {
      const uint32_t next = freeNeighbour(at[end]);
      if (next == UINT32_MAX) break;
      used[next / 2] = true;
      const uint32_t other = next ^ 1u;
      backward.push_back(point(other));
      end = other;
    }
    out->starts.push_back(out->points.size());
    out->points.insert(out->points.end(), backward.rbegin(), backward.rend());
    out->points.push_back(point(uint32_t(2 * i)));
    out->points.push_back(point(uint32_t(2 * i + 1)));
    for (uint32_t end = uint32_t(2 * i + 1);;) {
      const uint32_t next = freeNeighbour(at[end]);
      if (next == UINT32_MAX) break;
      used[next / 2] = true;
      const uint32_t other = next ^ 1u;
      out->points.push_back(point(other));
      end = other;
    }
  }
}

}  // namespace zonalis
