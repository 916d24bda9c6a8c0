// zonalis-convert's storm-track and El Nino commands, run as built on small
// files written here in each source's layout; what they write is read back
// through the plug-in's own loaders.
#include <gtest/gtest.h>

#include "support/program_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "data/loaders.h"

namespace zonalis {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The binary directory arrives as a string-literal macro, so the paths are joined at compile time
// and name the programs of this build, not ones found on the search path. Both must be built
// before these tests can run.
const std::string kConvert = ZONALIS_BINARY_DIR "/tools/zonalis-convert";
const std::string kQuery = ZONALIS_BINARY_DIR "/tools/zonalis-query";

// Runs the converter as a separate process, args excluding the program name. Tests then judge it
// by exit status, the two captured output streams and the files it leaves, so nothing here depends
// on the converter's internals.
RunResult Convert(const std::vector<std::string>& args) { return RunProgram(kConvert, args); }

// Gives a test its own empty directory. The process id in the path keeps parallel test runs apart,
// and name keeps the tests of one process apart, so two tests must not share a name. An unset or
// empty ZONALIS_TEST_TMP falls back to the system's temporary directory.
std::string FreshDir(const std::string& name) {
  const char* base = std::getenv("ZONALIS_TEST_TMP");
  fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                 ("convert_tracks_" + std::to_string(getpid())) / name;
  // Wiping first matters because process ids are reused: leftovers of an older run would spoil the
  // tests that count or compare the files of a directory. Removing a path that isn't there is no
  // error.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// Binary mode keeps the bytes exact, which the comparisons of converted files rely on. A file that
// can't be opened reads as an empty string, so a missing output shows up as a failed comparison
// and not as an exception.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held before. The text goes out without newline translation, so line
// numbers and byte contents are just as the test spelled them.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void WriteGzip(const fs::path& path, const std::string& text) {
  gzFile f = gzopen(path.string().c_str(), "wb");
  // A fatal assertion leaves this helper but not the test that called it; the test goes on without
  // the file and will fail again when the converter looks for it.
  ASSERT_TRUE(f);
  gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
  gzclose(f);
}

// A snapshot of a directory, file name to bytes. Comparing two snapshots catches changed contents
// as well as files added or removed, which is how the tests show that a run wrote the same output
// or left everything alone. It doesn't descend into subdirectories.
std::map<std::string, std::string> DirectoryContents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = ReadAll(entry.path());
  return files;
}

// The lines of a command's standard output that start with prefix.
std::string LineStarting(const std::string& text, const std::string& prefix) {
  // The search stops at the first match and returns it without its newline. With no match the
  // result is empty, so a comparison with an expected summary fails and shows that the line was
  // absent.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  return "";
}

// --- IBTrACS fixtures --------------------------------------------------------

// A row by column name; columns not given are blank (" "), as in the file.
using Row = std::map<std::string, std::string>;

// The order here is the default column order of the fixtures. The count matters too: the bad-input
// case for a short row expects "28 fields, the header 29", so adding or removing a column means
// changing that message.
const std::vector<std::string> kIbtracsColumns = {
    "SID",         "SEASON",     "NUMBER",    "BASIN",       "SUBBASIN",   "NAME",
    "ISO_TIME",    "NATURE",     "LAT",       "LON",         "WMO_WIND",   "WMO_PRES",
    "WMO_AGENCY",  "TRACK_TYPE", "DIST2LAND", "LANDFALL",    "IFLAG",      "USA_AGENCY",
    "USA_ATCF_ID", "USA_LAT",    "USA_LON",   "USA_RECORD",  "USA_STATUS", "USA_WIND",
    "USA_PRES",    "USA_SSHS",   "TOKYO_LAT", "STORM_SPEED", "STORM_DIR"};

std::string IbtracsCsv(const std::vector<Row>& rows,
                       const std::vector<std::string>& columns = kIbtracsColumns) {
  std::string text;
  for (size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + columns[c];
  text += "\n";
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::string& name = columns[c];
    // Columns without a unit get a single blank, like empty data cells. The converter checks that
    // this second line holds units and not data, so it can't be left out of a valid fixture.
    std::string unit = name == "LAT" ? "degrees_north" : name == "LON" ? "degrees_east" : " ";
    if (name == "WMO_WIND" || name == "USA_WIND") unit = "kts";
    if (name == "WMO_PRES" || name == "USA_PRES") unit = "mb";
    text += (c ? "," : "") + unit;
  }
  text += "\n";
  for (const Row& row : rows) {
    for (size_t c = 0; c < columns.size(); ++c) {
      // Cells are looked up by column name, so the same rows can be written under another column
      // order. A key that isn't among the columns is dropped without notice; a mistyped name in a
      // fixture would simply leave its cell blank.
      auto found = row.find(columns[c]);
      text += (c ? "," : "") + (found == row.end() ? std::string(" ") : found->second);
    }
    text += "\n";
  }
  return text;
}

// One main-track row with the fields a usable point needs. Wind, pressure and USA_STATUS are left
// blank unless given, so a test sets just the values it is about.
Row Point(const std::string& sid, const std::string& basin, const std::string& time,
          const std::string& lat, const std::string& lon, Row extra = {}) {
  Row row = {{"SID", sid},       {"BASIN", basin},           {"ISO_TIME", time}, {"LAT", lat},
             {"LON", lon},       {"TRACK_TYPE", "main"},     {"NATURE", "TS"},   {"NAME", "TEST"},
             {"SUBBASIN", "MM"}, {"IFLAG", "O_____________"}};
  // The extras are assigned after the defaults and so win over them: {"TRACK_TYPE", "spur-1"}
  // turns an otherwise ordinary point into a spur row.
  for (auto& [k, v] : extra) row[k] = v;
  return row;
}

