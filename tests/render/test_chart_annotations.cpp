// What explains the overlays on the chart: colour legends, pressure centres
// and cyclone track markers, as pure layout over small made-up inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "query/units.h"
#include "render/geometry/colour_legend.h"
#include "render/geometry/colour_map_tables.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/pressure_centres.h"
#include "zonalis_types.h"

namespace zonalis {

namespace {

using namespace zonalis;

// Transparency counts as a channel here, so a colour compared with Rgb() at its default matches
// only if its transparency is 0 too.
bool SameColour(const MapColour& a, const MapColour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue &&
         a.transparency == b.transparency;
}

// Takes 0xRRGGBB. Each cast keeps the low eight bits after the shift, so 0x95d900 becomes red 149,
// green 217, blue 0.
MapColour Rgb(uint32_t rgb, uint8_t transparency = 0) {
  return MapColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), transparency};
}

// --- colour legends --------------------------------------------------------

TEST(ColourLegend, SeaTemperatureInCelsiusShowsTheTableEndsAndTwentyDegrees) {
  // The month argument counts from 0, so 6 is July. The last argument picks the unit, 0 being the
  // base unit of the type.
  const ColourLegend legend = BuildColourLegend(SEASURFACETEMPERATURE_DATA, 6, 0);
  ASSERT_TRUE(legend.valid);
  EXPECT_EQ(legend.title, "Sea Surface Temperature, July");
  EXPECT_EQ(legend.unitName, "Celcius");
  EXPECT_FALSE(legend.translucent);
  ASSERT_EQ(legend.stops.size(), 19u);
  EXPECT_TRUE(SameColour(legend.stops.front().colour, Rgb(0x0000d9)));
  EXPECT_TRUE(SameColour(legend.stops.back().colour, Rgb(0x410000)));
  EXPECT_DOUBLE_EQ(legend.stops.front().position, 0);
  EXPECT_DOUBLE_EQ(legend.stops.back().position, 1);

  const std::vector<double> expected = {0, 5, 10, 15, 20, 25, 30, 35};
  // An ASSERT rather than an EXPECT, because the loop and ticks[4] below index into the vector and
  // must not run on a shorter one.
  ASSERT_EQ(legend.ticks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(legend.ticks[i].displayValue, expected[i]);
    // Positions are fractions of the bar over the table's 0 to 35 degrees, so the 20 degree tick
    // sits at 20 / 35, about 0.571.
    EXPECT_NEAR(legend.ticks[i].position, expected[i] / 35, 1e-12);
  }
  const LegendTick& twenty = legend.ticks[4];
  EXPECT_EQ(twenty.label, "20");
  EXPECT_TRUE(SameColour(twenty.colour, Rgb(0x95d900)));  // the table's 20 degree entry
}

// Ticks are round in the shown unit, not in the stored one. The range ends 32 and 95 are no
// multiples of 10, so the first tick is 40 and the last 90, and neither end of the bar carries
// one.
TEST(ColourLegend, FahrenheitReaderGetsRoundFahrenheitTicks) {
  const ColourLegend legend = BuildColourLegend(SEASURFACETEMPERATURE_DATA, 0, 1);
  ASSERT_TRUE(legend.valid);
  EXPECT_EQ(legend.unitName, "Fahrenheit");
  EXPECT_EQ(legend.title, "Sea Surface Temperature, January");
  // 0..35 C is 32..95 F.
  const std::vector<double> expected = {40, 50, 60, 70, 80, 90};
  ASSERT_EQ(legend.ticks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const LegendTick& t = legend.ticks[i];
    EXPECT_DOUBLE_EQ(t.displayValue, expected[i]);
    // Undoes F = C * 1.8 + 32. The 50 F tick has base value 10 C and therefore position 10 / 35,
    // about 0.286.
    EXPECT_NEAR(t.baseValue, (expected[i] - 32) / 1.8, 1e-9);
    EXPECT_NEAR(t.position, t.baseValue / 35, 1e-12);
    // The colour is looked up by the Celsius base value. Passing the displayed 50 would ask for
    // the colour of 50 C instead of 10 C.
    EXPECT_TRUE(SameColour(t.colour, MapColourForValue(SEASURFACETEMPERATURE_DATA, t.baseValue)));
    EXPECT_EQ(t.label, wxString::Format("%.0f", expected[i]));
  }
}

