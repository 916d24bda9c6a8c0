// zonalis-convert grid and current, run as built on netCDF files written at
// test time by ncgen from CDL text in the layouts of the real products; the
// results are loaded by the plug-in's own loaders and read back through its
// lookup, so a value in the wrong cell, unit or scale shows as a wrong number
// at a position.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/convert/cf_units.h"
#include "../tools/convert/netcdf_grid.h"
#include "data/data_store.h"
#include "data/loaders.h"
#include "query/lookup.h"
#include "support/data_files.h"
#include "support/program_run.h"

namespace zonalis {

namespace {

using zonalis::convert::CfTimeUnits;
using zonalis::convert::CivilTime;
using zonalis::convert::Quantity;
using zonalis::convert::UnitConversion;

const std::string kConvert = ZONALIS_BINARY_DIR "/tools/zonalis-convert";

RunResult RunConvert(const std::vector<std::string>& args, const std::string&) {
  return RunProgram(kConvert, args);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<double> Range(double first, double step, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(first + i * step);
  return values;
}

// One netCDF source described for CDL: a variable over (time, lat, lon),
// or (lat, lon) without time.
struct Source {
  std::vector<double> lats, lons;
  bool hasTime = true;
  std::string timeUnits = "days since 1800-1-1 00:00:00";  // "" = no units attribute
  std::vector<double> times;                               // empty: 0, 1, ...
  std::string var = "v";
  std::string type = "float";    // or "short", "ushort", "byte", "double"
  std::string units;             // "" = no units attribute
  double scale = 1, offset = 0;  // packing, written when not 1 / 0
  std::string fill;              // _FillValue in CDL, "" for none
  std::string extra;             // more CDL attribute lines
  bool lonFirst = false;         // dimensions (time, lon, lat)
  // Physical value in the variable's unit at a point and step; NaN = missing.
  std::function<double(double lat, double lon, int step)> value;
};

std::string Number(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

std::string Cdl(const Source& s) {
  const int steps = s.hasTime ? (s.times.empty() ? 12 : static_cast<int>(s.times.size())) : 1;
  std::ostringstream cdl;
  cdl << "netcdf fixture {\ndimensions:\n  lat = " << s.lats.size()
      << " ;\n  lon = " << s.lons.size() << " ;\n";
  if (s.hasTime) cdl << "  time = " << steps << " ;\n";
  cdl << "variables:\n  double lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
      << "  double lon(lon) ;\n    lon:units = \"degrees_east\" ;\n";
  if (s.hasTime) {
    cdl << "  double time(time) ;\n";
    if (!s.timeUnits.empty()) cdl << "    time:units = \"" << s.timeUnits << "\" ;\n";
  }
  const std::string space = s.lonFirst ? "lon, lat" : "lat, lon";
  cdl << "  " << s.type << " " << s.var << "(" << (s.hasTime ? "time, " : "") << space << ") ;\n";
  if (!s.units.empty()) cdl << "    " << s.var << ":units = \"" << s.units << "\" ;\n";
  const std::string suffix = s.type == "short"    ? "s"
                             : s.type == "ushort" ? "us"
                             : s.type == "byte"   ? "b"
                                                  : "";
  if (s.scale != 1 || s.offset != 0)
    cdl << "    " << s.var << ":scale_factor = " << Number(s.scale) << " ;\n    " << s.var
        << ":add_offset = " << Number(s.offset) << " ;\n";
  if (!s.fill.empty()) cdl << "    " << s.var << ":_FillValue = " << s.fill << suffix << " ;\n";
  cdl << s.extra << "data:\n  lat = ";
  for (size_t i = 0; i < s.lats.size(); ++i) cdl << (i ? ", " : "") << Number(s.lats[i]);
  cdl << " ;\n  lon = ";
  for (size_t i = 0; i < s.lons.size(); ++i) cdl << (i ? ", " : "") << Number(s.lons[i]);
  if (s.hasTime) {
    cdl << " ;\n  time = ";
    for (int t = 0; t < steps; ++t)
      cdl << (t ? ", " : "") << Number(s.times.empty() ? t : s.times[t]);
  }
  cdl << " ;\n  " << s.var << " = ";
  bool first = true;
  for (int t = 0; t < steps; ++t) {
    const size_t outer = s.lonFirst ? s.lons.size() : s.lats.size();
    const size_t inner = s.lonFirst ? s.lats.size() : s.lons.size();
    for (size_t a = 0; a < outer; ++a) {
      for (size_t b = 0; b < inner; ++b) {
        const double lat = s.lonFirst ? s.lats[b] : s.lats[a];
        const double lon = s.lonFirst ? s.lons[a] : s.lons[b];
        const double v = s.value(lat, lon, t);
        cdl << (first ? "" : ", ");
        first = false;
        if (std::isnan(v)) {
          cdl << "_";
        } else {
          const double packed = (v - s.offset) / s.scale;
          cdl << (s.type == "float" || s.type == "double" ? Number(packed)
                                                          : std::to_string(std::lround(packed)));
        }
      }
      cdl << "\n";
    }
  }
  cdl << " ;\n}\n";
  return cdl.str();
}

bool WriteNetcdf(const std::string& path, const std::string& cdl) {
  const std::string cdlPath = path + ".cdl";
  if (!WriteTextFile(cdlPath, cdl)) return false;
  const std::string command = "ncgen -k nc4 -o " + Quote(path) + " " + Quote(cdlPath);
  return std::system(command.c_str()) == 0;
}

// Days since 1800-01-01 of the first of each month of year 1, as the NOAA
// long-term means give their climatological months.
std::vector<double> LongTermMeanTimes() {
  std::vector<double> days;
  for (int first : {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334})
    days.push_back(-657073 + first);
  return days;
}

// Days since 1800-01-01 of the 15th of every month of the given years.
std::vector<double> MonthlyTimes(int firstYear, int years) {
  std::vector<double> days;
  auto dayNumber = [](int y, int m, int d) {  // proleptic Gregorian, fine after 1800
    int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  };
  for (int y = firstYear; y < firstYear + years; ++y)
    for (int m = 1; m <= 12; ++m) days.push_back(dayNumber(y, m, 15) - dayNumber(1800, 1, 1));
  return days;
}

class ConvertGrids : public testing::Test {
 protected:
  void SetUp() override { m_store = std::make_unique<ZonalisDataStore>(); }

  std::string Write(const std::string& name, const Source& source) {
    const std::string path = m_scratch / name;
    EXPECT_TRUE(WriteNetcdf(path, Cdl(source))) << name;
    return path;
  }

  ScratchDir m_scratch;
  std::unique_ptr<ZonalisDataStore> m_store;
};

// A field linear in latitude and longitude (so bilinear sampling is exact
// away from the date line seam) that moves with the month.
double Field(double base, double perLat, double perLon, double perMonth, double lat, double lon,
             int month) {
  return base + perLat * lat + perLon * zonalis::convert::NormalizeLongitude(lon) +
         perMonth * month;
}

struct GridCase {
  const char* label;
  const char* name;  // NAME of the command
  int type;
  Source source;
  std::vector<std::string> options;
  // Expected value in the plug-in's base unit.
  std::function<double(double lat, double lon, int month)> expected;
  double tolerance;  // half the file value's resolution, and a little
};

// Positions away from the seam at 0/360 and the poles, between and on cells.
const double kPositions[][2] = {{40, 60},      {-35.3, 150.7}, {10.25, 200.5}, {-60, 280},
                                {0.5, 100.25}, {65.9, 30.1},   {-12, 330.4}};

TEST_F(ConvertGrids, EveryQuantityComesBackThroughTheLookupInItsBaseUnit) {
  std::vector<GridCase> cases;
  {
    // NCEP/NCAR 2.5 degrees, latitudes descending, 0..357.5, pressure in Pa,
    // a long-term mean on the standard calendar's year 1.
    Source s;
    s.lats = Range(90, -2.5, 73);
    s.lons = Range(0, 2.5, 144);
    s.times = LongTermMeanTimes();
    s.units = "Pa";
    s.value = [](double lat, double lon, int t) {
      return 100 * Field(1000, 0.1, 0.02, 1, lat, lon, t);
    };
    cases.push_back(
        {"slp",
         "SeaLevelPressure",
         SEALEVELPRESSURE_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(1000, 0.1, 0.02, 1, lat, lon, m); },
         0.006});
  }
  {
    // 2 degrees, latitudes ascending, longitudes -179..179, packed shorts
    // with scale, offset and fill, in degC.
    Source s;
    s.lats = Range(-89, 2, 90);
    s.lons = Range(-179, 2, 180);
    s.times = LongTermMeanTimes();
    s.type = "short";
    s.units = "degC";
    s.scale = 0.01;
    s.offset = 10;
    s.fill = "32767";
    s.value = [](double lat, double lon, int t) { return Field(15, 0.1, 0.01, 0.5, lat, lon, t); };
    cases.push_back(
        {"sst",
         "SeaSurfaceTemperature",
         SEASURFACETEMPERATURE_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(15, 0.1, 0.01, 0.5, lat, lon, m); },
         0.11});
  }
  {
    // Kelvin, a climatological month axis without time units.
    Source s;
    s.lats = Range(90, -2.5, 73);
    s.lons = Range(0, 2.5, 144);
    s.timeUnits = "";
    s.units = "degK";
    s.value = [](double lat, double lon, int t) {
      return 273.15 + Field(5, -0.2, 0.01, 0.5, lat, lon, t);
    };
    cases.push_back(
        {"air",
         "AirTemperature",
         AIRTEMPERATURE_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(5, -0.2, 0.01, 0.5, lat, lon, m); },
         0.17});
  }
  {
    // ICOADS-like 2 degrees centred on odd degrees, in okta, three years of
    // monthly values whose mean per month is the field.
    Source s;
    s.lats = Range(89, -2, 90);
    s.lons = Range(1, 2, 180);
    s.times = MonthlyTimes(2001, 3);
    s.units = "okta";
    s.value = [](double lat, double lon, int t) {
      const int year = t / 12, month = t % 12;
      return (Field(50, 0.2, 0.05, 1, lat, lon, month) + (year - 1) * 6.0) / 12.5;
    };
    cases.push_back(
        {"cloud",
         "CloudCover",
         CLOUDCOVER_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(50, 0.2, 0.05, 1, lat, lon, m); },
         0.26});
  }
  {
    // GPCP-like 2.5 degrees, latitudes ascending from -88.75, in kg m-2 s-1.
    Source s;
    s.lats = Range(-88.75, 2.5, 72);
    s.lons = Range(1.25, 2.5, 144);
    s.times = LongTermMeanTimes();
    s.units = "kg m-2 s-1";
    s.value = [](double lat, double lon, int t) {
      return Field(5, 0.03, 0.01, 0.2, lat, lon, t) / 86400;
    };
    cases.push_back(
        {"precip",
         "Precipitation",
         PRECIPITATION_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(5, 0.03, 0.01, 0.2, lat, lon, m); },
         0.11});
  }
  {
    // -180..177.5 longitudes, a fraction in packed bytes whose unit only
    // --units gives.
    Source s;
    s.lats = Range(90, -2.5, 73);
    s.lons = Range(-180, 2.5, 144);
    s.times = LongTermMeanTimes();
    s.type = "short";
    s.units = "unitless";
    s.scale = 0.0001;
    s.value = [](double lat, double lon, int t) {
      return Field(70, 0.1, 0.02, 1, lat, lon, t) / 100;
    };
    cases.push_back(
        {"rhum",
         "RelativeHumidity",
         RELATIVEHUMIDITY_DATA,
         s,
         {"--units", "fraction"},
         [](double lat, double lon, int m) { return Field(70, 0.1, 0.02, 1, lat, lon, m); },
         0.26});
  }
  {
    // Longitude before latitude in the file, unsigned packed bytes with a
    // fill value, percent.
    Source s;
    s.lats = Range(-88.75, 2.5, 72);
    s.lons = Range(-178.75, 2.5, 144);
    s.times = LongTermMeanTimes();
    s.lonFirst = true;
    s.type = "byte";
    s.units = "%";
    s.scale = 0.5;
    s.offset = 0;
    s.fill = "-1";
    s.extra = "    v:_Unsigned = \"true\" ;\n";
    s.value = [](double lat, double lon, int t) {
      return lat > 80 ? NAN : Field(70, 0.1, 0.02, 1, lat, lon, t);
    };
    cases.push_back(
        {"rhum bytes",
         "RelativeHumidity",
         RELATIVEHUMIDITY_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(70, 0.1, 0.02, 1, lat, lon, m); },
         0.26 + 0.25});
  }
  {
    // Unsigned 16-bit values, most of them past what a signed short holds,
    // with a fill value at the top of the range.
    Source s;
    s.lats = Range(89.5, -1, 180);
    s.lons = Range(0.5, 1, 360);
    s.times = LongTermMeanTimes();
    s.type = "ushort";
    s.units = "%";
    s.scale = 0.0015;
    s.offset = 0;
    s.fill = "65535";
    s.value = [](double lat, double lon, int t) {
      return lat < -80 ? NAN : Field(70, 0.1, 0.02, 1, lat, lon, t);
    };
    cases.push_back(
        {"rhum unsigned shorts",
         "RelativeHumidity",
         RELATIVEHUMIDITY_DATA,
         s,
         {},
         [](double lat, double lon, int m) { return Field(70, 0.1, 0.02, 1, lat, lon, m); },
         0.26});
  }
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Write(std::string(c.label) + ".nc", c.source);
    const std::string out = m_scratch / (std::string(c.label) + "_out");
    std::vector<std::string> args = {"grid", c.name, file, "--out", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = RunConvert(args, m_scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" 0 clamped"), std::string::npos) << r.out;
    const ScalarGridSpec* spec = FindScalarGridSpec(c.type);
    ASSERT_TRUE(m_store->LoadScalarGrid(c.type, wxString::FromUTF8(out + "/" + spec->fileName)));
    for (int month : {0, 4, 11}) {
      for (const auto& p : kPositions) {
        const wxDateTime date(15, static_cast<wxDateTime::Month>(month), 2020, 12);
        const double got = m_store->LookupValue(ValueKind::Magnitude, c.type, p[0], p[1], &date);
        EXPECT_NEAR(got, c.expected(p[0], p[1], month), c.tolerance)
            << "month " << month << " at " << p[0] << ", " << p[1];
      }
    }
  }
}

