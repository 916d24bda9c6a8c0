// Pure drawing geometry: colour scales, arrow and barb lines, symbol and
// number grids, texture layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "mercator.h"
#include "render/geometry/arrow_geometry.h"
#include "render/geometry/colour_map_tables.h"
#include "render/geometry/mercator_pixels.h"
#include "render/geometry/number_grid.h"
#include "render/geometry/overlay_texture_geometry.h"
#include "render/geometry/polyline_join.h"
#include "render/geometry/symbol_grid.h"
#include "render/geometry/track_polylines.h"
#include "render/geometry/track_raster.h"
#include "render/geometry/worker_pool.h"
#include "render/view_keys.h"

namespace zonalis {

namespace {

struct ColourCase {
  int type;
  double value;
  int red, green, blue, transparency;
};

TEST(ColourMaps, TablesHaveTheirEntryCountsInAscendingOrder) {
  const int counts[] = {25, 19, 29, 19, 19, 11, 11, 10, 19};
  for (int type = 0; type < 9; ++type) {
    const ColourMap& map = ColourMapForType(type);
    ASSERT_EQ(map.count, counts[type]) << "type " << type;
    for (int i = 1; i < map.count; ++i)
      EXPECT_LT(map.entries[i - 1].value, map.entries[i].value)
          << "type " << type << " entry " << i;
  }
  EXPECT_EQ(ColourMapForType(9).count, 0);
  EXPECT_EQ(ColourMapForType(-1).count, 0);
}

TEST(ColourMaps, InterpolatesTruncatesAndClamps) {
  const ColourCase cases[] = {
      {0, 3, 0, 241, 241, 0},          // half-way #00ffff..#00e4e4, truncated
      {5, 15, 225, 225, 215, 208},     // cloud fades in
      {2, 1013, 0x8c, 0xdc, 0x78, 0},  // exact entry starts the next pair
      {2, 1040, 0xb5, 0x3c, 0x59, 0},  // last entry ends the last pair
      {6, 0, 0x00, 0x00, 0x80, 255},   // precipitation 0 invisible
      {8, 0, 0x00, 0x00, 0xd9, 255},   // land depth invisible
      {8, 10, 0x00, 0x15, 0xd9, 127},  // half-way into the sea
      {0, 50, 255, 255, 255, 0},       // top of the wind scale
      {0, 60, 255, 255, 255, 0},       // beyond it: clamped, not wrapped
      {3, -10, 0, 0, 217, 0},          // SST below 0: green would go negative
      {1, 1e300, 240, 0, 255, 0},      // absurd current speed stays in range
      {5, -1e9, 255, 255, 255, 255},   // transparency clamped too
  };
  for (const ColourCase& c : cases) {
    MapColour got = MapColourForValue(c.type, c.value);
    EXPECT_EQ(got.red, c.red) << c.type << " " << c.value;
    EXPECT_EQ(got.green, c.green) << c.type << " " << c.value;
    EXPECT_EQ(got.blue, c.blue) << c.type << " " << c.value;
    EXPECT_EQ(got.transparency, c.transparency) << c.type << " " << c.value;
  }
}

TEST(ColourMaps, NaNInfinityAndUnknownTypes) {
  for (int type = 0; type < 9; ++type) {
    MapColour c = MapColourForValue(type, NAN);
    EXPECT_EQ(c.red + c.green + c.blue, 0);
    EXPECT_EQ(c.transparency, 255);
  }
  MapColour unknown = MapColourForValue(12, 3);
  EXPECT_EQ(unknown.transparency, 255);
  // Infinite values give inf - inf in the blend: must land inside a byte.
  MapColour inf = MapColourForValue(0, INFINITY);
  EXPECT_LE(inf.red, 255);
}

TEST(ColourMaps, WalkerGivesWhatTheSearchGives) {
  // Texture builds colour runs of values through a walker that remembers
  // the last pair; every value must still get the searched colour, exact
  // entry values and jumps across the scale included.
  for (int type = 0; type < 9; ++type) {
    const ColourMap& map = ColourMapForType(type);
    std::vector<double> values;
    for (int i = 0; i < map.count; ++i) {
      values.push_back(map.entries[i].value);
      values.push_back(std::nextafter(map.entries[i].value, -INFINITY));
      if (i + 1 < map.count)
        values.push_back((map.entries[i].value + map.entries[i + 1].value) / 2);
    }
    values.push_back(map.entries[0].value - 7);
    values.push_back(map.entries[map.count - 1].value + 7);
    values.push_back(NAN);
    std::vector<double> run = values;
    run.insert(run.end(), values.rbegin(), values.rend());  // down again
    for (size_t i = 0; i < values.size(); ++i) run.push_back(values[(i * 7) % values.size()]);

    ColourScaleWalker walk(map);
    for (double v : run) {
      MapColour a = walk(v), b = MapColourForValue(type, v);
      ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue &&
                  a.transparency == b.transparency)
          << "type " << type << " value " << v;
    }
  }
}

// --- arrows and barbs ---------------------------------------------------

double Length(double x, double y) { return std::hypot(x, y); }

TEST(ArrowGeometry, BarbTickCounts) {
  const std::pair<double, int> wind[] = {{5, 0}, {5.1, 1}, {10, 1}, {10.5, 2}, {22, 4}, {0, 0}};
  for (auto [speed, ticks] : wind) EXPECT_EQ(BarbTickCount(speed, 5), ticks) << speed;
  EXPECT_EQ(BarbTickCount(0.75, 0.25), 2);
  // A damaged file's speed must not stall the redraw (r - S == r up there).
  EXPECT_EQ(BarbTickCount(1e30, 0.25), kMaxBarbTicks);
  EXPECT_EQ(BarbTickCount(INFINITY, 5), kMaxBarbTicks);
  EXPECT_EQ(BarbTickCount(NAN, 5), 0);
}

TEST(ArrowGeometry, HalfShaftLengths) {
  struct Case {
    int type;
    ArrowStyle style;
    double u, v, size;
    bool drawn;
    double length;
  };
  const Case cases[] = {
      {0, ArrowStyle::Length, 30, 0, 10, true, 20},    // 30 kt / 15 * 10
      {0, ArrowStyle::Length, 0, -1.9, 10, false, 0},  // below 2 kt
      {0, ArrowStyle::Length, 0, 2, 10, true, 2.0 * 10 / 15},
      {1, ArrowStyle::Length, 0.25, 0, 10, true, 2.5},  // current at its minimum
      {1, ArrowStyle::Length, 0.2, 0, 10, false, 0},
      {0, ArrowStyle::Barbs, 3, 4, 12, true, 12},  // barbs: always the size
      {1, ArrowStyle::Barbs, 0.03, -0.04, 12, true, 12},
      {1, ArrowStyle::Barbs, 0, 0, 12, false, 0},  // no direction
      {0, ArrowStyle::Barbs, NAN, 3, 12, false, 0},
      {3, ArrowStyle::Barbs, 3, 4, 12, false, 0},  // no arrows for SST
  };
  for (const Case& c : cases) {
    double hx = 0, hy = 0;
    ASSERT_EQ(ArrowHalfShaft(c.type, c.style, c.u, c.v, c.size, &hx, &hy), c.drawn)
        << c.type << " " << c.u << "," << c.v;
    if (c.drawn) {
      EXPECT_NEAR(Length(hx, hy), c.length, 1e-9);
    }
  }
}

TEST(ArrowGeometry, TipPointsDownstreamWithEastRightAndNorthUp) {
  struct Case {
    double u, v;
    double dx, dy;  // expected unit direction centre -> tip, screen axes
  };
  const Case cases[] = {{10, 0, 1, 0}, {0, 10, 0, -1}, {-10, 0, -1, 0}, {0, -10, 0, 1}};
  for (ArrowStyle style : {ArrowStyle::Length, ArrowStyle::Barbs}) {
    for (const Case& c : cases) {
      std::vector<OverlaySegment> s;
      ASSERT_TRUE(AppendArrowSegments(0, style, c.u, c.v, 10, 100, 50, &s));
      const OverlaySegment& shaft = s.front();
      double tx = shaft.x2 - 100, ty = shaft.y2 - 50;
      double len = Length(tx, ty);
      EXPECT_NEAR(tx / len, c.dx, 1e-12);
      EXPECT_NEAR(ty / len, c.dy, 1e-12);
      // The tail is the mirror of the tip about the grid point.
      EXPECT_NEAR(shaft.x1 - 100, -tx, 1e-12);
      EXPECT_NEAR(shaft.y1 - 50, -ty, 1e-12);
    }
  }
}

TEST(ArrowGeometry, HeadIsARightAngleEndingLevelWithAThirdOfTheShaft) {
  std::vector<OverlaySegment> s;
  ASSERT_TRUE(AppendArrowSegments(0, ArrowStyle::Length, 12, -7, 10, 40, 60, &s));
  ASSERT_EQ(s.size(), 3u);  // shaft and two head lines, no feathers
  const OverlaySegment &shaft = s[0], &a = s[1], &b = s[2];
  const double hx = shaft.x1 - 40, hy = shaft.y1 - 60;  // centre -> tail
  for (const OverlaySegment* head : {&a, &b}) {
    EXPECT_DOUBLE_EQ(head->x1, shaft.x2);
    EXPECT_DOUBLE_EQ(head->y1, shaft.y2);
    // Projected on the shaft, the end sits a third of h from the centre on
    // the tip side.
    double along = ((head->x2 - 40) * hx + (head->y2 - 60) * hy) / (hx * hx + hy * hy);
    EXPECT_NEAR(along, -1.0 / 3, 1e-12);
  }
  double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
  EXPECT_NEAR(Length(ax, ay), Length(bx, by), 1e-9);
  EXPECT_NEAR(ax * bx + ay * by, 0, 1e-9);
}

TEST(ArrowGeometry, FeathersComeInPairsAtTwoThirdsSteps) {
  // 22 knots: four ticks, two pairs, the second two thirds as far out.
  std::vector<OverlaySegment> s;
  ASSERT_TRUE(AppendArrowSegments(0, ArrowStyle::Barbs, 0, 22, 9, 0, 0, &s));
  ASSERT_EQ(s.size(), 1u + 4u + 2u);
  const double h = 9;  // north wind vector: h = (0, +9) in screen terms
  const double reach[] = {1, 1, 2.0 / 3, 2.0 / 3};
  for (int k = 0; k < 4; ++k) {
    const OverlaySegment& t = s[1 + k];
    EXPECT_NEAR(t.x1, 0, 1e-12) << k;
    EXPECT_NEAR(t.y1, h * reach[k], 1e-12) << k;
    // Each ends a third of h further out and half of n to alternate sides;
    // n = (h.y, -h.x) = (9, 0).
    EXPECT_NEAR(t.y2 - t.y1, h / 3, 1e-12) << k;
    EXPECT_NEAR(t.x2 - t.x1, (k % 2 == 0 ? 0.5 : -0.5) * 9, 1e-12) << k;
  }
}

TEST(SymbolGrid, ThinningDoublesUntilTheSpacingFits) {
  // 1000 px over 40 degrees of longitude, 1 degree data.
  EXPECT_DOUBLE_EQ(ThinnedGridStep(1, 10, 40, 1000, 800, 24), 1);
  EXPECT_DOUBLE_EQ(ThinnedGridStep(1, 10, 40, 1000, 800, 30), 2);
  EXPECT_DOUBLE_EQ(ThinnedGridStep(0.25, 10, 40, 1000, 800, 0), 0.25);  // no bound
  EXPECT_DOUBLE_EQ(ThinnedGridStep(1, 170, 40, 1000, 100, 24), 64);     // rows decide
}

TEST(SymbolGrid, DegenerateInputsEnd) {
  // Each of these used to keep doubling for ever (negative bound, zero canvas).
  EXPECT_DOUBLE_EQ(ThinnedGridStep(1, 10, 40, 1000, 800, -24), 1);
  EXPECT_GE(ThinnedGridStep(1, 10, 40, 0, 0, 24), 360);
  EXPECT_DOUBLE_EQ(ThinnedGridStep(1, 10, 40, 1000, 800, NAN), 1);
  EXPECT_EQ(ThinnedGridStep(0, 10, 40, 1000, 800, 24), 0);
  int visits = 0;
  ForEachSymbolPosition(0, -10, 10, -10, 10, [&](double, double) { ++visits; });
  ForEachSymbolPosition(NAN, -10, 10, -10, 10, [&](double, double) { ++visits; });
  EXPECT_EQ(visits, 0);
}

TEST(SymbolGrid, WalkReachesADegreeBeyondEveryEdge) {
  std::vector<std::pair<double, double>> at;
  ForEachSymbolPosition(2, 10.3, 14.2, -3.1, 1.7,
                        [&](double lat, double lon) { at.emplace_back(lat, lon); });
  // lat: round(5.15)*2 - 1 = 9 .. 15.2 -> 9, 11, 13, 15;
  // lon: round(-1.55)*2 - 1 = -5 .. 2.7 -> -5, -3, -1, 1.
  ASSERT_EQ(at.size(), 16u);
  EXPECT_EQ(at.front(), std::make_pair(9.0, -5.0));
  EXPECT_EQ(at[3], std::make_pair(9.0, 1.0));
  EXPECT_EQ(at.back(), std::make_pair(15.0, 1.0));
  EXPECT_DOUBLE_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_DOUBLE_EQ(RoundHalfAway(2.5), 3);
}

TEST(NumberGrid, CentresForSpacing50On200By120) {
  std::vector<int> xs, ys;
  ForEachNumberGridPixel(50, 200, 120, [&](int x, int y) {
    if (y == 25) xs.push_back(x);
    if (x == 25) ys.push_back(y);
  });
  EXPECT_EQ(xs, (std::vector<int>{25, 75, 125, 175}));
  EXPECT_EQ(ys, (std::vector<int>{25, 75}));
}

TEST(NumberGrid, SpacingBelowOnePixelDrawsNothing) {
  for (double spacing : {0.5, 0.0, -10.0, double(NAN), double(INFINITY)}) {
    int visits = 0;
    ForEachNumberGridPixel(spacing, 200, 120, [&](int, int) { ++visits; });
    EXPECT_EQ(visits, 0) << spacing;
  }
  int visits = 0;
  ForEachNumberGridPixel(1, 4, 3, [&](int, int) { ++visits; });
  EXPECT_EQ(visits, 12);
}

// --- overlay textures ---------------------------------------------------

TEST(OverlayTextureGeometry, SizesPerType) {
  struct Case {
    int type, windColumns, width, height;
  };
  const Case cases[] = {{1, 0, 1081, 1080}, {2, 0, 181, 180},   {3, 0, 361, 360},
                        {0, 360, 361, 360}, {0, 720, 721, 720}, {0, 0, 361, 360},
                        {4, 0, 181, 180},   {5, 0, 181, 180},   {8, 0, 361, 360}};
  for (const Case& c : cases) {
    OverlayTextureSize size = OverlayTextureSizeFor(OverlayTextureDensity(c.type, c.windColumns));
    EXPECT_EQ(size.width, c.width) << c.type;
    EXPECT_EQ(size.height, c.height) << c.type;
  }
}

TEST(OverlayTextureGeometry, MercatorRowsAndTexelRect) {
  EXPECT_NEAR(OverlayTextureRowLatitude(0, 360), -85.0511, 1e-4);
  EXPECT_NEAR(OverlayTextureRowLatitude(180, 360), 0, 1e-12);
  EXPECT_LT(OverlayTextureRowLatitude(359, 360), 85.0511);

  // Half-degree texture: k = 180 / 360 must stay 0.5, not collapse to 0.
  OverlayTexelRect r = OverlayTexelRectFor(180, 180, 10, 20, -10, 60);
  EXPECT_DOUBLE_EQ(r.x0, 10);
  EXPECT_DOUBLE_EQ(r.x1, 31);
  EXPECT_NEAR(r.y0 + r.y1, 180 + 1, 1e-9);  // symmetric about the equator
  EXPECT_GT(r.y0, r.y1);                    // north at the top of the view

  // 350 E .. 10 E crosses 0: x0 > x1 is the caller's cue for two quads.
  OverlayTexelRect across = OverlayTexelRectFor(360, 360, 5, -10, -5, 10);
  EXPECT_DOUBLE_EQ(across.x0, 350);
  EXPECT_DOUBLE_EQ(across.x1, 11);
}

TEST(OverlayTextureGeometry, TexelsAreInvertedColourAndOpacity) {
  std::vector<uint8_t> texels;
  std::vector<int> columns;
  OverlayTextureSize size{3, 2};
  FillOverlayTexels(
      0, 1.0 / 180, size, [](double lat, double) { return lat < 0 ? 3.0 : NAN; },
      [&](int x) { columns.push_back(x); }, &texels);
  ASSERT_EQ(texels.size(), 3u * 2 * 4);
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 2}));
  // Row 0 (south): wind 3 kt (0,241,241) opaque -> (255,14,14,255).
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[1], 14);
  EXPECT_EQ(texels[2], 14);
  EXPECT_EQ(texels[3], 255);
  // Row 1 (equator and north): NaN -> black, invisible -> (255,255,255,0).
  const uint8_t* north = &texels[3 * 4];
  EXPECT_EQ(north[0], 255);
  EXPECT_EQ(north[3], 0);
}

