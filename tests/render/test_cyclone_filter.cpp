// Cyclone track filters and polyline building over a small hand-made storm set.
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "render/geometry/cyclone_filter.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/track_polylines.h"

namespace zonalis {

namespace {

// A zone with summer time, so month boundaries and DST changes are real
// local-time questions (a POSIX rule, no zone files needed).
const bool kZoneSet = [] {
  // This runs while statics are initialised, before main and so before any test builds a date. The
  // last argument of 1 overwrites a TZ already set in the environment, so results don't depend on
  // the machine's zone.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  // The C library must read TZ again here, or local times could still be worked out with a zone it
  // had picked up earlier.
  tzset();
  return true;
}();

// Builds one track point at a fixed latitude of 20 and a whole local hour. Pressure and year have
// defaults that pass OpenFilter, so a test spells out just the fields it is about.
CycloneState Point(CycloneStateType type, wxDateTime::Month month, int day, int hour, double lon,
                   double wind, double pressure = 980, int year = 2000) {
  CycloneState s;
  s.type = type;
  s.time = wxDateTime(wxDateTime::wxDateTime_t(day), month, year, wxDateTime::wxDateTime_t(hour));
  s.lat = 20;
  s.lon = lon;
  s.windSpeed = wind;
  s.pressure = pressure;
  return s;
}

// Every filter open: all months, a wide date range, every class and type.
CycloneFilter OpenFilter() {
  // Month 12 stands for all months, since 0 to 11 each select one. Even this filter has no box for
  // the Wave and Other types, so such points stay hidden under it. Tests start from here and close
  // one condition at a time, so a rejection has a single cause.
  CycloneFilter f;
  f.month = 12;
  f.start = wxDateTime(1, wxDateTime::Jan, 1900);
  f.end = wxDateTime(1, wxDateTime::Jan, 2100);
  f.elNino = f.laNina = f.neutral = f.notAvailable = true;
  f.tropical = f.subTropical = f.extraTropical = f.remanent = true;
  f.minWindSpeed = 0;
  f.maxPressure = 1200;
  return f;
}

// The month cache is new for each call, so no answer can depend on a point asked about earlier.
// With the default empty table every year counts as not available, so a point passes only while
// f.notAvailable is on, as it is in OpenFilter.
bool Passes(const CycloneState& s, const CycloneFilter& f, const ElNinoYears& years = {}) {
  CycloneMonthCache cache;
  return CyclonePointPasses(s, f, years, &cache);
}

// Pixel = (lon, lat), so pieces can be read as positions.
std::vector<TrackPiece> Track(const Cyclone& storm, const CycloneFilter& f, double centreLon,
                              const ElNinoYears& years = {}) {
  // One cache serves all points of the storm here, unlike in Passes, so this route also exercises
  // a cache that carries over from point to point. The pieces come back in track order.
  std::vector<TrackPiece> pieces;
  CycloneMonthCache cache;
  BuildCycloneTrack(
      storm, f, years, centreLon,
      [](double lat, double lon, double* x, double* y) {
        *x = lon;
        *y = lat;
      },
      &cache, &pieces);
  return pieces;
}

}  // namespace

// Slider values 0 to 11 are wxDateTime's zero-based months, so August is 7 and September 8. The
// points sit just before and exactly at local midnight of a month's first day, where a slip in the
// month would show.
TEST(CycloneFilter, MonthSlider) {
  Cyclone storm;
  storm.states = {Point(CycloneStateType::Tropical, wxDateTime::Aug, 31, 18, -60, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, -61, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 30, 18, -62, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Oct, 1, 0, -63, 80)};
  struct Case {
    int slider;
    std::vector<bool> shown;
  } cases[] = {
      {12, {true, true, true, true}},
      {8, {false, true, true, false}},  // September only
      {7, {true, false, false, false}},
      {0, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    CycloneFilter f = OpenFilter();
    f.month = c.slider;
    for (size_t i = 0; i < storm.states.size(); ++i)
      EXPECT_EQ(Passes(storm.states[i], f), c.shown[i]) << "slider " << c.slider << " point " << i;
  }
  // One cache across a storm's points gives the same answers as fresh ones.
  CycloneFilter f = OpenFilter();
  // Slider 8 keeps the points at -61 and -62. Two points make one piece, so a stale month from the
  // August point before them, or for the October point after, would change the count.
  f.month = 8;
  EXPECT_EQ(Track(storm, f, 0).size(), 1u);
}

// wxDateTime counts in milliseconds, so one millisecond outside either end is the nearest time
// that can fail. The ends also carry hours, which shows that the comparison uses the full time and
// not just the date.
TEST(CycloneFilter, DateRangeIncludesBothEnds) {
  CycloneFilter f = OpenFilter();
  f.start = wxDateTime(10, wxDateTime::Sep, 2000, 6);
  f.end = wxDateTime(20, wxDateTime::Sep, 2000, 12);
  CycloneState s = Point(CycloneStateType::Tropical, wxDateTime::Sep, 15, 0, 0, 80);
  struct Case {
    wxDateTime time;
    bool shown;
  } cases[] = {
      {f.start, true},
      {f.end, true},
      {f.end + wxTimeSpan::Milliseconds(1), false},
      {f.start - wxTimeSpan::Milliseconds(1), false},
      {wxDateTime(15, wxDateTime::Sep, 2000), true},
  };
  for (const Case& c : cases) {
    s.time = c.time;
    EXPECT_EQ(Passes(s, f), c.shown) << c.time.FormatISOCombined().ToStdString();
  }
}

// Each class is tried twice: with every box but its own ticked, which must hide the point, and
// with only its own ticked, which must show it. Together the two rows prove that no other box has
// a say.
TEST(CycloneFilter, ElNinoClassDecidesByItsBox) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // All twelve months of a year get the same value, so the result doesn't depend on which month is
  // looked up. 1999 is left out on purpose, to compare a missing year with a year whose value is
  // NaN.
  ElNinoYears years;
  years[2000].fill(0.5);
  years[2001].fill(-1.0);
  years[2002].fill(1.0);
  years[2003].fill(nan);
  struct Case {
    int year;
    bool elNino, laNina, neutral, notAvailable, shown;
  } cases[] = {
      {2000, true, true, false, true, false},  // 0.5 needs "Neutral"
      {2000, false, false, true, false, true},
      {2001, true, false, true, true, false},  // exactly -1.0 needs "La Nina"
      {2001, false, true, false, false, true},
      {2002, false, true, true, true, false},  // exactly 1.0 needs "El Nino"
      {2002, true, false, false, false, true},
      {2003, true, true, true, false, false},  // NaN: not available
      {2003, false, false, false, true, true},
      {1999, true, true, true, false, false},  // year not in the table
      {1999, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    CycloneFilter f = OpenFilter();
    f.elNino = c.elNino;
    f.laNina = c.laNina;
    f.neutral = c.neutral;
    f.notAvailable = c.notAvailable;
    CycloneState s = Point(CycloneStateType::Tropical, wxDateTime::Sep, 10, 12, 0, 80, 980, c.year);
    EXPECT_EQ(Passes(s, f, years), c.shown) << c.year;
  }
}

TEST(CycloneFilter, StormTypeWindAndPressure) {
  CycloneFilter f = OpenFilter();
  // Wave and Other are rejected although all four type boxes are on, because no box admits them.
  EXPECT_FALSE(Passes(Point(CycloneStateType::Wave, wxDateTime::Sep, 1, 0, 0, 80), f));
  EXPECT_FALSE(Passes(Point(CycloneStateType::Other, wxDateTime::Sep, 1, 0, 0, 80), f));
  f.tropical = false;
  EXPECT_FALSE(Passes(Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, 0, 80), f));
  EXPECT_TRUE(Passes(Point(CycloneStateType::SubTropical, wxDateTime::Sep, 1, 0, 0, 80), f));
  EXPECT_TRUE(Passes(Point(CycloneStateType::ExtraTropical, wxDateTime::Sep, 1, 0, 0, 80), f));
  EXPECT_TRUE(Passes(Point(CycloneStateType::Remanent, wxDateTime::Sep, 1, 0, 0, 80), f));
  f.remanent = false;
  EXPECT_FALSE(Passes(Point(CycloneStateType::Remanent, wxDateTime::Sep, 1, 0, 0, 80), f));

  // The filter must be opened again: the tropical box was cleared above, and would reject the
  // points below whatever their wind or pressure. Both limits are inclusive, so 60 and 990 pass
  // together, while 59 or 991 alone is enough to fail.
  f = OpenFilter();
  f.minWindSpeed = 60;
  f.maxPressure = 990;
  EXPECT_TRUE(Passes(Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, 0, 60, 990), f));
  EXPECT_FALSE(Passes(Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, 0, 59, 990), f));
  EXPECT_FALSE(Passes(Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, 0, 60, 991), f));
}