TEST_F(ConvertGrids, FinerSourcesAverageTheSeaCellsInsideEachTargetCell) {
  // A 0.25 degree OISST-like patch (so only part of the globe) with land
  // under a mask file: the land's absurd values must not leak into the sea.
  Source sst;
  sst.lats = Range(-9.875, 0.25, 80);  // -10 .. 10
  sst.lons = Range(20.125, 0.25, 80);  // 20 .. 40
  sst.times = LongTermMeanTimes();
  sst.units = "degC";
  sst.fill = "-9.96921e+36f";
  sst.value = [](double, double lon, int t) { return lon < 30 ? 20.0 + t : 99.0; };
  const std::string file = Write("oisst.nc", sst);
  Source mask = sst;
  mask.hasTime = false;
  mask.var = "mask";
  mask.type = "byte";
  mask.units = "";
  mask.fill = "";
  mask.value = [](double, double lon, int) { return lon < 30 ? 1.0 : 0.0; };
  const std::string maskFile = Write("lsmask.nc", mask);
  const std::string out = m_scratch / "out";
  RunResult r = RunConvert(
      {"grid", "SeaSurfaceTemperature", file, "--mask", maskFile, "--out", out}, m_scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Sea only in 20 x 10 one-degree cells of the patch, each month.
  EXPECT_NE(r.out.find(" 2400 of 777600 cells with data"), std::string::npos) << r.out;
  ASSERT_TRUE(m_store->LoadScalarGrid(SEASURFACETEMPERATURE_DATA,
                                      wxString::FromUTF8(out + "/seasurfacetemperature")));
  const wxDateTime july(15, wxDateTime::Jul, 2020, 12);
  EXPECT_NEAR(
      m_store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 0.5, 25.5, &july),
      26.0, 1e-6);
  EXPECT_TRUE(std::isnan(
      m_store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 0.5, 35.5, &july)));
  EXPECT_TRUE(std::isnan(
      m_store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, 30.5, 25.5, &july)));

  // The same patch with land as fill values and no mask.
  Source filled = sst;
  filled.value = [](double, double lon, int t) { return lon < 30 ? 20.0 + t : NAN; };
  const std::string filledFile = Write("oisst_filled.nc", filled);
  r = RunConvert({"grid", "SeaSurfaceTemperature", filledFile, "--out", out}, m_scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" 2400 of 777600 cells with data"), std::string::npos) << r.out;
  ASSERT_TRUE(m_store->LoadScalarGrid(SEASURFACETEMPERATURE_DATA,
                                      wxString::FromUTF8(out + "/seasurfacetemperature")));
  EXPECT_NEAR(
      m_store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, -5.5, 29.5, &july),
      26.0, 1e-6);
  EXPECT_TRUE(std::isnan(
      m_store->LookupValue(ValueKind::Magnitude, SEASURFACETEMPERATURE_DATA, -5.5, 30.5, &july)));

  // ETOPO-like elevation at 0.25 degrees: a one-degree cell half at -3000 m
  // and half at -5000 m has a mean depth of 4000 m (a level of the table);
  // an all-land cell is missing and reads as 0 m.
  Source etopo;
  etopo.hasTime = false;
  etopo.var = "z";
  etopo.units = "meters";
  etopo.lats = Range(40.125, 0.25, 20);  // 40 .. 45
  etopo.lons = Range(-9.875, 0.25, 40);  // -10 .. 0
  etopo.value = [](double lat, double lon, int) {
    if (lon > -3) return 250.0;                             // land
    if (lat < 41.5) return lon < -9.5 ? -3000.0 : -5000.0;  // row at 41 N
    return -1000.0;
  };
  const std::string depthFile = Write("etopo.nc", etopo);
  r = RunConvert({"grid", "Depth", depthFile, "--out", out}, m_scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(m_store->LoadScalarGrid(SEADEPTH_DATA, wxString::FromUTF8(out + "/seadepth")));
  // Depth rows sit on whole degrees, columns on half degrees: the cell at
  // 41 N, 9.5 W spans 40.5..41.5 N and 10..9 W.
  EXPECT_DOUBLE_EQ(m_store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, 41, -9.5), 4000);
  EXPECT_DOUBLE_EQ(m_store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, 43, -5.5), 1000);
  EXPECT_DOUBLE_EQ(m_store->LookupValue(ValueKind::Magnitude, SEADEPTH_DATA, 43, -1.5), 0);
  EXPECT_EQ(m_store->m_seaDepth[90 - 43][360 - 2], GRID_MISSING);
}