struct MergeCase {
  const char* what;
  std::vector<zonalis::PolylinePoint> in;
  std::vector<zonalis::PolylinePoint> out;  // empty: nothing added
};

TEST(TrackPolylines, PointsCloserThanAPixelAreMerged) {
  const MergeCase cases[] = {
      {"one point draws nothing", {{3, 4}}, {}},
      {"two far points stay", {{0, 0}, {5, 0}}, {{0, 0}, {5, 0}}},
      {"a repeated pixel goes", {{0, 0}, {0, 0}, {3, 0}}, {{0, 0}, {3, 0}}},
      {"under a pixel goes, a pixel stays",
       {{0, 0}, {0.6, 0.6}, {1, 0}, {1.5, 0}, {2.4, 0}, {9, 9}},
       {{0, 0}, {1, 0}, {2.4, 0}, {9, 9}}},
      {"the end replaces the point it crowds", {{0, 0}, {4, 0}, {4.5, 0}}, {{0, 0}, {4.5, 0}}},
      {"a track within one pixel is a dot", {{2, 2}, {2, 2}, {2.5, 2}}, {{2, 2}, {2.5, 2}}},
      {"distance measured from the last kept point",
       {{0, 0}, {0.9, 0}, {1.8, 0}, {2.7, 0}, {3.6, 0}},
       {{0, 0}, {1.8, 0}, {3.6, 0}}},
  };
  for (const MergeCase& c : cases) {
    zonalis::PolylineSet set;
    zonalis::AppendMergedPolyline(c.in.data(), c.in.size(), 1.0, &set);
    if (c.out.empty()) {
      EXPECT_EQ(set.Count(), 0u) << c.what;
      continue;
    }
    ASSERT_EQ(set.Count(), 1u) << c.what;
    ASSERT_EQ(set.points.size(), c.out.size()) << c.what;
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(set.points[i].x, c.out[i].x) << c.what << " point " << i;
      EXPECT_EQ(set.points[i].y, c.out[i].y) << c.what << " point " << i;
    }
  }
}