TEST(CycloneFilter, GapBelowMinimumWindIsBridged) {
  Cyclone storm;
  // With a minimum of 60, the points at -62 and -63 (winds 40 and 45) drop out. That leaves -60,
  // -61 and -64, hence two pieces and not four, and the track isn't cut at the gap.
  storm.states = {Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, -60, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 6, -61, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 12, -62, 40),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 18, -63, 45),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 2, 0, -64, 90)};
  CycloneFilter f = OpenFilter();
  f.minWindSpeed = 60;
  std::vector<TrackPiece> pieces = Track(storm, f, 0);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].x1, -61);   // from the last point before the gap
  EXPECT_EQ(pieces[1].x2, -64);   // straight to the first one after it
  EXPECT_EQ(pieces[1].red, 180);  // coloured by the point it leads to
}

TEST(CycloneFilter, ColourByTypeAndWind) {
  struct Case {
    CycloneStateType type;
    double wind;
    int r, g, b;
  } cases[] = {
      {CycloneStateType::Tropical, 100, 200, 0, 0},
      {CycloneStateType::Tropical, 130, 255, 0, 0},
      {CycloneStateType::Tropical, 127.9, 255, 0, 0},
      {CycloneStateType::Tropical, 127.4, 254, 0, 0},
      {CycloneStateType::SubTropical, 45, 45, 45, 0},
      {CycloneStateType::SubTropical, 200, 127, 127, 0},
      {CycloneStateType::ExtraTropical, 30, 0, 60, 0},
      {CycloneStateType::Remanent, 20, 0, 0, 40},
  };
  for (const Case& c : cases) {
    unsigned char r, g, b;
    CycloneColour(Point(c.type, wxDateTime::Sep, 1, 0, 0, c.wind), &r, &g, &b);
    EXPECT_EQ(r, c.r) << static_cast<int>(c.type) << " " << c.wind;
    EXPECT_EQ(g, c.g) << static_cast<int>(c.type) << " " << c.wind;
    EXPECT_EQ(b, c.b) << static_cast<int>(c.type) << " " << c.wind;
  }
}

