// One-pixel track lines drawn straight into a premultiplied RGBA buffer.
// Tens of thousands of pieces a few pixels long cost a general stroker far
// more than the pixels they touch; here a piece costs the pixels of its box.
#ifndef ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H
#define ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zonalis {

class WorkerPool;

class TrackRaster {
 public:
  enum class Edges {
    kHard,    // a pixel is inked when its centre lies within half a pixel
    kSmooth,  // a pixel is inked by the share of it a 1-px band covers
  };

  // A cleared (transparent) buffer of width x height; sizes below one give
  // an empty raster that draws nothing.
  void Reset(int width, int height, Edges edges);

  // The round-capped piece from (x1, y1) to (x2, y2) in colour, blended over
  // what is there (source over, premultiplied). Non-finite ends draw nothing.
  void DrawLine(double x1, double y1, double x2, double y2, unsigned char red, unsigned char green,
                unsigned char blue);

  Edges EdgesOf() const { return m_edges; }
  // A filled dot of `radius` around (x, y), smoothed at its rim whatever the
  // edges, blended over what is there.
  void DrawDot(double x, double y, double radius, unsigned char red, unsigned char green,
               unsigned char blue);

  // The convex polygon through `corners` (offsets from (x, y)) filled
  // without smoothing, whatever the edges: a pixel is inked when its
  // centre lies inside, as a polygon fill takes it.
  void DrawPolygon(double x, double y, const std::vector<std::pair<double, double>>& corners,
                   unsigned char red, unsigned char green, unsigned char blue);

  struct Piece {
    double x1, y1, x2, y2;
    unsigned char red, green, blue;
  };
  // A piece's run from its first end to its second.
  struct Shape {
    double dx, dy, lengthSquared, length, inverse;
  };
  // The pieces in order, later ones over earlier ones, as DrawLine would
  // draw them one after another; bands of rows go to up to `threads`
  // threads, each drawing every piece's share of its band in order, so the
  // pixels are the same for any count.
  // With a pool, its threads share the bands instead of threads started
  // for the call.
  void DrawLines(const std::vector<Piece>& pieces, int threads, WorkerPool* pool = nullptr);

  // Off, every pixel near each piece is tried as it is drawn instead of
  // laying the pixels kept for its shape (the same pixels; to compare).
  void UseStamps(bool on) { m_useStamps = on; }

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_top > m_bottom; }
  // Rows [Top(), Bottom()] hold every inked pixel (and may hold a few
  // untouched rows at their ends).
  int Top() const { return m_top; }
  int Bottom() const { return m_bottom; }
  // Premultiplied R, G, B, A bytes per pixel, rows top to bottom.
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }

  // Squares of kTile pixels (the last of a row or column cut short): one
  // that is not inked holds no ink at all, so a frame need send and lay
  // over only the inked ones.
  static constexpr int kTile = 64;
  int TileColumns() const { return m_tileColumns; }
  int TileRows() const { return m_tileRows; }
  bool TileInked(int column, int row) const {
    return m_tiles[size_t(row) * m_tileColumns + column] != 0;
  }

 private:
  // The pixels [left, right] x [top, bottom] a piece may touch; false when
  // it touches none.
  bool PieceBox(const Piece& piece, int* left, int* top, int* right, int* bottom) const;
  void MarkTiles(int left, int top, int right, int bottom);
  void DrawRows(const Piece& piece, int rowFrom, int rowTo);
  // Hard edges reach half a pixel from the piece, smooth ones a whole pixel
  // (the band's share falls to nothing there).
  double Reach() const { return m_edges == Edges::kHard ? 0.5 : 1.0; }
  void Blend(int x, int y, double coverage, unsigned char red, unsigned char green,
             unsigned char blue);
  void BlendShare(uint8_t* p, unsigned share, unsigned char red, unsigned char green,
                  unsigned char blue);

  // The pixels a piece or a dot inks, relative to its first end or centre
  // when that is a whole pixel: then what a pixel gets depends only on its
  // offset, so pieces of one shape (most are a few pixels long, and their
  // ends whole pixels) share one list instead of trying every pixel.
  struct Run {
    int dy, dxFrom, count;
    uint32_t shares;  // into m_shares: count shares in 256ths (hard edges: none)
  };
  struct Stamp {
    uint32_t runs = 0, runCount = 0;  // into m_runs
  };
  // The stamp of a piece, or -1 when it has none; made when first needed
  // (not while bands are drawn).
  int StampOf(const Piece& piece);
  // Where a piece's stamp is kept in m_pieceStamps, or -1 when it can have
  // none.
  int StampSlot(const Piece& piece) const;
  int DotStampOf(double radius);
  int PolygonStampOf(const std::vector<std::pair<double, double>>& corners);
  void LayStamp(const Stamp& stamp, int x, int y, int rowFrom, int rowTo, unsigned char red,
                unsigned char green, unsigned char blue);
  // How much of a pixel at (rx, ry) from a piece's first end the piece
  // covers (hard edges: 0 or 1).
  double PieceCoverage(double rx, double ry, const Shape& shape) const;

  int m_width = 0, m_height = 0;
  Edges m_edges = Edges::kHard;
  std::vector<uint8_t> m_pixels;
  int m_top = 0, m_bottom = -1;
  int m_tileColumns = 0, m_tileRows = 0;
  std::vector<uint8_t> m_tiles;

  bool m_useStamps = true;
  Edges m_stampEdges = Edges::kHard;                // what the stamps below were made for
  std::vector<int32_t> m_pieceStamps;               // by (dx, dy); -1 not made yet
  std::vector<std::pair<double, int>> m_dotStamps;  // by radius
  std::vector<std::pair<std::vector<std::pair<double, double>>, int>> m_polygonStamps;
  std::vector<Stamp> m_stamps;
  std::vector<Run> m_runs;
  std::vector<uint16_t> m_shares;
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H