TrackPiece Piece(double x1, double y1, double x2, double y2, unsigned char red) {
  return TrackPiece{x1, y1, x2, y2, red, 0, 0};
}

TEST(TrackPolylines, RunsOfOneColourJoinInFirstSeenOrder) {
  zonalis::TrackPolylines tracks(1.0);
  // Two red pieces joined, a green one, red again, then a red piece that
  // does not start where the last ended (a cut at the chart's edge).
  tracks.AddStorm({Piece(0, 0, 5, 0, 200), Piece(5, 0, 10, 0, 200), Piece(10, 0, 10, 5, 0),
                   Piece(10, 5, 15, 5, 200), Piece(40, 40, 45, 40, 200)});
  tracks.AddStorm({Piece(0, 9, 0, 9, 0)});  // a dot stays a dot
  ASSERT_EQ(tracks.ColourOrder(), (std::vector<uint32_t>{200u << 16, 0u}));
  const zonalis::PolylineSet& red = tracks.Lines(200u << 16);
  ASSERT_EQ(red.Count(), 3u);
  EXPECT_EQ(red.End(0) - red.Begin(0), 3u);  // (0,0) (5,0) (10,0)
  EXPECT_EQ(red.points[red.Begin(1)].x, 10);
  EXPECT_EQ(red.points[red.Begin(2)].x, 40);
  const zonalis::PolylineSet& black = tracks.Lines(0);
  ASSERT_EQ(black.Count(), 2u);
  EXPECT_EQ(black.points[black.Begin(1)].y, 9);
  EXPECT_EQ(black.End(1) - black.Begin(1), 2u);
  EXPECT_EQ(tracks.PointCount(), 11u);  // red 3 + 2 + 2, black 2 + 2
}

