// zonalis-convert wind and wind-merge, run as built on netCDF files written
// here with ncgen, and their wind files read back through the plug-in's own
// loader and lookup and through zonalis-query.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "classic_netcdf.h"
#include "data/data_store.h"
#include "land_mask.h"
#include "query/lookup.h"
#include "support/program_run.h"
#include "wind_counts.h"
#include "wind_rose_encoding.h"
#include "wind_step_counter.h"

namespace zonalis {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace zonalis::convert;

namespace {

const std::string kConvert = ZONALIS_BINARY_DIR "/tools/zonalis-convert";
const std::string kQuery = ZONALIS_BINARY_DIR "/tools/zonalis-query";
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

std::string Scratch() {
  const char* base = std::getenv("ZONALIS_TEST_TMP");
  fs::path root = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                  ("convert_wind_" + std::to_string(getpid()));
  fs::create_directories(root);
  return root.string();
}

std::string FreshDir(const std::string& name) {
  fs::path dir = fs::path(Scratch()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

RunResult Run(const std::string& program, const std::vector<std::string>& args) {
  return RunProgram(program, args);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A wind sample in knots; NaN components write a missing value.
struct Knots {
  double u;
  double v;
};

// One netCDF file of 10 m wind time series, described here and written as
// CDL through ncgen.
struct WindFile {
  std::vector<double> lats = {14, 16};
  std::vector<double> lons = {330, 332};
  std::vector<double> hours = {0, 6, 12, 18};  // since 1990-01-01
  std::string timeUnits = "hours since 1990-01-01 00:00:00";
  std::string uName = "uwnd", vName = "vwnd";
  std::string units = "m/s";
  bool withU = true, withV = true;
  // Latitudes of the v variable when it should differ from u's.
  std::vector<double> vLats;
  // Wind at step t, latitude index y, longitude index x.
  std::function<Knots(int t, int y, int x)> wind = [](int, int, int) { return Knots{-15, 0}; };

  // The layout of the real files: names, time type and unit, the attribute
  // and the value that mark missing samples.
  std::string latName = "lat", lonName = "lon", timeName = "time", timeType = "double";
  double timePerHour = 1;  // time values are hours times this
  std::string missingAttribute = "_FillValue = -9999.f";
  std::string missingValue = "-9999";
  // The storage: ncgen's format ("" for its default, the original classic
  // one), the type of u and v (float, or short or ushort packed with
  // packScale and packOffset), and whether time is the record dimension.
  std::string format;
  std::string valueType = "float";
  double packScale = 1, packOffset = 0;
  bool recordTime = true;
  std::string extraAttributes;  // further attributes of u and v

  std::string Cdl() const {
    const std::string lat = latName, lon = lonName, time = timeName;
    std::string cdl = "netcdf wind {\ndimensions:\n  " + time + " = " +
                      (recordTime ? "UNLIMITED" : std::to_string(hours.size())) + " ;\n";
    cdl += "  " + lat + " = " + std::to_string(lats.size()) + " ;\n";
    cdl += "  " + lon + " = " + std::to_string(lons.size()) + " ;\n";
    if (!vLats.empty()) cdl += "  lat2 = " + std::to_string(vLats.size()) + " ;\n";
    cdl += "variables:\n  " + timeType + " " + time + "(" + time + ") ;\n    " + time +
           ":units = \"" + timeUnits + "\" ;\n";
    cdl += "  float " + lat + "(" + lat + ") ;\n    " + lat + ":units = \"degrees_north\" ;\n";
    cdl += "  float " + lon + "(" + lon + ") ;\n    " + lon + ":units = \"degrees_east\" ;\n";
    if (!vLats.empty()) cdl += "  float lat2(lat2) ;\n    lat2:units = \"degrees_north\" ;\n";
    auto declare = [&](const std::string& name, const std::string& latDim) {
      cdl += "  " + valueType + " " + name + "(" + time + ", " + latDim + ", " + lon + ") ;\n    " +
             name + ":units = \"" + units + "\" ;\n    " + name + ":" + missingAttribute + " ;\n";
      if (valueType != "float")
        cdl += "    " + name + ":scale_factor = " + FloatNumber(packScale) + " ;\n    " + name +
               ":add_offset = " + FloatNumber(packOffset) + " ;\n";
      if (!extraAttributes.empty()) cdl += "    " + name + ":" + extraAttributes + " ;\n";
    };
    if (withU) declare(uName, lat);
    if (withV) declare(vName, vLats.empty() ? lat : "lat2");
    cdl += "data:\n";
    std::vector<double> times;
    for (double h : hours) times.push_back(h * timePerHour);
    cdl += "  " + time + " = " + List(times) + " ;\n  " + lat + " = " + List(lats) + " ;\n  " +
           lon + " = " + List(lons) + " ;\n";
    if (!vLats.empty()) cdl += "  lat2 = " + List(vLats) + " ;\n";
    if (withU) cdl += "  " + uName + " = " + Values(true) + " ;\n";
    if (withV) cdl += "  " + vName + " = " + Values(false) + " ;\n";
    return cdl + "}\n";
  }

  // Writes NAME.nc in dir; the path, or "" when ncgen fails.
  std::string Write(const std::string& dir, const std::string& name) const {
    const std::string cdlPath = dir + "/" + name + ".cdl";
    const std::string ncPath = dir + "/" + name + ".nc";
    std::ofstream(cdlPath) << Cdl();
    const std::string command = "ncgen " + (format.empty() ? "" : "-k " + format + " ") + "-o " +
                                Quote(ncPath) + " " + Quote(cdlPath);
    return std::system(command.c_str()) == 0 ? ncPath : "";
  }

 private:
  static std::string Number(double v) {
    if (std::isnan(v)) return "-9999";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }
  // A float constant of CDL ("2.5f", "-300.f").
  static std::string FloatNumber(double v) {
    const std::string text = Number(v);
    return text + (text.find_first_of(".e") == std::string::npos ? ".f" : "f");
  }
  static std::string List(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : ", ") + Number(v);
    return text;
  }
  std::string Values(bool east) const {
    std::string text;
    for (double stored : StoredValues(east))
      text += (text.empty() ? "" : ", ") + (std::isnan(stored) ? missingValue : Number(stored));
    return text;
  }

 public:
  // The values of u (east) or v as the file stores them, NaN where the
  // missing value is written.
  std::vector<double> StoredValues(bool east) const {
    std::vector<double> values;
    const size_t rows = vLats.empty() || east ? lats.size() : vLats.size();
    for (size_t t = 0; t < hours.size(); ++t)
      for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < lons.size(); ++x) {
          const Knots k = wind(static_cast<int>(t), static_cast<int>(y), static_cast<int>(x));
          const double knots = east ? k.u : k.v;
          values.push_back(
              valueType == "float"
                  ? knots * kMetresPerSecondPerKnot
                  : std::round((knots * kMetresPerSecondPerKnot - packOffset) / packScale));
        }
    return values;
  }
};

// A data directory loaded by the plug-in's own loading sequence.
std::unique_ptr<ZonalisDataStore> Load(const std::string& dir) {
  auto store = std::make_unique<ZonalisDataStore>();
  wxLogNull quiet;
  store->LoadAll(wxString::FromUTF8(dir + "/"));
  return store;
}

double Lookup(const ZonalisDataStore& store, ValueKind kind, int month, double lat, double lon) {
  ZonalisDataStore& s = const_cast<ZonalisDataStore&>(store);
  s.m_selectedMonth = month;
  return s.LookupValue(kind, WIND_DATA, lat, lon);
}

// The nearest cell's gale and calm and the interpolated values at one
// position, as zonalis-query prints them.
json QueryWind(const std::string& dir, int month, double lat, double lon) {
  char position[64];
  std::snprintf(position, sizeof position, "%.17g,%.17g", lat, lon);
  RunResult r = Run(kQuery, {"--data", dir, "--json", "--month", std::to_string(month), position});
  EXPECT_EQ(r.status, 0) << r.err;
  json parsed = json::parse(r.out, nullptr, false);
  if (parsed.is_discarded()) return json();
  return parsed["points"][0]["Wind"];
}

// Where the lookup reads a 2-degree cell exactly: row centres at odd
// latitudes, column c at 2c + 0.5 degrees east.
constexpr double kCellLat = 15;
constexpr double kCellLon = 330.5;

RunResult Convert(const std::vector<std::string>& args) { return Run(kConvert, args); }

class ConvertWindTest : public ::testing::Test {};

TEST_F(ConvertWindTest, SteadyEasterlyComesBackThroughLookupAndQuery) {
  const std::string dir = FreshDir("steady");
  WindFile file;
  const std::string nc = file.Write(dir, "easterly");
  ASSERT_FALSE(nc.empty());
  const std::string out = dir + "/out";
  RunResult r = Convert({"wind", nc, "--land-mask", "none", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + out + "/wind01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("16 samples counted, 0 skipped"), std::string::npos) << r.out;
  // Only January has samples, so only its file is written.
  EXPECT_TRUE(fs::exists(out + "/wind01"));
  EXPECT_FALSE(fs::exists(out + "/wind02"));

  auto store = Load(out);
  ASSERT_TRUE(store->m_windRecords[0]);
  const WindRecord& record = *store->m_windRecords[0];
  EXPECT_EQ(record.rows, 90);
  EXPECT_EQ(record.cols, 180);
  EXPECT_EQ(record.directionCount, 8);
  // One sector can hold 15 kn exactly (weights 17 and 255).
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, kCellLat, kCellLon), 15, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::ReverseDirection, 0, kCellLat, kCellLon), 90, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::Direction, 0, kCellLat, kCellLon), 270, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::U, 0, kCellLat, kCellLon), -15, 1e-9);
  // Far from the source: no data.
  EXPECT_TRUE(std::isnan(Lookup(*store, ValueKind::Magnitude, 0, -40, 100)));

