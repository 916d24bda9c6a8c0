#include "render/geometry/track_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/parallel_parts.h"
#include "render/geometry/worker_pool.h"

namespace zonalis {

namespace {

// Far beyond any canvas, so coordinates stay exact integers' neighbours and
// the boxes below cannot overflow.
constexpr double kCoordinateLimit = 1 << 24;

// Pieces and dots whose shape is no wider than this either way share their
// pixels (pixels).
constexpr int kStampReach = 48;
constexpr int kStampSide = 2 * kStampReach + 1;
// Ends this close to the origin keep every offset from them exact, and
// nearly halfway cases decided the same way wherever the piece lies.
constexpr double kStampLimit = 1 << 16;

// Squared distance from a point to the piece from the origin to (dx, dy),
// the point given relative to the piece's first end: the same wherever the
// piece lies, so pieces of one shape ink the same pixels.
inline double DistanceSquared(double rx, double ry, double dx, double dy,
                              double inverseLengthSquared) {
  double t = (rx * dx + ry * dy) * inverseLengthSquared;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = rx - t * dx, ey = ry - t * dy;
  return ex * ex + ey * ey;
}

TrackRaster::Shape ShapeOf(double dx, double dy) {
  TrackRaster::Shape shape;
  shape.dx = dx;
  shape.dy = dy;
  shape.lengthSquared = dx * dx + dy * dy;
  shape.length = std::sqrt(shape.lengthSquared);
  // A dot (both ends the same) has every t at 0.
  shape.inverse = shape.lengthSquared > 0 ? 1 / shape.lengthSquared : 0;
  return shape;
}

// Coverage in 256ths, as a blend takes it.
inline unsigned ShareOf(double coverage) {
  return coverage >= 1 ? 256u : unsigned(coverage * 256 + 0.5);
}

constexpr uint32_t kWholeRun = ~uint32_t(0);

bool WholeAndNear(double v) { return v == std::floor(v) && std::fabs(v) <= kStampLimit; }

}  // namespace

void TrackRaster::Reset(int width, int height, Edges edges) {
  m_edges = edges;
  if (m_stampEdges != edges || m_pieceStamps.empty()) {
    m_stampEdges = edges;
    m_pieceStamps.assign(size_t(kStampSide) * kStampSide, -1);
    m_dotStamps.clear();
    m_polygonStamps.clear();
    m_stamps.clear();
    m_runs.clear();
    m_shares.clear();
  }
  if (width <= 0 || height <= 0) {
    m_width = m_height = 0;
    m_pixels.clear();
    m_top = 0;
    m_bottom = -1;
    m_tileColumns = m_tileRows = 0;
    m_tiles.clear();
    return;
  }
  m_tileColumns = (width + kTile - 1) / kTile;
  m_tileRows = (height + kTile - 1) / kTile;
  m_tiles.assign(size_t(m_tileColumns) * m_tileRows, 0);
  const size_t size = size_t(width) * size_t(height) * 4;
  if (width != m_width || height != m_height || m_pixels.size() != size) {
    m_width = width;
    m_height = height;
    m_pixels.assign(size, 0);
  } else if (m_top <= m_bottom) {
    // Only the rows a frame inked need clearing for the next.
    std::memset(m_pixels.data() + size_t(m_top) * m_width * 4, 0,
                size_t(m_bottom - m_top + 1) * m_width * 4);
  }
  m_top = m_height;
  m_bottom = -1;
}

void TrackRaster::Blend(int x, int y, double coverage, unsigned char red, unsigned char green,
                        unsigned char blue) {
  // Coverage in 256ths, so that a blend is a few integer steps.
  BlendShare(m_pixels.data() + (size_t(y) * m_width + x) * 4, ShareOf(coverage), red, green, blue);
}

inline void TrackRaster::BlendShare(uint8_t* p, unsigned c, unsigned char red, unsigned char green,
                                    unsigned char blue) {
  if (c >= 256) {
    p[0] = red;
    p[1] = green;
    p[2] = blue;
    p[3] = 255;
  } else {
    const unsigned keep = 256 - c;
    p[0] = uint8_t((red * c + p[0] * keep + 128) >> 8);
    p[1] = uint8_t((green * c + p[1] * keep + 128) >> 8);
    p[2] = uint8_t((blue * c + p[2] * keep + 128) >> 8);
    p[3] = uint8_t((255 * c + p[3] * keep + 128) >> 8);
  }
}

void TrackRaster::DrawLine(double x1, double y1, double x2, double y2, unsigned char red,
                           unsigned char green, unsigned char blue) {
  const Piece piece{x1, y1, x2, y2, red, green, blue};
  int left = 0, top = 0, right = -1, bottom = -1;
  if (!PieceBox(piece, &left, &top, &right, &bottom)) return;
  m_top = std::min(m_top, top);
  m_bottom = std::max(m_bottom, bottom);
  MarkTiles(left, top, right, bottom);
  const int stamp = StampOf(piece);
  if (stamp >= 0)
    LayStamp(m_stamps[stamp], int(x1), int(y1), top, bottom, red, green, blue);
  else
    DrawRows(piece, top, bottom);
}

double TrackRaster::PieceCoverage(double rx, double ry, const Shape& shape) const {
  const double dx = shape.dx, dy = shape.dy, lengthSquared = shape.lengthSquared;
  const double d2 = DistanceSquared(rx, ry, dx, dy, shape.inverse);
  if (m_edges == Edges::kHard) return d2 < 0.25 ? 1 : 0;
  if (!(d2 < 1)) return 0;
  // Smoothed lines end square at their ends, fading over a quarter of a
  // pixel beyond, with no cap.
  const double length = shape.length;
  const double t = lengthSquared > 0 ? (rx * dx + ry * dy) / lengthSquared : 0.5;
  const double beyond = (t < 0 ? -t : t > 1 ? t - 1 : 0) * length;
  if (beyond >= 0.25) return 0;
  const double across = beyond > 0 ? std::sqrt(std::max(0.0, d2 - beyond * beyond)) : std::sqrt(d2);
  return (1 - across) * (1 - 4 * beyond);
}

int TrackRaster::StampSlot(const Piece& p) const {
  if (!m_useStamps || !WholeAndNear(p.x1) || !WholeAndNear(p.y1) || !WholeAndNear(p.x2) ||
      !WholeAndNear(p.y2))
    return -1;
  const double dx = p.x2 - p.x1, dy = p.y2 - p.y1;
  if (std::fabs(dx) > kStampReach || std::fabs(dy) > kStampReach) return -1;
  return int(dx + kStampReach) * kStampSide + int(dy + kStampReach);
}

int TrackRaster::StampOf(const Piece& p) {
  const int at = StampSlot(p);
  if (at < 0) return -1;
  int32_t& slot = m_pieceStamps[size_t(at)];
  if (slot != -1) return slot;
  const double dx = p.x2 - p.x1, dy = p.y2 - p.y1;
  const Shape shape = ShapeOf(dx, dy);
  // Every pixel of the piece's box, tried as DrawRows tries them.
  const double reach = Reach();
  const double shift = m_edges == Edges::kHard ? 1.0 / 1024 : 0.5;
  const int left = int(std::floor(std::min(0.0, dx) - reach));
  const int right = int(std::ceil(std::max(0.0, dx) + reach));
  const int top = int(std::floor(std::min(0.0, dy) - reach));
  const int bottom = int(std::ceil(std::max(0.0, dy) + reach));
  Stamp stamp;
  stamp.runs = uint32_t(m_runs.size());
  for (int oy = top; oy <= bottom; ++oy) {
    Run run{oy, 0, 0, uint32_t(m_shares.size())};
    for (int ox = left; ox <= right + 1; ++ox) {
      const unsigned share =
          ox <= right ? ShareOf(PieceCoverage(ox + shift, oy + shift, shape)) : 0;
      if (share > 0) {
        if (run.count == 0) {
          run.dxFrom = ox;
          // Hard edges ink whole pixels: a run with no shares.
          run.shares = m_edges == Edges::kHard ? kWholeRun : uint32_t(m_shares.size());
        }
        ++run.count;
        if (m_edges != Edges::kHard) m_shares.push_back(uint16_t(share));
      } else if (run.count > 0) {
        m_runs.push_back(run);
        run.count = 0;
      }
    }
  }
  stamp.runCount = uint32_t(m_runs.size()) - stamp.runs;
  m_stamps.push_back(stamp);
  slot = int32_t(m_stamps.size() - 1);
  return slot;
}

int TrackRaster::DotStampOf(double radius) {
  for (const auto& [r, index] : m_dotStamps)
    if (r == radius) return index;
  const double shift = m_edges == Edges::kHard ? 0 : 0.5;
  const int reach = int(std::ceil(radius + 1));
  Stamp stamp;
  stamp.runs = uint32_t(m_runs.size());
  for (int oy = -reach; oy <= reach; ++oy) {
    Run run{oy, 0, 0, uint32_t(m_shares.size())};
    for (int ox = -reach; ox <= reach + 1; ++ox) {
      double coverage = 0;
      if (ox <= reach) {
        const double d = std::hypot(ox + shift, oy + shift);
        coverage = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      }
      // DrawDot blends whatever is above nothing, which may round to no
      // share at all and leave the pixel as it was.
      if (coverage > 0) {
        if (run.count == 0) {
          run.dxFrom = ox;
          run.shares = uint32_t(m_shares.size());
        }
        ++run.count;
        m_shares.push_back(uint16_t(ShareOf(coverage)));
      } else if (run.count > 0) {
        m_runs.push_back(run);
        run.count = 0;
      }
    }
  }
  stamp.runCount = uint32_t(m_runs.size()) - stamp.runs;
  m_stamps.push_back(stamp);
  m_dotStamps.push_back({radius, int(m_stamps.size() - 1)});
  return int(m_stamps.size() - 1);
}

namespace {

// Whether (px, py) lies inside the convex polygon through the corners (in
// either turn), on an edge counting as inside.
bool InsidePolygon(double px, double py, const std::vector<std::pair<double, double>>& corners) {
  bool left = false, right = false;
  for (size_t i = 0; i < corners.size(); ++i) {
    const auto& [ax, ay] = corners[i];
    const auto& [bx, by] = corners[(i + 1) % corners.size()];
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    left = left || cross > 0;
    right = right || cross < 0;
  }
  return !(left && right);
}

}  // namespace

int TrackRaster::PolygonStampOf(const std::vector<std::pair<double, double>>& corners) {
  for (const auto& [shape, index] : m_polygonStamps)
    if (shape == corners) return index;
  double reach = 0;
  for (const auto& [cx, cy] : corners) reach = std::max({reach, std::fabs(cx), std::fabs(cy)});
  const int box = int(std::ceil(reach)) + 1;
  Stamp stamp;
  stamp.runs = uint32_t(m_runs.size());
  for (int oy = -box; oy <= box; ++oy) {
    Run run{oy, 0, 0, kWholeRun};
    for (int ox = -box; ox <= box + 1; ++ox) {
      if (ox <= box && InsidePolygon(ox + 0.5, oy + 0.5, corners)) {
        if (run.count == 0) run.dxFrom = ox;
        ++run.count;
      } else if (run.count > 0) {
        m_runs.push_back(run);
        run.count = 0;
      }
    }
  }
  stamp.runCount = uint32_t(m_runs.size()) - stamp.runs;
  m_stamps.push_back(stamp);
  m_polygonStamps.push_back({corners, int(m_stamps.size() - 1)});
  return int(m_stamps.size() - 1);
}

void TrackRaster::DrawPolygon(double x, double y,
                              const std::vector<std::pair<double, double>>& corners,
                              unsigned char red, unsigned char green, unsigned char blue) {
  if (m_width <= 0 || corners.size() < 3 || !std::isfinite(x) || !std::isfinite(y) ||
      std::fabs(x) > kCoordinateLimit || std::fabs(y) > kCoordinateLimit)
    return;
  double reach = 0;
  for (const auto& [cx, cy] : corners) {
    if (!std::isfinite(cx) || !std::isfinite(cy)) return;
    reach = std::max({reach, std::fabs(cx), std::fabs(cy)});
  }
  if (reach > kStampReach) return;
  const int left = std::max(0, int(std::floor(x - reach - 1)));
  const int right = std::min(m_width - 1, int(std::ceil(x + reach + 1)));
  const int top = std::max(0, int(std::floor(y - reach - 1)));
  const int bottom = std::min(m_height - 1, int(std::ceil(y + reach + 1)));
  if (left > right || top > bottom) return;
  m_top = std::min(m_top, top);
  m_bottom = std::max(m_bottom, bottom);
  MarkTiles(left, top, right, bottom);
  // At a whole pixel every centre's offset is exact, so one shape is one
  // stamp.
  if (m_useStamps && WholeAndNear(x) && WholeAndNear(y)) {
    LayStamp(m_stamps[PolygonStampOf(corners)], int(x), int(y), top, bottom, red, green, blue);
    return;
  }
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col)
      if (InsidePolygon(col + 0.5 - x, row + 0.5 - y, corners))
        Blend(col, row, 1, red, green, blue);
}