// Storms of every basin and the cases the track files cannot hold.
std::vector<Row> IbtracsRows() {
  const std::string a = "1999360N12300";  // North Atlantic, into the new year
  const std::string s = "2001010S15080";  // South Indian
  const std::string old = "1971364N15150";
  const std::string sa = "2004085S29318";  // South Atlantic: no file
  const std::string ep = "2005230N12250";
  const std::string cross = "2010250N15330";  // starts NA, moves into EP
  const std::string wp = "2015001N10170";     // over the date line
  const std::string ni = "2019120N10088";
  const std::string sp = "2020060S15170";
  // Rows of one storm must stay next to each other, as the converter refuses a storm that resumes
  // later. The first storm has seven rows: 03:00 and 14:30 are off the six-hour times and one of
  // the two 06:00 rows is a spur, leaving four points. Its 14:30 row comes before the 12:00 one,
  // so dropping rows must not depend on their times rising. Changing any row here changes the
  // counts and values that several tests expect.
  return {
      Point(a, "NA", "1999-12-31 18:00:00", "12.25", "-60.04",
            {{"WMO_WIND", "30"},
             {"WMO_PRES", "1008"},
             {"USA_STATUS", "TS"},
             {"USA_WIND", "35"},
             {"USA_PRES", "1005"}}),
      Point(a, "NA", "2000-01-01 00:00:00", "12.35", "-61.15",
            {{"WMO_WIND", "40"}, {"WMO_PRES", "1000"}}),
      Point(a, "NA", "2000-01-01 03:00:00", "12.7", "-62.0", {{"USA_WIND", "45"}}),
      Point(a, "NA", "2000-01-01 06:00:00", "14.0", "-61.0", {{"TRACK_TYPE", "spur-1"}}),
      Point(a, "NA", "2000-01-01 06:00:00", "13.05", "-62.95",
            {{"NATURE", "ET"}, {"USA_STATUS", "EX"}, {"USA_WIND", "50.4"}}),
      Point(a, "NA", "2000-01-01 14:30:00", "13.4", "-63.8", {{"LANDFALL", "0"}}),
      Point(a, "NA", "2000-01-01 12:00:00", "13.5", "-64.0",
            {{"USA_STATUS", "LO"}, {"USA_WIND", "25"}, {"WMO_PRES", "1009"}}),
      Point(s, "SI", "2001-01-10 06:00:00", "-15.55", "80.25",
            {{"WMO_WIND", "50"}, {"WMO_PRES", "990"}}),
      Point(s, "SI", "2001-01-10 12:00:00", "-16.04", "79.96", {{"NATURE", "SS"}}),
      Point(old, "WP", "1971-12-30 00:00:00", "15.0", "150.0"),
      Point(old, "WP", "1972-01-02 00:00:00", "17.0", "145.0"),
      Point(sa, "SA", "2004-03-26 00:00:00", "-29.0", "-42.0"),
      Point(sa, "SA", "2004-03-26 06:00:00", "-29.5", "-42.5"),
      Point(ep, "EP", "2005-08-18 00:00:00", "12.0", "-110.0",
            {{"TRACK_TYPE", "PROVISIONAL"}, {"NATURE", "DS"}, {"USA_STATUS", "DB"}}),
      Point(ep, "EP", "2005-08-18 06:00:00", "12.5", "-111.0",
            {{"TRACK_TYPE", "PROVISIONAL"}, {"NATURE", "NR"}, {"USA_STATUS", "WV"}}),
      Point(ep, "EP", "2005-08-18 12:00:00", "13.0", "-112.0",
            {{"TRACK_TYPE", "PROVISIONAL"}, {"NATURE", "MX"}}),
      Point(ep, "EP", "2005-08-18 18:00:00", "13.5", "-113.0",
            {{"TRACK_TYPE", "PROVISIONAL"}, {"NATURE", "SS"}, {"USA_STATUS", "SD"}}),
      Point(cross, "NA", "2010-09-07 00:00:00", "15.0", "-84.0", {{"USA_STATUS", "HU"}}),
      Point(cross, "EP", "2010-09-07 06:00:00", "15.2", "-85.0", {{"USA_STATUS", "TS"}}),
      Point(wp, "WP", "2015-01-01 00:00:00", "10.0", "179.6", {{"NATURE", "NR"}}),
      Point(wp, "WP", "2015-01-01 06:00:00", "10.5", "180.5", {{"USA_STATUS", "TY"}}),
      Point(ni, "NI", "2019-04-30 18:00:00", "10.0", "88.0", {{"USA_STATUS", "TC"}}),
      Point(sp, "SP", "2020-03-01 00:00:00", "-15.55", "170.0", {{"USA_STATUS", "ST"}}),
  };
}

// The six basins through the data store, as the plug-in loads them.
struct LoadedTracks {
  std::unique_ptr<ZonalisDataStore> store = std::make_unique<ZonalisDataStore>();
  // Stays false both for a basin whose file is absent and for one whose load failed, so tests that
  // care about the difference also check the files or the summary lines.
  std::array<bool, CYCLONE_BASIN_COUNT> loaded{};
};

// Indexed by the numeric value of CycloneBasin: LoadTracks casts the same index to the enum, so
// the names must stay in the enum's order. A swap would load a file into the wrong basin.
const char* const kBasinFiles[CYCLONE_BASIN_COUNT] = {"cyclone-epa", "cyclone-wpa", "cyclone-spa",
                                                      "cyclone-atl", "cyclone-nio", "cyclone-she"};

LoadedTracks LoadTracks(const std::string& dir) {
  // Absent files are skipped, so this also works on output that covers just some basins. The last
  // argument to LoadCyclones is true for the south Indian file alone, whose latitudes are stored
  // with the sign turned; the loader turns them back, so 15.6 in the file becomes -15.6 in the
  // store.
  LoadedTracks tracks;
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
    if (fs::exists(fs::path(dir) / kBasinFiles[b]))
      tracks.loaded[b] = tracks.store->LoadCyclones(
          wxString(dir + "/" + kBasinFiles[b]), static_cast<CycloneBasin>(b),
          b == static_cast<int>(CycloneBasin::SouthIndian));
  return tracks;
}

// One point as it should look after loading, with longitudes west of Greenwich negative. A wind or
// pressure of 0 means the source gave no value, not a measured zero.
struct ExpectedPoint {
  int year, month, day, hour;  // month 1-12
  CycloneStateType type;
  double lat, lon, wind, pressure;
};