  json wind = QueryWind(out, 0, kCellLat, kCellLon);
  EXPECT_NEAR(wind["Magnitude"].get<double>(), 15, 1e-9);
  EXPECT_NEAR(wind["ReverseDirection"].get<double>(), 90, 1e-9);
  EXPECT_EQ(wind["Gale"], 0);
  EXPECT_EQ(wind["Calm"], 0);
  json none = QueryWind(out, 0, -40, 100);
  EXPECT_TRUE(none["Gale"].is_null());
  EXPECT_TRUE(none["Calm"].is_null());
  EXPECT_TRUE(none["Magnitude"].is_null());
}

TEST_F(ConvertWindTest, GalesCalmsAndSkippedSamples) {
  const std::string dir = FreshDir("gales");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::function<Knots(int t, int y, int x)> wind;
    int gale, calm;
    double speed;  // mean of the samples that are not calm
    const char* summary;
  };
  const double nan = NAN;
  const std::vector<Case> cases = {
      // Half of the steps at 40 kn from the west, half at 10 kn.
      {"half_gales",
       {},
       [](int t, int, int) {
         return Knots{t % 2 ? 40.0 : 10.0, 0};
       },
       50,
       0,
       25,
       "16 samples counted, 0 skipped"},
      // A quarter calm: no direction, counted in the samples only.
      {"calms",
       {},
       [](int t, int, int) {
         return Knots{0, t == 0 ? 0.4 : 20.0};
       },
       0,
       25,
       20,
       "16 samples counted, 0 skipped"},
      // A lower gale threshold catches the 20 kn samples.
      {"threshold",
       {"--gale", "20", "--calm", "0.3"},
       [](int t, int, int) {
         return Knots{0, t == 0 ? 0.4 : 20.0};
       },
       75,
       0,
       15.1,
       "16 samples counted, 0 skipped"},
      // Missing values (the fill value) are skipped, not counted as calm.
      {"missing",
       {},
       [nan](int t, int, int) {
         return Knots{t == 3 ? nan : -12.0, 0};
       },
       0,
       0,
       12,
       "12 samples counted, 4 skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindFile file;
    file.wind = c.wind;
    const std::string nc = file.Write(dir, c.name);
    ASSERT_FALSE(nc.empty());
    const std::string out = dir + "/" + c.name;
    std::vector<std::string> args = {"wind", nc, "--land-mask", "none", "--out", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    json wind = QueryWind(out, 0, kCellLat, kCellLon);
    EXPECT_EQ(wind["Gale"], c.gale);
    EXPECT_EQ(wind["Calm"], c.calm);
    EXPECT_NEAR(wind["Magnitude"].get<double>(), c.speed, 0.1);
  }
}

TEST_F(ConvertWindTest, SixteenSectorsKeepDirectionsEightCannot) {
  const std::string dir = FreshDir("sectors");
  // A steady wind blowing towards 22.5 degrees counter-clockwise from east,
  // sector 1 of 16; with 8 sectors it falls on a boundary.
  WindFile file;
  const double theta = 22.5 * M_PI / 180;
  file.wind = [theta](int, int, int) { return Knots{20 * std::cos(theta), 20 * std::sin(theta)}; };
  const std::string nc = file.Write(dir, "ene");
  ASSERT_FALSE(nc.empty());
  RunResult r =
      Convert({"wind", nc, "--sectors", "16", "--land-mask", "none", "--out", dir + "/16"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto store = Load(dir + "/16");
  ASSERT_TRUE(store->m_windRecords[0]);
  EXPECT_EQ(store->m_windRecords[0]->directionCount, 16);
  const std::optional<WindCell> cell = store->m_windRecords[0]->CellAt(kCellLat, kCellLon);
  ASSERT_TRUE(cell.has_value());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cell->directionWeights[i] != 0, i == 1) << i;
  // Compass degrees: 90 - 22.5 = 67.5, to within the integer sums' truncation.
  EXPECT_NEAR(Lookup(*store, ValueKind::Direction, 0, kCellLat, kCellLon), 67.5, 0.3);
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, kCellLat, kCellLon), 20, 0.05);

  RunResult bad = Convert({"wind", nc, "--sectors", "12", "--out", dir + "/12"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--sectors must be 8 or 16"), std::string::npos) << bad.err;
}

TEST_F(ConvertWindTest, BuiltinLandMaskLeavesLandCellsEmpty) {
  const std::string dir = FreshDir("land");
  // West Africa: open Atlantic at 30 W, the Sahara at 10 E.
  WindFile file;
  file.lats = {19, 21};
  file.lons = {-31, -29, 9, 11};
  const std::string nc = file.Write(dir, "africa");
  ASSERT_FALSE(nc.empty());
  ASSERT_EQ(Convert({"wind", nc, "--out", dir + "/builtin"}).status, 0);
  ASSERT_EQ(Convert({"wind", nc, "--land-mask", "none", "--out", dir + "/none"}).status, 0);
  auto masked = Load(dir + "/builtin");
  auto open = Load(dir + "/none");
  ASSERT_TRUE(masked->m_windRecords[0] && open->m_windRecords[0]);
  const double sea[2] = {19, 330.5}, land[2] = {19, 10.5};
  EXPECT_NEAR(Lookup(*masked, ValueKind::Magnitude, 0, sea[0], sea[1]), 15, 1e-9);
  EXPECT_TRUE(std::isnan(Lookup(*masked, ValueKind::Magnitude, 0, land[0], land[1])));
  EXPECT_NEAR(Lookup(*open, ValueKind::Magnitude, 0, land[0], land[1]), 15, 1e-9);
  EXPECT_TRUE(QueryWind(dir + "/builtin", 0, land[0], land[1])["Gale"].is_null());
}

TEST_F(ConvertWindTest, MonthsLandInTheirOwnFiles) {
  const std::string dir = FreshDir("months");
  WindFile file;
  // Two steps on 31 January (the last at 18:00 UTC), two on 1 February.
  file.hours = {30 * 24 + 12, 30 * 24 + 18, 31 * 24, 31 * 24 + 6};
  file.wind = [](int t, int, int) { return t < 2 ? Knots{-10, 0} : Knots{0, 30}; };
  const std::string nc = file.Write(dir, "janfeb");
  ASSERT_FALSE(nc.empty());
  ASSERT_EQ(Convert({"wind", nc, "--land-mask", "none", "--out", dir + "/out"}).status, 0);
  auto store = Load(dir + "/out");
  ASSERT_TRUE(store->m_windRecords[0]);
  ASSERT_TRUE(store->m_windRecords[1]);
  for (int m = 2; m < 12; ++m) EXPECT_FALSE(store->m_windRecords[m]) << m;
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, kCellLat, kCellLon), 10, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::ReverseDirection, 0, kCellLat, kCellLon), 90, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 1, kCellLat, kCellLon), 30, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::ReverseDirection, 1, kCellLat, kCellLon), 180, 1e-9);
}