TEST(TrackPolylines, StormsWhollyNorthOrSouthOfABandArePassedOver) {
  struct Case {
    std::vector<double> lats;
    bool beyond;
  };
  const Case cases[] = {
      {{31, 35, 40}, true},    // all north of 30
      {{-5, -12}, true},       // all south of 0
      {{-5, 35}, false},       // from south to north: crosses the band
      {{29, 31}, false},       // one point inside
      {{31, NAN, 35}, false},  // a point of unknown latitude keeps the storm
      {{}, false},             // nothing to pass over
  };
  for (const Case& c : cases) {
    Cyclone storm;
    for (double lat : c.lats) {
      CycloneState s;
      s.lat = lat;
      s.lon = 10;
      storm.states.push_back(s);
    }
    EXPECT_EQ(zonalis::TrackBeyondLatitudes(storm, 0, 30), c.beyond) << c.lats.size();
  }
}

}  // namespace

namespace {

// The texture's texel of a value equals the walker's colour packed texel by
// texel, for every colour map, across and beyond its entries, in any order.
TEST(OverlayTextureGeometry, InvertedTexelIsThePackedColour) {
  for (int type = 0; type < 9; ++type) {
    const ColourMap& map = ColourMapForType(type);
    std::vector<double> values = {NAN, -1e300, 1e300, -HUGE_VAL, HUGE_VAL};
    const double lo = map.entries[0].value, hi = map.entries[map.count - 1].value;
    const double span = hi - lo;
    for (int i = 0; i < map.count; ++i) {
      const double v = map.entries[i].value;
      values.insert(values.end(), {v, std::nextafter(v, -HUGE_VAL), std::nextafter(v, HUGE_VAL)});
    }
    for (int i = -200; i <= 1200; ++i) values.push_back(lo + span * i / 1000.0);
    uint32_t state = 7;
    for (int i = 0; i < 2000; ++i) {  // jumps between pairs
      state = state * 1664525u + 1013904223u;
      values.push_back(lo - span / 4 + span * 1.5 * (state >> 8) / 16777216.0);
    }
    ColourScaleWalker packed(map), direct(map);
    for (double v : values) {
      uint8_t expected[4], actual[4];
      PackOverlayTexel(packed(v), expected);
      direct.InvertedTexel(v, actual);
      EXPECT_EQ(std::vector<uint8_t>(actual, actual + 4),
                std::vector<uint8_t>(expected, expected + 4))
          << "type " << type << " value " << v;
    }
  }
}

}  // namespace

