// Passage statistics along a route, on small data folders whose answers are
// known by hand: a steady wind gives pure points of sail, a uniform current
// a known drift, one storm a known count; plus the tool's JSON, its errors
// and the route drawn by the host.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "passage_analysis.h"
#include "plotara_host.h"
#include "query/position_text.h"
#include "route.h"
#include "storm_proximity.h"
#include "support/data_files.h"
#include "support/program_run.h"

namespace zonalis {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace zonalis;
using namespace zonalis::passage;

namespace {

const std::string kPassage = ZONALIS_BINARY_DIR "/tools/zonalis-passage";

RunResult RunPassage(const std::vector<std::string>& args) { return RunProgram(kPassage, args); }

// 8 sectors: sector i pushes the air towards 90 - 45 i degrees, so the
// wind comes from 270 - 45 i: sector 0 is a westerly, sector 4 an easterly.
constexpr int kSectors = 8;
constexpr int kEasterly = 4, kWesterly = 0;

// A wind month of rows x cols cells; sectorAt(col) picks each column's one
// sector, 10 observations at 15 knots; gale 5 %, calm 10 %.
template <typename SectorAt>
Bytes OneSectorWind(int rows, int cols, SectorAt sectorAt) {
  Bytes out = WindHeader(rows, cols, kSectors);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      Bytes direction(kSectors, 0), speed(kSectors, 0);
      direction[sectorAt(c)] = 10;
      speed[sectorAt(c)] = 150;
      PutWindCell(out, 5, 10, direction, speed);
    }
  }
  return out;
}

void WriteWindMonths(const ScratchDir& dir, const Bytes& month) {
  for (int m = 1; m <= 12; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "wind%02d", m);
    ASSERT_TRUE(WriteFile(dir / name, month));
  }
}

std::unique_ptr<ZonalisDataStore> Load(const ScratchDir& dir) {
  auto store = std::make_unique<ZonalisDataStore>();
  wxLogNull quiet;  // the files left out are reported as missing
  store->LoadAll(dir.wxPath());
  return store;
}

PassageResult Analyse(ZonalisDataStore& store, const std::string& routeText,
                      PassageSettings settings = PassageSettings(), double stepNm = 20) {
  std::vector<LatLon> waypoints;
  std::string error;
  EXPECT_TRUE(ParseLatLonList(routeText, 2, &waypoints, &error)) << error;
  if (settings.months.empty())
    for (int m = 0; m <= 12; ++m) settings.months.push_back(m);
  const StormIndex storms(store.m_cyclones, store.m_elNinoYears);
  return AnalysePassage(store, &storms, BuildRoute(waypoints, stepNm), settings);
}

class SteadyEasterly : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new ScratchDir;
    WriteWindMonths(*s_dir, OneSectorWind(18, 36, [](int) { return kEasterly; }));
    // 1 knot towards the east everywhere: divisor 10, u = 10.
    for (int m = 1; m <= 12; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "current%02d", m);
      ASSERT_TRUE(WriteFile(*s_dir / name, UniformCurrentFile(161, 360, 10, 10, 0)));
    }
    s_store = Load(*s_dir).release();
  }
  static void TearDownTestSuite() {
    delete s_store;
    delete s_dir;
  }
  static ScratchDir* s_dir;
  static ZonalisDataStore* s_store;
};
ScratchDir* SteadyEasterly::s_dir = nullptr;
ZonalisDataStore* SteadyEasterly::s_store = nullptr;