// The two public sources as they are laid out: NCEP/NCAR Reanalysis 1 (u
// and v in files of their own, latitudes from north to south, hours since
// 1800, a missing_value) and ERA5 (u10 and v10 in one file, latitude and
// longitude, valid_time in seconds since 1970, NaN fill).
TEST_F(ConvertWindTest, ReadsTheLayoutsOfBothSources) {
  const std::string dir = FreshDir("layouts");
  const double nan = NAN;
  auto wind = [nan](int t, int y, int x) {
    if (t == 1 && y == 0 && x == 0) return Knots{nan, nan};
    return Knots{-15.0 + 0 * x, 0.0 * y};
  };
  {
    WindFile u, v;
    for (WindFile* f : {&u, &v}) {
      f->lats = {17.5, 15, 12.5};
      f->lons = {327.5, 330, 332.5};
      // 2021-07-01 00:00 UTC in hours since 1800-01-01.
      f->hours = {1941600, 1941606};
      f->timeUnits = "hours since 1800-01-01 00:00:0.0";
      f->missingAttribute = "missing_value = 32766.f";
      f->missingValue = "32766";
      f->wind = wind;
    }
    u.withV = false;
    v.withU = false;
    const std::string un = u.Write(dir, "uwnd.10m.gauss.2021");
    const std::string vn = v.Write(dir, "vwnd.10m.gauss.2021");
    ASSERT_FALSE(un.empty() || vn.empty());
    RunResult r = Convert({"wind", vn, un, "--land-mask", "none", "--out", dir + "/ncep"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("17 samples counted, 1 skipped"), std::string::npos) << r.out;
    auto store = Load(dir + "/ncep");
    ASSERT_TRUE(store->m_windRecords[6]);  // July
    EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 6, 15, 330.5), 15, 1e-9);
    EXPECT_NEAR(Lookup(*store, ValueKind::ReverseDirection, 6, 15, 330.5), 90, 1e-9);
  }
  {
    WindFile f;
    f.uName = "u10";
    f.vName = "v10";
    f.latName = "latitude";
    f.lonName = "longitude";
    f.timeName = "valid_time";
    f.timeType = "int64";
    f.timeUnits = "seconds since 1970-01-01";
    f.timePerHour = 3600;
    // 2021-12-31 23:00 and 2022-01-01 00:00 UTC.
    f.hours = {455831, 455832};
    f.units = "m s**-1";
    f.missingAttribute = "_FillValue = NaNf";
    f.missingValue = "NaNf";
    f.lats = {16, 15.75, 15.5};
    f.lons = {-29.75, -29.5, -29.25};
    f.wind = wind;
    const std::string nc = f.Write(dir, "era5");
    ASSERT_FALSE(nc.empty());
    RunResult r = Convert({"wind", nc, "--land-mask", "none", "--out", dir + "/era5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("17 samples counted, 1 skipped"), std::string::npos) << r.out;
    auto store = Load(dir + "/era5");
    ASSERT_TRUE(store->m_windRecords[0]);   // January 2022
    ASSERT_TRUE(store->m_windRecords[11]);  // December 2021
    // The cell itself: its neighbours have no data here, and the lookup's
    // row formula lands a hair off the centre of row 52, so interpolation
    // would take the empty row below into account.
    for (int month : {0, 11}) {
      const WindRecord& record = *store->m_windRecords[month];
      const WindCell cell = record.Cell(52 * record.cols + 165);
      EXPECT_NEAR(WindCellValue(cell, ValueKind::Magnitude, 8), 15, 1e-9) << month;
      EXPECT_NEAR(WindCellValue(cell, ValueKind::ReverseDirection, 8), 90, 1e-9) << month;
    }
  }
}

TEST_F(ConvertWindTest, FinerCellsTakeTheirNearestSourcePoint) {
  const std::string dir = FreshDir("fine");
  // A 5-degree source, 1-degree cells: every cell within half a spacing of
  // a point takes that point's wind; beyond the source there is none.
  WindFile file;
  file.lats = {10, 15, 20};
  file.lons = {320, 325, 330};
  file.wind = [](int, int y, int x) { return Knots{-(10.0 + 5 * x), 0.0 + 0 * y}; };
  const std::string nc = file.Write(dir, "coarse");
  ASSERT_FALSE(nc.empty());
  ASSERT_EQ(
      Convert({"wind", nc, "--cell", "1", "--land-mask", "none", "--out", dir + "/out"}).status, 0);
  auto store = Load(dir + "/out");
  ASSERT_TRUE(store->m_windRecords[0]);
  EXPECT_EQ(store->m_windRecords[0]->rows, 180);
  // Cell centres at lat + 0.5 and lon + 0.125 on this grid.
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, 12.5, 321.125), 10, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, 12.5, 326.125), 15, 1e-9);
  EXPECT_NEAR(Lookup(*store, ValueKind::Magnitude, 0, 18.5, 331.125), 20, 1e-9);
  EXPECT_TRUE(std::isnan(Lookup(*store, ValueKind::Magnitude, 0, 12.5, 336.125)));
  EXPECT_TRUE(std::isnan(Lookup(*store, ValueKind::Magnitude, 0, 25.5, 321.125)));
}

