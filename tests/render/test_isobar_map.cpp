// Contouring: crossings along edges, cell cases, the row grid, the cell
// index, value range and labels, progress, cancel and abort. Fields are
// small functions or ASCII-drawn grids; everything outside a drawn grid has
// no value, so only the drawn cells can produce segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/geometry/isobar_map.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Field = std::function<double(double lat, double lon)>;

// A map over a plain function that counts and records what it samples.
class FieldMap : public IsoBarMap {
 public:
  FieldMap(Field field, double spacing, double step)
      : IsoBarMap("test field", spacing, step), m_field(std::move(field)) {}
  double ValueAt(double lat, double lon) override {
    ++calls;
    sampledLatitudes.insert(lat);
    return m_field(lat, lon);
  }
  using IsoBarMap::Crossing;
  using IsoBarMap::Edge;
  using IsoBarMap::FindCrossing;

  std::vector<IsoBarSegment> AllSegments() const {
    std::vector<IsoBarSegment> all;
    for (int b = 0; b < LAT_BANDS; ++b)
      for (int k = 0; k < LON_BANDS; ++k)
        for (const auto& s : Cell(b, k)) all.push_back(s);
    return all;
  }

  long long calls = 0;
  std::set<double> sampledLatitudes;

 private:
  Field m_field;
};

// A grid of numbers drawn north row first, west column first, with its
// south-west point at (lat0, lon0) and `step` degrees between points;
// bilinear in between, "." for no value, and no value outside.
Field AsciiField(const std::string& picture, double lat0, double lon0, double step) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(picture);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<double> row;
    std::string word;
    while (words >> word) row.push_back(word == "." ? kNaN : std::stod(word));
    if (!row.empty()) rows.insert(rows.begin(), row);  // south row first
  }
  return [rows, lat0, lon0, step](double lat, double lon) {
    const double r = (lat - lat0) / step;
    const double c = (lon - lon0) / step;
    const int nr = static_cast<int>(rows.size());
    const int nc = static_cast<int>(rows[0].size());
    if (r < 0 || c < 0 || r > nr - 1 || c > nc - 1) return kNaN;
    const int r0 = std::min(static_cast<int>(r), nr - 2);
    const int c0 = std::min(static_cast<int>(c), nc - 2);
    const double fr = r - r0, fc = c - c0;
    const double sw = rows[r0][c0], se = rows[r0][c0 + 1];
    const double nw = rows[r0 + 1][c0], ne = rows[r0 + 1][c0 + 1];
    // A point on a grid line needs no value beyond it.
    auto lerp = [](double t, double a, double b) {
      return t == 0 ? a : t == 1 ? b : a + t * (b - a);
    };
    return lerp(fr, lerp(fc, sw, se), lerp(fc, nw, ne));
  };
}

// A progress whose clock jumps past the half second at once, so the dialog
// opens at the first progress point; hooks stand in for the user.
class ScriptedProgress : public IsoBarProgress {
 public:
  long long NowMilliseconds() const override { return m_now++ * 1000; }
  void Open(const wxString& name) override {
    opened = true;
    openedWith = name;
    if (onOpen) onOpen();
  }
  bool Update(int value) override {
    updates.push_back(value);
    return !cancelAtUpdate || static_cast<int>(updates.size()) < cancelAtUpdate;
  }
  void Close() override { ++closes; }

  bool opened = false;
  wxString openedWith;
  std::function<void()> onOpen;
  std::vector<int> updates;
  int cancelAtUpdate = 0;  // 0: never
  int closes = 0;

 private:
  mutable long long m_now = 0;
};

