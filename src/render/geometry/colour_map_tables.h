// The fixed colour scales of the nine data types, and the interpolation that
// turns a base-unit value into a colour and a transparency. Plain data, no
// toolkit types, so that texture builders and tools can use it anywhere.
#ifndef ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H
#define ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H

#include <cstdint>

struct ColourMapEntry {
  double value;          // base unit of the data type
  uint32_t rgb;          // 0xrrggbb
  uint8_t transparency;  // 0 opaque .. 255 fully transparent
};

struct ColourMap {
  const ColourMapEntry* entries;
  int count;  // at least two
};

// One scale per data type 0..8; an empty map (count 0) for any other index.
const ColourMap& ColourMapForType(int type);

// A colour with its transparency, every channel already brought into 0..255.
struct MapColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t transparency;
};

// NaN (and an unknown type) gives black with transparency 255. Values beyond
// either end extrapolate along the end pair and are clamped per channel.
MapColour MapColourForValue(int type, double value);

#endif  // ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H