TEST_F(ConvertWindTest, MergedPartialRunsEqualOneRun) {
  const std::string dir = FreshDir("merge");
  std::mt19937 random(7);
  std::uniform_real_distribution<double> component(-35, 35);
  // Two "years" of varied winds, with separate u and v files for the second.
  std::vector<std::string> inputs;
  for (int year = 0; year < 2; ++year) {
    WindFile file;
    file.lats = {9, 11, 13, 15, 17};
    file.lons = {320, 322, 324, 326};
    file.hours.clear();
    for (int t = 0; t < 24; ++t) file.hours.push_back(year * 8760 + t * 6 * 7);
    std::vector<Knots> samples;
    for (int i = 0; i < 24 * 20; ++i) samples.push_back({component(random), component(random)});
    file.wind = [samples](int t, int y, int x) { return samples[(t * 5 + y) * 4 + x]; };
    if (year == 0) {
      inputs.push_back(file.Write(dir, "year0"));
    } else {
      WindFile u = file, v = file;
      u.withV = false;
      v.withU = false;
      inputs.push_back(u.Write(dir, "year1_u"));
      inputs.push_back(v.Write(dir, "year1_v"));
    }
  }
  for (const std::string& in : inputs) ASSERT_FALSE(in.empty());
  const std::vector<std::string> grid = {"--cell", "4", "--sectors", "16", "--land-mask", "none"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), grid.begin(), grid.end());
    return Convert(args);
  };
  ASSERT_EQ(with({"wind", inputs[0], inputs[1], inputs[2], "--out", dir + "/one"}).status, 0);
  ASSERT_EQ(with({"wind", inputs[0], "--partial", dir + "/a.part"}).status, 0);
  ASSERT_EQ(with({"wind", inputs[2], inputs[1], "--partial", dir + "/b.part"}).status, 0);
  RunResult merged = Convert({"wind-merge", dir + "/b.part", dir + "/a.part", "--out", dir + "/m"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  int files = 0;
  for (int m = 1; m <= 12; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "wind%02d", m);
    ASSERT_EQ(fs::exists(dir + "/one/" + name), fs::exists(dir + "/m/" + name)) << name;
    if (!fs::exists(dir + "/one/" + name)) continue;
    ++files;
    EXPECT_EQ(ReadAll(dir + "/one/" + name), ReadAll(dir + "/m/" + name)) << name;
  }
  EXPECT_GE(files, 2);
  EXPECT_NE(merged.out.find("960 samples counted"), std::string::npos) << merged.out;

  // Counts of another grid, of other thresholds, a damaged partial file and
  // a file that is not one: errors naming the file; nothing written.
  ASSERT_EQ(Convert({"wind", inputs[0], "--cell", "2", "--sectors", "16", "--land-mask", "none",
                     "--partial", dir + "/other_grid.part"})
                .status,
            0);
  ASSERT_EQ(with({"wind", inputs[0], "--gale", "30", "--partial", dir + "/other_gale.part"}).status,
            0);
  const std::string part = ReadAll(dir + "/a.part");
  std::ofstream(dir + "/cut.part", std::ios::binary) << part.substr(0, part.size() / 2);
  std::ofstream(dir + "/text.part") << "not counts\n";
  for (const char* bad : {"other_grid.part", "other_gale.part", "cut.part", "text.part"}) {
    SCOPED_TRACE(bad);
    const std::string out = dir + "/bad_" + bad;
    RunResult r = Convert({"wind-merge", dir + "/a.part", dir + "/" + bad, "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out + "/wind01"));
  }
}

// Classic files are read by the converter itself, not through netCDF-C.
// Every classic layout (the three formats; time as the record dimension or
// fixed; floats, and packed shorts with fill values) must count exactly
// what netCDF-C reads from the same data stored as netCDF-4.
TEST_F(ConvertWindTest, ClassicLayoutsCountWhatNetcdfCReads) {
  const std::string dir = FreshDir("classic");
  const double nan = NAN;
  // Every direction, calms, gales and missing samples, varying in space and
  // time.
  auto wind = [nan](int t, int y, int x) {
    if ((x * 7 + y * 3 + t) % 29 == 0) return Knots{nan, nan};
    const double phase = 0.4 * t + 0.31 * x + 0.17 * y;
    const double speed = (x + t) % 11 == 0   ? 0.3
                         : (x + y) % 13 == 0 ? 45
                                             : 5 + 20 * std::fabs(std::sin(phase));
    return Knots{speed * std::cos(2.3 * phase), speed * std::sin(2.3 * phase)};
  };
  struct Case {
    const char* name;
    const char* format;
    const char* type;
    bool record;
    bool twoFiles;
    bool odd;  // a grid whose 16-bit steps are not whole 4-byte words
  };
  const Case cases[] = {
      {"nc3_float_record", "nc3", "float", true, false, false},
      {"nc6_float_fixed", "nc6", "float", false, true, false},
      {"cdf5_float_record", "cdf5", "float", true, true, false},
      {"nc3_short_record", "nc3", "short", true, true, false},
      {"nc6_short_fixed", "nc6", "short", false, false, false},
      {"cdf5_ushort_record", "cdf5", "ushort", true, false, false},
      {"cdf5_short_fixed", "cdf5", "short", false, true, false},
      {"nc3_short_odd", "nc3", "short", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string summary[2];
    std::string out[2];
    for (int netcdf4 = 0; netcdf4 < 2; ++netcdf4) {
      WindFile f;
      f.format = netcdf4 ? "nc4" : c.format;
      f.valueType = c.type;
      f.recordTime = c.record;
      f.wind = wind;
      if (c.odd) {
        f.lats = {10, 12, 14};
        f.lons = {330, 332, 334, 336, 338};
      } else {
        // 5 degrees: more pairs than one counting thread takes.
        f.lats.clear();
        f.lons.clear();
        for (int y = 0; y < 37; ++y) f.lats.push_back(90 - 5 * y);
        for (int x = 0; x < 72; ++x) f.lons.push_back(5 * x);
      }
      // 30 January 18:00 onwards: two months.
      f.hours.clear();
      for (int t = 0; t < 12; ++t) f.hours.push_back(714 + 6 * t);
      if (std::string(c.type) == "short") {
        f.packScale = 0.01;
        f.packOffset = 2.5;
        f.missingAttribute = "_FillValue = 32766s";
        f.missingValue = "32766";
        f.extraAttributes = "missing_value = -32767s";
      } else if (std::string(c.type) == "ushort") {
        f.packScale = 0.01;
        f.packOffset = -300;
        f.missingAttribute = "_FillValue = 65535us";
        f.missingValue = "65535";
      }
      const std::string stem = std::string(c.name) + (netcdf4 ? "_nc4" : "");
      std::vector<std::string> args = {"wind"};
      if (c.twoFiles) {
        WindFile u = f, v = f;
        u.withV = false;
        v.withU = false;
        args.push_back(u.Write(dir, stem + "_u"));
        args.push_back(v.Write(dir, stem + "_v"));
      } else {
        args.push_back(f.Write(dir, stem));
      }
      for (size_t i = 1; i < args.size(); ++i) ASSERT_FALSE(args[i].empty());
      if (!netcdf4) {
        // The reader itself, on every layout: the values as stored.
        ClassicVariable u;
        ASSERT_TRUE(u.Open(args[1], "uwnd"));
        EXPECT_EQ(u.isRecord(), c.record);
        EXPECT_EQ(u.steps(), f.hours.size());
        ASSERT_EQ(u.stepValues(), f.lats.size() * f.lons.size());
        const std::vector<double> expected = f.StoredValues(true);
        const double missing = std::stod(f.missingValue);
        std::vector<double> read(expected.size());
        std::string error;
        if (u.type() == ClassicVariable::kFloat) {
          std::vector<float> floats(expected.size());
          ASSERT_TRUE(u.ReadFloats(0, u.steps(), floats.data(), &error)) << error;
          std::copy(floats.begin(), floats.end(), read.begin());
        } else {
          std::vector<uint16_t> shorts(expected.size());
          ASSERT_TRUE(u.Read16(0, u.steps(), shorts.data(), &error)) << error;
          for (size_t i = 0; i < shorts.size(); ++i)
            read[i] =
                u.type() == ClassicVariable::kShort ? static_cast<int16_t>(shorts[i]) : shorts[i];
        }
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
          const double want = std::isnan(expected[i]) ? missing
                              : u.type() == ClassicVariable::kFloat
                                  ? static_cast<float>(expected[i])
                                  : expected[i];
          wrong += read[i] != want;
        }
        EXPECT_EQ(wrong, 0u);
      }
      out[netcdf4] = dir + "/" + stem + "_out";
      for (const char* option : {"--land-mask", "none", "--sectors", "16", "--out"})
        args.push_back(option);
      args.push_back(out[netcdf4]);
      RunResult r = Convert(args);
      ASSERT_EQ(r.status, 0) << r.err;
      summary[netcdf4] = r.out.substr(r.out.find("time steps"));
    }
    EXPECT_EQ(summary[0], summary[1]);
    EXPECT_EQ(summary[0].find(" 0 skipped"), std::string::npos) << summary[0];
    for (const char* month : {"wind01", "wind02"}) {
      const std::string classic = ReadAll(out[0] + "/" + month);
      EXPECT_FALSE(classic.empty()) << month;
      EXPECT_TRUE(classic == ReadAll(out[1] + "/" + month)) << month;
    }
  }
}

// The classic reader refuses what it does not fully understand (another
// format, a header cut short or damaged, data missing from the end of the
// file) rather than read it, so the converter falls back to netCDF-C.
TEST_F(ConvertWindTest, ClassicReaderRefusesDamagedFiles) {
  const std::string dir = FreshDir("classic_damage");
  WindFile f;
  f.format = "nc6";
  const std::string nc = f.Write(dir, "good");
  f.format = "nc4";
  const std::string nc4 = f.Write(dir, "netcdf4");
  ASSERT_FALSE(nc.empty() || nc4.empty());
  ClassicVariable good;
  ASSERT_TRUE(good.Open(nc, "uwnd"));
  EXPECT_TRUE(good.isRecord());
  EXPECT_EQ(good.type(), ClassicVariable::kFloat);
  EXPECT_EQ(good.shape(), (std::vector<uint64_t>{4, 2, 2}));
  std::vector<float> values(4 * 4);
  std::string error;
  ASSERT_TRUE(good.ReadFloats(0, 4, values.data(), &error)) << error;
  for (float v : values) EXPECT_NEAR(v, -15 * kMetresPerSecondPerKnot, 1e-5);
  // One column of the last two steps.
  std::vector<float> part(2);
  ASSERT_TRUE(good.ReadFloats(2, 2, 3, 1, part.data(), &error)) << error;
  EXPECT_EQ(part[0], values[2 * 4 + 3]);
  EXPECT_FALSE(good.ReadFloats(3, 2, values.data(), &error));
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  EXPECT_FALSE(good.Open(nc, "nothing"));
  EXPECT_FALSE(good.Open(nc, "time") && good.type() != ClassicVariable::kDouble);
  EXPECT_FALSE(good.Open(nc4, "uwnd"));

  const std::string bytes = ReadAll(nc);
  // Every cut of the file short of its last value, and a damaged byte at
  // every place of the header: refused or read within the file, never a
  // crash or a read beyond it.
  for (size_t length = 0; length < bytes.size(); ++length) {
    const std::string cut = dir + "/cut.nc";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, length);
    ClassicVariable v;
    EXPECT_FALSE(v.Open(cut, "vwnd")) << length;
  }
  for (size_t at = 0; at < std::min<size_t>(bytes.size(), 600); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    const std::string path = dir + "/damaged.nc";
    std::ofstream(path, std::ios::binary) << damaged;
    ClassicVariable v;
    if (v.Open(path, "vwnd")) {
      std::vector<float> all(v.steps() * v.stepValues());
      EXPECT_TRUE(v.ReadFloats(0, v.steps(), all.data(), &error)) << at << ": " << error;
    }
  }
  // The converter still reads a file netCDF-C reads: a truncated one is
  // netCDF-C's to judge, never a crash.
  const std::string truncated = dir + "/truncated.nc";
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() - 8);
  RunResult r = Convert({"wind", truncated, "--land-mask", "none", "--out", dir + "/out"});
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
}