void TrackRaster::LayStamp(const Stamp& stamp, int x, int y, int rowFrom, int rowTo,
                           unsigned char red, unsigned char green, unsigned char blue) {
  for (uint32_t i = stamp.runs, end = stamp.runs + stamp.runCount; i < end; ++i) {
    const Run& run = m_runs[i];
    const int row = y + run.dy;
    if (row < rowFrom || row > rowTo) continue;
    int from = x + run.dxFrom, to = from + run.count - 1;
    const int skip = from < 0 ? -from : 0;
    from = std::max(from, 0);
    to = std::min(to, m_width - 1);
    if (from > to) continue;
    uint8_t* p = m_pixels.data() + (size_t(row) * m_width + from) * 4;
    if (run.shares == kWholeRun) {
      for (int col = from; col <= to; ++col, p += 4) {
        p[0] = red;
        p[1] = green;
        p[2] = blue;
        p[3] = 255;
      }
    } else {
      const uint16_t* share = m_shares.data() + run.shares + skip;
      for (int col = from; col <= to; ++col, p += 4, ++share)
        BlendShare(p, *share, red, green, blue);
    }
  }
}

void TrackRaster::DrawDot(double x, double y, double radius, unsigned char red, unsigned char green,
                          unsigned char blue) {
  if (m_width <= 0 || !std::isfinite(x) || !std::isfinite(y) || !(radius > 0) ||
      std::fabs(x) > kCoordinateLimit || std::fabs(y) > kCoordinateLimit || radius > 1e4)
    return;
  const double shift = m_edges == Edges::kHard ? 0 : 0.5;
  const int left = std::max(0, int(std::floor(x - radius - 1)));
  const int right = std::min(m_width - 1, int(std::ceil(x + radius + 1)));
  const int top = std::max(0, int(std::floor(y - radius - 1)));
  const int bottom = std::min(m_height - 1, int(std::ceil(y + radius + 1)));
  if (left > right || top > bottom) return;
  m_top = std::min(m_top, top);
  m_bottom = std::max(m_bottom, bottom);
  MarkTiles(left, top, right, bottom);
  // A dot at a whole pixel, of a radius in halves (as the tracks' are).
  if (m_useStamps && WholeAndNear(x) && WholeAndNear(y) && radius <= kStampReach &&
      radius * 2 == std::floor(radius * 2)) {
    LayStamp(m_stamps[DotStampOf(radius)], int(x), int(y), top, bottom, red, green, blue);
    return;
  }
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const double d = std::hypot(col + shift - x, row + shift - y);
      const double coverage = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (coverage > 0) Blend(col, row, coverage, red, green, blue);
    }
}