// Month 12, one past December, stands for all months. Sea depth gets no month in its title even
// though one is passed.
TEST(ColourLegend, TitleUnitAndTranslucencyFollowTheType) {
  struct Case {
    int type, month, units;
    const char* title;
    const char* unit;
    bool translucent;
  } cases[] = {
      {WIND_DATA, 11, 1, "Wind, December", "M/S", false},
      {SEALEVELPRESSURE_DATA, 12, 1, "Sea Level Pressure, All months", "mmHG", false},
      {CLOUDCOVER_DATA, 2, 0, "Cloud Cover, March", "Percent", true},
      {PRECIPITATION_DATA, 3, 0, "Precipitation, April", "mm/day", true},
      {SEADEPTH_DATA, 5, 1, "Sea Depth", "Feet", true},
      // A stored unit the family does not have reads as its base unit.
      {RELATIVEHUMIDITY_DATA, 4, 7, "Relative Humidity, May", "Percent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const ColourLegend legend = BuildColourLegend(c.type, c.month, c.units);
    ASSERT_TRUE(legend.valid);
    EXPECT_EQ(legend.title, c.title);
    EXPECT_EQ(legend.unitName, c.unit);
    EXPECT_EQ(legend.translucent, c.translucent);
  }
  // The two values just outside the valid types, which run from 0 to DATA_TYPE_COUNT - 1, give a
  // legend marked invalid.
  EXPECT_FALSE(BuildColourLegend(-1, 0, 0).valid);
  EXPECT_FALSE(BuildColourLegend(DATA_TYPE_COUNT, 0, 0).valid);
}

// Every type in every unit it offers: five to eight ascending ticks on the
// bar, each a whole multiple of the step in the shown unit, coloured as the
// map colours its base value.
TEST(ColourLegend, EveryTypeAndUnitGivesFiveToEightRoundTicks) {
  // Walks the types and the units of each type's family, so a newly added type or unit is tested
  // here without a new case.
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const UnitFamily family = DataTypeUnitFamily(type);
    for (int units = 0; units < UnitCount(family); ++units) {
      SCOPED_TRACE(testing::Message() << "type " << type << " units " << units);
      const ColourLegend legend = BuildColourLegend(type, 0, units);
      ASSERT_TRUE(legend.valid);
      ASSERT_GE(legend.ticks.size(), 5u);
      ASSERT_LE(legend.ticks.size(), 8u);
      const double factor = UnitFactor(family, units), offset = UnitOffset(family, units);
      for (size_t i = 0; i < legend.ticks.size(); ++i) {
        const LegendTick& t = legend.ticks[i];
        const double multiple = t.displayValue / legend.tickStep;
        // Compared with the nearest whole number within a tolerance because decimal steps are
        // inexact in binary: 0.6 / 0.2 comes out just under 3.
        EXPECT_NEAR(multiple, std::round(multiple), 1e-9);
        // The offset is added before the factor is applied, so it is expressed in base units. For
        // Fahrenheit, 1.8 * C + 32 means a factor of 1.8 and an offset of 32 / 1.8, about 17.78:
        // (10 + 17.78) * 1.8 gives 50.
        EXPECT_NEAR((t.baseValue + offset) * factor, t.displayValue, 1e-9);
        EXPECT_GE(t.position, 0);
        EXPECT_LE(t.position, 1);
        if (i > 0) {
          EXPECT_GT(t.position, legend.ticks[i - 1].position);
        }
        EXPECT_TRUE(SameColour(t.colour, MapColourForValue(type, t.baseValue)));
      }
    }
  }
}