TEST_F(ConvertGrids, ValuesBeyondTheFileRangeAreClampedAndCounted) {
  Source s;
  s.lats = Range(90, -2.5, 73);
  s.lons = Range(0, 2.5, 144);
  s.times = LongTermMeanTimes();
  s.units = "degC";
  // -60 degC in the first month south of 60 S: below the -42.3 the file holds.
  s.value = [](double lat, double, int t) { return t == 0 && lat < -60 ? -60.0 : 10.0; };
  const std::string file = Write("cold.nc", s);
  const std::string out = m_scratch / "out";
  RunResult r = RunConvert({"grid", "AirTemperature", file, "--out", out}, m_scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find(" 0 clamped"), std::string::npos) << r.out;
  ASSERT_TRUE(
      m_store->LoadScalarGrid(AIRTEMPERATURE_DATA, wxString::FromUTF8(out + "/airtemperature")));
  const wxDateTime january(15, wxDateTime::Jan, 2020, 12);
  EXPECT_NEAR(m_store->LookupValue(ValueKind::Magnitude, AIRTEMPERATURE_DATA, -75, 100, &january),
              -127.0 / 3, 1e-9);
}

TEST_F(ConvertGrids, CurrentsComeBackInKnotsWithTheLargestDivisorThatFits) {
  // A drifter-like climatology: 1 degree from -89.5, m/s, climatological
  // months, land as fill.
  Source s;
  s.lats = Range(-89.5, 1, 180);
  s.lons = Range(0.5, 1, 360);
  s.timeUnits = "";
  s.units = "m s-1";
  s.fill = "-999.f";
  s.var = "u";
  auto u = [](double lat, double lon, int t) {
    return lon > 300 ? NAN : 0.5 * std::sin(lat * M_PI / 180) + 0.001 * lon + 0.01 * t;
  };
  auto v = [](double lat, double lon, int t) {
    return lon > 300 ? NAN : -0.2 + 0.002 * lat - 0.02 * t;
  };
  s.value = u;
  std::string cdl = Cdl(s);
  Source sv = s;
  sv.var = "v";
  sv.value = v;
  // Both variables in one file: splice the second variable's declaration
  // and data into the first's CDL.
  const std::string vCdl = Cdl(sv);
  auto cut = [](const std::string& text, const std::string& from, const std::string& to) {
    size_t a = text.find(from), b = text.find(to, a);
    return text.substr(a, b - a);
  };
  cdl.insert(cdl.find("data:"), cut(vCdl, "  float v(", "data:"));
  cdl.insert(cdl.rfind("}"), cut(vCdl, "  v = ", "}"));
  const std::string file = m_scratch / "drifter.nc";
  ASSERT_TRUE(WriteNetcdf(file, cdl));
  const std::string out = m_scratch / "out";
  for (const char* step : {"1", "2"}) {
    SCOPED_TRACE(step);
    RunResult r = RunConvert({"current", file, "--step", step, "--out", out}, m_scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(step) == "1" ? "161 x 360" : "81 x 180"), std::string::npos)
        << r.out;
    const double knots = 3600.0 / 1852.0;
    for (int m = 0; m < 12; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "/current%02d", m + 1);
      const std::string bytes = ReadAll(out + name);
      ASSERT_GE(bytes.size(), 6u);
      const int divisor = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
      // The fastest component is |v| or |u| at the edge rows; one more
      // divisor step would not fit a byte.
      int largest = 0;
      for (size_t i = 6; i < bytes.size(); ++i) {
        const int b = static_cast<int8_t>(bytes[i]);
        if (b != -128) largest = std::max(largest, std::abs(b));
      }
      EXPECT_LE(largest, 127);
      EXPECT_GT(largest * (divisor + 1.0) / divisor, 127 - 0.5) << "divisor " << divisor;
      m_store->LoadCurrentMonth(m, wxString::FromUTF8(out + name));
      ASSERT_TRUE(m_store->m_currentRecords[m]) << name;
    }
    for (int m : {0, 6, 11}) {
      const wxDateTime date(15, static_cast<wxDateTime::Month>(m), 2020, 12);
      const double resolution = 1.0 / m_store->m_currentRecords[m]->divisor;
      for (const auto& p : {std::pair<double, double>{10, 20}, {-40.5, 200}, {62, 95.5}}) {
        // Between the 1-degree source points sin(lat) is nearly linear.
        EXPECT_NEAR(m_store->LookupValue(ValueKind::U, CURRENT_DATA, p.first, p.second, &date),
                    knots * u(p.first, p.second, m), resolution + 2e-4)
            << p.first << ", " << p.second;
        EXPECT_NEAR(m_store->LookupValue(ValueKind::V, CURRENT_DATA, p.first, p.second, &date),
                    knots * v(p.first, p.second, m), resolution)
            << p.first << ", " << p.second;
      }
      EXPECT_TRUE(std::isnan(m_store->LookupValue(ValueKind::U, CURRENT_DATA, 0, 330, &date)));
    }
  }
}