TEST_F(SteadyEasterly, PointsOfSailAndCurrentFollowTheCourse) {
  const struct {
    const char* route;
    double course, beating, reaching, running, along, cross;
  } cases[] = {
      {"0,-30;0,-20", 90, 100, 0, 0, 1, 0},    // into the wind, with the current
      {"0,-20;0,-30", 270, 0, 0, 100, -1, 0},  // before the wind, against the current
      {"-5,-30;5,-30", 0, 0, 100, 0, 0, 1},    // wind and current on the beam, current to starboard
      {"5,-30;-5,-30", 180, 0, 100, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    const PassageResult r = Analyse(*s_store, c.route);
    ASSERT_EQ(r.route.size(), 13u);
    ASSERT_EQ(r.legs.size(), 1u);
    for (const PassageStats& s : r.route) {
      SCOPED_TRACE(s.month);
      EXPECT_NEAR(s.beating, c.beating, 1e-9);
      EXPECT_NEAR(s.reaching, c.reaching, 1e-9);
      EXPECT_NEAR(s.running, c.running, 1e-9);
      EXPECT_DOUBLE_EQ(s.calm, 10);
      EXPECT_DOUBLE_EQ(s.gale, 5);
      EXPECT_NEAR(s.windSpeed, 15, 1e-9);
      EXPECT_NEAR(s.windFrom, 90, 1e-6);
      EXPECT_NEAR(s.currentAlong, c.along, 1e-6);
      EXPECT_NEAR(s.currentCross, c.cross, 1e-6);
      EXPECT_NEAR(s.currentSpeed, 1, 1e-6);
      EXPECT_FALSE(s.haveStorms);  // no track files here
    }
    // The single leg says the same as the route.
    EXPECT_DOUBLE_EQ(r.legs[0][6].beating, r.route[6].beating);
  }
}

TEST_F(SteadyEasterly, BeatAndRunLimitsMoveTheBoundaries) {
  // A course of 045 puts the easterly 45 degrees off the bow.
  PassageSettings settings;
  settings.months = {0};
  EXPECT_NEAR(Analyse(*s_store, "0,-30;7,-23", settings).route[0].beating, 100, 1e-9);
  settings.beatDegrees = 40;
  EXPECT_NEAR(Analyse(*s_store, "0,-30;7,-23", settings).route[0].reaching, 100, 1e-9);
}

TEST_F(SteadyEasterly, DistancesWeightTheLegs) {
  // 600 nm beating east, then 300 nm running west: two thirds beating.
  const PassageResult r = Analyse(*s_store, "0,-30;0,-20;0,-25");
  EXPECT_NEAR(r.route[0].beating, 100.0 * 2 / 3, 0.1);
  EXPECT_NEAR(r.route[0].running, 100.0 / 3, 0.1);
  EXPECT_NEAR(r.route[0].currentAlong, 1.0 / 3, 0.01);
  EXPECT_NEAR(r.legs[1][0].running, 100, 1e-9);
}

TEST(PassageRoute, LegsOnTheEllipsoidAcrossTheDateLineAndHalfTheGlobe) {
  const Route r = BuildRoute({{0, 179}, {0, -179}}, 20);
  ASSERT_EQ(r.legs.size(), 1u);
  EXPECT_NEAR(r.legs[0].distanceNm, 120.2, 0.2);  // 2 degrees of the equator, not 358
  EXPECT_NEAR(r.legs[0].course, 90, 1e-6);
  bool west = false, east = false;
  double weight = 0;
  for (const RouteSample& s : r.samples) {
    west = west || (s.lon > 178.9 && s.lon < 180);
    east = east || (s.lon < -179.0 + 1e-9 && s.lon > -180);
    weight += s.weightNm;
  }
  EXPECT_TRUE(west && east);
  EXPECT_NEAR(weight, r.distanceNm, 1e-6);
  EXPECT_EQ(r.samples.size(), 8u);  // 7 gaps of about 17 nm and both ends

  // Nearly antipodal ends: the shortest way is still about half the globe.
  const Route far = BuildRoute({{0, 0}, {0.5, 179.5}}, 500);
  EXPECT_GT(far.distanceNm, 10700);
  EXPECT_LT(far.distanceNm, 10820);
  for (const RouteSample& s : far.samples)
    EXPECT_TRUE(std::isfinite(s.lat) && std::isfinite(s.lon));
}

TEST(PassageRoute, LegAcrossTheDateLineReadsTheWindOnBothSides) {
  ScratchDir dir;
  // A westerly west of the date line, an easterly east of it, on 1-degree
  // columns (column c at longitude c).
  WriteWindMonths(dir,
                  OneSectorWind(18, 360, [](int c) { return c < 180 ? kWesterly : kEasterly; }));
  auto store = Load(dir);
  PassageSettings settings;
  settings.months = {3};
  // The nearest cell changes at 179.5: the route is centred there.
  const PassageResult r = Analyse(*store, "0,175.5;0,-176.5", settings);
  // Eastward: running before the westerly, then beating into the easterly.
  EXPECT_NEAR(r.route[0].running, 50, 5);
  EXPECT_NEAR(r.route[0].beating, 50, 5);
  EXPECT_NEAR(r.route[0].reaching, 0, 1e-9);
}

// One storm passing about 100 nm north of an equatorial route in September
// 2015 (El Nino), and one far away in 2010.
class OneStorm : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWindMonths(dir, OneSectorWind(18, 36, [](int) { return kEasterly; }));
    Bytes tracks;
    std::vector<TrackPoint> near, far;
    for (int lon = -380; lon <= -320; lon += 20) near.push_back({'*', 40, 9, 17, lon, 80, 980});
    for (int lon = -380; lon <= -320; lon += 20) far.push_back({'*', 40, 9, 300, lon, 80, 980});
    PutStorm(tracks, 2015, near);
    PutStorm(tracks, 2010, far);
    ASSERT_TRUE(WriteFile(dir / "cyclone-atl", tracks));
    ASSERT_TRUE(WriteTextFile(dir / "elnino_years.txt",
                              "YEAR JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC\n"
                              "2010 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5 -1.5\n"
                              "2015 0.5 0.5 0.5 0.5 0.8 1.0 1.2 1.4 1.6 1.8 2.0 2.2\n"));
    store = Load(dir);
  }
  ScratchDir dir;
  std::unique_ptr<ZonalisDataStore> store;
};