// The expected step is the one that keeps the count between five and eight. Over 0..35 a step of
// 10 gives only four ticks, so 5 is used and gives eight. Over 0..100 a step of 25 would give five
// ticks, yet 20 with six is expected.
TEST(ColourLegend, RoundTicksPreferTheRoundestStep) {
  struct Case {
    double low, high, step;
    size_t count;
  } cases[] = {
      {0, 35, 5, 8},     {32, 95, 10, 6},     {0, 1, 0.2, 6},          {-50, 50, 20, 5},
      {0, 100, 20, 6},   {900, 1040, 20, 8},  {676.69, 781.95, 20, 6}, {0, 10000, 2000, 6},
      {0, 2.88, 0.5, 6}, {-0.3, 0.3, 0.1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    double step = 0;
    const std::vector<double> ticks = RoundTicks(c.low, c.high, &step);
    EXPECT_NEAR(step, c.step, 1e-12);
    EXPECT_EQ(ticks.size(), c.count);
    for (double t : ticks) {
      // The slack lets a tick that belongs on the range end pass after rounding: 3 * 0.1 is
      // slightly more than 0.3 in a double.
      EXPECT_GE(t, c.low - 1e-9);
      EXPECT_LE(t, c.high + 1e-9);
      // Negative zero compares equal to 0, so only signbit can tell it apart. Formatted as it is,
      // it would read "-0".
      EXPECT_FALSE(std::signbit(t) && t == 0);
    }
  }
  // Starts at a nonzero value so that the check for 0 proves the function resets the step when the
  // range is empty.
  double step = 1;
  EXPECT_TRUE(RoundTicks(5, 5, &step).empty());
  EXPECT_EQ(step, 0);
  EXPECT_TRUE(RoundTicks(NAN, 5, &step).empty());
  EXPECT_TRUE(RoundTicks(0, INFINITY, &step).empty());
  // A reversed range gives no ticks; the ends are not swapped.
  EXPECT_TRUE(RoundTicks(9, 1, &step).empty());
}

// The number of decimals comes from the step, not the value: 0.4 at step 0.2 needs one, 1000 at
// step 2000 none. Values that round to zero lose their sign, where plain formatting of -1e-13 to
// one decimal would give "-0.0".
TEST(ColourLegend, TickLabelsCarryTheDecimalsTheStepNeeds) {
  struct Case {
    double value, step;
    const char* text;
  } cases[] = {
      {20, 10, "20"},       {0.75, 0.25, "0.75"}, {2.5, 2.5, "2.5"}, {-0.0, 5, "0"},
      {-1e-13, 0.1, "0.0"}, {0.4, 0.2, "0.4"},    {-40, 20, "-40"},  {1000, 2000, "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTickValue(c.value, c.step), c.text) << c.value;
}

TEST(ColourLegend, BoxLayoutKeepsBarLabelsAndUnitInside) {
  const ColourLegend legend = BuildColourLegend(SEASURFACETEMPERATURE_DATA, 6, 0);
  const LegendTextSize title{150, 14}, unit{50, 12};
  // One measured size per tick, in tick order. The layout works from sizes passed in, so the test
  // needs no drawing context.
  std::vector<LegendTextSize> labels(legend.ticks.size(), LegendTextSize{16, 12});
  const LegendMetrics m;
  const LegendBoxLayout box = LayoutLegendBox(legend, title, unit, labels, m);
  EXPECT_GE(box.bar.x, m.padding + 8);  // the "0" label hangs half out left of the bar
  EXPECT_EQ(box.bar.width, m.barWidth);
  // The - 1 lets the bar start level with the bottom edge of the title.
  EXPECT_GT(box.bar.y, box.titleY + title.height - 1);
  EXPECT_GE(box.unitX, box.bar.Right());
  EXPECT_LE(box.unitX + unit.width + m.padding, box.width);
  ASSERT_EQ(box.tickX.size(), legend.ticks.size());
  // Holds because this legend has ticks at both table ends, 0 and 35. In Fahrenheit the outer
  // ticks would lie inside the bar.
  EXPECT_EQ(box.tickX.front(), box.bar.x);
  EXPECT_EQ(box.tickX.back(), box.bar.Right());
  for (size_t i = 0; i < box.labelX.size(); ++i) {
    EXPECT_GE(box.labelX[i], 0);
    EXPECT_LE(box.labelX[i] + labels[i].width, box.width);
    if (i > 0) {
      EXPECT_GT(box.tickX[i], box.tickX[i - 1]);
    }
  }
  EXPECT_GE(box.labelY, box.tickBottom);
  // 12 is the label height given above.
  EXPECT_LE(box.labelY + 12 + m.padding, box.height);
}

TEST(ColourLegend, StackingFillsTheLowerLeftCornerAboveTheChartBar) {
  // Two legends on a large canvas: the first at the bottom, the second above.
  auto placed = StackLegends({{200, 50}, {220, 40}}, 1920, 1080, 30, {});
  ASSERT_EQ(placed.size(), 2u);
  ASSERT_TRUE(placed[0].placed && placed[1].placed);
  EXPECT_EQ(placed[0].rect.x, 8);
  // The bar at the foot of the chart takes 30 pixels and the margin 8, so the first box ends at
  // 1042. The next one ends 6 pixels above the top of the first.
  EXPECT_EQ(placed[0].rect.Bottom(), 1080 - 30 - 8);
  EXPECT_EQ(placed[1].rect.x, 8);
  EXPECT_EQ(placed[1].rect.Bottom(), placed[0].rect.y - 6);

  // The main dialog's usual place reaches down into the corner of a small
  // canvas: the legend goes right of it instead of under it.
  const LegendRect dialog{20, 170, 300, 540};
  // In the corner the box would cover x 8 to 208 and y 680 to 730, while the dialog covers x 20 to
  // 320 and y 170 to 710. Moving right keeps the box at the bottom of the canvas.
  placed = StackLegends({{200, 50}}, 800, 768, 30, {dialog});
  ASSERT_TRUE(placed[0].placed);
  EXPECT_FALSE(placed[0].rect.Intersects(dialog));
  EXPECT_GE(placed[0].rect.x, dialog.Right());
  EXPECT_EQ(placed[0].rect.Bottom(), 768 - 30 - 8);

  // Too wide for the canvas: left out, not drawn over anything.
  placed = StackLegends({{900, 50}}, 800, 600, 30, {});
  // A box that finds no place still has its entry in the result, so results stay matched to boxes
  // by index.
  EXPECT_FALSE(placed[0].placed);
}

// With the margin of 8 and the gap of 6, boxes in the left column get their tops at 482 and 406. A
// third at 330 would run into the kept-out area, which ends at 350, so the rest must find room
// elsewhere.
TEST(ColourLegend, FullColumnsContinueToTheRightAndNothingOverlaps) {
  const std::vector<LegendTextSize> boxes(9, LegendTextSize{210, 70});
  const std::vector<LegendRect> keepOut = {{20, 100, 300, 250}};
  const int width = 1024, height = 600, chartbar = 40;
  const auto placed = StackLegends(boxes, width, height, chartbar, keepOut);
  int count = 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (!placed[i].placed) continue;
    ++count;
    const LegendRect& r = placed[i].rect;
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.Right(), width);
    EXPECT_LE(r.Bottom(), height - chartbar);
    EXPECT_FALSE(r.Intersects(keepOut[0])) << i;
    // Looking only at earlier boxes compares each pair once.
    for (size_t j = 0; j < i; ++j)
      if (placed[j].placed) {
        EXPECT_FALSE(r.Intersects(placed[j].rect)) << i << " " << j;
      }
  }
  EXPECT_GT(count, 4);  // more than one column's worth found room
  EXPECT_TRUE(placed[0].placed);
  EXPECT_EQ(placed[0].rect.x, 8);
}

// --- pressure centres ------------------------------------------------------

const PressureGridLayout& Slp() { return SeaLevelPressureLayout(); }

// A month grid from a function of (lat, lon) in millibars, stored as the
// files store it.
std::vector<int16_t> PressureGrid(double (*mb)(double lat, double lon)) {
  // The callback is a plain function pointer, so the lambdas passed in cannot capture anything.
  const PressureGridLayout& l = Slp();
  std::vector<int16_t> grid(l.rows * l.columns);
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.columns; ++c) {
      const double v = mb(l.lat0 + r * l.latStep, l.lon0 + c * l.lonStep);
      // Cells are stored row by row as hundredths of a millibar from 1000: 1032 becomes 3200 and
      // 987 becomes -1300. An int16_t thus reaches about 327 mbar either way. NaN takes the
      // missing code before lround, which has no defined result for it.
      grid[r * l.columns + c] =
          std::isnan(v) ? l.missingCode : static_cast<int16_t>(std::lround((v - 1000) / 0.01));
    }
  return grid;
}