TEST(IsoBarCrossing, EdgeCases) {
  struct Case {
    const char* what;
    double v1, v2, spacing;
    bool resolved;
    double pos;    // NaN: no crossing
    double level;  // isobar value / spacing
  };
  // The edge runs from 0 to 1 in longitude along the equator; values
  // between the ends are linear.
  const Case cases[] = {
      {"same band: no crossing", 1013.0, 1015.0, 4, true, kNaN, 0},
      {"end exactly on an isobar", 1011.0, 1012.0, 4, true, 1.0, 253},
      {"start exactly on an isobar counts for the higher band", 1012.0, 1015.0, 4, true, kNaN, 0},
      {"one isobar, linear", 1010.0, 1014.0, 4, true, 0.5, 253},
      {"falling values", 1014.0, 1010.0, 4, true, 0.5, 253},
      {"two isobars: unresolved", 1000.0, 1010.0, 4, false, kNaN, 0},
      {"negative values", -3.0, 1.0, 4, true, 0.75, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldMap map([&](double, double lon) { return c.v1 + (c.v2 - c.v1) * lon; }, c.spacing, 1);
    auto x = map.FindCrossing(0, c.v1, 1, c.v2, FieldMap::Edge::AlongLongitude, 0);
    EXPECT_EQ(x.resolved, c.resolved);
    if (!c.resolved) continue;
    if (std::isnan(c.pos)) {
      EXPECT_TRUE(std::isnan(x.pos)) << x.pos;
    } else {
      EXPECT_NEAR(x.pos, c.pos, 1e-9);
      EXPECT_EQ(x.level, c.level);
    }
  }
}

TEST(IsoBarCrossing, CurvedEdgeIsRefinedAndShortEdgeIgnored) {
  // v = 1000 + 16 t^2 crosses 1004 at t = 0.5; the first straight estimate
  // (0.25) is refined by false position.
  FieldMap map([](double, double lon) { return 1000 + 16 * lon * lon; }, 4, 1);
  auto x = map.FindCrossing(0, 1000, 1, 1016, FieldMap::Edge::AlongLongitude, 0);
  // 1016 is four levels up: unresolved, so try the half that holds one.
  EXPECT_FALSE(x.resolved);
  x = map.FindCrossing(0, 1000, 0.6, 1000 + 16 * 0.36, FieldMap::Edge::AlongLongitude, 0);
  ASSERT_TRUE(x.resolved);
  EXPECT_NEAR(x.pos, 0.5, 1e-4);
  EXPECT_EQ(x.level * 4, 1004);

  // Not monotonic: a bump above the upper end between the ends.
  FieldMap bump([](double, double lon) { return 1010 + 20 * std::sin(M_PI * lon); }, 4, 1);
  EXPECT_FALSE(bump.FindCrossing(0, 1010, 1, 1013.9, FieldMap::Edge::AlongLongitude, 0).resolved);

  FieldMap tiny([](double, double) { return 1000.0; }, 4, 1);
  auto t = tiny.FindCrossing(0, 1000, 0.00005, 1010, FieldMap::Edge::AlongLongitude, 0);
  EXPECT_TRUE(t.resolved);
  EXPECT_TRUE(std::isnan(t.pos));
}

TEST(IsoBarBuild, ConstantFieldHasNoSegmentsAndTwoLabels) {
  FieldMap map([](double, double) { return 1013.2; }, 4, 4);
  ASSERT_TRUE(map.Build(nullptr));
  EXPECT_EQ(map.SegmentCount(), 0u);
  EXPECT_EQ(map.Minimum(), 1012);
  EXPECT_EQ(map.Maximum(), 1016);
  EXPECT_EQ(map.LabelCount(), 2);
  EXPECT_EQ(map.LabelValue(1), 1016);
  EXPECT_FALSE(map.IsBuilding());
}

TEST(IsoBarBuild, RangeIsRoundedOutwardToTheSpacing) {
  struct Case {
    double low, high, spacing, minimum, maximum;
    int labels;
  };
  const Case cases[] = {
      {-3.5, -0.5, 4, -4, 0, 2},
      {1001, 1019, 5, 1000, 1020, 5},
      {12, 12, 4, 12, 12, 1},  // on an isobar: nothing to round
  };
  for (const Case& c : cases) {
    FieldMap map([&](double lat, double) { return lat < 0 ? c.low : c.high; }, c.spacing, 4);
    ASSERT_TRUE(map.Build(nullptr));
    EXPECT_EQ(map.Minimum(), c.minimum);
    EXPECT_EQ(map.Maximum(), c.maximum);
    EXPECT_EQ(map.LabelCount(), c.labels);
  }
}

TEST(IsoBarBuild, NoValueAnywhereLeavesTheRangeOpen) {
  FieldMap map([](double, double) { return kNaN; }, 4, 4);
  ASSERT_TRUE(map.Build(nullptr));
  EXPECT_TRUE(std::isnan(map.Minimum()));
  EXPECT_TRUE(std::isnan(map.Maximum()));
  EXPECT_EQ(map.LabelCount(), 0);
  EXPECT_EQ(map.LabelIndex(1012), -1);
}

TEST(IsoBarBuild, RowsRunFromMinus88AndEachGridValueIsSampledOnce) {
  struct Case {
    double step;
    double lastRow;  // northern edge of the last row of rectangles
  };
  const Case cases[] = {{4, 88}, {2, 88}, {1, 88}, {0.5, 88}, {3, 86}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FieldMap map([](double, double) { return 1013.2; }, 4, c.step);
    ASSERT_TRUE(map.Build(nullptr));
    EXPECT_EQ(*map.sampledLatitudes.begin(), -88);
    EXPECT_EQ(*map.sampledLatitudes.rbegin(), c.lastRow);
    const long long gridRows = std::llround((c.lastRow + 88) / c.step) + 1;
    const long long columns = static_cast<long long>(360 / c.step);
    // Every grid point once, plus the two east corners at 180 degrees of
    // each row of rectangles, which no row cache holds.
    EXPECT_EQ(map.calls, gridRows * columns + 2 * (gridRows - 1));
  }
}

// A grid rectangle whose edges, each searched on its own, are crossed
// twice by one level holds one piece between those two crossings, to the
// last bit, whatever samples the build shared or looked up ahead: a curved
// field (refined crossings), holes with no value, coarser levels than asked
// for, steps that accumulate exactly or not.
TEST(IsoBarBuild, PiecesJoinTheCrossingsOfEachEdgeOnItsOwn) {
  const Field field = [](double lat, double lon) {
    if (lat > 10 && lat < 25 && lon > -40 && lon < 5) return kNaN;
    return 1000 + 30 * std::sin(lat * 0.07) * std::cos(lon * 0.05) +
           8 * std::sin(lon * 0.23 + lat * 0.11) + 0.01 * lon * lon;
  };
  for (double step : {1.0, 0.5, 1.5, 2.0, 0.3}) {
    SCOPED_TRACE(step);
    FieldMap map(field, 4, step);
    ASSERT_TRUE(map.Build(nullptr));
    const std::vector<IsoBarSegment> segments = map.AllSegments();
    ASSERT_GT(segments.size(), 1000u);
    // The grid lines as the build steps along them.
    std::vector<double> lats, lons;
    for (double lat = IsoBarMap::SOUTH_LIMIT; lat + step <= IsoBarMap::NORTH_LIMIT; lat += step)
      lats.push_back(lat);
    for (double lon = -180; lon + step <= 180; lon += step) lons.push_back(lon);
    auto below = [](const std::vector<double>& lines, double x) {
      return static_cast<size_t>(std::upper_bound(lines.begin(), lines.end(), x) - lines.begin()) -
             1;
    };
    std::map<std::pair<size_t, size_t>, std::vector<IsoBarSegment>> byRectangle;
    // A level met on a corner itself leaves a piece of no length there,
    // which belongs to no rectangle in particular.
    for (const IsoBarSegment& s : segments)
      if (s.lat1 != s.lat2 || s.lon1 != s.lon2)
        byRectangle[{below(lats, (s.lat1 + s.lat2) / 2), below(lons, (s.lon1 + s.lon2) / 2)}]
            .push_back(s);

    const double spacing = map.Spacing();
    auto level = [spacing](double v) { return std::floor(v / spacing); };
    size_t checked = 0;
    for (size_t r = 0; r < lats.size(); ++r) {
      const double lat0 = lats[r], lat1 = lat0 + step;
      for (size_t c = 0; c < lons.size(); ++c) {
        const double lon0 = lons[c], lon1 = lon0 + step;
        const double sw = field(lat0, lon0), se = field(lat0, lon1);
        const double nw = field(lat1, lon0), ne = field(lat1, lon1);
        if (std::isnan(sw + se + nw + ne)) continue;
        const double l = level(sw);
        if (l == level(se) && l == level(nw) && l == level(ne)) continue;
        using E = FieldMap::Edge;
        struct End {
          FieldMap::Crossing crossing;
          double lat, lon;
        };
        End ends[4];
        ends[0].crossing = map.FindCrossing(lon0, sw, lon1, se, E::AlongLongitude, lat0);
        ends[0].lat = lat0, ends[0].lon = ends[0].crossing.pos;
        ends[1].crossing = map.FindCrossing(lon0, nw, lon1, ne, E::AlongLongitude, lat1);
        ends[1].lat = lat1, ends[1].lon = ends[1].crossing.pos;
        ends[2].crossing = map.FindCrossing(lat0, sw, lat1, nw, E::AlongLatitude, lon0);
        ends[2].lat = ends[2].crossing.pos, ends[2].lon = lon0;
        ends[3].crossing = map.FindCrossing(lat0, se, lat1, ne, E::AlongLatitude, lon1);
        ends[3].lat = ends[3].crossing.pos, ends[3].lon = lon1;
        std::vector<const End*> crossed;
        bool resolved = true;
        for (const End& e : ends) {
          resolved = resolved && e.crossing.resolved;
          if (!std::isnan(e.crossing.pos)) crossed.push_back(&e);
        }
        // A crossing on a corner belongs to both of its edges.
        const bool inside = std::all_of(crossed.begin(), crossed.end(), [&](const End* e) {
          return e->lat > lat0 && e->lat < lat1 ? e->lon == lon0 || e->lon == lon1
                                                : e->lon > lon0 && e->lon < lon1;
        });
        if (!resolved || !inside || crossed.size() != 2 ||
            crossed[0]->crossing.level != crossed[1]->crossing.level)
          continue;
        SCOPED_TRACE(testing::Message() << "rectangle " << lat0 << ", " << lon0);
        const std::vector<IsoBarSegment>& pieces = byRectangle[{r, c}];
        ASSERT_EQ(pieces.size(), 1u);
        const IsoBarSegment& s = pieces[0];
        const bool forward = s.lat1 == crossed[0]->lat && s.lon1 == crossed[0]->lon;
        const End& a = *crossed[forward ? 0 : 1];
        const End& b = *crossed[forward ? 1 : 0];
        EXPECT_EQ(s.lat1, a.lat);
        EXPECT_EQ(s.lon1, a.lon);
        EXPECT_EQ(s.lat2, b.lat);
        EXPECT_EQ(s.lon2, b.lon);
        EXPECT_EQ(s.value, a.crossing.level * spacing);
        ++checked;
      }
    }
    EXPECT_GT(checked, segments.size() * 3 / 4);  // most pieces
  }
}

TEST(IsoBarBuild, NoSegmentInARectangleTouchingNoValue) {
  // One 4-degree rectangle at (0, 0)..(4, 4) whose other corners straddle
  // 1012; a gap in its north-west corner.
  FieldMap gap(AsciiField(R"(
      .     1020
      1000  1020
  )",
                          0, 0, 4),
               4, 4);
  ASSERT_TRUE(gap.Build(nullptr));
  EXPECT_EQ(gap.SegmentCount(), 0u);

  FieldMap full(AsciiField(R"(
      1000  1020
      1000  1020
  )",
                           0, 0, 4),
                4, 4);
  ASSERT_TRUE(full.Build(nullptr));
  EXPECT_GT(full.SegmentCount(), 0u);
}