void ExpectStorm(const Cyclone& storm, const std::vector<ExpectedPoint>& expected) {
  // The sizes must match before the loop, since it indexes the loaded points by the expected list.
  // A mismatch ends this helper only, and the calling test goes on to its next storm.
  ASSERT_EQ(storm.states.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const CycloneState& s = storm.states[i];
    const ExpectedPoint& e = expected[i];
    EXPECT_EQ(s.time.GetYear(), e.year);
    // wxDateTime counts months from 0, the expected points from 1; without the + 1 each month
    // would be off by one.
    EXPECT_EQ(s.time.GetMonth() + 1, e.month);
    EXPECT_EQ(s.time.GetDay(), e.day);
    EXPECT_EQ(s.time.GetHour(), e.hour);
    EXPECT_EQ(s.time.GetMinute(), 0);
    EXPECT_EQ(s.type, e.type);
    // Positions are decoded from the file to tenths of a degree and may differ from the decimal
    // literal in the last bits, hence the tiny tolerance. Wind and pressure are whole numbers and
    // are compared exactly.
    EXPECT_NEAR(s.lat, e.lat, 1e-9);
    EXPECT_NEAR(s.lon, e.lon, 1e-9);
    EXPECT_EQ(s.windSpeed, e.wind);
    EXPECT_EQ(s.pressure, e.pressure);
  }
}

TEST(ConvertIbtracs, WritesEveryBasinAndReadsBackThroughTheLoader) {
  const std::string dir = FreshDir("ibtracs_all");
  const fs::path csv = fs::path(dir) / "ibtracs.ALL.list.v04r01.csv";
  // Positions are written to a tenth of a degree with halves going away from zero: 12.25 becomes
  // 12.3, -61.15 becomes -61.2 and -15.55 becomes -15.6. Wind is rounded to a whole number, so
  // 50.4 is expected as 50.
  WriteText(csv, IbtracsCsv(IbtracsRows()));
  const std::string out = dir + "/data";
  RunResult r = Convert({"ibtracs", csv.string(), "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;

  // The six points are four of the first storm and two of the one that crosses into the east
  // Pacific. Rows left out are counted under the basin the storm belongs to.
  EXPECT_EQ(LineStarting(r.out, "cyclone-atl:"),
            "cyclone-atl: 2 storms, 6 points written; left out: 2 rows off the six-hour "
            "times, 1 spur-track row");
  // The cutoff looks at a storm's first point. This storm starts on 30 December 1971, so its point
  // of 2 January 1972 goes too and both are counted as left out.
  EXPECT_EQ(LineStarting(r.out, "cyclone-wpa:"),
            "cyclone-wpa: 1 storm, 2 points written; left out: 1 storm starting before "
            "1972 (2 points)");
  EXPECT_EQ(LineStarting(r.out, "cyclone-she:"),
            "cyclone-she: 1 storm, 2 points written; left out: nothing");
  // The south Atlantic has no output file, but its storm is still reported, so that nothing of the
  // input disappears without a word.
  EXPECT_EQ(LineStarting(r.out, "basin SA:"),
            "basin SA: no track file, left out: 1 storm (2 points)");
  for (const char* file : {"cyclone-epa", "cyclone-spa", "cyclone-nio"})
    EXPECT_NE(LineStarting(r.out, std::string(file) + ": 1 storm"), "") << file << r.out;

  LoadedTracks tracks = LoadTracks(out);
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) EXPECT_TRUE(tracks.loaded[b]) << b;
  const auto& cyclones = tracks.store->m_cyclones;
  // Fatal because the next checks index storms 0 and 1. Wind and pressure fall back separately:
  // the 12:00 point takes its wind of 25 from USA_WIND but its pressure of 1009 from WMO_PRES. The
  // 06:00 point has a wind but no pressure from either source, so its pressure is 0.
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::Atlantic)].size(), 2u);
  // The December point keeps 1999, the loader carries the rest into 2000;
  // USA values first, then WMO, then 0; the point type from USA_STATUS,
  // else NATURE.
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::Atlantic)][0],
              {
                  {1999, 12, 31, 18, CycloneStateType::Tropical, 12.3, -60.0, 35, 1005},
                  {2000, 1, 1, 0, CycloneStateType::Tropical, 12.4, -61.2, 40, 1000},
                  {2000, 1, 1, 6, CycloneStateType::ExtraTropical, 13.1, -63.0, 50, 0},
                  {2000, 1, 1, 12, CycloneStateType::Remanent, 13.5, -64.0, 25, 1009},
              });
  // Goes to the basin of its first point, though it ends in the east Pacific.
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::Atlantic)][1],
              {{2010, 9, 7, 0, CycloneStateType::Tropical, 15.0, -84.0, 0, 0},
               {2010, 9, 7, 6, CycloneStateType::Tropical, 15.2, -85.0, 0, 0}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::SouthIndian)].size(), 1u);
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::SouthIndian)][0],
              {{2001, 1, 10, 6, CycloneStateType::Tropical, -15.6, 80.3, 50, 990},
               {2001, 1, 10, 12, CycloneStateType::SubTropical, -16.0, 80.0, 0, 0}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::SouthPacific)].size(), 1u);
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::SouthPacific)][0],
              {{2020, 3, 1, 0, CycloneStateType::Tropical, -15.6, 170.0, 0, 0}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::EastPacific)].size(), 1u);
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::EastPacific)][0],
              {{2005, 8, 18, 0, CycloneStateType::Other, 12.0, -110.0, 0, 0},
               {2005, 8, 18, 6, CycloneStateType::Wave, 12.5, -111.0, 0, 0},
               {2005, 8, 18, 12, CycloneStateType::Other, 13.0, -112.0, 0, 0},
               {2005, 8, 18, 18, CycloneStateType::SubTropical, 13.5, -113.0, 0, 0}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::WestPacific)].size(), 1u);
  // Longitudes east of 180 stay as the file gives them.
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::WestPacific)][0],
              {{2015, 1, 1, 0, CycloneStateType::Other, 10.0, 179.6, 0, 0},
               {2015, 1, 1, 6, CycloneStateType::Tropical, 10.5, 180.5, 0, 0}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::NorthIndian)].size(), 1u);
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::NorthIndian)][0],
              {{2019, 4, 30, 18, CycloneStateType::Tropical, 10.0, 88.0, 0, 0}});

  // The south-Indian file itself holds the latitudes negated.
  CompressedReader* reader = OpenCompressed((out + "/cyclone-she").c_str(), "rb", CompressedFormat::Plain);
  ASSERT_TRUE(reader);
  std::vector<Cyclone> raw;
  // Reading with the flag false skips the turn of the sign that LoadTracks asks for, so the value
  // is the one stored. Checking just the loaded latitude would miss a writer and reader that both
  // left the sign alone.
  ReadCyclones(reader, raw, false);
  CloseCompressed(reader);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_DOUBLE_EQ(raw[0].states[0].lat, 15.6);

  // The 'D' and 'M' codes are written as such (both load as Other).
  const std::string epa = ReadAll(out + "/cyclone-epa");
  // Four points of ten bytes each, with two bytes before the storm's points and one after them.
  // The size is checked first, so the indexes below are within the string.
  ASSERT_EQ(epa.size(), 2u + 4 * 10 + 1);
  EXPECT_EQ(epa[2], 'D');
  // Each point begins with its type code. Index 22 is 2 + 2 * 10, the start of the third point,
  // whose NATURE is MX and whose USA_STATUS is blank; index 2 is the start of the first, which has
  // DB.
  EXPECT_EQ(epa[22], 'M');
}