namespace {

// Undirected segments as sorted (x1, y1, x2, y2) tuples, for comparing sets.
std::vector<std::array<int, 4>> Undirected(const std::vector<zonalis::PixelSegment>& segments) {
  std::vector<std::array<int, 4>> out;
  for (const zonalis::PixelSegment& s : segments) {
    if (s.x1 == s.x2 && s.y1 == s.y2) continue;
    std::array<int, 4> a{s.x1, s.y1, s.x2, s.y2}, b{s.x2, s.y2, s.x1, s.y1};
    out.push_back(std::min(a, b));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<zonalis::PixelSegment> SegmentsOf(const zonalis::PolylineSet& lines) {
  std::vector<zonalis::PixelSegment> out;
  for (size_t i = 0; i < lines.Count(); ++i)
    for (size_t k = lines.Begin(i) + 1; k < lines.End(i); ++k)
      out.push_back(zonalis::PixelSegment{int(lines.points[k - 1].x), int(lines.points[k - 1].y),
                                          int(lines.points[k].x), int(lines.points[k].y)});
  return out;
}

}  // namespace

// Every segment comes out once, as a step of one polyline; pieces given out
// of order and reversed join up; a point where three meet ends a chain.
TEST(JoinSegments, EverySegmentOnceInAsFewChainsAsTheEndsAllow) {
  using zonalis::PixelSegment;
  struct Case {
    const char* what;
    std::vector<PixelSegment> in;
    size_t polylines;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0},
      {"one", {{0, 0, 5, 0}}, 1},
      {"no length", {{3, 3, 3, 3}}, 0},
      {"chain in order", {{0, 0, 1, 0}, {1, 0, 2, 1}, {2, 1, 4, 1}}, 1},
      {"chain shuffled and reversed", {{2, 1, 4, 1}, {1, 0, 0, 0}, {2, 1, 1, 0}}, 1},
      {"closed ring", {{0, 0, 4, 0}, {4, 4, 0, 4}, {4, 0, 4, 4}, {0, 4, 0, 0}}, 1},
      {"a step of no length inside", {{0, 0, 2, 0}, {2, 0, 2, 0}, {2, 0, 2, 2}}, 1},
      {"apart", {{0, 0, 1, 1}, {5, 5, 6, 6}}, 2},
      {"three meet", {{0, 0, 5, 0}, {5, 0, 9, 0}, {5, 0, 5, 5}}, 2},
      {"negative pixels", {{-3, -7, -1, -7}, {-1, -7, 4, 2}}, 1},
  };
  for (const Case& c : cases) {
    zonalis::PolylineSet lines;
    zonalis::JoinSegments(c.in, &lines);
    EXPECT_EQ(lines.Count(), c.polylines) << c.what;
    EXPECT_EQ(Undirected(SegmentsOf(lines)), Undirected(c.in)) << c.what;
  }
  // Contour-like pieces: rings cut into steps, shuffled, some reversed, and
  // a second ring touching the first at one point.
  std::vector<PixelSegment> rings;
  for (int ring = 0; ring < 2; ++ring)
    for (int i = 0; i < 90; ++i) {
      auto at = [&](int k) {
        const double a = 2 * M_PI * (k % 90) / 90;
        return std::pair<int, int>(int(std::lround(ring * 80 + 40 * std::cos(a))),
                                   int(std::lround(40 * std::sin(a))));
      };
      const auto [x1, y1] = at(i);
      const auto [x2, y2] = at(i + 1);
      rings.push_back(i % 3 ? PixelSegment{x1, y1, x2, y2} : PixelSegment{x2, y2, x1, y1});
    }
  std::mt19937 random(3);
  std::shuffle(rings.begin(), rings.end(), random);
  zonalis::PolylineSet lines;
  zonalis::JoinSegments(rings, &lines);
  EXPECT_EQ(Undirected(SegmentsOf(lines)), Undirected(rings));
  EXPECT_LE(lines.Count(), 4u) << "two rings meeting at one point";
}

// Pieces drawn in bands of rows on several threads give the pixels of
// drawing them one after another, in both kinds of edge; pieces reaching
// far beyond the raster, or with ends that are not numbers, draw only what
// lies inside, or nothing.
TEST(TrackRaster, BandsOfRowsGiveThePixelsOfOnePieceAfterAnother) {
  std::mt19937 random(11);
  std::vector<TrackRaster::Piece> pieces;
  for (int i = 0; i < 3000; ++i) {
    const double x = random() % 200 - 10, y = random() % 120 - 10;
    const double dx = (random() % 13) - 6.0, dy = (random() % 13) - 6.0;
    pieces.push_back({x, y, x + dx, y + dy, static_cast<unsigned char>(random() % 256),
                      static_cast<unsigned char>(random() % 256),
                      static_cast<unsigned char>(random() % 256)});
  }
  const double nan = std::nan("");
  pieces.push_back({-1e7, -5e6, 1e7, 5e6, 1, 2, 3});  // across the whole raster
  pieces.push_back({nan, 3, 4, 5, 9, 9, 9});
  pieces.push_back({1e30, 3, 4, 5, 9, 9, 9});
  pieces.push_back({50, 50, 50, 50, 7, 7, 7});  // a dot
  for (TrackRaster::Edges edges : {TrackRaster::Edges::kHard, TrackRaster::Edges::kSmooth}) {
    TrackRaster one;
    one.Reset(180, 100, edges);
    for (const TrackRaster::Piece& p : pieces)
      one.DrawLine(p.x1, p.y1, p.x2, p.y2, p.red, p.green, p.blue);
    ASSERT_FALSE(one.Empty());
    for (int threads : {1, 3, 8}) {
      TrackRaster bands;
      bands.Reset(180, 100, edges);
      bands.DrawLines(pieces, threads);
      EXPECT_EQ(bands.Pixels(), one.Pixels()) << threads << " threads";
      // Drawn again after a reset: the rows cleared leave nothing behind.
      bands.Reset(180, 100, edges);
      bands.DrawLines(pieces, threads);
      EXPECT_EQ(bands.Pixels(), one.Pixels()) << threads << " threads, again";
    }
  }
  // The piece across the raster inks its middle; a hard edge is whole.
  TrackRaster across;
  across.Reset(180, 100, TrackRaster::Edges::kHard);
  across.DrawLine(-1e7, 50, 1e7, 50, 10, 20, 30);
  const std::vector<uint8_t>& px = across.Pixels();
  for (int x = 0; x < 180; x += 37) {
    const size_t at = (50 * 180 + size_t(x)) * 4;
    EXPECT_EQ(px[at + 3], 255) << x;
    EXPECT_EQ(px[at], 10) << x;
    EXPECT_EQ(px[at - 180 * 4 + 3], 0) << "one pixel thick, " << x;
  }
  TrackRaster none;
  none.Reset(0, 100, TrackRaster::Edges::kHard);
  none.DrawLine(1, 1, 5, 5, 1, 1, 1);
  none.DrawLines(pieces, 4);
  EXPECT_TRUE(none.Empty());
}

// Pieces with whole-pixel ends are laid from the pixels kept for their shape;
// they must ink what trying every pixel inks, wherever they lie: across the
// edges, one pixel long to the longest shape kept and beyond, overlapping,
// and dots of every radius in halves, in both kinds of edge.
TEST(TrackRaster, PiecesOfOneShapeInkThePixelsOfTryingEveryPixel) {
  std::mt19937 random(17);
  std::vector<TrackRaster::Piece> pieces;
  for (int i = 0; i < 6000; ++i) {
    const int reach = i % 10 == 0 ? 60 : i % 3 == 0 ? 12 : 4;
    const double x = random() % 240 - 20, y = random() % 160 - 20;
    const double dx = double(random() % (2 * reach + 1)) - reach,
                 dy = double(random() % (2 * reach + 1)) - reach;
    pieces.push_back({x, y, x + dx, y + dy, static_cast<unsigned char>(random() % 256),
                      static_cast<unsigned char>(random() % 256),
                      static_cast<unsigned char>(random() % 256)});
  }
  pieces.push_back({5, 5, 5, 5, 1, 2, 3});      // a dot
  pieces.push_back({5.5, 9, 30, 9, 1, 2, 3});   // not whole: tried pixel by pixel
  pieces.push_back({-48, 70, 0, 70, 4, 5, 6});  // the longest shape kept, ending at the edge
  for (TrackRaster::Edges edges : {TrackRaster::Edges::kHard, TrackRaster::Edges::kSmooth})
    for (double far : {0.0, 50000.0}) {
      // Far out, on a raster moved along with them.
      std::vector<TrackRaster::Piece> moved = pieces;
      for (TrackRaster::Piece& p : moved) {
        p.x1 += far;
        p.x2 += far;
      }
      const int width = 200 + int(far), height = 120;
      TrackRaster tried, laid;
      tried.UseStamps(false);
      tried.Reset(width, height, edges);
      laid.Reset(width, height, edges);
      for (const TrackRaster::Piece& p : moved)
        tried.DrawLine(p.x1, p.y1, p.x2, p.y2, p.red, p.green, p.blue);
      laid.DrawLines(moved, 3);
      for (int r = 1; r <= 16; ++r) {
        const double x = far + random() % 200, y = random() % 120;
        tried.DrawDot(x, y, r / 2.0, 9, 99, 199);
        laid.DrawDot(x, y, r / 2.0, 9, 99, 199);
      }
      ASSERT_FALSE(tried.Empty());
      EXPECT_EQ(tried.Top(), laid.Top());
      EXPECT_EQ(tried.Bottom(), laid.Bottom());
      EXPECT_TRUE(tried.Pixels() == laid.Pixels())
          << (edges == TrackRaster::Edges::kHard ? "hard" : "smooth") << " edges at " << far;
      // Ink lies only in squares marked inked, and far out most are not.
      int outside = 0, blank = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          outside += laid.Pixels()[(size_t(y) * width + x) * 4 + 3] != 0 &&
                     !laid.TileInked(x / TrackRaster::kTile, y / TrackRaster::kTile);
      for (int row = 0; row < laid.TileRows(); ++row)
        for (int column = 0; column < laid.TileColumns(); ++column)
          blank += !laid.TileInked(column, row);
      EXPECT_EQ(outside, 0);
      if (far > 0) {
        EXPECT_GT(blank, laid.TileRows() * laid.TileColumns() / 2);
      }
    }
}

}  // namespace zonalis