TEST_F(ConvertWindTest, BadInputIsAnErrorAndChangesNothing) {
  const std::string dir = FreshDir("bad");
  const std::string out = dir + "/out";
  fs::create_directories(out);
  std::ofstream(out + "/wind01") << "old";
  struct Case {
    const char* name;
    std::function<void(WindFile&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no_v", [](WindFile& f) { f.withV = false; }, "missing v wind"},
      {"no_wind", [](WindFile& f) { f.withU = f.withV = false; }, "neither a u nor a v"},
      {"grids",
       [](WindFile& f) {
         f.vLats = {14, 18};
       },
       "different grids"},
      {"time", [](WindFile& f) { f.timeUnits = "fortnights after the flood"; },
       "time axis cannot be decoded"},
      {"units", [](WindFile& f) { f.units = "K"; }, "not a speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindFile file;
    c.change(file);
    const std::string nc = file.Write(dir, c.name);
    ASSERT_FALSE(nc.empty());
    RunResult r = Convert({"wind", nc, "--land-mask", "none", "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(nc), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out + "/wind01"), "old");
  }
  std::ofstream(dir + "/text.nc") << "this is not netCDF\n";
  RunResult text = Convert({"wind", dir + "/text.nc", "--out", out});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find(dir + "/text.nc"), std::string::npos) << text.err;
  EXPECT_EQ(ReadAll(out + "/wind01"), "old");

  // Arguments: a missing file, both or neither output, a bad cell size.
  WindFile good;
  const std::string nc = good.Write(dir, "good");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"wind", dir + "/absent.nc", "--out", out},
                                             {"wind", nc},
                                             {"wind", nc, "--out", out, "--partial", dir + "/p"},
                                             {"wind", nc, "--cell", "7", "--out", out},
                                             {"wind", nc, "--cell", "0.01", "--out", out},
                                             {"wind", nc, "--calm", "40", "--out", out}}) {
    RunResult r = Convert(args);
    EXPECT_EQ(r.status, 2) << args.size() << " " << r.err;
    EXPECT_EQ(ReadAll(out + "/wind01"), "old");
  }
}