// The opposite meridian is the centre plus 180, so a centre of 10 gives -170. A step that only
// touches it is hidden too, as -175 to -170 shows. Longitudes match modulo 360: 189 to 191 is the
// same step as -171 to -169, and a centre of 370 acts as 10.
TEST(CycloneFilter, StepsAcrossTheOppositeMeridianAreHidden) {
  struct Case {
    double centre, from, to;
    bool hidden;
  } cases[] = {
      {10, -171, -169, true},
      {10, -169, -171, true},
      {10, -175, -170, true},
      {10, -170, -165, true},
      {10, -169, -160, false},
      {10, 0, 20, false},
      {10, 189, 191, true},
      {-170, 9, 11, true},
      {370, -171, -169, true},  // a centre given past 180 still counts
      {370, 0, 20, false},
      // A longitude stored wrapped at the date line is a short step, not a
      // trip round the world.
      {0, 179, -179, true},
      {180, 179, -179, false},
      {180, -179, 179, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CrossesOppositeMeridian(c.centre, c.from, c.to), c.hidden)
        << c.centre << ": " << c.from << " -> " << c.to;

  // The hidden step still moves the polyline on: the next piece starts at -169.
  Cyclone storm;
  // The first step, -171 to -169, crosses -170 and yields no piece. If the builder failed to move
  // its last point on, the second piece would start at -171.
  storm.states = {Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 0, -171, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 6, -169, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Sep, 1, 12, -167, 80)};
  std::vector<TrackPiece> pieces = Track(storm, OpenFilter(), 10);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].x1, -169);
  EXPECT_EQ(pieces[0].x2, -167);
}

