// Layout of the whole-globe overlay textures: sampling density per data type,
// Mercator rows, and the texel rectangle a view covers.
#ifndef ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H
#define ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/geometry/colour_map_tables.h"

// Texels per degree of longitude. windColumns is the month's wind record
// width (0 when there is none); only wind depends on it.
double OverlayTextureDensity(int type, int windColumns);

struct OverlayTextureSize {
  int width;   // 360 s + 1: columns run from 0 to 360 degrees inclusive
  int height;  // 360 s: square in Mercator terms
};
OverlayTextureSize OverlayTextureSizeFor(double density);

// Latitude of a row's Mercator ordinate (2y/H - 1) pi; row 0 is the south.
double OverlayTextureRowLatitude(int row, int height);

// The texel rectangle under a view whose top-left pixel is at (lat0, lon0)
// and bottom-right pixel at (lat1, lon1). x0 > x1 means the view crosses 0.
struct OverlayTexelRect {
  double x0, y0, x1, y1;
};
OverlayTexelRect OverlayTexelRectFor(int lastColumn, int height, double lat0, double lon0,
                                     double lat1, double lon1);

// The columns of the texture a view shows, as quads side by side: one per
// copy of the world the view holds, split where the view crosses 0 degrees.
// Screen x follows longitude linearly between the view's left edge (lon0,
// pixel 0) and right edge (lon1, pixel `width`), as the host's own pixel
// mapping does, and the texture coordinate of a longitude is the same in
// every copy, so that a view a whole turn wide or wider shows at each pixel
// what a narrower view shows there. Texture x of longitude L (in [0, 360))
// is L * lastColumn / 360 + 0.5: the middle of the texel sampled at L.
struct OverlayQuadColumns {
  double tx0, tx1;  // texture x
  double sx0, sx1;  // screen x
};
// Empty for non-finite or reversed edges, or a view so wide (beyond a
// thousand turns) that a copy would be narrower than a pixel.
std::vector<OverlayQuadColumns> OverlayQuadColumnsFor(int lastColumn, double lon0, double lon1,
                                                      int width);

// One texel: the colour inverted, then the opacity (255 - transparency).
inline void PackOverlayTexel(const MapColour& c, uint8_t* texel) {
  texel[0] = static_cast<uint8_t>(255 - c.red);
  texel[1] = static_cast<uint8_t>(255 - c.green);
  texel[2] = static_cast<uint8_t>(255 - c.blue);
  texel[3] = static_cast<uint8_t>(255 - c.transparency);
}

// Samples value(lat, lon) over the globe column by column into texels
// (row-major, 4 bytes each, width * height of them). column(x) is called
// before each column, for progress reports.
template <typename Value, typename Column>
void FillOverlayTexels(int type, double density, OverlayTextureSize size, Value&& value,
                       Column&& column, std::vector<uint8_t>* texels) {
  ColourScaleWalker colour(ColourMapForType(type));
  texels->resize(static_cast<size_t>(size.width) * size.height * 4);
  std::vector<double> rowLatitudes(size.height);
  for (int y = 0; y < size.height; ++y) rowLatitudes[y] = OverlayTextureRowLatitude(y, size.height);

  // Columns go in blocks: a column's values first (the colouring loop then
  // has no calls in it and its divisions overlap), its texels into a small
  // block, and the block into the texture a row at a time, so that each
  // store fills a cache line instead of touching one per texel.
  constexpr int kBlock = 16;
  std::vector<double> values(size.height);
  std::vector<uint8_t> block(static_cast<size_t>(size.height) * kBlock * 4);
  const size_t rowBytes = static_cast<size_t>(size.width) * 4;
  for (int x0 = 0; x0 < size.width; x0 += kBlock) {
    const int columns = std::min(kBlock, size.width - x0);
    for (int i = 0; i < columns; ++i) {
      const int x = x0 + i;
      column(x);
      const double lon = x / density;
      for (int y = 0; y < size.height; ++y) values[y] = value(rowLatitudes[y], lon);
      uint8_t* texel = block.data() + static_cast<size_t>(i) * 4;
      for (int y = 0; y < size.height; ++y, texel += kBlock * 4)
        PackOverlayTexel(colour(values[y]), texel);
    }
    const size_t bytes = static_cast<size_t>(columns) * 4;
    for (int y = 0; y < size.height; ++y) {
      uint8_t* to = texels->data() + y * rowBytes + static_cast<size_t>(x0) * 4;
      const uint8_t* from = block.data() + static_cast<size_t>(y) * kBlock * 4;
      // A constant size for whole blocks lets the copy be a few moves.
      if (columns == kBlock)
        std::memcpy(to, from, kBlock * 4);
      else
        std::memcpy(to, from, bytes);
    }
  }
}

#endif  // ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H
