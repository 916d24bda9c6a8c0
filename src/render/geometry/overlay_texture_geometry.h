// Layout of the whole-globe overlay textures: sampling density per data type,
// Mercator rows, and the texel rectangle a view covers.
#ifndef ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H
#define ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "render/geometry/colour_map_tables.h"

namespace zonalis {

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

// Samples value(lat, lon) over the globe into texels (row-major, 4 bytes
// each, width * height of them). column(x) reports progress in columns: it
// is called once for every x in order, column(0) before the first sample and
// column(x) once the share x / width of the texels is done. value may
// instead fill a row at once: value(lat, lons, count, out).
template <typename Value, typename Column>
void FillOverlayTexels(int type, double density, OverlayTextureSize size, Value&& value,
                       Column&& column, std::vector<uint8_t>* texels) {
  ColourScaleWalker colour(ColourMapForType(type));
  texels->resize(static_cast<size_t>(size.width) * size.height * 4);
  std::vector<double> longitudes(size.width);
  for (int x = 0; x < size.width; ++x) longitudes[x] = x / density;

  // Row by row, the order of the grids in memory: the look-ups of a row read
  // neighbouring grid points, where the column order of the texture's
  // definition would fetch a grid row apart each time. A row's values come
  // first (the colouring loop then has no calls in it and its divisions
  // overlap), then its texels.
  std::vector<double> values(size.width);
  const size_t rowBytes = static_cast<size_t>(size.width) * 4;
  int reported = 0;
  if (size.width > 0) column(reported++);
  for (int y = 0; y < size.height; ++y) {
    const double lat = OverlayTextureRowLatitude(y, size.height);
    if constexpr (std::is_invocable_v<Value&, double, const double*, int, double*>)
      value(lat, longitudes.data(), size.width, values.data());
    else
      for (int x = 0; x < size.width; ++x) values[x] = value(lat, longitudes[x]);
    uint8_t* texel = texels->data() + y * rowBytes;
    for (int x = 0; x < size.width; ++x, texel += 4) colour.InvertedTexel(values[x], texel);
    const long long done = static_cast<long long>(y + 1) * size.width / size.height;
    while (reported < size.width && (reported <= done || y + 1 == size.height)) column(reported++);
  }
  while (reported < size.width) column(reported++);
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_OVERLAY_TEXTURE_GEOMETRY_H