namespace zonalis {
namespace {

constexpr double kMetresPerDegree = 6378137.0 * 3.14159265358979323846 / 180;

// Views from the whole world to a harbour, centred anywhere (the date line
// and far north included), of odd and even sizes.
std::vector<PlugIn_ViewPort> MercatorTestViews() {
  std::mt19937 random(11);
  std::vector<PlugIn_ViewPort> views;
  const double centres[][2] = {{0, 0}, {10, 179.99}, {-30, -180}, {84.9, 42}, {-84.9, -97.3}};
  for (const auto& centre : centres)
    for (double zoom : {0.0, 2.3, 7.0, 12.5}) {
      const int width = 320 + int(random() % 1601), height = 200 + int(random() % 881);
      views.push_back(
          plotara::MakeViewPort(centre[0], centre[1], plotara::ScaleFromZoom(zoom), width, height));
    }
  return views;
}

// The host's own pixels, bit for bit: positions anywhere, longitudes given
// in any turn, beyond the poles, NaN, and far off the canvas.
TEST(MercatorPixels, GiveTheHostsPixels) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> lat(-90.5, 90.5), lon(-900, 900), near(-1, 1);
  size_t compared = 0;
  for (const PlugIn_ViewPort& vp : MercatorTestViews()) {
    const MercatorView view = MercatorViewOf(vp);
    const double centreNorthing = MercatorNorthing(vp.centreLat);
    std::vector<std::pair<double, double>> positions = {{NAN, 0},
                                                        {0, NAN},
                                                        {90, 0},
                                                        {-90, 0},
                                                        {1e300, 1e300},
                                                        {vp.centreLat, vp.centreLon + 180},
                                                        {vp.centreLat, vp.centreLon - 180}};
    for (int i = 0; i < 4000; ++i) positions.push_back({lat(random), lon(random)});
    // Near the centre most pixels round from close to a half.
    for (int i = 0; i < 4000; ++i)
      positions.push_back({vp.centreLat + near(random), vp.centreLon + near(random)});
    for (const auto& [la, lo] : positions) {
      const wxPoint host = plotara::PixelFromLatLon(vp, la, lo);
      double x = 0, y = 0;
      MercatorPixel(view, centreNorthing, MercatorNorthing(la), lo, &x, &y);
      ASSERT_TRUE(x == host.x && y == host.y)
          << la << ", " << lo << ": " << x << ", " << y << " against " << host.x << ", " << host.y;
      ++compared;
    }
    EXPECT_TRUE(MercatorAgreement(view,
                                  [&vp](double la, double lo, int* x, int* y) {
                                    const wxPoint p = plotara::PixelFromLatLon(vp, la, lo);
                                    *x = p.x;
                                    *y = p.y;
                                  }))
        << vp.centreLat << ", " << vp.centreLon << " at " << vp.viewScalePpm;
  }
  EXPECT_GT(compared, 100000u);
}

// A host that projects differently, if only by a fraction of a pixel, must
// be told apart, so that its own projection is used.
TEST(MercatorPixels, AHostThatProjectsOtherwiseIsNoticed) {
  struct Case {
    const char* what;
    std::function<wxPoint(const PlugIn_ViewPort&, double, double)> project;
  };
  const Case cases[] = {
      {"a fifth of a pixel left",
       [](const PlugIn_ViewPort& vp, double la, double lo) {
         return plotara::PixelFromLatLon(vp, la, lo - 0.2 / (vp.viewScalePpm * kMetresPerDegree));
       }},
      {"a fifth of a pixel up",
       [](const PlugIn_ViewPort& vp, double la, double lo) {
         // (Nearly a fifth: a degree of latitude is longer than one of
         // longitude away from the equator.)
         return plotara::PixelFromLatLon(vp, la + 0.2 / (vp.viewScalePpm * kMetresPerDegree), lo);
       }},
      {"half a pixel left (pixels cut instead of rounded)",
       [](const PlugIn_ViewPort& vp, double la, double lo) {
         PlugIn_ViewPort half = vp;
         half.canvasWidth = vp.canvasWidth - 1;  // half a pixel left of ours
         return plotara::PixelFromLatLon(half, la, lo);
       }},
      {"no wrap at the opposite meridian",
       [](const PlugIn_ViewPort& vp, double la, double lo) {
         const wxPoint p = plotara::PixelFromLatLon(vp, la, lo);
         const double dLon = lo - vp.centreLon;
         if (dLon >= 180 || dLon < -180)
           return wxPoint(p.x + int(std::lround(std::copysign(360, dLon) * vp.viewScalePpm *
                                                kMetresPerDegree)),
                          p.y);
         return p;
       }},
      {"another earth radius",
       [](const PlugIn_ViewPort& vp, double la, double lo) {
         PlugIn_ViewPort other = vp;
         other.viewScalePpm = vp.viewScalePpm * 6378137.0 / 6371008.8;
         return plotara::PixelFromLatLon(other, la, lo);
       }},
  };
  for (const Case& c : cases) {
    int noticed = 0, views = 0;
    for (const PlugIn_ViewPort& vp : MercatorTestViews()) {
      ++views;
      noticed +=
          !MercatorAgreement(MercatorViewOf(vp), [&](double la, double lo, int* x, int* y) {
            const wxPoint p = c.project(vp, la, lo);
            *x = p.x;
            *y = p.y;
          });
    }
    EXPECT_EQ(noticed, views) << c.what;
  }
}

// The pool's threads are woken for many short rounds in a row, as the frames
// of a moving chart ask: every round must run each index once, and no part of
// a round may still run when the next begins.
TEST(WorkerPool, EachRoundRunsEveryPartOnceAndEndsBeforeTheNext) {
  WorkerPool pool(3);
  for (int round = 1; round <= 200; ++round) {
    const int parts = 1 + round % 7;
    std::vector<int> seen(size_t(1000));
    pool.ForEachPart(size_t(1000), 16, parts, [&](int, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) ++seen[i];
    });
    ASSERT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()))
        << "round " << round << " with " << parts << " parts";
  }
  WorkerPool none(0);
  int calls = 0;
  none.ForEachPart(10, 1, 4, [&](int, size_t begin, size_t end) { calls += int(end - begin); });
  EXPECT_EQ(calls, 10);
}

}  // namespace
}  // namespace zonalis