// Distance in degrees along a longitude difference, the short way round.
double LonGap(double a, double b) {
  // The remainder comes first because the grid counts longitude up to 359.5 while the tests also
  // use negative values: 241.5 and -118.5 differ by 360 and must give 0. For 359.5 and 0.5 the
  // difference of 359 becomes 1.
  const double d = std::fmod(std::fabs(a - b), 360);
  return d > 180 ? 360 - d : d;
}

// A bell of height 1 at its centre, falling to about 0.61 at a distance of sigma. The cosine
// shrinks degrees of longitude to the length of degrees of latitude, and LonGap carries the bell
// across the grid's first column.
double Bump(double lat, double lon, double clat, double clon, double sigma) {
  const double dlat = lat - clat, dlon = LonGap(lon, clon) * std::cos(lat * M_PI / 180);
  return std::exp(-(dlat * dlat + dlon * dlon) / (2 * sigma * sigma));
}

TEST(PressureCentres, OneHighAndOneLowAreFoundWhereTheyAre) {
  // A high over Siberia-like 49N 101.5E and a low at 31S 118.5W, on grid cells.
  const auto grid = PressureGrid([](double lat, double lon) {
    // The two bells are far apart, so the extremes are simply 1012 + 20 = 1032 and 1012 - 25 =
    // 987.
    return 1012 + 20 * Bump(lat, lon, 49, 101.5, 8) - 25 * Bump(lat, lon, -31, -118.5, 8);
  });
  const auto centres = FindPressureCentres(grid.data(), Slp(), 4);
  ASSERT_EQ(centres.size(), 2u);
  // Counted by kind so that the checks in this loop do not depend on the order of the result,
  // which is tested on its own below.
  int highs = 0, lows = 0;
  for (const PressureCentre& c : centres) {
    if (c.high) {
      ++highs;
      EXPECT_NEAR(c.lat, 49, 0.01);
      EXPECT_NEAR(c.lon, 101.5, 0.01);
      EXPECT_NEAR(c.value, 1032, 0.01);
    } else {
      ++lows;
      EXPECT_NEAR(c.lat, -31, 0.01);
      EXPECT_NEAR(c.lon, -118.5, 0.01);
      EXPECT_NEAR(c.value, 987, 0.01);
    }
    EXPECT_GE(c.prominence, 4);
  }
  EXPECT_EQ(highs, 1);
  EXPECT_EQ(lows, 1);
  // The deeper low stands out more and comes first.
  EXPECT_FALSE(centres[0].high);
}