TEST_F(OneStorm, CountsWithinTheRadiusInItsMonthAndItsElNinoClass) {
  PassageSettings wide;
  wide.radiusNm = 150;
  const PassageResult r = Analyse(*store, "0,-40;0,-30", wide);
  for (const PassageStats& s : r.route) {
    SCOPED_TRACE(s.month);
    ASSERT_TRUE(s.haveStorms);
    const int expected = (s.month == 8 || s.month == 12) ? 1 : 0;
    EXPECT_EQ(s.storms.storms, expected);
    EXPECT_EQ(s.storms.byEnso[static_cast<int>(ElNinoClass::ElNino)], expected);
    EXPECT_EQ(s.storms.byEnso[static_cast<int>(ElNinoClass::LaNina)], 0);
    EXPECT_DOUBLE_EQ(s.stormsPerYear, expected / 6.0);  // tracks cover 2010 to 2015
  }
  EXPECT_EQ(r.legs[0][8].storms.storms, 1);

  PassageSettings narrow;
  narrow.radiusNm = 50;
  EXPECT_EQ(Analyse(*store, "0,-40;0,-30", narrow).route[8].storms.storms, 0);
  // Wide enough to reach the far storm too, a La Nina year.
  PassageSettings huge;
  huge.radiusNm = 1900;
  const PassageResult all = Analyse(*store, "0,-40;0,-30", huge);
  EXPECT_EQ(all.route[8].storms.storms, 2);
  EXPECT_EQ(all.route[8].storms.byEnso[static_cast<int>(ElNinoClass::LaNina)], 1);
}

TEST_F(OneStorm, StormCountsPerLegAndAcrossTheDateLine) {
  // The storm lies off the second leg only.
  const PassageResult r = Analyse(*store, "0,-60;0,-45;0,-30");
  EXPECT_EQ(r.legs[0][8].storms.storms, 0);
  EXPECT_EQ(r.legs[1][8].storms.storms, 1);
  EXPECT_EQ(r.route[8].storms.storms, 1);

  // A storm near 180 is found from a leg on the other side of it.
  Bytes tracks;
  PutStorm(tracks, 2015, {{'*', 40, 3, 10, 1795, 80, 980}, {'*', 41, 3, 10, -1795, 80, 980}});
  ASSERT_TRUE(WriteFile(dir / "cyclone-wpa", tracks));
  store = Load(dir);
  EXPECT_EQ(Analyse(*store, "0,178;0,-178").route[2].storms.storms, 1);
}

TEST(PassageScore, StormyMonthsAreNeverBest) {
  std::vector<PassageStats> months(12);
  for (int m = 0; m < 12; ++m) {
    months[m].month = m;
    months[m].gale = 10;
    months[m].beating = 50;
    months[m].stormsPerYear = 0;
  }
  months[7].gale = 0;  // the calmest, but stormy: 0 + 5.5 + 0
  months[7].beating = 0;
  months[7].stormsPerYear = 0.11;
  months[2].gale = 1;
  months[5].gale = 2;
  months[9].beating = 0;
  months[9].currentAlong = 0.5;  // 20 + 0 - 5
  // 9 scores 15, 2 scores 27, 5 scores 29, the rest 45.
  EXPECT_EQ(BestMonths(months), (std::vector<int>{9, 2, 5}));
  EXPECT_FALSE(MonthMayBeBest(months[7]));
  months[7].stormsPerYear = 0.1;  // the limit itself is allowed
  EXPECT_EQ(BestMonths(months).front(), 7);
}