TEST(IsoBarBuild, SteepEdgeIsHalvedUntilEachPieceHoldsOneIsobar) {
  // 1000 -> 1010 holds the isobars 1004 and 1008: one rectangle cannot
  // carry both, so it is halved across the south and north edges.
  FieldMap map(AsciiField(R"(
      1000  1010
      1000  1010
  )",
                          0, 0, 4),
               4, 4);
  ASSERT_TRUE(map.Build(nullptr));
  std::set<double> values;
  for (const auto& s : map.AllSegments()) {
    values.insert(s.value);
    // Both isobars run north-south at the longitude where the linear field
    // reaches them.
    const double expected = (s.value - 1000) / 10 * 4;
    EXPECT_NEAR(s.lon1, expected, 1e-6);
    EXPECT_NEAR(s.lon2, expected, 1e-6);
  }
  EXPECT_EQ(values, (std::set<double>{1004, 1008}));
}

TEST(IsoBarBuild, SaddleIsSubdividedNotJoinedAcrossTheMiddle) {
  // Low in the south-west and north-east, high elsewhere; the centre
  // (1012.125) is above the isobar 1012, so the two low corners are cut
  // off separately. Joining south to east or west to north straight
  // across would put pieces on the far side of the anti-diagonal.
  //
  //   1013   1011.5
  //   1011   1013
  Field f = AsciiField(R"(
      1013  1011.5
      1011  1013
  )",
                       0, 0, 4);
  FieldMap map(f, 4, 4);
  ASSERT_TRUE(map.Build(nullptr));
  const auto segments = map.AllSegments();
  ASSERT_FALSE(segments.empty());
  int nearSouthWest = 0, nearNorthEast = 0;
  for (const auto& s : segments) {
    EXPECT_EQ(s.value, 1012);
    EXPECT_NEAR(f(s.lat1, s.lon1), 1012, 1e-3);
    EXPECT_NEAR(f(s.lat2, s.lon2), 1012, 1e-3);
    // Side of the anti-diagonal lat + lon = 4 for both ends.
    const bool a = s.lat1 + s.lon1 < 4, b = s.lat2 + s.lon2 < 4;
    EXPECT_EQ(a, b) << s.lat1 << "," << s.lon1 << " - " << s.lat2 << "," << s.lon2;
    (a ? nearSouthWest : nearNorthEast)++;
  }
  EXPECT_GT(nearSouthWest, 0);
  EXPECT_GT(nearNorthEast, 0);
}