TEST(CycloneFilter, MonthCacheAgreesWithTheCalendar) {
  ASSERT_TRUE(kZoneSet);
  // This one cache serves every check in the test, because the risk lies in what an earlier call
  // left in it. The order of the loops below therefore matters.
  CycloneMonthCache cache;
  auto check = [&](const wxDateTime& t) {
    // The -1 start values can't match a real month or year, so an output left unwritten fails the
    // check.
    int month = -1, year = -1;
    cache.MonthOf(t, &month, &year);
    wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    EXPECT_EQ(month, int(tm.mon)) << t.FormatISOCombined().ToStdString();
    EXPECT_EQ(year, tm.year) << t.FormatISOCombined().ToStdString();
  };
  // Six-hourly through two years (summer time changes included), then
  // backwards, then a millisecond either side of every month's start.
  wxDateTime t(1, wxDateTime::Jan, 1999, 0);
  // The steps are elapsed time, so after a clock change the local hours move from 0, 6, 12, 18 to
  // 1, 7, 13, 19. The 2920 steps cover 730 days and end on the last day of 2000, a leap year.
  for (int i = 0; i < 4 * 365 * 2; ++i, t += wxTimeSpan::Hours(6)) check(t);
  // Steps of 31 hours shift the hour of day each time, so month boundaries are crossed backwards
  // at varying distances.
  for (int i = 0; i < 400; ++i, t -= wxTimeSpan::Hours(31)) check(t);
  // 2038 reaches past the range of a 32-bit time_t, and 2100 is divisible by 4 but not a leap
  // year. A millisecond before January's start must change the year as well as the month.
  for (int year : {1972, 1999, 2000, 2038, 2100})
    for (int m = 0; m < 12; ++m) {
      wxDateTime start(1, wxDateTime::Month(m), year);
      check(start);
      check(start - wxTimeSpan::Milliseconds(1));
      check(start + wxTimeSpan::Milliseconds(1));
    }
  // A jump of five centuries back from 2100, to a time far before 1970, must not be answered from
  // the cached month.
  check(wxDateTime(15, wxDateTime::Jun, 1600));
}

