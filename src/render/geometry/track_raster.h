// One-pixel track lines drawn straight into a premultiplied RGBA buffer.
// Tens of thousands of pieces a few pixels long cost a general stroker far
// more than the pixels they touch; here a piece costs the pixels of its box.
#ifndef ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H
#define ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H

#include <cstdint>
#include <vector>

namespace zonalis {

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

  struct Piece {
    double x1, y1, x2, y2;
    unsigned char red, green, blue;
  };
  // The pieces in order, later ones over earlier ones, as DrawLine would
  // draw them one after another; bands of rows go to up to `threads`
  // threads, each drawing every piece's share of its band in order, so the
  // pixels are the same for any count.
  void DrawLines(const std::vector<Piece>& pieces, int threads);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_top > m_bottom; }
  // Rows [Top(), Bottom()] hold every inked pixel (and may hold a few
  // untouched rows at their ends).
  int Top() const { return m_top; }
  int Bottom() const { return m_bottom; }
  // Premultiplied R, G, B, A bytes per pixel, rows top to bottom.
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }

 private:
  // The rows [rowFrom, rowTo] of a piece; false when it touches no pixel.
  bool PieceRows(const Piece& piece, int* top, int* bottom) const;
  void DrawRows(const Piece& piece, int rowFrom, int rowTo);
  // Hard edges reach half a pixel from the piece, smooth ones a whole pixel
  // (the band's share falls to nothing there).
  double Reach() const { return m_edges == Edges::kHard ? 0.5 : 1.0; }
  void Blend(int x, int y, double coverage, unsigned char red, unsigned char green,
             unsigned char blue);

  int m_width = 0, m_height = 0;
  Edges m_edges = Edges::kHard;
  std::vector<uint8_t> m_pixels;
  int m_top = 0, m_bottom = -1;
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_TRACK_RASTER_H