TEST(ConvertIbtracs, FindsColumnsByNameAndReadsGzip) {
  const std::string dir = FreshDir("ibtracs_columns");
  WriteText(fs::path(dir) / "plain.csv", IbtracsCsv(IbtracsRows()));
  // The columns are reversed and an unknown one is put in fourth place, so a reader that relied on
  // positions would take wrong cells. No row has a value for NEW_COLUMN, so its cells are blank,
  // and the converter has to pass over it.
  std::vector<std::string> shuffled(kIbtracsColumns.rbegin(), kIbtracsColumns.rend());
  shuffled.insert(shuffled.begin() + 3, "NEW_COLUMN");
  WriteGzip(fs::path(dir) / "shuffled.csv.gz", IbtracsCsv(IbtracsRows(), shuffled));
  // Gzip is known by its bytes, not by the name.
  WriteGzip(fs::path(dir) / "named-plain.csv", IbtracsCsv(IbtracsRows()));

  // A header and units line with no data is a valid input, unlike a file of no bytes at all, which
  // the bad-input cases expect to be refused.
  WriteText(fs::path(dir) / "header-only.csv", IbtracsCsv({}));

  ASSERT_EQ(Convert({"ibtracs", dir + "/plain.csv", "--out", dir + "/a"}).status, 0);
  // A further file without storms adds nothing (and repeats nothing).
  RunResult d =
      Convert({"ibtracs", dir + "/plain.csv", dir + "/header-only.csv", "--out", dir + "/d"});
  ASSERT_EQ(d.status, 0) << d.err;
  RunResult b = Convert({"ibtracs", dir + "/shuffled.csv.gz", "--out", dir + "/b"});
  ASSERT_EQ(b.status, 0) << b.err;
  RunResult c = Convert({"ibtracs", dir + "/named-plain.csv", "--out", dir + "/c"});
  ASSERT_EQ(c.status, 0) << c.err;
  // The plain file's output is the reference. Comparing whole directories byte by byte shows that
  // column order, compression and a further empty input make no difference; the count of six rules
  // out an agreement between incomplete outputs.
  const auto expected = DirectoryContents(dir + "/a");
  EXPECT_EQ(expected.size(), 6u);
  EXPECT_EQ(DirectoryContents(dir + "/b"), expected);
  EXPECT_EQ(DirectoryContents(dir + "/c"), expected);
  EXPECT_EQ(DirectoryContents(dir + "/d"), expected);
}