TEST_F(ConvertGrids, YearsChooseWholeYearsOfASeriesThatEndsPartWay) {
  // ICOADS-like: monthly values from January 2001 to June 2003, packed
  // shorts whose valid range is given in unpacked units.
  Source s;
  s.lats = Range(89, -2, 90);
  s.lons = Range(1, 2, 180);
  s.times = MonthlyTimes(2001, 3);
  s.times.resize(30);
  s.type = "short";
  s.units = "okta";
  s.scale = 0.001;
  s.offset = 0;
  s.fill = "32767";
  s.extra = "    v:valid_range = 0.f, 8.f ;\n";
  s.value = [](double lat, double, int t) {
    // 2003 reads as 9 okta, outside the valid range: missing if averaged.
    return t >= 24 ? 9.0 : (lat > 0 ? 4.0 : 2.0) + (t / 12) * 0.5;
  };
  const std::string file = Write("icoads.nc", s);
  const std::string out = m_scratch / "out";
  RunResult r = RunConvert({"grid", "CloudCover", file, "--out", out}, m_scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("30 steps"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--years"), std::string::npos) << r.err;
  r = RunConvert({"grid", "CloudCover", file, "--years", "2001-2002", "--out", out},
                 m_scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(m_store->LoadScalarGrid(CLOUDCOVER_DATA, wxString::FromUTF8(out + "/cloud")));
  const wxDateTime march(15, wxDateTime::Mar, 2020, 12);
  // (4 + 4.5) / 2 okta north, (2 + 2.5) / 2 south, in percent.
  EXPECT_NEAR(m_store->LookupValue(ValueKind::Magnitude, CLOUDCOVER_DATA, 45, 100, &march),
              4.25 * 12.5, 0.26);
  EXPECT_NEAR(m_store->LookupValue(ValueKind::Magnitude, CLOUDCOVER_DATA, -45, 100, &march),
              2.25 * 12.5, 0.26);
  // 2003 alone is half a year; its values are outside the valid range.
  r = RunConvert({"grid", "CloudCover", file, "--years", "2003", "--out", out}, m_scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("6 steps in the years chosen"), std::string::npos) << r.err;
  r = RunConvert({"grid", "CloudCover", file, "--years", "soon", "--out", out}, m_scratch.path());
  EXPECT_EQ(r.status, 2);
}

// Every bad input names the file, the variable and the problem, exits 1
// (2 for bad arguments) and leaves an existing output file as it was.
TEST_F(ConvertGrids, BadInputFailsWithoutTouchingTheOutput) {
  auto base = [] {
    Source s;
    s.lats = Range(90, -2.5, 73);
    s.lons = Range(0, 2.5, 144);
    s.times = LongTermMeanTimes();
    s.var = "slp";
    s.units = "mb";
    s.value = [](double, double, int) { return 1010.0; };
    return s;
  };
  const std::string notNetcdf = m_scratch / "text.nc";
  ASSERT_TRUE(WriteTextFile(notNetcdf, "this is not netCDF\n"));
  Source levels = base();
  const std::string levelsFile = m_scratch / "levels.nc";
  {
    std::string cdl = Cdl(levels);
    // A second variable with three levels.
    cdl.replace(cdl.find("  time = 12 ;\n"), 14, "  time = 12 ;\n  level = 3 ;\n");
    cdl.insert(cdl.find("data:"),
               "  float deep(time, level, lat, lon) ;\n    deep:units = \"mb\" ;\n"
               "  float line(lat) ;\n    line:units = \"mb\" ;\n");
    ASSERT_TRUE(WriteNetcdf(levelsFile, cdl));
  }
  Source wiggly = base();
  wiggly.lats[10] = wiggly.lats[12];
  Source thirteen = base();
  thirteen.times.push_back(-657073 + 365);
  Source uneven = base();
  uneven.times = MonthlyTimes(2001, 2);
  uneven.times[1] = uneven.times[0] + 1;  // two Januaries, no February
  Source unknownUnit = base();
  unknownUnit.units = "furlongs";
  Source noUnit = base();
  noUnit.units = "";
  Source badTime = base();
  badTime.timeUnits = "fortnights since 1800-01-01";
  Source flat = base();
  flat.hasTime = false;

  struct BadCase {
    const char* label;
    std::string file;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> message;  // all must appear
  };
  const std::vector<BadCase> cases = {
      {"not netCDF", notNetcdf, {"SeaLevelPressure"}, 1, {"text.nc", "not a readable netCDF"}},
      {"missing variable",
       Write("ok.nc", base()),
       {"SeaLevelPressure", "--var", "pres"},
       1,
       {"ok.nc", "\"pres\"", "not in the file"}},
      {"extra dimension",
       levelsFile,
       {"SeaLevelPressure", "--var", "deep"},
       1,
       {"levels.nc", "\"deep\"", "\"level\" of 3"}},
      {"one dimension",
       levelsFile,
       {"SeaLevelPressure", "--var", "line"},
       1,
       {"\"line\"", "latitude and a longitude"}},
      {"not monotonic",
       Write("wiggly.nc", wiggly),
       {"SeaLevelPressure"},
       1,
       {"wiggly.nc", "\"slp\"", "\"lat\" is not monotonic"}},
      {"13 steps",
       Write("thirteen.nc", thirteen),
       {"SeaLevelPressure"},
       1,
       {"thirteen.nc", "\"slp\"", "13 steps", "neither 12 months nor whole years"}},
      {"uneven years",
       Write("uneven.nc", uneven),
       {"SeaLevelPressure"},
       1,
       {"uneven.nc", "24 steps", "neither 12 months nor whole years"}},
      {"unknown unit",
       Write("furlongs.nc", unknownUnit),
       {"SeaLevelPressure"},
       1,
       {"furlongs.nc", "\"slp\"", "unknown unit \"furlongs\"", "--units"}},
      {"no unit",
       Write("nounit.nc", noUnit),
       {"SeaLevelPressure"},
       1,
       {"nounit.nc", "no units attribute"}},
      {"bad --units",
       Write("nounit2.nc", noUnit),
       {"SeaLevelPressure", "--units", "okta"},
       1,
       {"--units \"okta\" is not known"}},
      {"time units",
       Write("badtime.nc", badTime),
       {"SeaLevelPressure"},
       1,
       {"\"slp\"", "fortnights since"}},
      {"no time axis",
       Write("flat.nc", flat),
       {"SeaLevelPressure"},
       1,
       {"flat.nc", "no time axis of monthly values"}},
      {"depth over months",
       Write("ok2.nc", base()),
       {"Depth", "--var", "slp", "--units", "m"},
       1,
       {"12 time steps", "single grid"}},
      {"unknown name", notNetcdf, {"Rainfall"}, 2, {"unknown grid \"Rainfall\""}},
      {"missing file", m_scratch / "absent.nc", {"SeaLevelPressure"}, 2, {"cannot read"}},
  };
  const std::string out = m_scratch / "out";
  ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
  ASSERT_TRUE(WriteTextFile(out + "/sealevelpressure", "previous"));
  ASSERT_TRUE(WriteTextFile(out + "/seadepth", "previous"));
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"grid", c.args[0], c.file, "--out", out};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    RunResult r = RunConvert(args, m_scratch.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& part : c.message)
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out + "/sealevelpressure"), "previous");
    EXPECT_EQ(ReadAll(out + "/seadepth"), "previous");
  }
  // The same file with --units for the unknown unit converts.
  RunResult r = RunConvert(
      {"grid", "SeaLevelPressure", m_scratch / "furlongs.nc", "--units", "hPa", "--out", out},
      m_scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;

  // The mask must lie on the source's grid.
  Source coarse = base();
  coarse.hasTime = false;
  coarse.lats = Range(90, -5, 37);
  coarse.lons = Range(0, 5, 72);
  coarse.var = "mask";
  r = RunConvert({"grid", "SeaLevelPressure", m_scratch / "ok.nc", "--mask",
                  Write("coarse.nc", coarse), "--out", out},
                 m_scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not the grid of"), std::string::npos) << r.err;

  // Currents: a bad step is an argument error; 12 files appear all or none.
  for (int m = 1; m <= 12; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "/current%02d", m);
    ASSERT_TRUE(WriteTextFile(out + name, "previous"));
  }
  r = RunConvert({"current", m_scratch / "ok.nc", "--step", "7", "--out", out}, m_scratch.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("does not divide"), std::string::npos) << r.err;
  r = RunConvert({"current", m_scratch / "ok.nc", "--out", out}, m_scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no eastward current variable"), std::string::npos) << r.err;
  r = RunConvert({"current", m_scratch / "ok.nc", "--u", "slp", "--v", "slp", "--out", out},
                 m_scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown unit \"mb\""), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(out + "/current01"), "previous");
  EXPECT_EQ(ReadAll(out + "/current12"), "previous");
}