// The vectorised classification of samples against the plain one, on
// random winds and the awkward values: axes, zero, negative zero, sector
// boundaries, thresholds, NaN, fill values, infinities.
TEST_F(ConvertWindTest, BlockClassificationMatchesThePlainOne) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> component(-40, 40);
  const float nan = NAN, inf = INFINITY;
  for (int sectors : {8, 16}) {
    WindGridSpec spec;
    std::string error;
    ASSERT_TRUE(MakeWindGridSpec(2, sectors, 34, 1, &spec, &error)) << error;
    const WindSampler sampler(spec, 3600.0 / 1852.0);
    std::vector<float> u = {0,    -0.0f, 5, -5, 0,      0,    nan,    1,       -9.96921e36f, inf,
                            -inf, 1e6f,  3, 3,  17.49f, 0.5f, 0.514f, -0.514f, 12,           -7};
    std::vector<float> v = {0, 0, 0, 0, 5, -5, 1, nan, 1, 1, 1, 1, 3, -3, 0, 0.5f, 0, 0, 12, 7};
    for (int i = 0; i < 20; ++i) {
      // On an 8-sector boundary (22.5 degrees) and on a 16-sector one.
      const double angle = (i % 2 ? 22.5 : 11.25) * M_PI / 180 + i * M_PI / 2;
      u.push_back(static_cast<float>(10 * std::cos(angle)));
      v.push_back(static_cast<float>(10 * std::sin(angle)));
    }
    while (u.size() % WindSampler::kBlock || u.size() < 2000) {
      u.push_back(component(random));
      v.push_back(component(random));
    }
    std::vector<int32_t> speed(u.size()), sector(u.size()), valid(u.size()), gale(u.size()),
        sectored(u.size());
    for (size_t i = 0; i < u.size(); i += WindSampler::kBlock)
      sampler.ClassifyBlock(&u[i], &v[i], &speed[i], &sector[i], &valid[i], &gale[i], &sectored[i]);
    for (size_t i = 0; i < u.size(); ++i) {
      const WindSampler::Sample s = sampler.Classify(u[i], v[i]);
      SCOPED_TRACE(std::to_string(sectors) + " sectors, sample " + std::to_string(i) + ": " +
                   std::to_string(u[i]) + ", " + std::to_string(v[i]));
      EXPECT_EQ(valid[i], s.valid);
      EXPECT_EQ(gale[i], s.gale);
      EXPECT_EQ(sectored[i], s.sectored);
      EXPECT_EQ(sector[i], s.sector);
      EXPECT_EQ(static_cast<uint32_t>(speed[i]), s.speed);
    }
    // The axes land on their sectors: east 0, north D/4, west D/2, south 3D/4.
    EXPECT_EQ(sampler.Classify(5, 0).sector, 0);
    EXPECT_EQ(sampler.Classify(0, 5).sector, sectors / 4);
    EXPECT_EQ(sampler.Classify(-5, 0).sector, sectors / 2);
    EXPECT_EQ(sampler.Classify(0, -5).sector, 3 * sectors / 4);
    EXPECT_EQ(sampler.Classify(nan, 1).valid, 0);
    EXPECT_EQ(sampler.Classify(0.5f, 0).sectored, 0);  // 0.97 kn: calm
  }
}

// The encoding itself, on counts no fixture needs to produce: the rose read
// back through the plug-in's cell arithmetic is as close to the counted
// mean as the plain largest scale gives, or closer, and within the format's
// resolution.
TEST_F(ConvertWindTest, EncodingComesBackNearTheCountedMean) {
  std::mt19937 random(11);
  for (int sectors : {8, 16}) {
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<uint32_t> counts(kCountSector0 + sectors, 0);
      std::vector<uint64_t> speeds(sectors, 0);
      const int active = 1 + static_cast<int>(random() % sectors);
      uint32_t total = 0;
      double speedSum = 0;
      for (int k = 0; k < active; ++k) {
        const int i = static_cast<int>(random() % sectors);
        const uint32_t n = 1 + random() % (trial % 2 ? 5 : 5000);
        const double mean = 1 + (random() % 6000) / 100.0;
        counts[kCountSector0 + i] += n;
        speeds[i] += static_cast<uint64_t>(n * mean * kSpeedUnitsPerKnot);
        total += n;
        speedSum += n * mean;
      }
      counts[kCountSamples] = total;
      EncodedWindCell cell;
      EncodeWindCell(counts.data(), speeds.data(), sectors, &cell);
      ASSERT_FALSE(cell.noData);
      WindCell read;
      read.galePercent = cell.galePercent;
      read.calmPercent = cell.calmPercent;
      read.directionWeights = cell.weights.data();
      read.speedWeights = cell.weights.data() + sectors;
      const double target = speedSum / total;
      const double got = WindCellValue(read, ValueKind::Magnitude, sectors);
      int weightSum = 0, largest = 0;
      for (int i = 0; i < 2 * sectors; ++i) largest = std::max<int>(largest, cell.weights[i]);
      for (int i = 0; i < sectors; ++i) weightSum += cell.weights[i];
      EXPECT_GE(largest, 192) << "the scale should use the 8-bit range";
      // Half a unit per sector of rounding in the speed sum, over the weights.
      EXPECT_LE(std::fabs(got - target), (0.5 * sectors + 0.5) * target / std::max(1, weightSum) +
                                             0.5 * sectors / std::max(1, weightSum))
          << "sectors " << sectors << " trial " << trial;
    }
  }
  // A single gale sample of 60 kn: the largest scale would give 63.75 kn
  // (weights 4 and 255); a slightly smaller one gives it exactly.
  std::vector<uint32_t> counts = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint64_t> speeds = {60000, 0, 0, 0, 0, 0, 0, 0};
  EncodedWindCell cell;
  EncodeWindCell(counts.data(), speeds.data(), 8, &cell);
  EXPECT_EQ(cell.galePercent, 100);
  WindCell read;
  read.galePercent = cell.galePercent;
  read.directionWeights = cell.weights.data();
  read.speedWeights = cell.weights.data() + 8;
  EXPECT_DOUBLE_EQ(WindCellValue(read, ValueKind::Magnitude, 8), 60);
  // Only calms: data, but an empty rose.
  std::vector<uint32_t> calm = {4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  EncodeWindCell(calm.data(), speeds.data(), 8, &cell);
  EXPECT_FALSE(cell.noData);
  EXPECT_EQ(cell.calmPercent, 100);
  for (uint8_t w : cell.weights) EXPECT_EQ(w, 0);
}