TEST(ConvertIbtracs, PerBasinFilesTakeSharedStormsOnceAndLeaveOtherFilesAlone) {
  const std::string dir = FreshDir("ibtracs_basins");
  std::vector<Row> rows = IbtracsRows();
  std::vector<Row> na, ep;
  // The crossing storm goes into both lists, complete with its rows of either basin. Copying in
  // the original order keeps the rows of each storm together, as the converter demands.
  for (const Row& row : rows) {
    if (row.at("SID") == "1999360N12300" || row.at("SID") == "2010250N15330") na.push_back(row);
    if (row.at("SID") == "2005230N12250" || row.at("SID") == "2010250N15330") ep.push_back(row);
  }
  WriteText(fs::path(dir) / "ibtracs.NA.list.v04r01.csv", IbtracsCsv(na));
  WriteText(fs::path(dir) / "ibtracs.EP.list.v04r01.csv", IbtracsCsv(ep));
  const std::string out = dir + "/data";
  fs::create_directories(out);
  // Neither input has a west Pacific storm, so even a file with a name the converter uses must
  // survive when the run has nothing to put in it. The second file stands for other data in the
  // same directory.
  WriteText(fs::path(out) / "cyclone-wpa", "kept as it was");
  WriteText(fs::path(out) / "wind01", "not ours");

  RunResult r = Convert({"ibtracs", dir + "/ibtracs.NA.list.v04r01.csv",
                         dir + "/ibtracs.EP.list.v04r01.csv", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  // The storm in both files is counted where its first point lies.
  EXPECT_EQ(LineStarting(r.out, "cyclone-atl:"),
            "cyclone-atl: 2 storms, 6 points written; left out: 1 storm already read from an "
            "earlier file (2 points), 2 rows off the six-hour times, 1 spur-track row");
  EXPECT_EQ(LineStarting(r.out, "cyclone-epa:"),
            "cyclone-epa: 1 storm, 4 points written; left out: nothing");
  // Not const, because operator[] of a map may insert. The size is therefore checked first; an
  // absent file would then read as an empty string and fail its comparison.
  auto files = DirectoryContents(out);
  EXPECT_EQ(files.size(), 4u);  // atl, epa and the two that were there
  EXPECT_EQ(files["cyclone-wpa"], "kept as it was");
  EXPECT_EQ(files["wind01"], "not ours");
  // The placeholder cyclone-wpa exists, so it is handed to the loader as well, though it is no
  // track file. For that reason only the two basins written by this run are looked at afterwards.
  LoadedTracks tracks = LoadTracks(out);
  EXPECT_EQ(tracks.store->m_cyclones[static_cast<int>(CycloneBasin::Atlantic)].size(), 2u);
  EXPECT_EQ(tracks.store->m_cyclones[static_cast<int>(CycloneBasin::EastPacific)].size(), 1u);
}

// --- HURDAT2 -----------------------------------------------------------------

const char kHurdatAtlantic[] =
    "AL011971,              ALPHA,      2,\n"
    "19710101, 0000,  , TS, 20.0N,  50.0W,  40, 1000,\n"
    "19710101, 0600,  , TS, 20.5N,  50.5W,  40, 1000,\n"
    "AL092011,              IRENE,      6,\n"
    "20110821, 0000,  , TS, 15.0N,  59.0W,  45, 1006,  105,    0,    0,   45,    0,    0,    0,"
    "    0,    0,    0,    0,    0, -999,\n"
    "20110821, 0600,  , TS, 16.0N,  60.6W,  45, 1006,  130,    0,   20,  115,    0,    0,    0,"
    "    0,    0,    0,    0,    0, -999,\n"
    "20110822, 0435, L, HU, 18.2N,  65.9W,  60,  990,  130,    0,   20,  115,    0,    0,    0,"
    "    0,    0,    0,    0,    0, -999,\n"
    "20110822, 0600,  , HU, 18.4N,  66.1W,  65,  986,  130,    0,   20,  115,    0,    0,    0,"
    "    0,    0,    0,    0,    0, -999,\n"
    "20110830, 1800,  , EX, 52.05N,  5.05E, -99, -999,\n"
    "20110831, 0000,  , LO, 53.0N,  10.0E,  30,  999,\n";

const char kHurdatPacific[] =
    "EP012020,            AMANDA,      2,\n"
    "20200530, 1800,  , TD, 13.1N,  90.3W,  30, 1004,\n"
    "20200531, 0000,  , SD, 13.5N,  90.5W,  30, 1004,\n"
    "CP022015,              HALOLA,      3,\n"
    "20150710, 1200,  , DB, 12.0N, 178.5W,  25, 1008,\n"
    "20150710, 1800,  , WV, 12.1N, 179.9W,  25, 1008,\n"
    "20150711, 0000,  , TS, 12.2N, 179.5E,  35, -999,\n";

TEST(ConvertHurdat2, AtlanticAndPacificFilesReadBackThroughTheLoader) {
  const std::string dir = FreshDir("hurdat2");
  // One plain and one gzipped input in the same run. The Atlantic file mixes short data lines with
  // long ones that carry further columns, and both kinds have to be accepted.
  WriteText(fs::path(dir) / "hurdat2-atl.txt", kHurdatAtlantic);
  WriteGzip(fs::path(dir) / "hurdat2-nepac.txt.gz", kHurdatPacific);
  const std::string out = dir + "/data";
  RunResult r =
      Convert({"hurdat2", dir + "/hurdat2-atl.txt", dir + "/hurdat2-nepac.txt.gz", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  // The second storm declares six lines and keeps five, since 04:35 is no six-hour time, even
  // though that row is marked L. The storm of 1971 is left out whole.
  EXPECT_EQ(LineStarting(r.out, "cyclone-atl:"),
            "cyclone-atl: 1 storm, 5 points written; left out: 1 storm starting before 1972 "
            "(2 points), 1 row off the six-hour times");
  // The EP and CP storms share the east Pacific file: two points of the first and three of the
  // second make five.
  EXPECT_EQ(LineStarting(r.out, "cyclone-epa:"),
            "cyclone-epa: 2 storms, 5 points written; left out: nothing");
  EXPECT_EQ(DirectoryContents(out).size(), 2u);

  LoadedTracks tracks = LoadTracks(out);
  const auto& cyclones = tracks.store->m_cyclones;
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::Atlantic)].size(), 1u);
  // Hemisphere letters become signs, so 59.0W is -59.0. At 18:00 on 30 August, 52.05N and 5.05E
  // round to 52.1 and 5.1, and the missing marks -99 and -999 become 0 in place of wind and
  // pressure.
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::Atlantic)][0],
              {{2011, 8, 21, 0, CycloneStateType::Tropical, 15.0, -59.0, 45, 1006},
               {2011, 8, 21, 6, CycloneStateType::Tropical, 16.0, -60.6, 45, 1006},
               {2011, 8, 22, 6, CycloneStateType::Tropical, 18.4, -66.1, 65, 986},
               {2011, 8, 30, 18, CycloneStateType::ExtraTropical, 52.1, 5.1, 0, 0},
               {2011, 8, 31, 0, CycloneStateType::Remanent, 53.0, 10.0, 30, 999}});
  ASSERT_EQ(cyclones[static_cast<int>(CycloneBasin::EastPacific)].size(), 2u);
  // Storms keep the order of the input and are not sorted by date: the one of 2020 comes before
  // the one of 2015. The latter crosses the date line, and its longitude goes from -179.9 to 179.5
  // as in the source, without being made continuous.
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::EastPacific)][0],
              {{2020, 5, 30, 18, CycloneStateType::Tropical, 13.1, -90.3, 30, 1004},
               {2020, 5, 31, 0, CycloneStateType::SubTropical, 13.5, -90.5, 30, 1004}});
  ExpectStorm(cyclones[static_cast<int>(CycloneBasin::EastPacific)][1],
              {{2015, 7, 10, 12, CycloneStateType::Other, 12.0, -178.5, 25, 1008},
               {2015, 7, 10, 18, CycloneStateType::Wave, 12.1, -179.9, 25, 1008},
               {2015, 7, 11, 0, CycloneStateType::Tropical, 12.2, 179.5, 35, 0}});
}