TEST(ConvertGridsPartial, ASourceOverPartOfTheGlobeLeavesTheRestMissing) {
  ScratchDir scratch;
  Source s;
  s.lats = Range(30, 2.5, 9);    // 30 .. 50 N
  s.lons = Range(-60, 2.5, 17);  // 60 .. 20 W
  s.times = LongTermMeanTimes();
  s.units = "millibars";
  s.value = [](double, double, int) { return 1020.0; };
  const std::string file = scratch / "atlantic.nc";
  ASSERT_TRUE(WriteNetcdf(file, Cdl(s)));
  RunResult r =
      RunConvert({"grid", "SeaLevelPressure", file, "--out", scratch / "out"}, scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // 2-degree cells centred on odd latitudes 31..49 (plus 29 and 51 within
  // half a source cell of the edge) and columns at 1.5 + 2k in 298.5..338.5
  // (plus 296.5 and 340.5): 11 rows x 21 columns... counted by the tool.
  auto store = std::make_unique<ZonalisDataStore>();
  ASSERT_TRUE(store->LoadScalarGrid(SEALEVELPRESSURE_DATA,
                                    wxString::FromUTF8(scratch / "out/sealevelpressure")));
  long long withData = 0;
  for (int m = 0; m < 12; ++m)
    for (int row = 0; row < 90; ++row)
      for (int col = 0; col < 180; ++col)
        withData += store->m_seaLevelPressure[m][row][col] != GRID_MISSING;
  EXPECT_NE(r.out.find(" " + std::to_string(withData) + " of 194400 cells with data"),
            std::string::npos)
      << r.out;
  // Cells centred on 29..51 N (within half a source spacing of the edge
  // rows) and on 299.5..339.5 E, every month.
  EXPECT_EQ(withData, 12 * 12 * 21);
  EXPECT_NEAR(store->LookupValue(ValueKind::Magnitude, SEALEVELPRESSURE_DATA, 40, -40), 1020, 1e-4);
  EXPECT_TRUE(std::isnan(store->LookupValue(ValueKind::Magnitude, SEALEVELPRESSURE_DATA, 0, 0)));
}

// The reader's calendar arithmetic and the unit table, directly.
// A global 0.25 degree long-term mean written through netCDF-C (too large
// for CDL text) in each storage layout: uncompressed netCDF-4 (which the
// converter maps from the file and sums on several threads), chunked and
// deflated netCDF-4, and classic (both read through netCDF-C). Latitudes run
// north to south under a level of one; land is the fill value, a scatter of
// points NaN, and some points hold the missing_value. A regional source
// (`regional`) has the same rows at an eighth of a degree from 60 N to 30 S,
// so that some target rows take values from none.
std::string WriteLargeSource(const std::string& path, int layout, bool validRange,
                             bool regional = false) {
  constexpr int kLat = 720, kLon = 1440;
  const int format = layout == 2 ? NC_64BIT_OFFSET : NC_NETCDF4;
  int nc, dims[4], time, level, lat, lon, sst;
  if (nc_create(path.c_str(), NC_CLOBBER | format, &nc) != NC_NOERR) return "";
  nc_def_dim(nc, "time", 12, &dims[0]);
  nc_def_dim(nc, "level", 1, &dims[1]);
  nc_def_dim(nc, "lat", kLat, &dims[2]);
  nc_def_dim(nc, "lon", kLon, &dims[3]);
  nc_def_var(nc, "time", NC_DOUBLE, 1, &dims[0], &time);
  nc_def_var(nc, "level", NC_FLOAT, 1, &dims[1], &level);
  nc_def_var(nc, "lat", NC_DOUBLE, 1, &dims[2], &lat);
  nc_def_var(nc, "lon", NC_DOUBLE, 1, &dims[3], &lon);
  nc_def_var(nc, "sst", NC_FLOAT, 4, dims, &sst);
  if (layout == 1) {
    const size_t chunk[4] = {1, 1, 90, 360};
    nc_def_var_chunking(nc, sst, NC_CHUNKED, chunk);
    nc_def_var_deflate(nc, sst, 1, 1, 1);
  }
  nc_put_att_text(nc, time, "units", 27, "days since 1800-01-01 00:00");
  nc_put_att_text(nc, lat, "units", 13, "degrees_north");
  nc_put_att_text(nc, lon, "units", 12, "degrees_east");
  nc_put_att_text(nc, sst, "units", 4, "degC");
  const float fill = -9.96921e36f, missing = 1e20f;
  nc_put_att_float(nc, sst, "_FillValue", NC_FLOAT, 1, &fill);
  nc_put_att_float(nc, sst, "missing_value", NC_FLOAT, 1, &missing);
  if (validRange) {
    const float range[2] = {-5, 20};  // the warmest seas out
    nc_put_att_float(nc, sst, "valid_range", NC_FLOAT, 2, range);
  }
  if (nc_enddef(nc) != NC_NOERR) return "";
  const std::vector<double> days = LongTermMeanTimes();
  nc_put_var_double(nc, time, days.data());
  const float zero = 0;
  nc_put_var_float(nc, level, &zero);
  const std::vector<double> lats =
      regional ? Range(59.9375, -0.125, kLat) : Range(89.875, -0.25, kLat);
  const std::vector<double> lons = Range(0.125, 0.25, kLon);
  nc_put_var_double(nc, lat, lats.data());
  nc_put_var_double(nc, lon, lons.data());
  std::vector<float> step(static_cast<size_t>(kLat) * kLon);
  for (int m = 0; m < 12; ++m) {
    for (int i = 0; i < kLat; ++i) {
      for (int j = 0; j < kLon; ++j) {
        const bool land = std::sin(lons[j] * 0.05) * std::cos(lats[i] * 0.07) > 0.4;
        const int k = (i * 7 + j * 13 + m) % 101;
        float v =
            static_cast<float>(28 * std::cos(lats[i] * M_PI / 180) - 1.5 + 0.3 * m + 0.001 * j);
        if (land) v = fill;
        if (k == 0) v = NAN;
        if (k == 1) v = missing;
        step[static_cast<size_t>(i) * kLon + j] = v;
      }
    }
    const size_t start[4] = {static_cast<size_t>(m), 0, 0, 0};
    const size_t count[4] = {1, 1, kLat, kLon};
    if (nc_put_vara_float(nc, sst, start, count, step.data()) != NC_NOERR) return "";
  }
  return nc_close(nc) == NC_NOERR ? path : "";
}

TEST(ConvertGridsLayouts, EveryStorageLayoutGivesTheSameBytes) {
  ScratchDir scratch;
  struct Case {
    const char* name;
    int layout;
    bool validRange;
    bool inPlace;  // read straight from the file's bytes
    bool regional = false;
  };
  const Case cases[] = {{"netcdf4.nc", 0, false, true},
                        {"deflated.nc", 1, false, false},
                        {"classic.nc", 2, false, false},
                        {"netcdf4_range.nc", 0, true, false},
                        {"classic_range.nc", 2, true, false},
                        {"netcdf4_regional.nc", 0, false, true, true},
                        {"classic_regional.nc", 2, false, false, true}};
  // By valid range or region: 0 whole, 1 valid range, 2 regional.
  std::string reference[3], referenceSummary[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteLargeSource(scratch / c.name, c.layout, c.validRange, c.regional);
    ASSERT_FALSE(file.empty());
    zonalis::convert::NetcdfGrid grid;
    std::string error;
    ASSERT_TRUE(grid.Open(file, &error)) << error;
    ASSERT_TRUE(grid.Select("sst", &error)) << error;
    EXPECT_EQ(grid.storedInPlace(), c.inPlace);
    if (c.inPlace) {
      // The rows read from the file's bytes are the rows netCDF-C reads,
      // fill values kept.
      std::vector<float> read, stored(5 * 1440);
      zonalis::convert::NetcdfGrid::FillValues fills;
      ASSERT_TRUE(grid.ReadRowsKeepingFills(7, 300, 5, &read, &fills, &error)) << error;
      ASSERT_TRUE(grid.ReadStoredRows(7, 300, 5, stored.data(), &error)) << error;
      EXPECT_EQ(std::memcmp(stored.data(), read.data(), read.size() * sizeof(float)), 0);
      const zonalis::convert::NetcdfGrid::FillValues storedFills = grid.storedFills();
      EXPECT_EQ(std::memcmp(&storedFills, &fills, sizeof fills), 0);
      EXPECT_FALSE(grid.ReadStoredRows(12, 0, 1, stored.data(), &error));
      EXPECT_FALSE(grid.ReadStoredRows(0, 719, 2, stored.data(), &error));
    }
    const std::string out = scratch / (std::string(c.name) + ".out");
    RunResult r = RunConvert({"grid", "SeaSurfaceTemperature", file, "--out", out}, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = ReadAll(out + "/seasurfacetemperature");
    ASSERT_FALSE(bytes.empty());
    const std::string summary = r.out.substr(r.out.find(" months of "));
    const int kind = c.regional ? 2 : c.validRange ? 1 : 0;
    std::string& expected = reference[kind];
    if (expected.empty()) {
      expected = bytes;
      referenceSummary[kind] = summary;
    } else {
      EXPECT_TRUE(bytes == expected) << "output differs from the first layout's";
      EXPECT_EQ(summary, referenceSummary[kind]);
    }
  }
  EXPECT_TRUE(reference[0] != reference[1]) << "the valid range took no values out";
  EXPECT_NE(referenceSummary[2], referenceSummary[0]) << "the region left no cell without data";
}

// The values are read from the file's bytes while it stays open: a file
// that another program cuts short meanwhile gives an error, not a crash or
// values made up.
TEST(ConvertGridsLayouts, AFileCutShortWhileOpenFailsItsReads) {
  ScratchDir scratch;
  const std::string file = WriteLargeSource(scratch / "cut.nc", 0, false);
  ASSERT_FALSE(file.empty());
  zonalis::convert::NetcdfGrid grid;
  std::string error;
  ASSERT_TRUE(grid.Open(file, &error)) << error;
  ASSERT_TRUE(grid.Select("sst", &error)) << error;
  ASSERT_TRUE(grid.storedInPlace());
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  ASSERT_EQ(truncate(file.c_str(), st.st_size / 2), 0);
  std::vector<float> rows(2 * 1440);
  EXPECT_TRUE(grid.ReadStoredRows(0, 0, 2, rows.data(), &error)) << error;
  EXPECT_FALSE(grid.ReadStoredRows(11, 700, 2, rows.data(), &error));
  EXPECT_NE(error.find("shorter than it was"), std::string::npos) << error;
}

TEST(ConvertGridsTime, CfTimesDecodeOnTheirCalendars) {
  struct TimeCase {
    const char* units;
    const char* calendar;
    double value;
    int year, month, day;
    double seconds;
  };
  const TimeCase cases[] = {
      // The NOAA long-term means: year 1 on the mixed Julian/Gregorian calendar.
      {"days since 1800-1-1 00:00:00", "", -657073, 1, 1, 1, 0},
      {"days since 1800-1-1 00:00:00", "standard", -657073 + 334, 1, 12, 1, 0},
      {"hours since 1800-01-01 00:00:0.0", "", -15769752, 1, 1, 1, 0},
      {"hours since 1800-01-01 00:00:0.0", "gregorian", 1569072, 1979, 1, 1, 0},
      {"hours since 1800-01-01 00:00:0.0", "gregorian", 1569072 + 31 * 24 - 6, 1979, 1, 31,
       18 * 3600},
      // The Gregorian reform: 4 October 1582 is followed by 15 October.
      {"days since 1582-10-04", "standard", 1, 1582, 10, 15, 0},
      {"days since 1582-10-04", "proleptic_gregorian", 1, 1582, 10, 5, 0},
      {"days since 2000-01-01", "julian", 59, 2000, 2, 29, 0},
      {"days since 1900-01-01", "noleap", 365, 1901, 1, 1, 0},
      {"days since 2001-01-01", "noleap", 59, 2001, 3, 1, 0},
      {"days since 2001-01-01", "all_leap", 59, 2001, 2, 29, 0},
      {"days since 2000-01-01", "360_day", 59, 2000, 2, 30, 0},
      {"seconds since 1970-01-01T00:00:00Z", "", 951782400, 2000, 2, 29, 0},
      {"minutes since 2000-01-01 00:00 +01:00", "", 0, 1999, 12, 31, 23 * 3600},
      {"months since 2000-01-01", "", 13.5, 2001, 2, 1, 0},
      {"hours since 2000-03-01", "", -1, 2000, 2, 29, 23 * 3600},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + c.calendar + " " + std::to_string(c.value));
    CfTimeUnits units;
    ASSERT_TRUE(zonalis::convert::ParseCfTimeUnits(c.units, c.calendar, &units));
    const CivilTime t = zonalis::convert::DecodeCfTime(c.value, units);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_NEAR(t.secondsOfDay, c.seconds, 1e-3);
  }
  CfTimeUnits units;
  EXPECT_FALSE(zonalis::convert::ParseCfTimeUnits("days", "", &units));
  EXPECT_FALSE(zonalis::convert::ParseCfTimeUnits("days since yesterday", "", &units));
  EXPECT_FALSE(zonalis::convert::ParseCfTimeUnits("days since 2000-01-01", "martian", &units));
}

TEST(ConvertGridsUnits, SpellingsConvertIntoTheFilesUnits) {
  struct UnitCase {
    Quantity quantity;
    const char* units;
    double in, out;
  };
  const UnitCase cases[] = {
      {Quantity::kTemperature, "K", 273.15, 0},
      {Quantity::kTemperature, "degK", 300, 26.85},
      {Quantity::kTemperature, "degC", 12, 12},
      {Quantity::kTemperature, "degrees C", 12, 12},
      {Quantity::kPressure, "Pa", 101325, 1013.25},
      {Quantity::kPressure, "hPa", 990, 990},
      {Quantity::kPressure, "millibars", 990, 990},
      {Quantity::kPercent, "okta", 8, 100},
      {Quantity::kPercent, "fraction", 0.25, 25},
      {Quantity::kPercent, "%", 40, 40},
      {Quantity::kPrecipitation, "kg m-2 s-1", 1.0 / 86400, 1},
      {Quantity::kPrecipitation, "kg m^-2 s^-1", 2.0 / 86400, 2},
      {Quantity::kPrecipitation, "mm/day", 3, 3},
      {Quantity::kSpeed, "m s-1", 1852.0 / 3600, 1},
      {Quantity::kSpeed, "m s**-1", 1852.0 / 360, 10},
      {Quantity::kSpeed, "m/s", 1852.0 / 3600, 1},
      {Quantity::kSpeed, "cm/s", 185.2 / 3.6, 1},
      {Quantity::kLength, "meters", -20, -20},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.units);
    UnitConversion conversion;
    ASSERT_TRUE(zonalis::convert::FindUnitConversion(c.quantity, c.units, &conversion));
    EXPECT_NEAR(conversion.Apply(c.in), c.out, 1e-9);
  }
  UnitConversion conversion;
  EXPECT_FALSE(zonalis::convert::FindUnitConversion(Quantity::kPressure, "K", &conversion));
  EXPECT_FALSE(zonalis::convert::FindUnitConversion(Quantity::kSpeed, "furlongs", &conversion));
}

}  // namespace

}  // namespace zonalis