// The roses chosen for a spread of counts stay byte for byte the ones the
// encoder has always chosen: wind files made by different versions from the
// same data are then the same files, and a partial run merged with one of
// an older version adds up to what one run gives. (The two figures are the
// encoder's output when the check was written.)
TEST_F(ConvertWindTest, EncodingStaysByteForByte) {
  auto hashOf = [](int sectors) {
    std::mt19937 random(23);
    uint64_t hash = 1469598103934665603ull;
    for (int trial = 0; trial < 2000; ++trial) {
      std::vector<uint32_t> counts(kCountSector0 + sectors, 0);
      std::vector<uint64_t> speeds(sectors, 0);
      const int active = 1 + static_cast<int>(random() % sectors);
      uint32_t total = 0;
      for (int k = 0; k < active; ++k) {
        const int i = static_cast<int>(random() % sectors);
        const uint32_t n = 1 + random() % (trial % 3 == 0 ? 4 : trial % 3 == 1 ? 300 : 20000);
        counts[kCountSector0 + i] += n;
        speeds[i] += static_cast<uint64_t>(n) * (500 + random() % 45000);
        total += n;
      }
      const uint32_t calms = random() % 3 == 0 ? random() % (total + 1) : 0;
      counts[kCountSamples] = total + calms;
      counts[kCountCalms] = calms;
      counts[kCountGales] = random() % (total + 1);
      EncodedWindCell cell;
      EncodeWindCell(counts.data(), speeds.data(), sectors, &cell);
      std::vector<uint8_t> bytes = {cell.noData, cell.galePercent, cell.calmPercent};
      bytes.insert(bytes.end(), cell.weights.begin(), cell.weights.end());
      for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
  };
  EXPECT_EQ(hashOf(8), 0x62dca30aa4544b73ull);
  EXPECT_EQ(hashOf(16), 0x9fe9c4a5db1a63b2ull);
}

// A month's file is its header and every cell's encoding in row order,
// however many threads encode it and however many neighbours (beside and
// below) share their counts, as cells fed by one source point do.
TEST_F(ConvertWindTest, MonthFileIsEveryCellEncodedInOrder) {
  WindGridSpec spec;
  std::string error;
  ASSERT_TRUE(MakeWindGridSpec(10, 8, 34, 1, &spec, &error)) << error;
  WindCounts counts(spec);
  const int month = 4;
  counts.UseMonth(month);
  std::mt19937 random(3);
  for (size_t cell = 0; cell < spec.cellCount(); ++cell) {
    const size_t col = cell % spec.cols;
    uint32_t* c = counts.Counts(month, cell);
    uint64_t* s = counts.Speeds(month, cell);
    // Runs of equal cells along rows, whole rows equal to the one below,
    // empty cells and single odd ones.
    if (col % 4 != 0 && random() % 4 != 0) {
      std::copy(c - counts.CountStride(), c, c);
      std::copy(s - spec.sectors, s, s);
      continue;
    }
    if (cell >= static_cast<size_t>(spec.cols) && (cell / spec.cols) % 3 == 2) {
      std::copy(c - spec.cols * counts.CountStride(), c - (spec.cols - 1) * counts.CountStride(),
                c);
      std::copy(s - spec.cols * spec.sectors, s - (spec.cols - 1) * spec.sectors, s);
      continue;
    }
    if (random() % 5 == 0) continue;  // no samples
    uint32_t total = 0;
    for (int i = 0; i < spec.sectors; ++i) {
      const uint32_t n = random() % 40;
      c[kCountSector0 + i] = n;
      s[i] = static_cast<uint64_t>(n) * (1000 + random() % 30000);
      total += n;
    }
    c[kCountSamples] = total + 2;
    c[kCountCalms] = 2;
    c[kCountGales] = total / 5;
  }
  std::vector<uint8_t> expected = {
      static_cast<uint8_t>(spec.rows), 0, static_cast<uint8_t>(spec.cols), 0, 8, 0};
  for (size_t cell = 0; cell < spec.cellCount(); ++cell) {
    EncodedWindCell encoded;
    EncodeWindCell(counts.Counts(month, cell), counts.Speeds(month, cell), spec.sectors, &encoded);
    if (encoded.noData) {
      expected.push_back(WIND_NO_DATA);
      continue;
    }
    expected.push_back(encoded.galePercent);
    expected.push_back(encoded.calmPercent);
    expected.insert(expected.end(), encoded.weights.begin(), encoded.weights.end());
  }
  for (unsigned threads : {1u, 3u, 7u})
    EXPECT_EQ(EncodeWindMonth(counts, month, threads), expected);
}

// Counting each source point once and adding it into its cells gives the
// same sums as counting every pair of point and cell, whether the steps come
// in buffers or are read by the counting threads (each a part of every
// step, or whole steps of its own), on one thread or several, across month
// changes within a batch: points that feed several cells, cells fed by
// several points, missing values, calms and gales.
TEST_F(ConvertWindTest, CountingPerPointEqualsCountingPerPair) {
  WindGridSpec spec;
  std::string error;
  ASSERT_TRUE(MakeWindGridSpec(2, 8, 34, 1, &spec, &error)) << error;
  const WindSampler sampler(spec, 3600.0 / 1852.0);
  // 5000 source points; each feeds the cell at its index, some a second
  // and third cell too (in source order, the first pair marked).
  const size_t points = 5000;
  std::vector<WindSourcePair> pairs;
  for (uint32_t p = 0; p < points; ++p) {
    const uint32_t cell = (p * 3) % static_cast<uint32_t>(spec.cellCount());
    pairs.push_back({p, cell, 1});
    if (p % 3 == 0) pairs.push_back({p, (cell + 1) % static_cast<uint32_t>(spec.cellCount()), 0});
    if (p % 7 == 0) pairs.push_back({p, (cell + 2) % static_cast<uint32_t>(spec.cellCount()), 0});
  }
  const int steps = 40;
  std::mt19937 random(9);
  std::uniform_real_distribution<float> component(-25, 25);
  std::vector<float> u(points * steps), v(points * steps);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = component(random);
    v[i] = component(random);
    if (i % 11 == 0) u[i] = v[i] = 0.1f;  // calm
    if (i % 13 == 0) u[i] = NAN;
    if (i % 17 == 0) v[i] = -9.96921e36f;  // fill value
  }
  std::vector<int> months(steps);
  for (int s = 0; s < steps; ++s) months[s] = s < 15 ? 0 : s < 31 ? 1 : 6;

  // The plain count, pair by pair and sample by sample.
  WindCounts expected(spec);
  for (int m : {0, 1, 6}) expected.UseMonth(m);
  for (int s = 0; s < steps; ++s)
    for (const WindSourcePair& p : pairs) {
      const WindSampler::Sample x =
          sampler.Classify(u[s * points + p.source], v[s * points + p.source]);
      uint32_t* c = expected.Counts(months[s], p.cell);
      c[kCountSamples] += x.valid;
      c[kCountGales] += x.gale;
      c[kCountCalms] += x.valid && !x.sectored;
      c[kCountSector0 + x.sector] += x.sectored;
      expected.Speeds(months[s], p.cell)[x.sector] += x.speed;
      expected.totals().samples += x.valid && p.first;
      expected.totals().skipped += !x.valid && p.first;
    }

  using Mode = WindStepCounter::Mode;
  for (Mode mode : {Mode::kPerPair, Mode::kPerPoint, Mode::kStepsPerThread, Mode::kAuto}) {
    for (unsigned threads : {1u, 3u}) {
      for (bool reading : {false, true}) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", " +
                     std::to_string(threads) + " threads, " + (reading ? "reading" : "buffers"));
        WindCounts counts(spec);
        for (int m : {0, 1, 6}) counts.UseMonth(m);
        WindStepCounter counter(spec, pairs, threads, mode);
        const WindStepCounter::PartReader read = [&](int first, int n, size_t firstValue,
                                                     size_t count, float* uPart, float* vPart,
                                                     std::string*) {
          for (int s = 0; s < n; ++s)
            for (size_t i = 0; i < count; ++i) {
              uPart[s * count + i] = u[(first + s) * points + firstValue + i];
              vPart[s * count + i] = v[(first + s) * points + firstValue + i];
            }
          return true;
        };
        // Batches starting within month 1, and one of fewer steps than
        // threads.
        for (const auto& [first, n] : {std::pair{0, 20}, std::pair{20, 18}, std::pair{38, 2}}) {
          if (reading) {
            counter.StartReading(&read, first, points, months.data() + first, n, &sampler, &counts);
          } else {
            counter.Start(u.data() + first * points, v.data() + first * points, points,
                          months.data() + first, n, &sampler, &counts);
          }
          ASSERT_TRUE(counter.Wait(&counts.totals(), &error)) << error;
        }
        for (int m : {0, 1, 6})
          for (size_t cell = 0; cell < spec.cellCount(); ++cell) {
            for (size_t k = 0; k < counts.CountStride(); ++k)
              ASSERT_EQ(counts.Counts(m, cell)[k], expected.Counts(m, cell)[k])
                  << "month " << m << " cell " << cell << " counter " << k;
            for (int k = 0; k < spec.sectors; ++k)
              ASSERT_EQ(counts.Speeds(m, cell)[k], expected.Speeds(m, cell)[k])
                  << "month " << m << " cell " << cell << " sector " << k;
          }
        EXPECT_EQ(counts.totals().samples, expected.totals().samples);
        EXPECT_EQ(counts.totals().skipped, expected.totals().skipped);
      }
    }
  }
}