TEST(PressureCentres, ALowThatStaysDeepOnOneSideIsStillOne) {
  // Steep to the north, south and west, barely rising eastwards along its
  // trough, as a real northern low often is.
  const auto grid = PressureGrid([](double lat, double lon) {
    const double dlat = lat - 57;
    // Unlike LonGap, remainder keeps the sign, which the next line needs to tell east from west.
    // It also wraps: longitude 335.5 gives 0, the centre of the low.
    const double dlon = std::remainder(lon + 24.5, 360) * std::cos(lat * M_PI / 180);
    const double sigmaLon = dlon > 0 ? 30 : 6;
    // Ten scaled degrees east of the centre the pressure is about 983.6, only 1.6 above the low
    // and less than the spacing of 4. The same distance west it is about 1004.5. Demanding a rise
    // of 4 on every side that close in would lose this low.
    return 1012 - 30 * std::exp(-dlat * dlat / 72 - dlon * dlon / (2 * sigmaLon * sigmaLon));
  });
  const auto centres = FindPressureCentres(grid.data(), Slp(), 4);
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_FALSE(centres[0].high);
  EXPECT_NEAR(centres[0].lat, 57, 0.01);
  EXPECT_NEAR(centres[0].lon, -24.5, 1.0);
  EXPECT_NEAR(centres[0].value, 982, 0.01);
}

