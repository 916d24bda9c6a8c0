/*
 * Turns a data type index and a base-unit value into a colour by linear blending between the
 * entries of a fixed table. A lookup takes the type's table, walks to the pair of entries around
 * the value and hands that pair to PairColour, which comes back here for ExtrapolatedMapColour
 * when the value lies outside the pair. Everything shared is constant, so calls need no order. The
 * search and the division by a pair's span rely on entry values that strictly increase.
 */
#include "render/geometry/colour_map_tables.h"

#include <cmath>
#include <iterator>

namespace zonalis {

namespace {

// clang-format off
const ColourMapEntry kWind[] = {
    {0, 0xffffff, 0},  {2, 0x00ffff, 0},  {4, 0x00e4e4, 0},  {5, 0x00d9e4, 0},  {6, 0x00d9d4, 0},
    {7, 0x00d9b2, 0},  {8, 0x00d96e, 0},  {9, 0x00d92a, 0},  {10, 0x00d900, 0}, {11, 0x2ad900, 0},
    {12, 0x6ed900, 0}, {13, 0xb2d900, 0}, {14, 0xd4d400, 0}, {15, 0xd9a600, 0}, {16, 0xd90000, 0},
    {17, 0xd90040, 0}, {18, 0xd90060, 0}, {19, 0xae0080, 0}, {20, 0x8300a0, 0}, {21, 0x5700c0, 0},
    {25, 0x0000d0, 0}, {30, 0x0000f0, 0}, {35, 0x00a0ff, 0}, {40, 0xa0a0ff, 0}, {50, 0xffffff, 0},
};
const ColourMapEntry kCurrent[] = {
    {0, 0x0000d9, 0},   {0.1, 0x002ad9, 0}, {0.2, 0x006ed9, 0}, {0.3, 0x00b2d9, 0},
    {0.4, 0x04d4d4, 0}, {0.5, 0x06d9a6, 0}, {0.7, 0xa0d906, 0}, {0.9, 0xb0d900, 0},
    {1.2, 0xc0d900, 0}, {1.5, 0xd0ae00, 0}, {1.8, 0xe08300, 0}, {2.1, 0xe05700, 0},
    {2.4, 0xf00000, 0}, {2.7, 0xf00004, 0}, {3, 0xf0001c, 0},   {3.6, 0xf00048, 0},
    {4.2, 0xf00069, 0}, {4.8, 0xf000a0, 0}, {5.6, 0xf000f0, 0},
};
const ColourMapEntry kSeaLevelPressure[] = {
    {900, 0x283282, 0},  {980, 0x273c8c, 0},  {990, 0x264696, 0},  {1000, 0x2350a0, 0},
    {1001, 0x1f5aaa, 0}, {1002, 0x1a64b4, 0}, {1003, 0x136ec8, 0}, {1004, 0x0c78e1, 0},
    {1005, 0x0382e6, 0}, {1006, 0x0091e6, 0}, {1007, 0x009ee1, 0}, {1008, 0x00a6dc, 0},
    {1009, 0x00b2d7, 0}, {1010, 0x00bed2, 0}, {1011, 0x28c8c8, 0}, {1012, 0x78d2aa, 0},
    {1013, 0x8cdc78, 0}, {1014, 0xa0eb5f, 0}, {1015, 0xc8f550, 0}, {1016, 0xf3fb02, 0},
    {1017, 0xffed00, 0}, {1018, 0xffdd00, 0}, {1019, 0xffc900, 0}, {1020, 0xffab00, 0},
    {1021, 0xff8100, 0}, {1022, 0xf1780c, 0}, {1024, 0xe26a23, 0}, {1028, 0xd5453c, 0},
    {1040, 0xb53c59, 0},
};
// Below 0 the first pair is extended: -1 gives t = -1/3, green becomes 42 * -1/3 = -14 and clamps
// to 0, and blue stays 217, so the colour is that of 0.
const ColourMapEntry kSeaSurfaceTemperature[] = {
    {0, 0x0000d9, 0},  {3, 0x002ad9, 0},  {6, 0x006ed9, 0},  {9, 0x00b2d9, 0},  {12, 0x00d4d4, 0},
    {15, 0x00d9a6, 0}, {18, 0x00d900, 0}, {20, 0x95d900, 0}, {22, 0xd9d900, 0}, {23, 0xd9ae00, 0},
    {24, 0xd98300, 0}, {25, 0xd95700, 0}, {26, 0xd90000, 0}, {27, 0xae0000, 0}, {28, 0x8c0000, 0},
    {29, 0x870000, 0}, {30, 0x690000, 0}, {32, 0x550000, 0}, {35, 0x410000, 0},
};
const ColourMapEntry kAirTemperature[] = {
    {-50, 0x0000d9, 0}, {-40, 0x002ad9, 0}, {-30, 0x006ed9, 0}, {-20, 0x00b2d9, 0},
    {-10, 0x00d4d4, 0}, {0, 0x00d9a6, 0},   {5, 0x00d900, 0},   {8, 0x95d900, 0},
    {12, 0xd9d900, 0},  {15, 0xd9ae00, 0},  {18, 0xd98300, 0},  {21, 0xd95700, 0},
    {24, 0xd90000, 0},  {27, 0xae0000, 0},  {30, 0x8c0000, 0},  {35, 0x870000, 0},
    {40, 0x690000, 0},  {45, 0x550000, 0},  {50, 0x410000, 0},
};
const ColourMapEntry kCloudCover[] = {
    {0, 0xf0f0e6, 255}, {10, 0xe6e6dc, 224}, {20, 0xdcdcd2, 192}, {30, 0xc8c8b4, 160},
    {40, 0xaaaa8c, 128}, {50, 0x969678, 96}, {60, 0x787864, 64},  {70, 0x646450, 32},
    {80, 0x5a5a46, 0},   {90, 0x505036, 0},  {100, 0x404036, 0},
};
const ColourMapEntry kPrecipitation[] = {
    {0, 0x000080, 255}, {1, 0x0000a0, 208}, {2, 0x4040f0, 164}, {3, 0x8080f0, 128},
    {4, 0xf0f0f0, 64},  {5, 0xf0a0f0, 32},  {8, 0xf080f0, 0},   {10, 0xf04080, 0},
    {13, 0xf00040, 0},  {16, 0xf00000, 0},  {19, 0x800000, 0},
};
const ColourMapEntry kRelativeHumidity[] = {
    {0, 0x000000, 0},  {30, 0x303030, 0}, {60, 0x606060, 0}, {65, 0xa06060, 0},
    {70, 0xff6060, 0}, {75, 0xffc080, 0}, {80, 0xa0f0a0, 0}, {85, 0x60f0f0, 0},
    {95, 0x40a0f0, 0}, {100, 0x2080f0, 0},
};
// Only the first pair fades: a value of 10 gives transparency 127, and from 20 on the map is
// opaque.
const ColourMapEntry kSeaDepth[] = {
    {0, 0x0000d9, 255}, {20, 0x002ad9, 0},   {50, 0x006ed9, 0},   {100, 0x00b2d9, 0},
    {150, 0x00d4d4, 0}, {250, 0x00d9a6, 0},  {400, 0x00d900, 0},  {600, 0x95d900, 0},
    {800, 0xd9d900, 0}, {1000, 0xd9ae00, 0}, {1200, 0xd9f000, 0}, {1400, 0xd9c040, 0},
    {2000, 0xa9c040, 0}, {3000, 0xa0a040, 0}, {4000, 0x808060, 0}, {5000, 0x606060, 0},
    {6000, 0x404040, 0}, {8000, 0x202020, 0}, {10000, 0x000000, 0},
};
// clang-format on

template <size_t N>
constexpr ColourMap MapOf(const ColourMapEntry (&entries)[N]) {
  // The count comes from the array's own type, so adding or removing an entry needs no second
  // edit.
  return ColourMap{entries, static_cast<int>(N)};
}

// The position in this list is the data type index, so the order must not change.
const ColourMap kMaps[] = {
    MapOf(kWind),
    MapOf(kCurrent),
    MapOf(kSeaLevelPressure),
    MapOf(kSeaSurfaceTemperature),
    MapOf(kAirTemperature),
    MapOf(kCloudCover),
    MapOf(kPrecipitation),
    MapOf(kRelativeHumidity),
    MapOf(kSeaDepth),
};
// A static object, because callers get a reference and ColourScaleWalker keeps it.
const ColourMap kEmptyMap = {nullptr, 0};

// Truncation toward zero first (the scale's own rounding), then the clamp that
// keeps extrapolated values inside a byte.
uint8_t ChannelByte(double interpolated) {
  double truncated = std::trunc(interpolated);
  if (!(truncated > 0)) return 0;  // also NaN, from an infinite value
  // The limit must come before the cast, since converting a double too large for a byte is
  // undefined.
  if (truncated >= 255) return 255;
  return static_cast<uint8_t>(truncated);
}

double Channel(uint32_t rgb, int shift) { return static_cast<double>((rgb >> shift) & 0xff); }

}  // namespace

const ColourMap& ColourMapForType(int type) {
  if (type < 0 || type >= static_cast<int>(std::size(kMaps))) return kEmptyMap;
  return kMaps[type];
}

MapColour MapColourForValue(int type, double value) {
  const ColourMap& map = ColourMapForType(type);
  // This must precede the search: an empty map has no entries to read, and NaN would fail every
  // comparison and end in the last pair.
  if (std::isnan(value) || map.count < 2) return MapColour{0, 0, 0, 255};
  // The first entry above the value closes the pair, so a value equal to an entry starts the next
  // pair at t = 0. Wind 4.5 stops at entry 5, and green blends 228 and 217 to 222.5, stored as
  // 222.
  int i = 1;
  while (i < map.count - 1 && !(value < map.entries[i].value)) ++i;
  return PairColour(map.entries[i - 1], map.entries[i], value);
}

MapColour ExtrapolatedMapColour(const ColourMapEntry& lo, const ColourMapEntry& hi, double t) {
  // Beyond either end: along the end pair in the form that keeps an
  // unchanging channel unchanged for any t, then clamped into a byte.
  auto extrapolate = [t](double from, double to) { return from + (to - from) * t; };
  // For wind 60 the last pair, 40 to 50, gives t = 2: red is 160 + 95 * 2 = 350, clamped to 255,
  // while blue stays 255.
  MapColour c;
  c.red = ChannelByte(extrapolate(Channel(lo.rgb, 16), Channel(hi.rgb, 16)));
  c.green = ChannelByte(extrapolate(Channel(lo.rgb, 8), Channel(hi.rgb, 8)));
  c.blue = ChannelByte(extrapolate(Channel(lo.rgb, 0), Channel(hi.rgb, 0)));
  c.transparency = ChannelByte(extrapolate(lo.transparency, hi.transparency));
  return c;
}

}  // namespace zonalis