// The canvas is 100 by 100 with a margin of 4. A piece is off only if both ends lie beyond the
// same edge by more than the margin: x of -10 and -6 are both below -4, but y of 103 and 104 don't
// exceed 104. Ends beyond different edges keep the piece, since it may cross the canvas.
TEST(CycloneFilter, PiecesBeyondOneEdgeAreOffCanvas) {
  struct Case {
    TrackPiece piece;
    bool off;
  } cases[] = {
      {{10, 10, 20, 20, 0, 0, 0}, false},
      {{-10, 10, -6, 20, 0, 0, 0}, true},      // left of the canvas
      {{-10, 10, 5, 20, 0, 0, 0}, false},      // reaches in
      {{-10, -10, 110, 110, 0, 0, 0}, false},  // crosses it corner to corner
      {{50, 103, 60, 104, 0, 0, 0}, false},    // within the margin below
      {{50, 105, 60, 1e9, 0, 0, 0}, true},
      {{105, 50, 1e9, 60, 0, 0, 0}, true},
      {{50, -5, 60, -1e9, 0, 0, 0}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PieceOffCanvas(c.piece, 100, 100, 4), c.off)
        << c.piece.x1 << "," << c.piece.y1 << " - " << c.piece.x2 << "," << c.piece.y2;
}

// The shown points kept for a filter rebuild, in any view, exactly the pieces
// BuildCycloneTrack makes from the storms themselves: random storms over
// months, years, types, winds, pressures and the date line, with a missing
// time now and then, under several filters and view centres.
TEST(ShownTracks, GiveThePiecesOfTheStormsThemselves) {
  // The fixed seed makes a failure repeatable from run to run of the same build.
  std::srand(11);
  auto uniform = [](double lo, double hi) {
    return lo + (hi - lo) * (std::rand() / double(RAND_MAX));
  };
  const CycloneStateType types[] = {CycloneStateType::Tropical, CycloneStateType::SubTropical,
                                    CycloneStateType::ExtraTropical, CycloneStateType::Remanent,
                                    CycloneStateType::Other};
  std::vector<Cyclone> storms(80);
  for (Cyclone& storm : storms) {
    const int count = std::rand() % 30;  // some with no point or one
    // Longitudes start anywhere from -200 to 200 and drift mostly west without being wrapped, so
    // tracks run past the date line with values beyond 180 either way.
    double lon = uniform(-200, 200);
    wxDateTime time(1, wxDateTime::Month(std::rand() % 12), 1960 + std::rand() % 50, 0);
    for (int p = 0; p < count; ++p) {
      // The January date given here is only a placeholder, and so is Point's latitude; both are
      // replaced just below. About one point in 25 gets an invalid time instead of the running
      // one.
      CycloneState s = Point(types[std::rand() % 5], wxDateTime::Jan, 1, 0, lon, uniform(0, 160),
                             uniform(900, 1030));
      s.time = std::rand() % 25 ? time : wxDateTime();
      s.lat = uniform(-60, 60);
      storm.states.push_back(s);
      lon += uniform(-9, 3);
      time += wxTimeSpan::Hours(6 * (1 + std::rand() % 40));
    }
  }
  // Only two years are in the table, so points from other years depend on the notAvailable box.
  // The 1970 row mixes all the classes, including the exact limits 1 and -1 and a NaN.
  const ElNinoYears years = {{1970, {1.5, 1.2, 0, -1.1, -1.5, 0.3, 0, 0, 1, 1, -1, NAN}},
                             {1998, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}}};
  std::vector<CycloneFilter> filters(4, OpenFilter());
  filters[1].month = 8;
  filters[2].minWindSpeed = 60;
  filters[2].maxPressure = 990;
  filters[2].subTropical = false;
  // No dated point gets through this filter: years outside the table need notAvailable, 1970 lies
  // before the start date, and 1998 is El Nino throughout. It covers the case where nothing is
  // shown.
  filters[3].elNino = false;
  filters[3].notAvailable = false;
  filters[3].start = wxDateTime(1, wxDateTime::Jan, 1975);
  size_t compared = 0;
  for (const CycloneFilter& filter : filters) {
    zonalis::ShownTracks shown;
    // The points are collected once per filter and then used for all three centres, which holds
    // only because the filter's answer doesn't depend on the view.
    zonalis::CollectShownTracks(storms, filter, years, &shown);
    size_t next = 0;  // the shown storm expected next
    for (double centre : {0.0, 179.0, -100.0}) {
      next = 0;
      for (size_t i = 0; i < storms.size(); ++i) {
        const std::vector<TrackPiece> expected = Track(storms[i], filter, centre, years);
        CycloneMonthCache cache;
        const CycloneState* first = nullptr;
        int year = 0;
        const bool any = zonalis::FirstShownPoint(storms[i], filter, years, &cache, &first, &year);
        // A storm without an entry must have given no pieces. The reverse doesn't hold: a storm
        // with a single shown point may have an entry and still draw nothing.
        if (next == shown.storms.size() || shown.storms[next].index != i) {
          EXPECT_TRUE(expected.empty()) << "storm " << i;
          continue;
        }
        const zonalis::ShownTracks::Storm& s = shown.storms[next++];
        ASSERT_TRUE(any);
        EXPECT_EQ(s.year, year) << "storm " << i;
        std::vector<TrackPiece> pieces;
        // The points of all storms lie in one array, and each storm owns the half-open range from
        // begin to end.
        zonalis::BuildShownTrack(
            shown.points.data() + s.begin, s.end - s.begin, centre,
            [](double lat, double lon, double* x, double* y) {
              *x = lon;
              *y = lat;
            },
            &pieces);
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same k. Coordinates are then compared exactly, with no tolerance, so both routes
        // must do the same arithmetic on unchanged values.
        ASSERT_EQ(pieces.size(), expected.size()) << "storm " << i;
        compared += pieces.size();
        for (size_t k = 0; k < pieces.size(); ++k)
          EXPECT_TRUE(pieces[k].x1 == expected[k].x1 && pieces[k].y1 == expected[k].y1 &&
                      pieces[k].x2 == expected[k].x2 && pieces[k].y2 == expected[k].y2 &&
                      pieces[k].red == expected[k].red && pieces[k].green == expected[k].green &&
                      pieces[k].blue == expected[k].blue)
              << "storm " << i << " piece " << k;
      }
      // next moves on only when an entry's index matches the storm at hand, so an entry that is
      // repeated, out of order or for no real storm would leave it short of the end.
      EXPECT_EQ(next, shown.storms.size());
    }
  }
  // Guards against an empty success, where the filters hide so much that hardly any pieces are
  // compared.
  EXPECT_GT(compared, 1000u);
}