TEST(IsoBarBuild, SegmentsAreFiledInTheBandOfTheirRectangle) {
  // A field with isobars everywhere: every segment must lie in the 8-degree
  // cell its list stands for.
  FieldMap map([](double lat, double lon) { return 1000 + lat * 0.7 + lon * 0.3 + 0.5; }, 4, 2);
  ASSERT_TRUE(map.Build(nullptr));
  size_t checked = 0;
  for (int b = 0; b < IsoBarMap::LAT_BANDS; ++b) {
    for (int k = 0; k < IsoBarMap::LON_BANDS; ++k) {
      for (const auto& s : map.Cell(b, k)) {
        const double south = -88 + 8 * b, west = -180 + 8 * k;
        for (double lat : {s.lat1, s.lat2}) EXPECT_TRUE(lat >= south && lat <= south + 8);
        for (double lon : {s.lon1, s.lon2}) EXPECT_TRUE(lon >= west && lon <= west + 8);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(map.Cell(21, 44).size(), 0u);  // the top row (84..88) is band 21
}

TEST(IsoBarBuild, LinesHaveNoLooseEnds) {
  // A smooth field, periodic in longitude, with highs, lows and saddles.
  // Every end of every piece must meet another piece (rectangles that
  // share an edge find the same crossing on it), except where the grid
  // ends: at -88 and 88 degrees and on the 180 degree seam.
  FieldMap map(
      [](double lat, double lon) {
        return 1010.123 + 14 * std::sin(lat * M_PI / 40 + 0.3) * std::cos(lon * M_PI / 60 + 0.7);
      },
      4, 2);
  ASSERT_TRUE(map.Build(nullptr));
  const auto segments = map.AllSegments();
  ASSERT_GT(segments.size(), 1000u);
  std::multiset<std::pair<long long, long long>> ends;
  auto key = [](double lat, double lon) {
    return std::make_pair(std::llround(lat * 1e4), std::llround(lon * 1e4));
  };
  for (const auto& s : segments) {
    ends.insert(key(s.lat1, s.lon1));
    ends.insert(key(s.lat2, s.lon2));
  }
  int loose = 0;
  for (const auto& s : segments) {
    for (auto [lat, lon] : {std::make_pair(s.lat1, s.lon1), std::make_pair(s.lat2, s.lon2)}) {
      if (std::fabs(lat) == 88 || std::fabs(lon) == 180) continue;
      // Ends that meet are equal to well below a metre; the key may still
      // round them apart, so look at the neighbouring keys too.
      const auto k = key(lat, lon);
      int met = 0;
      for (long long dlat = -1; dlat <= 1; ++dlat)
        for (long long dlon = -1; dlon <= 1; ++dlon)
          met += static_cast<int>(ends.count({k.first + dlat, k.second + dlon}));
      if (met < 2) ++loose;
    }
  }
  EXPECT_EQ(loose, 0);
}

TEST(IsoBarBuild, CancelStopsAtAProgressPointAndKeepsSegments) {
  FieldMap map([](double lat, double lon) { return 1000 + lat * 0.7 + lon * 0.3 + 0.5; }, 4, 1);
  ScriptedProgress progress;
  progress.cancelAtUpdate = 1;
  EXPECT_FALSE(map.Build(&progress));
  EXPECT_FALSE(map.IsBuilding());
  EXPECT_TRUE(progress.opened);
  EXPECT_EQ(progress.openedWith, "test field");
  // Opened at -79 (more than 8 degrees past -88), asked again at -70.
  EXPECT_EQ(progress.updates, std::vector<int>{18});
  EXPECT_EQ(progress.closes, 1);
  const auto segments = map.AllSegments();
  ASSERT_FALSE(segments.empty());
  for (const auto& s : segments) EXPECT_LE(std::max(s.lat1, s.lat2), -70);
  EXPECT_EQ(map.LabelCount(), 0);
}

TEST(IsoBarBuild, ProgressPointsEveryEightDegreesToTheEnd) {
  FieldMap map([](double, double) { return 1013.2; }, 4, 1);
  ScriptedProgress progress;
  ASSERT_TRUE(map.Build(&progress));
  const std::vector<int> expected = {18, 27,  36,  45,  54,  63,  72,  81,  90,
                                     99, 108, 117, 126, 135, 144, 153, 162, 171};
  EXPECT_EQ(progress.updates, expected);
  EXPECT_EQ(progress.closes, 1);
}

TEST(IsoBarBuild, AbortRequestStopsAtTheNextRow) {
  FieldMap map([](double lat, double lon) { return 1000 + lat * 0.7 + lon * 0.3 + 0.5; }, 4, 1);
  ScriptedProgress progress;
  // A redraw nested in the build asks it to stop while the dialog opens at
  // latitude -79: the row -79..-78 still completes.
  progress.onOpen = [&] { map.RequestAbort(); };
  EXPECT_FALSE(map.Build(&progress));
  EXPECT_FALSE(map.IsBuilding());
  EXPECT_EQ(progress.closes, 1);
  EXPECT_EQ(*map.sampledLatitudes.rbegin(), -78);
}

TEST(IsoBarBuild, UnusableSpacingOrStepBuildsNothing) {
  for (double spacing : {0.0, -4.0, kNaN}) {
    FieldMap map([](double, double) { return 1013.2; }, spacing, 1);
    EXPECT_FALSE(map.Build(nullptr));
    EXPECT_EQ(map.calls, 0);
    EXPECT_EQ(map.LabelCount(), 0);
  }
  for (double step : {0.0, -1.0, 1e-9, 1000.0, kNaN}) {
    FieldMap map([](double, double) { return 1013.2; }, 4, step);
    EXPECT_FALSE(map.Build(nullptr)) << step;
    EXPECT_EQ(map.calls, 0);
  }
}

TEST(IsoBarLabels, DistanceRulesAndFirstLabels) {
  FieldMap map([](double lat, double) { return lat < 0 ? 1001.0 : 1011.0; }, 4, 4);
  ASSERT_TRUE(map.Build(nullptr));
  ASSERT_EQ(map.LabelCount(), 4);  // 1000, 1004, 1008, 1012
  EXPECT_EQ(map.LabelIndex(1008), 2);
  EXPECT_EQ(map.LabelIndex(1016), -1);

  // The first label of each value may be drawn anywhere, screen edge too.
  EXPECT_TRUE(map.ClaimLabelPosition(0, 0, 0));
  // Within 200 pixels of the label just drawn: no, whatever the value.
  EXPECT_FALSE(map.ClaimLabelPosition(1, 199, 0));
  EXPECT_TRUE(map.ClaimLabelPosition(1, 200, 0));
  // Same value within ~316 pixels of where it stood: no.
  EXPECT_FALSE(map.ClaimLabelPosition(0, 0, 316));
  EXPECT_TRUE(map.ClaimLabelPosition(0, 0, 317));
  EXPECT_FALSE(map.ClaimLabelPosition(4, 1000, 1000));
}

TEST(IsoBarIndex, VisibleCellsWalkAcrossTheSeam) {
  struct Case {
    const char* what;
    double latMin, latMax, lonMin, lonMax;
    int firstLatBand, lastLatBand;
    std::vector<int> lonBands;
  };
  const Case cases[] = {
      {"small view", 0, 10, 0, 10, 11, 12, {22, 23}},
      {"across 180", -5, 5, 170, 190, 10, 11, {43, 44, 0, 1}},
      {"west edge below -180", -5, 5, -190, -175, 10, 11, {43, 44, 0}},
      {"pole beyond 88", 80, 89.9, 0, 1, 21, 21, {22}},
      {"south of -88 only", -90, -89, 0, 1, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> expected;
    for (int b = c.firstLatBand; b >= 0 && b <= c.lastLatBand; ++b)
      for (int k : c.lonBands) expected.push_back(b * IsoBarMap::LON_BANDS + k);
    EXPECT_EQ(IsoBarMap::VisibleCells(c.latMin, c.latMax, c.lonMin, c.lonMax), expected);
  }
  // Edges 360 degrees apart fall into one band; the world view needs all.
  EXPECT_EQ(IsoBarMap::VisibleCells(0, 1, -178, 182).size(), 45u);
  EXPECT_EQ(IsoBarMap::VisibleCells(0, 1, -200, 170).size(), 45u);
}

TEST(IsoBarIndex, SegmentsAcrossTheOppositeMeridianAreSkipped) {
  struct Case {
    double centre, lon1, lon2;
    bool skipped;
  };
  const Case cases[] = {
      // clang-format off
      {10, -171, -169, true},    // -170 lies between the ends
      {10, -169, -171, true},    // either order
      {0, -171, -169, false},
      {10, -170, -168, true},    // one end on it: the host may put that end on either edge
      {10, -168, -170, true},
      {-40, 139.5, 140, true},
      {10, -170, -170, false},   // along it: both ends land on the same edge
      {10, -160, -158, false},
      {-10, 169, 171, true},
      {190, 9, 11, true},        // centre beyond 180: opposite meridian 10
      {-350, -171, -169, true},  // centre -350 is 10
      {-350, -191, -189, false},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsoBarMap::StraddlesOppositeMeridian(c.centre, c.lon1, c.lon2), c.skipped)
        << c.centre << " " << c.lon1 << " " << c.lon2;
}

TEST(IsoBarStep, ChoiceIndexToDegrees) {
  const std::pair<int, double> cases[] = {{0, 4},    {1, 2}, {2, 1},  {3, 0.5},
                                          {4, 0.25}, {5, 4}, {-1, 4}, {99, 4}};
  for (auto [index, degrees] : cases) EXPECT_EQ(IsoBarStepDegrees(index), degrees) << index;
}

}  // namespace

}  // namespace zonalis