void TrackRaster::DrawLines(const std::vector<Piece>& pieces, int threads, WorkerPool* pool) {
  if (m_width <= 0) return;
  auto forEachPart = [pool](size_t count, size_t align, int parts, const auto& part) {
    if (pool)
      pool->ForEachPart(count, align, parts, part);
    else
      ForEachPart(count, align, parts, part);
  };
  // The rows of every piece and its stamp, found once for all the bands, a
  // share of the pieces a thread; stamps not made yet are made after.
  std::vector<std::pair<int, int>> rows(pieces.size(), {0, -1});
  std::vector<int> stamps(pieces.size(), -1);
  struct Share {
    int top = INT_MAX, bottom = -1;
    std::vector<uint8_t> tiles;
    std::vector<size_t> unmade;
  };
  std::vector<Share> shares(size_t(std::max(1, threads)));
  forEachPart(pieces.size(), 1024, int(shares.size()), [&](int part, size_t begin, size_t end) {
    Share& share = shares[size_t(part)];
    share.tiles.assign(m_tiles.size(), 0);
    for (size_t i = begin; i < end; ++i) {
      int left = 0, top = 0, right = -1, bottom = -1;
      if (!PieceBox(pieces[i], &left, &top, &right, &bottom)) continue;
      rows[i] = {top, bottom};
      for (int row = top / kTile; row <= bottom / kTile; ++row)
        for (int column = left / kTile; column <= right / kTile; ++column)
          share.tiles[size_t(row) * m_tileColumns + column] = 1;
      share.top = std::min(share.top, top);
      share.bottom = std::max(share.bottom, bottom);
      const int slot = StampSlot(pieces[i]);
      if (slot < 0) continue;
      stamps[i] = m_pieceStamps[size_t(slot)];
      if (stamps[i] == -1) share.unmade.push_back(i);
    }
  });
  for (const Share& share : shares) {
    m_top = std::min(m_top, share.top);
    m_bottom = std::max(m_bottom, share.bottom);
    for (size_t t = 0; t < share.tiles.size(); ++t) m_tiles[t] |= share.tiles[t];
    for (size_t i : share.unmade) stamps[i] = StampOf(pieces[i]);
  }
  if (m_top > m_bottom) return;
  const int first = m_top;
  forEachPart(size_t(m_bottom - m_top + 1), 1, threads, [&](int, size_t begin, size_t end) {
    if (begin >= end) return;
    const int from = first + int(begin), to = first + int(end) - 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto [top, bottom] = rows[i];
      if (bottom < from || top > to) continue;
      if (stamps[i] >= 0)
        LayStamp(m_stamps[stamps[i]], int(pieces[i].x1), int(pieces[i].y1), std::max(top, from),
                 std::min(bottom, to), pieces[i].red, pieces[i].green, pieces[i].blue);
      else
        DrawRows(pieces[i], std::max(top, from), std::min(bottom, to));
    }
  });
}