// The ridge and the trough differ from their surroundings by 20 mbar, far more than the spacing,
// but all cells along their line are equal, so no single one is a centre. The small bump peaks at
// 1015, only 3 above its surroundings.
TEST(PressureCentres, FlatFaintRidgedAndMissingFieldsHaveNone) {
  struct Case {
    const char* name;
    double (*mb)(double, double);
    double spacing;
  } cases[] = {
      {"flat", [](double, double) { return 1013.2; }, 4},
      {"bump smaller than the spacing",
       [](double lat, double lon) { return 1012 + 3 * Bump(lat, lon, 40, -30.5, 8); }, 4},
      {"ridge along a parallel",
       [](double lat, double) { return 1012 + 20 * std::exp(-(lat - 35) * (lat - 35) / 128); }, 4},
      {"trough along a meridian",
       [](double, double lon) {
         const double d = LonGap(lon, 61.5);
         return 1012 - 20 * std::exp(-d * d / 128);
       },
       4},
      {"all missing", [](double, double) { return double(NAN); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = PressureGrid(c.mb);
    EXPECT_TRUE(FindPressureCentres(grid.data(), Slp(), c.spacing).empty());
  }
  EXPECT_TRUE(FindPressureCentres(nullptr, Slp(), 4).empty());
}

TEST(PressureCentres, ASmallSpacingFindsTheFaintBumpTheLargeOneIgnores) {
  const auto grid =
      PressureGrid([](double lat, double lon) { return 1012 + 3 * Bump(lat, lon, 40, -30.5, 8); });
  // It stands out by about 1.5 mbar at the neighbourhood's edge.
  const auto centres = FindPressureCentres(grid.data(), Slp(), 1);
  // The peak at 40N lies midway between two rows, which store the same rounded value of 1014.98.
  // This also checks that such a tie gives one mark and not two.
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_TRUE(centres[0].high);
  EXPECT_NEAR(centres[0].lat, 41, 1.01);  // the nearest row centres are 41 and 39
  EXPECT_NEAR(centres[0].lon, -30.5, 0.01);
  // A spacing that is not a number falls back to the finest, not to none.
  EXPECT_EQ(FindPressureCentres(grid.data(), Slp(), NAN).size(), 1u);
}

TEST(PressureCentres, CentresAcrossTheGridsFirstColumnAreFoundOnce) {
  // The grid's columns run 1.5E .. 359.5E: a high at 0.5E sits between its
  // last and first columns, a low exactly on its last column (0.5W).
  const auto grid = PressureGrid([](double lat, double lon) {
    return 1012 + 16 * Bump(lat, lon, 21, 0.5, 7) - 16 * Bump(lat, lon, -39, -0.5, 7);
  });
  const auto centres = FindPressureCentres(grid.data(), Slp(), 4);
  ASSERT_EQ(centres.size(), 2u);
  for (const PressureCentre& c : centres) {
    if (c.high) {
      EXPECT_NEAR(c.lat, 21, 0.01);
      // Either neighbouring column, 359.5 or 1.5, is one degree from the true peak, so both are
      // accepted.
      EXPECT_LE(LonGap(c.lon, 0.5), 1.0);
    } else {
      EXPECT_NEAR(c.lat, -39, 0.01);
      EXPECT_NEAR(c.lon, -0.5, 0.01);
    }
    // Centres are reported from -180 up to but not including 180, although the grid counts
    // eastward to 359.5.
    EXPECT_GE(c.lon, -180);
    EXPECT_LT(c.lon, 180);
  }
}

TEST(PressureCentres, ThinningKeepsTheMoreProminentOfTwoCrowdedMarks) {
  const std::vector<PressureCentre> centres = {
      {10, 10, 1020, true, 5},
      {12, 12, 990, false, 9},
      {40, 40, 1030, true, 6},
      {50, 50, 1030, true, 7},
  };
  const std::vector<double> x = {100, 110, 400, NAN};
  const std::vector<double> y = {100, 105, 100, 100};
  // The first two marks are 10 and 5 pixels apart, so the one with prominence 9 displaces the one
  // with 5. The last has no position on the canvas (NaN) and is dropped despite its prominence of
  // 7.
  const std::vector<int> kept = ThinPressureCentres(centres, x, y, CentreMarkSize{30, 36});
  EXPECT_EQ(kept, (std::vector<int>{1, 2}));
  // Far enough apart at a closer scale, both stay.
  const std::vector<double> x2 = {100, 140, 400, 700};
  // Now 40 pixels apart across, the first two no longer collide, though they are still only 5
  // apart down. The indexes come back in ascending order, not by prominence, which would start
  // with 1.
  EXPECT_EQ(ThinPressureCentres(centres, x2, y, CentreMarkSize{30, 36}),
            (std::vector<int>{0, 1, 2, 3}));
}

// --- cyclone track markers -------------------------------------------------

TEST(CycloneMarkers, FirstShownPointSkipsPointsTheFilterHides) {
  Cyclone storm;
  for (int i = 0; i < 3; ++i) {
    CycloneState s;
    s.type = CycloneStateType::Tropical;
    s.time = wxDateTime(wxDateTime::wxDateTime_t(10 + i), wxDateTime::Sep, 1998, 12);
    s.lat = 15 + i;
    s.lon = -40 - i;
    // Only the first point falls below the minimum wind speed of 30 set in the filter.
    s.windSpeed = i == 0 ? 20 : 60;
    s.pressure = 990;
    storm.states.push_back(s);
  }
  CycloneFilter filter;
  filter.start = wxDateTime(1, wxDateTime::Jan, 1900);
  filter.end = wxDateTime(1, wxDateTime::Jan, 2100);
  filter.notAvailable = true;
  filter.minWindSpeed = 30;
  const ElNinoYears none;
  CycloneMonthCache cache;
  const CycloneState* first = nullptr;
  int year = 0;
  ASSERT_TRUE(FirstShownPoint(storm, filter, none, &cache, &first, &year));
  // The result points into the storm's own states, so it is valid only while the storm lives and
  // that vector is not changed.
  EXPECT_EQ(first, &storm.states[1]);
  EXPECT_EQ(year, 1998);
  filter.minWindSpeed = 100;
  // No point reaches 100, so the track has no start to mark. The cache is optional and may be
  // null.
  EXPECT_FALSE(FirstShownPoint(storm, filter, none, nullptr, &first, &year));
}

TEST(CycloneMarkers, DotsOnTheCanvasAndYearsBesideThemWhenFewTracksShow) {
  std::vector<TrackStart> starts = {
      {100, 100, 1998, true, 200, 0, 0},
      {-50, 100, 2001, true, 200, 0, 0},  // starts off the canvas, drawn into it
      {795, 300, 2005, true, 0, 128, 0},  // at the right edge: its year goes left
      {400, 300, 1980, false, 0, 128, 0},
  };
  const TrackMarkerStyle style;
  TrackMarkers m = PlaceTrackMarkers(starts, 800, 600, style);
  // A dot's track is its index in the input. The start at x = -50 gets neither dot nor year, so
  // the indexes skip 1.
  ASSERT_EQ(m.dots.size(), 3u);
  EXPECT_EQ(m.dots[0].track, 0);
  EXPECT_EQ(m.dots[1].track, 2);
  EXPECT_EQ(m.dots[2].track, 3);
  ASSERT_EQ(m.labels.size(), 3u);
  EXPECT_EQ(m.labels[0].text, "1998");
  EXPECT_GT(m.labels[0].x, 100);  // to the right of its dot
  EXPECT_EQ(m.labels[1].text, "2005");
  // A label's x is its left edge, so adding the width tests that the whole text ends before the
  // dot.
  EXPECT_LT(m.labels[1].x + style.labelWidth, 795);  // to the left

  // More tracks in view than can be told apart by their years: dots only.
  std::vector<TrackStart> many;
  // The starts run from x = 10 to 760, so all 51 are on the canvas and count towards the limit.
  for (int i = 0; i < 51; ++i) many.push_back({10.0 + 15 * i, 300, 1950 + i, true, 0, 0, 0});
  m = PlaceTrackMarkers(many, 800, 600, style);
  EXPECT_EQ(m.dots.size(), 52u - 1);
  EXPECT_TRUE(m.labels.empty());
  // With 50 starts years appear again, so 50 is the largest number that still gets labels.
  many.pop_back();
  EXPECT_FALSE(PlaceTrackMarkers(many, 800, 600, style).labels.empty());
}

TEST(CycloneMarkers, YearLabelsNeverOverlapEachOtherOrAnyDot) {
  // A crowded cluster of starts: some years find no free place and are left out.
  std::vector<TrackStart> starts;
  // Integer division makes five rows of six, 17 pixels apart across and 9 down, which fills x 300
  // to 385 and y 200 to 236.
  for (int i = 0; i < 30; ++i)
    starts.push_back({300.0 + (i % 6) * 17, 200.0 + (i / 6) * 9, 1970 + i, true, 0, 0, 0});
  const TrackMarkerStyle style;
  const TrackMarkers m = PlaceTrackMarkers(starts, 800, 600, style);
  EXPECT_EQ(m.dots.size(), 30u);
  EXPECT_FALSE(m.labels.empty());
  EXPECT_LT(m.labels.size(), 30u);
  const double r = style.dotRadius;
  for (size_t i = 0; i < m.labels.size(); ++i) {
    const TrackYearLabel& a = m.labels[i];
    for (size_t j = 0; j < i; ++j) {
      const TrackYearLabel& b = m.labels[j];
      // The comparisons are strict, so labels that merely share an edge do not count as
      // overlapping.
      const bool overlap = a.x < b.x + style.labelWidth && b.x < a.x + style.labelWidth &&
                           a.y < b.y + style.labelHeight && b.y < a.y + style.labelHeight;
      EXPECT_FALSE(overlap) << a.text << " " << b.text;
    }
    // Each year must keep clear of all dots, not just its own. A dot is tested as the square
    // around it, reaching the radius each way from its centre.
    for (const TrackDot& d : m.dots) {
      const bool overlap = a.x < d.x + r && d.x - r < a.x + style.labelWidth && a.y < d.y + r &&
                           d.y - r < a.y + style.labelHeight;
      EXPECT_FALSE(overlap) << a.text << " over dot " << d.track;
    }
  }
}

TEST(CycloneMarkers, KeyRunsWeakToStrongInTheTracksOwnColours) {
  CycloneFilter filter;  // tropical, subtropical and extratropical shown
  const CycloneKey key = BuildCycloneKey(filter, 1, "Knots");
  ASSERT_EQ(key.rows.size(), 3u);
  EXPECT_EQ(key.rows[0].type, CycloneStateType::Tropical);
  EXPECT_EQ(key.rows[0].name, "Tropical");
  EXPECT_EQ(key.rows[2].type, CycloneStateType::ExtraTropical);
  EXPECT_EQ(key.unitName, "Knots");
  // Tropical tracks use only red and extratropical ones only green, both on this same scale from
  // weak to strong.
  const unsigned char reds[] = {68, 128, 192, 255};
  ASSERT_EQ(key.rows[0].swatches.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const CycloneKeySwatch& s = key.rows[0].swatches[i];
    EXPECT_EQ(s.red, reds[i]);
    EXPECT_EQ(s.green, 0);
    EXPECT_EQ(s.blue, 0);
    EXPECT_EQ(key.rows[2].swatches[i].green, reds[i]);
    EXPECT_EQ(key.rows[2].swatches[i].red, 0);
    // The middle row is compared with what CycloneColour gives a track point at the swatch's own
    // wind speed, which ties the key to the colours of the drawn tracks.
    CycloneState point;
    point.type = CycloneStateType::SubTropical;
    point.windSpeed = s.windSpeed;
    unsigned char r, g, b;
    CycloneColour(point, &r, &g, &b);
    EXPECT_EQ(key.rows[1].swatches[i].red, r);
    EXPECT_EQ(key.rows[1].swatches[i].green, g);
  }
  EXPECT_EQ(key.rows[0].swatches[0].label, "34");
  // The strongest class has no upper end, hence the plus sign.
  EXPECT_EQ(key.rows[0].swatches[3].label, "128+");

  // Extratropical stays on from the filter's defaults. Hidden types leave no empty row, so it
  // moves up to row 0.
  filter.tropical = filter.subTropical = false;
  filter.remanent = true;
  const CycloneKey kph = BuildCycloneKey(filter, 1.85, "KPH");
  ASSERT_EQ(kph.rows.size(), 2u);
  EXPECT_EQ(kph.rows[0].type, CycloneStateType::ExtraTropical);
  EXPECT_EQ(kph.rows[1].type, CycloneStateType::Remanent);
  // Labels are converted with the factor and rounded: 34 * 1.85 is 62.9.
  EXPECT_EQ(kph.rows[1].swatches[0].label, "63");  // 34 knots
  EXPECT_EQ(kph.rows[1].swatches[2].blue, 192);
}

}  // namespace

}  // namespace zonalis