// A long run of steps in one month, more than a point's sums hold between
// two additions into the cells, at speeds up to the largest a sample can
// have: the sums still equal the plain count.
TEST_F(ConvertWindTest, CountingPerPointHoldsLongRunsOfFastWinds) {
  WindGridSpec spec;
  std::string error;
  ASSERT_TRUE(MakeWindGridSpec(2, 8, 34, 1, &spec, &error)) << error;
  const WindSampler sampler(spec, 1.0);  // in knots
  std::vector<WindSourcePair> pairs;
  const uint32_t points = 6;
  for (uint32_t p = 0; p < points; ++p) {
    pairs.push_back({p, p, 1});
    pairs.push_back({p, p + 100, 0});
  }
  const int steps = 20000;
  std::vector<float> u(static_cast<size_t>(points) * steps), v(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = (i % 3 == 0) ? 1999.9f : static_cast<float>(i % 41) - 20;
    v[i] = (i % 3 == 0) ? -1999.9f : static_cast<float>(i % 29) - 14;
  }
  const std::vector<int> months(steps, 3);
  using Mode = WindStepCounter::Mode;
  for (Mode mode : {Mode::kPerPair, Mode::kPerPoint}) {
    WindCounts counts(spec);
    counts.UseMonth(3);
    WindStepCounter counter(spec, pairs, 1, mode);
    counter.Start(u.data(), v.data(), points, months.data(), steps, &sampler, &counts);
    ASSERT_TRUE(counter.Wait(&counts.totals(), &error)) << error;
    for (const WindSourcePair& p : pairs) {
      uint32_t expected[kCountSector0 + 8] = {0};
      uint64_t speeds[8] = {0};
      for (int s = 0; s < steps; ++s) {
        const WindSampler::Sample x =
            sampler.Classify(u[s * points + p.source], v[s * points + p.source]);
        expected[kCountSamples] += x.valid;
        expected[kCountGales] += x.gale;
        expected[kCountCalms] += x.valid && !x.sectored;
        expected[kCountSector0 + x.sector] += x.sectored;
        speeds[x.sector] += x.speed;
      }
      for (size_t k = 0; k < counts.CountStride(); ++k)
        EXPECT_EQ(counts.Counts(3, p.cell)[k], expected[k])
            << "cell " << p.cell << " counter " << k;
      for (int k = 0; k < 8; ++k)
        EXPECT_EQ(counts.Speeds(3, p.cell)[k], speeds[k]) << "cell " << p.cell << " sector " << k;
    }
  }
}

// The land share of a box of the embedded mask, counted by whole bytes of
// its rows, is the share of its points one by one: boxes across the
// meridian of 0 and past 360, narrower than a byte, starting and ending
// inside bytes, on the all-land rows near the south pole.
TEST_F(ConvertWindTest, LandShareOfABoxCountsItsPoints) {
  LandMask mask;
  const char* why = nullptr;
  ASSERT_TRUE(mask.Load(&why)) << why;
  auto byPoints = [&](double north, double south, double west, double east) {
    const int per = mask.perDegree();
    const int r0 = mask.RowOf(north - 1e-9), r1 = mask.RowOf(south + 1e-9);
    const int c0 = static_cast<int>(std::floor(west * per + 1e-9));
    const int c1 = std::max(c0, static_cast<int>(std::ceil(east * per - 1e-9)) - 1);
    int land = 0, total = 0;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        land += mask.Bit(r, ((c % mask.cols()) + mask.cols()) % mask.cols());
        ++total;
      }
    return static_cast<double>(land) / total;
  };
  const double boxes[][4] = {{52, 48, -3, 3},    {10, 0, 355, 365},    {45.2, 44.9, 7.1, 7.3},
                             {60, 40, 0, 360},   {-80, -90, 10, 50},   {30, 20, 100, 140},
                             {1, 0, 359.9, 360}, {70, 69, -190, -170}, {-30, -40, 17.5, 31},
                             {5, 4, 0.17, 12.83}};
  for (const auto& b : boxes)
    EXPECT_DOUBLE_EQ(mask.LandFraction(b[0], b[1], b[2], b[3]), byPoints(b[0], b[1], b[2], b[3]))
        << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
  // Land and sea where everyone knows them.
  EXPECT_GT(mask.LandFraction(50, 45, 5, 10), 0.9);      // France and the Alps
  EXPECT_LT(mask.LandFraction(-20, -25, 70, 75), 0.01);  // the Indian Ocean
  EXPECT_TRUE(mask.IsLand(-89.9, 123));                  // the pole
}

}  // namespace

}  // namespace zonalis