void TrackRaster::MarkTiles(int left, int top, int right, int bottom) {
  for (int row = top / kTile; row <= bottom / kTile; ++row)
    for (int column = left / kTile; column <= right / kTile; ++column)
      m_tiles[size_t(row) * m_tileColumns + column] = 1;
}

bool TrackRaster::PieceBox(const Piece& p, int* left, int* top, int* right, int* bottom) const {
  if (m_width <= 0 || !std::isfinite(p.x1) || !std::isfinite(p.y1) || !std::isfinite(p.x2) ||
      !std::isfinite(p.y2))
    return false;
  if (std::max(std::fabs(p.x1), std::fabs(p.x2)) > kCoordinateLimit ||
      std::max(std::fabs(p.y1), std::fabs(p.y2)) > kCoordinateLimit)
    return false;
  const double reach = Reach();
  *left = std::max(0, int(std::floor(std::min(p.x1, p.x2) - reach)));
  *right = std::min(m_width - 1, int(std::ceil(std::max(p.x1, p.x2) + reach)));
  *top = std::max(0, int(std::floor(std::min(p.y1, p.y2) - reach)));
  *bottom = std::min(m_height - 1, int(std::ceil(std::max(p.y1, p.y2) + reach)));
  return *left <= *right && *top <= *bottom;
}