// --- El Nino tables ----------------------------------------------------------

std::string OniTable() {
  // Twelve seasons of 1950, then three each of 1951 and 2024, with one value of 1951 marked
  // missing. That gives 12 + 2 + 3 = 17 values, and 9 + 9 = 18 months for which there is no row.
  // The years between 1951 and 2024 are absent and must not be made up.
  std::string text = " SEAS  YR   TOTAL   ANOM\n";
  const char* seasons[] = {"DJF", "JFM", "FMA", "MAM", "AMJ", "MJJ",
                           "JJA", "JAS", "ASO", "SON", "OND", "NDJ"};
  for (int s = 0; s < 12; ++s) {
    char line[64];
    std::snprintf(line, sizeof line, "  %s 1950  %5.2f  %5.2f\n", seasons[s], 25.0 + s * 0.1,
                  -1.53 + s * 0.1);
    text += line;
  }
  text += "  DJF 1951  24.72  -0.82\n  JFM 1951  25.17 -99.9\n  FMA 1951  26.01  -0.17\n";
  text += "  DJF 2024  28.58   1.80\n  JFM 2024  28.52   1.50\n  FMA 2024  28.50   1.10\n";
  return text;
}

ElNinoTable LoadTable(const std::string& dir) {
  // The table is returned by value because the store ends with this function. The load is checked
  // with EXPECT, as a fatal assertion can't be used in a function that returns a value.
  auto store = std::make_unique<ZonalisDataStore>();
  EXPECT_TRUE(store->LoadElNinoYears(wxString(dir + "/elnino_years.txt")));
  return store->m_elNinoYears;
}

