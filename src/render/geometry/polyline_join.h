// Loose line segments on the screen chained into polylines where they meet
// end to end, so that a stroke turns corners instead of capping every piece.
#ifndef ZONALIS_RENDER_GEOMETRY_POLYLINE_JOIN_H
#define ZONALIS_RENDER_GEOMETRY_POLYLINE_JOIN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/geometry/track_polylines.h"

namespace zonalis {

struct PixelSegment {
  int x1, y1, x2, y2;
};

// Chains the segments into polylines through `out` (cleared first). Every
// segment appears in exactly one polyline, once, in one direction or the
// other; a segment of no length is left out. Segments meet where an end of
// one is an end of the other; at a point where more than two meet, the
// chain takes the first free one in input order and the others start
// polylines of their own. The result depends only on the input order.
void JoinSegments(const std::vector<PixelSegment>& segments, PolylineSet* out);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_POLYLINE_JOIN_H