// A kept result is only as good as its key: every field of a point, of the
// filter and of the El Nino table moves the fingerprint.
TEST(ShownTracks, FingerprintsFollowEveryField) {
  Cyclone storm;
  storm.states = {Point(CycloneStateType::Tropical, wxDateTime::Aug, 3, 6, -60, 80),
                  Point(CycloneStateType::Tropical, wxDateTime::Aug, 3, 12, -61, 85)};
  const std::vector<Cyclone> base = {storm};
  const uint64_t data = zonalis::CycloneDataFingerprint(base);
  // The edits include the subtle ones: a latitude change of 1e-9, which is lost if the value is
  // narrowed to float, a longitude that changes only its sign, and a time that becomes invalid.
  const std::vector<void (*)(CycloneState&)> edits = {
      [](CycloneState& s) { s.type = CycloneStateType::Remanent; },
      [](CycloneState& s) { s.time += wxTimeSpan::Hours(1); },
      [](CycloneState& s) { s.time = wxDateTime(); },
      [](CycloneState& s) { s.lat += 1e-9; },
      [](CycloneState& s) { s.lon = -s.lon; },
      [](CycloneState& s) { s.windSpeed += 1; },
      [](CycloneState& s) { s.pressure -= 1; }};
  for (size_t e = 0; e < edits.size(); ++e) {
    std::vector<Cyclone> edited = base;
    // The second point is edited, so a fingerprint that stopped after a storm's first point would
    // fail.
    edits[e](edited[0].states[1]);
    EXPECT_NE(zonalis::CycloneDataFingerprint(edited), data) << "edit " << e;
  }
  std::vector<Cyclone> more = base;
  // An empty storm adds no points, so the number of storms must itself count. It shifts the
  // indices that kept results refer to.
  more.push_back(Cyclone());
  EXPECT_NE(zonalis::CycloneDataFingerprint(more), data);

  const ElNinoYears years = {{1990, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
  const uint64_t filter = zonalis::CycloneFilterFingerprint(OpenFilter(), years);
  const std::vector<void (*)(CycloneFilter&)> filterEdits = {
      [](CycloneFilter& f) { f.month = 3; },
      [](CycloneFilter& f) { f.start = wxDateTime(2, wxDateTime::Jan, 1900); },
      [](CycloneFilter& f) { f.end = wxDateTime(); },
      [](CycloneFilter& f) { f.elNino = false; },
      [](CycloneFilter& f) { f.laNina = false; },
      [](CycloneFilter& f) { f.neutral = false; },
      [](CycloneFilter& f) { f.notAvailable = false; },
      [](CycloneFilter& f) { f.tropical = false; },
      [](CycloneFilter& f) { f.subTropical = false; },
      [](CycloneFilter& f) { f.extraTropical = false; },
      [](CycloneFilter& f) { f.remanent = false; },
      [](CycloneFilter& f) { f.minWindSpeed = 1; },
      [](CycloneFilter& f) { f.maxPressure = 1199; }};
  for (size_t e = 0; e < filterEdits.size(); ++e) {
    // Each edit starts from a fresh open filter, so a field that is ignored can't hide behind an
    // earlier change.
    CycloneFilter f = OpenFilter();
    filterEdits[e](f);
    EXPECT_NE(zonalis::CycloneFilterFingerprint(f, years), filter) << "filter edit " << e;
  }
  ElNinoYears otherYears = years;
  otherYears[1990][4] = 1.5;
  EXPECT_NE(zonalis::CycloneFilterFingerprint(OpenFilter(), otherYears), filter);
  otherYears = years;
  // 1991 repeats the values of 1990, so the added year must move the fingerprint although it
  // brings no new value.
  otherYears[1991] = years.at(1990);
  EXPECT_NE(zonalis::CycloneFilterFingerprint(OpenFilter(), otherYears), filter);
}

}  // namespace zonalis
