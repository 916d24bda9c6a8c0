// Wind-atlas rose geometry, the thinned grid it sits on, and the atlas layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/geometry/wind_rose.h"

namespace zonalis {

namespace {

// A cell over caller-owned weights.
struct TestCell {
  std::vector<uint8_t> direction, speed;
  WindCell cell;
  TestCell(int gale, int calm, std::vector<uint8_t> dir, std::vector<uint8_t> spd)
      : direction(std::move(dir)), speed(std::move(spd)) {
    cell.galePercent = uint8_t(gale);
    cell.calmPercent = uint8_t(calm);
    cell.directionWeights = direction.data();
    cell.speedWeights = speed.data();
  }
  int count() const { return int(direction.size()); }
};

double DistanceFrom(double cx, double cy, double x, double y) { return std::hypot(x - cx, y - cy); }

}  // namespace

TEST(WindRose, CentreFigureRule) {
  struct Case {
    int gale, calm;
    RoseFigure figure;
    double value;
  } cases[] = {
      {3, 5, RoseFigure::Gale, 3},  // 6 > 5
      {2, 5, RoseFigure::Calm, 5},  // 4 <= 5
      {0, 0, RoseFigure::None, 0}, {0, 7, RoseFigure::Calm, 7}, {1, 0, RoseFigure::Gale, 1},
  };
  for (const Case& c : cases) {
    TestCell t(c.gale, c.calm, {1, 1, 1, 1}, {4, 4, 4, 4});
    WindRoseGeometry rose;
    ASSERT_TRUE(BuildWindRose(t.cell, t.count(), 50, 50, 100, &rose));
    EXPECT_EQ(rose.figure, c.figure) << c.gale << "/" << c.calm;
    EXPECT_EQ(rose.figureValue, c.value) << c.gale << "/" << c.calm;
    EXPECT_EQ(rose.circleRadius, 12);
  }
}

TEST(WindRose, NoDataCellDrawsNothing) {
  TestCell t(255, 0, {1, 1}, {1, 1});
  WindRoseGeometry rose;
  EXPECT_FALSE(BuildWindRose(t.cell, t.count(), 0, 0, 100, &rose));
  EXPECT_TRUE(rose.petals.empty());
}

TEST(WindRose, CellWithoutObservationsKeepsCircleAndFigureOnly) {
  TestCell t(1, 1, {0, 0, 0, 0}, {0, 0, 0, 0});
  WindRoseGeometry rose;
  ASSERT_TRUE(BuildWindRose(t.cell, t.count(), 0, 0, 100, &rose));
  EXPECT_EQ(rose.figure, RoseFigure::Gale);
  EXPECT_TRUE(rose.petals.empty());
}

TEST(WindRose, LargestSharesAreCappedAndCutOpen) {
  const double size = 60, cx = 200, cy = 100;
  TestCell t(0, 0, {40, 0, 0, 0, 60, 0, 0, 0}, {40, 0, 0, 0, 60, 0, 0, 0});
  WindRoseGeometry rose;
  ASSERT_TRUE(BuildWindRose(t.cell, t.count(), cx, cy, size, &rose));
  ASSERT_EQ(rose.petals.size(), 2u);  // the six empty sectors draw nothing

  const double outer = 12 + 0.35 * size;
  struct Expect {
    int sector;
    double shown, ex, ey;  // figure, and the outward direction on screen
  } expect[] = {{0, 40, -1, 0}, {4, 60, 1, 0}};
  for (int k = 0; k < 2; ++k) {
    const RosePetal& p = rose.petals[k];
    const Expect& e = expect[k];
    EXPECT_EQ(p.sector, e.sector);
    EXPECT_TRUE(p.cutOpen);
    EXPECT_NEAR(p.labelValue, e.shown, 1e-9);
    // Figure halfway along the petal, truncated to whole pixels.
    double mid = (12 + outer) / 2;
    EXPECT_EQ(p.labelX, int(cx + mid * e.ex));
    EXPECT_EQ(p.labelY, int(cy + mid * e.ey));
    // Two pieces: the inner and the outer quarter, leaving the middle open.
    ASSERT_EQ(p.lines.size(), 2u);
    const RoseLine& in = p.lines[0];
    const RoseLine& out = p.lines[1];
    EXPECT_NEAR(DistanceFrom(cx, cy, in.x1, in.y1), 12, 1e-9);
    EXPECT_NEAR(DistanceFrom(cx, cy, in.x2, in.y2), 12 + (outer - 12) / 4, 1e-9);
    EXPECT_NEAR(DistanceFrom(cx, cy, out.x1, out.y1), 12 + 3 * (outer - 12) / 4, 1e-9);
    EXPECT_NEAR(DistanceFrom(cx, cy, out.x2, out.y2), outer, 1e-9);
    EXPECT_NEAR((out.x2 - cx) / outer, e.ex, 1e-9);
    EXPECT_NEAR((out.y2 - cy) / outer, e.ey, 1e-9);
  }
}

TEST(WindRose, SmallShareIsOneUncutLine) {
  // 20 of 100 in sector 2 of 8 (a quarter turn: straight down on screen).
  TestCell t(0, 0, {40, 20, 20, 20, 0, 0, 0, 0}, {0, 0, 20, 0, 0, 0, 0, 0});
  WindRoseGeometry rose;
  ASSERT_TRUE(BuildWindRose(t.cell, t.count(), 0, 0, 100, &rose));
  ASSERT_EQ(rose.petals.size(), 4u);
  const RosePetal& p = rose.petals[2];
  EXPECT_EQ(p.sector, 2);
  EXPECT_FALSE(p.cutOpen);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_NEAR(p.lines[0].x1, 0, 1e-9);
  EXPECT_NEAR(p.lines[0].y1, 12, 1e-9);
  EXPECT_NEAR(p.lines[0].x2, 0, 1e-9);
  EXPECT_NEAR(p.lines[0].y2, 32, 1e-9);
  EXPECT_TRUE(p.ticks.empty());  // mean speed 1 knot
}

TEST(WindRose, SpeedTicksCountMeanSpeedInPairs) {
  struct Case {
    uint8_t direction, speed;  // mean speed = speed / direction
    size_t ticks;
  } cases[] = {
      {10, 20, 0},   // 2 knots
      {10, 30, 1},   // 3
      {10, 70, 1},   // 7
      {10, 71, 2},   // 7.1
      {2, 35, 4},    // 17.5
      {1, 255, 51},  // the largest mean a byte pair can hold stays bounded
  };
  const double size = 100;
  for (const Case& c : cases) {
    TestCell t(0, 0, {c.direction, 0, 0, 0}, {c.speed, 0, 0, 0});
    WindRoseGeometry rose;
    ASSERT_TRUE(BuildWindRose(t.cell, t.count(), 0, 0, size, &rose));
    ASSERT_EQ(rose.petals.size(), 1u);
    const RosePetal& p = rose.petals[0];
    ASSERT_EQ(p.ticks.size(), c.ticks) << int(c.speed) << "/" << int(c.direction);
    // Sector 0 points left; its petal is capped, so its tip is at x = -(12 + 35).
    const double tip = -(12 + 0.35 * size);
    for (size_t k = 0; k < p.ticks.size(); ++k) {
      const RoseLine& tick = p.ticks[k];
      EXPECT_NEAR(tick.x1, tip + 3.0 * (k / 2), 1e-9) << "pair steps 3 px inward";
      EXPECT_NEAR(tick.y1, 0, 1e-9);
      EXPECT_NEAR(std::hypot(tick.x2 - tick.x1, tick.y2 - tick.y1), 10, 1e-9);
      // Outward at 60 degrees to the petal, alternating sides (up first).
      EXPECT_NEAR(tick.x2 - tick.x1, -5, 1e-9);
      EXPECT_NEAR(tick.y2 - tick.y1, (k % 2 == 0 ? -1 : 1) * 10 * std::sin(M_PI / 3), 1e-9);
    }
  }
}

TEST(WindAtlas, RoseWestOfTheDatelineLooksUpItsCellEast) {
  // A 1-degree grid over 172 W to 168 W: columns at -173 .. -167.
  TestCell t(3, 5, {1, 1, 1, 1}, {1, 1, 1, 1});
  AtlasView view{0, 0, -172, -168, 400, 400};
  std::vector<double> lookedUp;
  std::vector<WindRoseGeometry> roses;
  auto cellAt = [&](double lat, double lon) -> const WindCell* {
    lookedUp.push_back(lon);
    return lat == 0 && lon == 190 ? &t.cell : nullptr;
  };
  auto project = [&](double lat, double lon, double* x, double* y) {
    *x = lon;
    *y = lat;
  };
  BuildWindAtlas(1, t.count(), view, 0, 60, cellAt, project, &roses);
  EXPECT_EQ(lookedUp.size(), 3u * 7u);
  for (double lon : lookedUp) {
    EXPECT_GE(lon, 0);
    EXPECT_LT(lon, 360);
  }
  ASSERT_EQ(roses.size(), 1u);
  EXPECT_EQ(roses[0].cx, -170);  // drawn where the walk was, not at 190
  EXPECT_EQ(roses[0].cy, 0);
  EXPECT_EQ(roses[0].figure, RoseFigure::Gale);

  EXPECT_EQ(WrapLongitude360(-720), 0);
  EXPECT_EQ(WrapLongitude360(725), 5);
  EXPECT_EQ(WrapLongitude360(-1e-20), 0);
}

TEST(WindAtlas, SpacingBelowOneKeepsTheDataStepAndEnds) {
  // A stored negative spacing (the control never offers one) and 0 both
  // walk the data's own 10-degree grid instead of thinning for ever.
  TestCell t(0, 5, {1}, {1});
  AtlasView view{0, 20, 0, 20, 100, 100};
  for (double spacing : {0.0, -80.0}) {
    std::vector<WindRoseGeometry> roses;
    BuildWindAtlas(
        10, t.count(), view, spacing, 60, [&](double, double) { return &t.cell; },
        [](double lat, double lon, double* x, double* y) {
          *x = lon;
          *y = lat;
        },
        &roses);
    EXPECT_EQ(roses.size(), 9u) << spacing;  // -1, 9, 19 on each axis
  }
}

}  // namespace zonalis
