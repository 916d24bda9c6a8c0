#include "render/geometry/track_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/parallel_parts.h"

namespace zonalis {

namespace {

// Far beyond any canvas, so coordinates stay exact integers' neighbours and
// the boxes below cannot overflow.
constexpr double kCoordinateLimit = 1 << 24;

// Squared distance from (px, py) to the piece from (x1, y1) to (x2, y2).
inline double DistanceSquared(double px, double py, double x1, double y1, double dx, double dy,
                              double inverseLengthSquared) {
  double t = ((px - x1) * dx + (py - y1) * dy) * inverseLengthSquared;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - (x1 + t * dx), ey = py - (y1 + t * dy);
  return ex * ex + ey * ey;
}

}  // namespace

void TrackRaster::Reset(int width, int height, Edges edges) {
  m_edges = edges;
  if (width <= 0 || height <= 0) {
    m_width = m_height = 0;
    m_pixels.clear();
    m_top = 0;
    m_bottom = -1;
    return;
  }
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
  uint8_t* p = m_pixels.data() + (size_t(y) * m_width + x) * 4;
  // Coverage in 256ths, so that a blend is a few integer steps.
  const unsigned c = coverage >= 1 ? 256u : unsigned(coverage * 256 + 0.5);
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
  int top = 0, bottom = -1;
  if (!PieceRows(piece, &top, &bottom)) return;
  m_top = std::min(m_top, top);
  m_bottom = std::max(m_bottom, bottom);
  DrawRows(piece, top, bottom);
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
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const double d = std::hypot(col + shift - x, row + shift - y);
      const double coverage = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (coverage > 0) Blend(col, row, coverage, red, green, blue);
    }
}

void TrackRaster::DrawLines(const std::vector<Piece>& pieces, int threads) {
  if (m_width <= 0) return;
  // The rows of every piece, found once for all the bands.
  std::vector<std::pair<int, int>> rows(pieces.size(), {0, -1});
  for (size_t i = 0; i < pieces.size(); ++i) {
    int top = 0, bottom = -1;
    if (!PieceRows(pieces[i], &top, &bottom)) continue;
    rows[i] = {top, bottom};
    m_top = std::min(m_top, top);
    m_bottom = std::max(m_bottom, bottom);
  }
  if (m_top > m_bottom) return;
  const int first = m_top;
  ForEachPart(size_t(m_bottom - m_top + 1), 1, threads, [&](int, size_t begin, size_t end) {
    if (begin >= end) return;
    const int from = first + int(begin), to = first + int(end) - 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto [top, bottom] = rows[i];
      if (bottom < from || top > to) continue;
      DrawRows(pieces[i], std::max(top, from), std::min(bottom, to));
    }
  });
}

bool TrackRaster::PieceRows(const Piece& p, int* top, int* bottom) const {
  if (m_width <= 0 || !std::isfinite(p.x1) || !std::isfinite(p.y1) || !std::isfinite(p.x2) ||
      !std::isfinite(p.y2))
    return false;
  if (std::max(std::fabs(p.x1), std::fabs(p.x2)) > kCoordinateLimit ||
      std::max(std::fabs(p.y1), std::fabs(p.y2)) > kCoordinateLimit)
    return false;
  const double reach = Reach();
  const int left = std::max(0, int(std::floor(std::min(p.x1, p.x2) - reach)));
  const int right = std::min(m_width - 1, int(std::ceil(std::max(p.x1, p.x2) + reach)));
  *top = std::max(0, int(std::floor(std::min(p.y1, p.y2) - reach)));
  *bottom = std::min(m_height - 1, int(std::ceil(std::max(p.y1, p.y2) + reach)));
  return left <= right && *top <= *bottom;
}

void TrackRaster::DrawRows(const Piece& p, int rowFrom, int rowTo) {
  const double x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
  const double reach = Reach();
  const int left = std::max(0, int(std::floor(std::min(x1, x2) - reach)));
  const int right = std::min(m_width - 1, int(std::ceil(std::max(x1, x2) + reach)));
  const double dx = x2 - x1, dy = y2 - y1, lengthSquared = dx * dx + dy * dy;
  // A context strokes odd widths half a pixel in, so whole-pixel points are
  // pixel centres there; in OpenGL they are pixel corners. Centres exactly
  // half a pixel from a piece fall to one side, as a fill rule would put
  // them: sampling a hair right of and below.
  constexpr double kTie = 1.0 / 1024;
  const double shift = m_edges == Edges::kHard ? kTie : 0.5;
  const double length = std::sqrt(lengthSquared);
  // A dot (both ends the same) has every t at 0.
  const double inverse = lengthSquared > 0 ? 1 / lengthSquared : 0;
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
    for (int x = from; x <= to; ++x) {
      const double d2 = DistanceSquared(x + shift, sy, x1, y1, dx, dy, inverse);
      if (m_edges == Edges::kHard) {
        if (d2 < 0.25) Blend(x, y, 1, p.red, p.green, p.blue);
      } else if (d2 < 1) {
        // Smoothed lines end square at their ends, fading over half a pixel
        // beyond, with no cap.
        const double t =
            lengthSquared > 0 ? ((x + shift - x1) * dx + (sy - y1) * dy) / lengthSquared : 0.5;
        const double beyond = (t < 0 ? -t : t > 1 ? t - 1 : 0) * length;
        if (beyond >= 0.25) continue;
        const double across =
            beyond > 0 ? std::sqrt(std::max(0.0, d2 - beyond * beyond)) : std::sqrt(d2);
        Blend(x, y, (1 - across) * (1 - 4 * beyond), p.red, p.green, p.blue);
      }
    }
  }
}

}  // namespace zonalis