TEST(ConvertElNino, OniSeasonsGiveTheirCentreMonths) {
  const std::string dir = FreshDir("oni");
  WriteText(fs::path(dir) / "oni.ascii.txt", OniTable());
  RunResult r = Convert({"oni", dir + "/oni.ascii.txt", "--out", dir + "/data"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so an extra line would fail as well. A month marked missing and
  // a month without a row are counted apart, though both load as NaN.
  EXPECT_EQ(r.out,
            "elnino_years.txt: 3 years (1950 to 2024), 17 monthly values written; missing: 1 "
            "marked -99.9, 18 months not in the table\n");
  ElNinoTable table = LoadTable(dir + "/data");
  ASSERT_EQ(table.size(), 3u);
  // A season belongs to its middle month: DJF is January, index 0, and NDJ is December, index 11.
  // DJF of 1951 therefore counts for January 1951, not for December 1950.
  for (int m = 0; m < 12; ++m) EXPECT_NEAR(table[1950][m], -1.53 + m * 0.1, 1e-9) << m;
  EXPECT_DOUBLE_EQ(table[1951][0], -0.82);
  EXPECT_TRUE(std::isnan(table[1951][1]));  // the sentinel
  EXPECT_DOUBLE_EQ(table[1951][2], -0.17);
  EXPECT_DOUBLE_EQ(table[2024][2], 1.1);
  for (int m = 3; m < 12; ++m) EXPECT_TRUE(std::isnan(table[2024][m])) << m;
}

TEST(ConvertElNino, PslTableMissingValueAndLongNumbers) {
  const std::string dir = FreshDir("psl");
  std::string text =
      " 1950 1952\n"
      " 1950   -1.53   -1.34   -1.16   -1.18   -1.07   -0.85   -0.54   -0.42   -0.39   -0.44"
      "   -0.60   -0.80\n"
      " 1951   -0.82 -99.990   -0.17    0.18    0.36    0.58    0.70    0.89    0.99    1.15"
      "    1.04    0.81\n"
      " 1952";
  // Numbers longer than the plug-in's 127-character line would hold.
  for (int m = 0; m < 12; ++m) text += " " + std::to_string(1000 + m) + ".123456789";
  // The line after the last year gives the missing value, and the text below it has to be ignored.
  // The cell in 1951 reads -99.990 while this line says -99.99, so the two must be compared as
  // numbers and not as text.
  text += "\n  -99.99\n  ONI from CPC\n  https://example.invalid/more-text\n";
  WriteText(fs::path(dir) / "oni.data", text);
  RunResult r = Convert({"psl-table", dir + "/oni.data", "--out", dir + "/data"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "elnino_years.txt: 3 years (1950 to 1952), 35 monthly values written; missing: 1 "
            "marked -99.99\n");
  // Each value of 1952 takes 15 characters with its blank, so the twelve alone need 180 and could
  // not be copied as they are. The file is therefore read line by line to check the length before
  // the loader is trusted with it.
  std::istringstream lines(ReadAll(dir + "/data/elnino_years.txt"));
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 127u) << line;
  ElNinoTable table = LoadTable(dir + "/data");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_DOUBLE_EQ(table[1950][0], -1.53);
  EXPECT_DOUBLE_EQ(table[1950][11], -0.8);
  EXPECT_TRUE(std::isnan(table[1951][1]));
  EXPECT_DOUBLE_EQ(table[1951][11], 0.81);
  // The tolerance is wider than elsewhere because decimals may be dropped to keep the lines short
  // enough; the value still has to be right to about two places.
  for (int m = 0; m < 12; ++m) EXPECT_NEAR(table[1952][m], 1000.123456789 + m, 0.01) << m;
}

// --- the converted directory as the plug-in loads it -------------------------

TEST(ConvertTracks, ConvertedDirectoryLoadsWithoutComplaint) {
  const std::string dir = FreshDir("load_clean");
  WriteText(fs::path(dir) / "all.csv", IbtracsCsv(IbtracsRows()));
  WriteText(fs::path(dir) / "oni.txt", OniTable());
  const std::string out = dir + "/data";
  // Both commands write into the same directory, so this also shows that the second leaves the
  // track files of the first in place.
  ASSERT_EQ(Convert({"ibtracs", dir + "/all.csv", "--out", out}).status, 0);
  ASSERT_EQ(Convert({"oni", dir + "/oni.txt", "--out", out}).status, 0);
  RunResult q = RunProgram(kQuery, {"--data", out, "--json", "--dump-cyclones"});
  ASSERT_EQ(q.status, 0) << q.err;
  // With the last argument false a parse error gives a discarded value in place of an exception,
  // and the next line turns that into an ordinary test failure.
  json report = json::parse(q.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded());
  // The directory holds tracks and El Nino years but no other data, so complaints about unreadable
  // files are expected. Each log line must be of that kind and must not name a converted file; any
  // other message fails the test.
  for (const json& line : report["log"]) {
    const std::string text = line.get<std::string>();
    EXPECT_NE(text.find("failed to read file"), std::string::npos) << text;
    for (const char* ours : kBasinFiles) EXPECT_EQ(text.find(ours), std::string::npos) << text;
    EXPECT_EQ(text.find("elnino"), std::string::npos) << text;
  }
  // The same six Atlantic points the converter reports, here counted by another program after
  // loading.
  EXPECT_EQ(report["load"]["Cyclones"]["Atlantic"]["points"], 6);
  EXPECT_EQ(report["load"]["ElNinoYears"], 3);
}

// --- bad input ---------------------------------------------------------------

struct BadInput {
  const char* command;
  std::string text;
  // Counted from 1 over the whole file, header lines included, and expected in the message as
  // "file:line: ".
  long line;
  const char* message;
};

// With no rows this is just the header and units lines, the valid beginning that the bad IBTrACS
// cases build upon.
std::string IbtracsHeader() { return IbtracsCsv({}); }
std::string IbtracsRowText(Row row) {
  std::string csv = IbtracsCsv({row});
  // A one-row file begins with exactly the header text, so cutting off that length leaves the data
  // line with its newline. Such lines can then be put together in any order.
  return csv.substr(IbtracsHeader().size());
}
// A row the converter accepts. Each bad case changes one thing in a copy of it, so that the
// expected complaint can't come from something else.
Row GoodRow() { return Point("2000001N10100", "WP", "2000-01-01 00:00:00", "10.0", "100.0"); }

std::vector<BadInput> BadInputs() {
  std::string shortRow = IbtracsRowText(GoodRow());
  // The last column is blank, so cutting from the last comma removes that field and the newline
  // after it, leaving 28 fields on a final line without an end.
  shortRow.erase(shortRow.rfind(','));  // one field fewer
  Row badDate = GoodRow();
  // Well formed but not in the calendar, so matching the pattern of digits isn't enough; the next
  // case has a real day in the wrong layout.
  badDate["ISO_TIME"] = "2000-02-30 00:00:00";
  Row unparsable = GoodRow();
  unparsable["ISO_TIME"] = "01/01/2000 00:00";
  Row north = GoodRow();
  north["LAT"] = "90.5";
  Row other = GoodRow();
  other["SID"] = "2000002N10100";
  const std::string hurdatHeader = "AL012000,  ALBERTO,  2,\n";
  const std::string hurdatRow = "20000801, 0000,  , TS, 10.0N,  20.0W,  40, 1000,\n";
  return {
      {"ibtracs", "SID,BASIN,ISO_TIME\n , , \n", 1, "no column NATURE, LAT, LON"},
      {"ibtracs", "", 1, "empty file"},
      {"ibtracs", IbtracsHeader() + shortRow, 3, "row has 28 fields, the header 29"},
      {"ibtracs", IbtracsHeader() + IbtracsRowText(badDate), 3, "is not a date"},
      {"ibtracs", IbtracsHeader() + IbtracsRowText(unparsable), 3, "is not a date"},
      {"ibtracs", IbtracsHeader() + IbtracsRowText(north), 3, "latitude beyond 90 degrees"},
      {"ibtracs",
       IbtracsHeader() + IbtracsRowText(GoodRow()) + IbtracsRowText(other) +
           IbtracsRowText(GoodRow()),
       5, "rows of storm 2000001N10100 are not together"},
      {"ibtracs",
       IbtracsHeader().substr(0, IbtracsHeader().find('\n') + 1) + IbtracsRowText(GoodRow()), 2,
       "holds data, not units"},
      {"hurdat2", hurdatRow, 1, "not a HURDAT2 file"},
      {"hurdat2", "AL012000,  ALBERTO,  3,\n" + hurdatRow + hurdatRow + hurdatHeader, 4,
       "declares 3 entries but has 2"},
      {"hurdat2", "AL012000,  ALBERTO,  1,\n" + hurdatRow + hurdatRow, 3, "more data lines follow"},
      {"hurdat2", hurdatHeader + hurdatRow, 2, "the file ends early"},
      {"hurdat2", hurdatHeader + "20000231, 0000,  , TS, 10.0N,  20.0W,  40, 1000,\n", 2,
       "is not a date"},
      {"hurdat2", hurdatHeader + "20000801, 0000,  , TS, 91.0N,  20.0W,  40, 1000,\n", 2,
       "latitude beyond 90 degrees"},
      {"hurdat2", hurdatHeader + "20000801, 0000,  , TS, 10.0N,  20.0W,\n", 2,
       "data line has 6 fields"},
      {"hurdat2", "XX012000,  ALBERTO,  1,\n" + hurdatRow, 1, "names no known basin"},
      {"oni", "YEAR ANOM\n1950 1.0\n", 1, "not a CPC ONI table"},
      {"oni", " SEAS  YR   TOTAL   ANOM\n  XYZ 1950  24.72  -1.53\n", 2, "season \"XYZ\""},
      {"oni", " SEAS  YR   TOTAL   ANOM\n  DJF 1950  24.72\n", 2, "row has 3 fields"},
      {"oni", " SEAS  YR   TOTAL   ANOM\n  DJF 19x0  24.72  -1.53\n", 2, "is not a year"},
      {"psl-table", "1950\n", 1, "not a PSL table"},
      {"psl-table", " 1950 1950\n 1950 1 2 3 4 5 6 7 8 9 10 11\n -99.99\n", 2, "row has 12 fields"},
      {"psl-table",
       " 1950 1951\n 1950 1 2 3 4 5 6 7 8 9 10 11 12\n 1952 1 2 3 4 5 6 7 8 9 10 11 12\n", 3,
       "expected the row of 1951"},
      {"psl-table", " 1950 1950\n 1950 1 2 3 4 5 6 7 8 9 10 11 12\n", 2,
       "the missing value is not given"},
      {"psl-table", " 1950 1950\n 1950 1 2 3 4 5 6 7 8 9 10 11 x\n -99.99\n", 2,
       "value \"x\" is not a number"},
  };
}

TEST(ConvertBadInput, StopsNamingFileAndLineAndChangesNothing) {
  const std::string dir = FreshDir("bad");
  const std::string out = dir + "/data";
  fs::create_directories(out);
  // The earlier files have names the commands would write, including cyclone-wpa, where the good
  // row's storm would go. A converter that wrote output before it had checked all its input would
  // change one of them.
  for (const char* name : {"cyclone-atl", "cyclone-wpa", "elnino_years.txt"})
    WriteText(fs::path(out) / name, std::string("earlier ") + name);
  const auto before = DirectoryContents(out);
  int n = 0;
  for (const BadInput& bad : BadInputs()) {
    // Each case gets its own input file, kept outside the output directory so that it doesn't
    // appear in the snapshots.
    const std::string input = dir + "/input" + std::to_string(++n) + ".txt";
    WriteText(input, bad.text);
    SCOPED_TRACE(std::string(bad.command) + " case " + std::to_string(n) + ": " + bad.message);
    RunResult r = Convert({bad.command, input, "--out", out});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The full path, line and colon are searched for as one string, so a right message at the
    // wrong line still fails. The line's closing colon keeps 3 from matching 30.
    const std::string where = input + ":" + std::to_string(bad.line) + ": ";
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(bad.message), std::string::npos) << r.err;
    EXPECT_EQ(DirectoryContents(out), before);
  }
}

TEST(ConvertBadInput, LaterBadFileKeepsEarlierOutputOut) {
  // The first file is good and would replace cyclone-atl; the second is not,
  // so neither is written.
  const std::string dir = FreshDir("bad_second");
  WriteText(fs::path(dir) / "good.csv", IbtracsCsv(IbtracsRows()));
  Row north = GoodRow();
  // Below -90, so the lower bound of the latitude check is covered too; the table of bad inputs
  // goes beyond the upper one.
  north["LAT"] = "-95";
  WriteText(fs::path(dir) / "bad.csv", IbtracsCsv({north}));
  const std::string out = dir + "/data";
  fs::create_directories(out);
  WriteText(fs::path(out) / "cyclone-atl", "earlier");
  RunResult r = Convert({"ibtracs", dir + "/good.csv", dir + "/bad.csv", "--out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir + "/bad.csv:3: latitude beyond 90 degrees"), std::string::npos) << r.err;
  // The snapshot must hold the old Atlantic file and nothing else, so the other basins of the good
  // file must not have appeared either. The outer parentheses keep the commas of the braces from
  // splitting the macro's arguments.
  EXPECT_EQ(DirectoryContents(out),
            (std::map<std::string, std::string>{{"cyclone-atl", "earlier"}}));
}

TEST(ConvertBadInput, BadArgumentsExitWithUsageStatus) {
  const std::string dir = FreshDir("usage");
  const std::string input = dir + "/oni.txt";
  WriteText(input, OniTable());
  // An ordinary file standing where the output directory should be, and in another case where its
  // parent should be; neither can be used as a directory.
  WriteText(dir + "/plain-file", "x");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // These faults lie in the command line or the paths, and are expected to end with status 2,
  // where bad file contents end with 1. The input itself is a valid table, which leaves the
  // arguments as the thing to complain about in the cases that use it.
  const Case cases[] = {
      {{"ibtracs", dir + "/absent.csv", "--out", dir + "/o"}, "cannot read"},
      {{"hurdat2", dir, "--out", dir + "/o"}, "not a file"},
      {{"oni", input}, "--out DIR is required"},
      {{"oni", input, input, "--out", dir + "/o"}, "exactly one input"},
      {{"psl-table", "--out", dir + "/o"}, "exactly one input"},
      {{"ibtracs", "--out", dir + "/o"}, "no input file"},
      {{"ibtracs", input, "--out", dir + "/o", "--fast"}, "unknown option --fast"},
      {{"oni", input, "--out", dir + "/plain-file"}, "output"},
      {{"oni", input, "--out", dir + "/plain-file/sub"}, "cannot create output directory"},
      {{"tracks", input, "--out", dir + "/o"}, "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + ": " + c.message);
    RunResult r = Convert(c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Checked once after all cases, as most of them name this directory: a refused command must not
  // create its output directory, even when --out itself was valid.
  EXPECT_FALSE(fs::exists(dir + "/o"));
}

TEST(ConvertHelp, NamesPublisherProductAndOutput) {
  RunResult all = Convert({"--help"});
  ASSERT_EQ(all.status, 0);
  struct Case {
    const char* command;
    const char* publisher;
    const char* writes;
  };
  const Case cases[] = {
      {"ibtracs", "National Centers for Environmental Information", "cyclone-she"},
      {"hurdat2", "National Hurricane Center", "cyclone-epa"},
      {"oni", "Climate Prediction Center", "elnino_years.txt"},
      {"psl-table", "Physical Sciences Laboratory", "elnino_years.txt"},
  };
  for (const Case& c : cases) {
    // The two blanks before and one after look for the command as an entry of the list, so that a
    // short name such as oni can't be matched inside another word.
    EXPECT_NE(all.out.find(std::string("  ") + c.command + " "), std::string::npos) << c.command;
    // Help for a single command must work without the input and --out it would otherwise require,
    // and must end with status 0.
    RunResult r = Convert({c.command, "--help"});
    EXPECT_EQ(r.status, 0) << c.command;
    EXPECT_NE(r.out.find(c.publisher), std::string::npos) << c.command;
    EXPECT_NE(r.out.find(c.writes), std::string::npos) << c.command;
  }
}

}  // namespace

}  // namespace zonalis