void TrackRaster::DrawRows(const Piece& p, int rowFrom, int rowTo) {
  const double x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
  const double reach = Reach();
  const int left = std::max(0, int(std::floor(std::min(x1, x2) - reach)));
  const int right = std::min(m_width - 1, int(std::ceil(std::max(x1, x2) + reach)));
  const double dx = x2 - x1, dy = y2 - y1;
  const Shape shape = ShapeOf(dx, dy);
  // A context strokes odd widths half a pixel in, so whole-pixel points are
  // pixel centres there; in OpenGL they are pixel corners. Centres exactly
  // half a pixel from a piece fall to one side, as a fill rule would put
  // them: sampling a hair right of and below.
  constexpr double kTie = 1.0 / 1024;
  const double shift = m_edges == Edges::kHard ? kTie : 0.5;
  const double length = shape.length;
  for (int y = rowFrom; y <= rowTo; ++y) {
    // Only the run of the row near the piece's line is tried: a long piece
    // crossing the view must not cost its whole box.
    const double sy = y + shift;
    int from = left, to = right;
    if (std::fabs(dy) > 1e-9) {
      const double centre = x1 + (sy - y1) * dx / dy, half = reach * length / std::fabs(dy);
      from = std::max(left, int(std::floor(centre - half - shift)) - 1);
      to = std::min(right, int(std::ceil(centre + half - shift)) + 1);
    }
    const double ry = sy - y1;
    for (int x = from; x <= to; ++x) {
      const double rx = x + shift - x1;
      if (m_edges == Edges::kHard) {
        if (DistanceSquared(rx, ry, dx, dy, shape.inverse) < 0.25)
          Blend(x, y, 1, p.red, p.green, p.blue);
      } else {
        const double coverage = PieceCoverage(rx, ry, shape);
        if (coverage > 0) Blend(x, y, coverage, p.red, p.green, p.blue);
      }
    }
  }
}

}  // namespace zonalis