TEST(PassagePositions, RoutesParseOrSayWhy) {
  const struct {
    const char* text;
    size_t count;  // 0: refused
  } cases[] = {
      {"28,-16;16,-62", 2},
      {" 28 , -16 ; 16,-62 ;", 2},
      {"0,0;1,1;2,2", 3},
      {"28,-16", 0},
      {"91,0;0,0", 0},
      {"0,0;-90.5,1", 0},
      {"abc;0,0", 0},
      {"0,0;1", 0},
      {"0,0;1,2,3", 0},
      {"0,0;nan,1", 0},
      {"", 0},
      {"0,0;;1,1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<LatLon> points;
    std::string error;
    EXPECT_EQ(ParseLatLonList(c.text, 2, &points, &error), c.count > 0);
    if (c.count) {
      EXPECT_EQ(points.size(), c.count);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(PassageTool, JsonHasTheDocumentedKeysAndNullsForMissingData) {
  ScratchDir dir;
  WriteWindMonths(dir, OneSectorWind(18, 36, [](int) { return kEasterly; }));
  const RunResult r = RunPassage({"--data", dir.path(), "--route", "0,-30;0,-20;5,-20", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << r.out;
  auto keys = [](const json& o) {
    std::set<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.insert(it.key());
    return k;
  };
  EXPECT_EQ(keys(j),
            (std::set<std::string>{"route", "months", "legs_by_month", "best_months", "units"}));
  EXPECT_EQ(keys(j["route"]), (std::set<std::string>{"waypoints", "distance_nm", "legs"}));
  ASSERT_EQ(j["route"]["legs"].size(), 2u);
  EXPECT_EQ(keys(j["route"]["legs"][0]),
            (std::set<std::string>{"from", "to", "distance_nm", "course"}));
  EXPECT_NEAR(j["route"]["legs"][1]["course"].get<double>(), 0, 1e-6);
  const std::set<std::string> monthKeys = {
      "month",         "beating",         "reaching",        "running",       "calm",
      "gale",          "wind_speed",      "wind_from",       "current_along", "current_cross",
      "current_speed", "sea_temperature", "air_temperature", "storms",        "storms_per_year",
      "by_enso"};
  ASSERT_EQ(j["months"].size(), 13u);
  for (const json& m : j["months"]) EXPECT_EQ(keys(m), monthKeys);
  ASSERT_EQ(j["legs_by_month"].size(), 2u);
  for (const json& leg : j["legs_by_month"]) {
    ASSERT_EQ(leg.size(), 13u);
    EXPECT_EQ(keys(leg[0]), monthKeys);
  }
  const json& july = j["months"][6];
  EXPECT_EQ(july["month"], 6);
  EXPECT_TRUE(july["current_along"].is_null());
  EXPECT_TRUE(july["sea_temperature"].is_null());
  EXPECT_TRUE(july["storms"].is_null());
  EXPECT_NEAR(july["beating"].get<double>(), 200.0 / 3, 0.5);
  EXPECT_EQ(j["best_months"].size(), 3u);
  // The missing quantities are named on standard error.
  EXPECT_NE(r.err.find("current_along"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("storms"), std::string::npos) << r.err;

  const RunResult one =
      RunPassage({"--data", dir.path(), "--route", "0,-30;0,-20", "--json", "--month", "sep"});
  ASSERT_EQ(one.status, 0) << one.err;
  const json k = json::parse(one.out, nullptr, false);
  ASSERT_EQ(k["months"].size(), 1u);
  EXPECT_EQ(k["months"][0]["month"], 8);

  // The table and the windgram.
  const RunResult table =
      RunPassage({"--data", dir.path(), "--route", "0,-30;0,-20", "--png", dir / "w.png"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Best months:"), std::string::npos) << table.out;
  wxImage picture;
  {
    wxLogNull quiet;
    wxInitAllImageHandlers();
    ASSERT_TRUE(picture.LoadFile(dir / "w.png", wxBITMAP_TYPE_PNG));
  }
  EXPECT_GT(picture.GetWidth(), 600);
}

TEST(PassageTool, BadInputExitsWithTwo) {
  ScratchDir dir, noWind;
  WriteWindMonths(dir, OneSectorWind(18, 36, [](int) { return kEasterly; }));
  ASSERT_TRUE(WriteFile(noWind / "current01", UniformCurrentFile(161, 360, 10, 10, 0)));
  const std::string d = dir.path();
  const std::vector<std::vector<std::string>> cases = {
      {"--data", d, "--route", "28,-16"},
      {"--data", d, "--route", "91,-16;16,-62"},
      {"--data", d, "--route", "north;16,-62"},
      {"--data", d, "--route", "28,-16;16,-62", "--radius", "0"},
      {"--data", d, "--route", "28,-16;16,-62", "--radius", "-5"},
      {"--data", d, "--route", "28,-16;16,-62", "--step", "0"},
      {"--data", d, "--route", "28,-16;16,-62", "--step", "x"},
      {"--data", d, "--route", "28,-16;16,-62", "--month", "13"},
      {"--data", d, "--route", "28,-16;16,-62", "--beat", "170", "--run", "150"},
      {"--data", d},
      {"--route", "28,-16;16,-62"},
      {"--data", noWind.path(), "--route", "28,-16;16,-62"},
      {"--data", dir / "absent", "--route", "28,-16;16,-62"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult r = RunPassage(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("zonalis-passage: "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(PassageViewer, HostDrawsTheRouteOverTheChart) {
  for (PlotaraRenderMode mode : {PlotaraRenderMode::DrawingContext, PlotaraRenderMode::OpenGL}) {
    PlotaraHost host;
    host.SetNoConfig();
    host.CreateCanvas(wxSize(400, 300), mode);
    if (host.GetRenderMode() != mode) continue;  // no OpenGL here
    host.SetView(0, 0, 2);
    host.SetRoute({{0, -20}, {0, 20}});
    const wxImage frame = host.RenderFrame();
    ASSERT_TRUE(frame.IsOk());
    const wxColour route = PlotaraRouteColour();
    auto isRoute = [&](int x, int y) {
      return std::abs(frame.GetRed(x, y) - route.Red()) < 40 &&
             std::abs(frame.GetGreen(x, y) - route.Green()) < 40 &&
             std::abs(frame.GetBlue(x, y) - route.Blue()) < 40;
    };
    // Centre of the view, on the equator between the two waypoints.
    EXPECT_TRUE(isRoute(200, 150) || isRoute(200, 149) || isRoute(200, 151));
    EXPECT_FALSE(isRoute(200, 100));
    // Waypoint ring: white inside at 20 E (world 1024 px wide: 20 deg = 57 px).
    EXPECT_EQ(frame.GetRed(257, 150), 255);
  }
}

TEST(PassageViewer, ViewerDrawsTheRouteOrRefusesABadOne) {
  const std::string viewer = ZONALIS_BINARY_DIR "/host/zonalis-viewer";
  const std::string tiny = ZONALIS_BINARY_DIR "/host/libplotara_tiny_pi.so";
  ScratchDir dir;
  auto run = [&](const std::string& args, std::string* out) {
    FILE* pipe = popen((viewer + " --plugin " + tiny + " " + args + " 2>&1").c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) *out += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  ASSERT_EQ(run("--size 400x300 --centre 0,0 --zoom 2 --route '0,-20;0,20' --snapshot " +
                    (dir / "route.png"),
                &out),
            0)
      << out;
  wxImage image;
  {
    wxLogNull quiet;
    wxInitAllImageHandlers();
    ASSERT_TRUE(image.LoadFile(dir / "route.png", wxBITMAP_TYPE_PNG));
  }
  const wxColour route = PlotaraRouteColour();
  int hits = 0;
  for (int y = 147; y <= 153; ++y)
    hits += std::abs(image.GetRed(200, y) - route.Red()) < 40 &&
            std::abs(image.GetBlue(200, y) - route.Blue()) < 40 && image.GetGreen(200, y) < 60;
  EXPECT_GT(hits, 0);

  for (const char* bad : {"'28,-16'", "'95,0;0,0'", "'here;there'"}) {
    std::string said;
    EXPECT_EQ(run(std::string("--route ") + bad, &said), 2) << bad;
    EXPECT_NE(said.find("--route"), std::string::npos) << said;
  }
}

}  // namespace

}  // namespace zonalis
