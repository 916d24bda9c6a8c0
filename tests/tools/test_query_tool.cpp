// The two command-line tools, run as built: zonalis-sample-data writes a
// data set, zonalis-query loads folders of good, missing and damaged files
// and must report each quantity's state and the values the real look-up
// gives.
#include <gtest/gtest.h>

#include "support/program_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "query/lookup.h"

namespace zonalis {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// ZONALIS_BINARY_DIR has to be a macro that expands to a string literal, because the path is
// formed by joining adjacent literals. The tests start the built programs from there, so both
// tools must be built before this test runs.
const std::string kQuery = ZONALIS_BINARY_DIR "/tools/zonalis-query";
const std::string kSampleData = ZONALIS_BINARY_DIR "/tools/zonalis-sample-data";

// Keys of the quantities whose entry under "load" is a single state word such as "present",
// "missing", "truncated" or "corrupt". Wind and Current are left out because they report a list of
// loaded months instead.
const char* const kGrids[] = {
    "SeaLevelPressure", "SeaSurfaceTemperature", "AirTemperature", "CloudCover",
    "Precipitation",    "RelativeHumidity",      "Depth"};
// Keys under "load" / "Cyclones" and in the cyclone dump. The spelling matters beyond the look-up:
// the cyclone dump test takes a name beginning with "South" to mean a basin below the equator.
const char* const kBasins[] = {"EastPacific", "WestPacific", "SouthPacific",
                               "Atlantic",    "NorthIndian", "SouthIndian"};

// Runs the query tool on `dir` with --json, appends `extra` to the arguments and returns the
// parsed output. The checks inside are EXPECTs, since a fatal ASSERT cannot be used in a function
// that returns a value; after a failure the caller therefore goes on with whatever was parsed. Use
// RunProgram directly where stderr or a non-zero exit status is part of the test.
json QueryJson(const std::string& dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--data", dir, "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  RunResult r = RunProgram(kQuery, args);
  EXPECT_EQ(r.status, 0) << r.err;
  // The last argument turns exceptions off, so malformed output gives a discarded value that the
  // next check reports together with the start of the text.
  json parsed = json::parse(r.out, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << r.out.substr(0, 400);
  return parsed;
}

// Gives the folder that holds everything this process writes, creating it if needed. The process
// id in its name keeps test programs running at the same time out of each other's files.
std::string ScratchRoot() {
  // An environment variable that is set but empty counts as unset, and the system's temporary
  // folder is used instead.
  const char* base = std::getenv("ZONALIS_TEST_TMP");
  fs::path root = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                  ("query_tool_" + std::to_string(getpid()));
  fs::create_directories(root);
  return root.string();
}

// Gives an empty folder of that name under the scratch root, deleting what an earlier call left
// there. Each test needs a name of its own; reusing "sample" would wipe the data set that the
// whole suite shares.
std::string FreshDir(const std::string& name) {
  fs::path dir = fs::path(ScratchRoot()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Callers that
// compare two files should first check that the content is not empty, or two missing files would
// count as equal.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing file. Empty `bytes` still create a file of length zero, which the
// damaged-files test relies on to get a depth file that exists but holds nothing.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives the unpacked content, or an empty string when the file cannot be opened. gzread returns 0
// at the end and a negative number on an error, and the loop stops on both, so a broken stream
// yields what was unpacked before the error.
std::string Gunzip(const fs::path& path) {
  std::string out;
  gzFile f = gzopen(path.string().c_str(), "rb");
  if (!f) return out;
  char buffer[65536];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  gzclose(f);
  return out;
}

// Compares whole lines, not parts of them, so the expected text must hold the full path and the
// exact wording of the message.
bool HasLine(const json& log, const std::string& line) {
  for (const json& l : log)
    if (l.get<std::string>() == line) return true;
  return false;
}

// The whitespace-separated fields of the first line of a table whose first
// field is `first`; empty when there is none.
std::vector<std::string> TableRow(const std::string& text, const std::string& first) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    std::string word;
    while (words >> word) fields.push_back(word);
    // A blank line gives no fields, so the size has to be checked before fields[0] is read.
    if (!fields.empty() && fields[0] == first) return fields;
  }
  return {};
}

// True when strtod consumes the whole text. "12.5" passes; "12," stops at the comma and "N/A" at
// its first letter. The empty string needs its own check, because there the end pointer already
// stands on the terminating zero.
bool IsNumber(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

// "YYYY-MM-DDTHH:00:00"
bool IsTrackTime(const std::string& t) {
  // The length is settled first, so the fixed positions used below are within the string.
  if (t.size() != 19) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    // Builds the expected pattern position by position, with '9' standing for any digit. In
    // "2021-07-31T18:00:00" the dashes are at 4 and 7, the T at 10 and the colons at 13 and 16.
    // Digits are checked as digits, not as valid months, days or hours.
    char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '9';
    if (want == '9' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != want) return false;
  }
  return t.compare(14, 5, "00:00") == 0;
}

// Every file the loading sequence reads.
std::vector<std::string> DataFileNames() {
  // Gives 37 plain names: 12 wind, 12 current, 7 grids and 6 cyclone files, without the ".gz" some
  // tests add. elnino_years.txt is not among them, because its failure is logged with other words
  // and it is never packed, so tests add it by hand.
  std::vector<std::string> names;
  char name[16];
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(name, sizeof name, "wind%02d", m);
    names.push_back(name);
  }
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(name, sizeof name, "current%02d", m);
    names.push_back(name);
  }
  for (const char* n : {"sealevelpressure", "seasurfacetemperature", "airtemperature", "cloud",
                        "precipitation", "relativehumidity", "seadepth", "cyclone-epa",
                        "cyclone-wpa", "cyclone-spa", "cyclone-atl", "cyclone-nio", "cyclone-she"})
    names.push_back(n);
  return names;
}

// Generates one sample data set for the suite and shares it between the tests, which saves writing
// it again for each. Tests must treat Sample() as read-only and copy files from it into a FreshDir
// before damaging them.
class QueryToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_sample = new std::string(FreshDir("sample"));
    // The umlaut test writes its own set with this same seed and expects identical values, so the
    // two seeds have to change together.
    RunResult r = RunProgram(kSampleData, {*s_sample, "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // Removes the scratch folders of all tests at once. The error_code form keeps a failed removal
    // from throwing out of the teardown.
    fs::remove_all(ScratchRoot(), ignored);
    delete s_sample;
    s_sample = nullptr;
  }
  static const std::string& Sample() { return *s_sample; }

 private:
  static std::string* s_sample;
};
std::string* QueryToolTest::s_sample = nullptr;

TEST_F(QueryToolTest, SampleSetLoadsEveryQuantity) {
  json report = QueryJson(Sample());
  const json& load = report["load"];
  // Index 12 is the whole-year record that follows the months 0 to 11, hence 13 entries.
  std::vector<int> all(13);
  for (int m = 0; m < 13; ++m) all[m] = m;
  EXPECT_EQ(load["Wind"].get<std::vector<int>>(), all);
  EXPECT_EQ(load["Current"].get<std::vector<int>>(), all);
  for (const char* grid : kGrids) EXPECT_EQ(load[grid], "present") << grid;
  for (const char* basin : kBasins) {
    ASSERT_TRUE(load["Cyclones"][basin].is_object()) << basin;
    int storms = load["Cyclones"][basin]["storms"];
    int points = load["Cyclones"][basin]["points"];
    EXPECT_GE(storms, 100) << basin;
    EXPECT_GT(points, 5 * storms) << basin;
  }
  // One row for each year from 1950 to 2023, both included: 2023 - 1950 + 1 = 74.
  EXPECT_EQ(load["ElNinoYears"], 74);
  EXPECT_TRUE(report["log"].empty()) << report["log"].dump();
  EXPECT_FALSE(report.contains("points"));

  // The table for people says the same.
  RunResult table = RunProgram(kQuery, {"--data", Sample()});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(TableRow(table.out, "Wind"), (std::vector<std::string>{"Wind", "months", "0-11,", "12",
                                                                   "(12", "=", "whole", "year)"}));
  EXPECT_EQ(TableRow(table.out, "Depth"), (std::vector<std::string>{"Depth", "present"}));
  std::vector<std::string> atlantic = TableRow(table.out, "Atlantic");
  ASSERT_EQ(atlantic.size(), 3u);
  EXPECT_EQ(atlantic[1],
            std::to_string(report["load"]["Cyclones"]["Atlantic"]["storms"].get<int>()));
  RunResult values = RunProgram(kQuery, {"--data", Sample(), "--month", "6", "10,-30"});
  EXPECT_EQ(values.status, 0);
  EXPECT_NE(values.out.find("Month 6 (July)"), std::string::npos);
  ASSERT_NE(values.out.find("Position 10, -30"), std::string::npos);
  // Cuts away everything before the position, so that rows of the load table, which also begin
  // with "Wind" or "Current", cannot be taken for values.
  std::string block = values.out.substr(values.out.find("Position 10, -30"));
  // One value a line, each with its unit; the wind's direction as a sailor
  // reads it, where it comes from.
  json point = QueryJson(Sample(), {"--month", "6", "10,-30"})["points"][0];
  // Label and unit are split into words because the table is compared word by word, whatever its
  // column widths. `expected` is converted from JSON as the array is built, and a null there would
  // throw, so the position must be one where all these quantities have a value.
  struct Row {
    std::vector<std::string> label;
    std::vector<std::string> unit;
    double expected;
  } rows[] = {
      {{"Wind", "speed"}, {"knots"}, point["Wind"]["Magnitude"]},
      {{"Wind", "from"}, {"degrees"}, point["Wind"]["ReverseDirection"]},
      {{"Wind", "towards"}, {"degrees"}, point["Wind"]["Direction"]},
      {{"Current", "speed"}, {"knots"}, point["Current"]["Magnitude"]},
      {{"Current", "towards"}, {"degrees"}, point["Current"]["Direction"]},
      {{"Sea", "level", "pressure"}, {"millibars"}, point["SeaLevelPressure"]["Magnitude"]},
      {{"Sea", "surface", "temperature"},
       {"degrees", "Celsius"},
       point["SeaSurfaceTemperature"]["Magnitude"]},
      {{"Cloud", "cover"}, {"percent"}, point["CloudCover"]["Magnitude"]},
      {{"Sea", "depth"}, {"metres"}, point["Depth"]["Magnitude"]},
      {{"Wind", "gales", "(nearest", "cell)"}, {"percent"}, point["Wind"]["Gale"]},
      {{"Wind", "calms", "(nearest", "cell)"}, {"percent"}, point["Wind"]["Calm"]},
  };
  for (const Row& row : rows) {
    std::string label;
    for (const std::string& w : row.label) label += w + " ";
    std::vector<std::string> fields;
    // Looks for the first line that starts with the label's words and has a number right after
    // them. The size test comes first because both the comparison and the index that follow need
    // at least one word more than the label.
    for (std::istringstream lines(block); fields.empty();) {
      std::string line;
      if (!std::getline(lines, line)) break;
      std::istringstream words(line);
      std::vector<std::string> f;
      for (std::string w; words >> w;) f.push_back(w);
      if (f.size() > row.label.size() &&
          std::equal(row.label.begin(), row.label.end(), f.begin()) &&
          IsNumber(f[row.label.size()]))
        fields = f;
    }
    // The line must hold the label, one number and the unit and nothing else. For "Sea surface
    // temperature" in "degrees Celsius" that makes 3 + 1 + 2 = 6 words.
    ASSERT_EQ(fields.size(), row.label.size() + 1 + row.unit.size()) << label << "\n" << block;
    // The tolerance is relative for large values and absolute for small ones: a pressure near 1000
    // may differ by 0.01, a value below 1 by 0.00001. This leaves room for the table to print
    // fewer digits than the JSON.
    EXPECT_NEAR(std::stod(fields[row.label.size()]), row.expected,
                1e-5 * std::max(1.0, std::fabs(row.expected)))
        << label;
    EXPECT_TRUE(std::equal(row.unit.begin(), row.unit.end(),
                           fields.begin() + static_cast<long>(row.label.size()) + 1))
        << label << "\n"
        << block;
  }
}

TEST_F(QueryToolTest, JsonNamesTheBaseUnitOfEveryQuantity) {
  const json units = QueryJson(Sample())["units"];
  const json expected = {{"Wind", "knots"},
                         {"Current", "knots"},
                         {"SeaLevelPressure", "millibars"},
                         {"SeaSurfaceTemperature", "degrees Celsius"},
                         {"AirTemperature", "degrees Celsius"},
                         {"CloudCover", "percent"},
                         {"Precipitation", "mm/day"},
                         {"RelativeHumidity", "percent"},
                         {"Depth", "metres"},
                         {"Direction", "degrees"},
                         {"ReverseDirection", "degrees"}};
  // Comparing the whole object also catches a unit that was added or dropped, not just one that
  // changed.
  EXPECT_EQ(units, expected);
}

TEST_F(QueryToolTest, MonthsByNameAndLatitudesWithinTheGlobe) {
  // Indices count from 0 for January, and 12 stands for the whole year. Names work in full or as
  // three letters in any case, and plain numbers are taken as indices.
  const std::pair<std::string, int> months[] = {
      {"July", 6}, {"jul", 6}, {"JULY", 6},      {"All", 12}, {"all", 12},
      {"Dec", 11}, {"may", 4}, {"September", 8}, {"0", 0},    {"12", 12},
  };
  for (const auto& [text, index] : months) {
    json report = QueryJson(Sample(), {"--month", text, "10,-30"});
    EXPECT_EQ(report["month"], index) << text;
  }
  RunResult table = RunProgram(kQuery, {"--data", Sample(), "--month", "jul", "10,-30"});
  EXPECT_NE(table.out.find("Month 6 (July)"), std::string::npos);
  // "Ju" could be June or July, "Julyy" goes on past a name, and 13 is one above the whole-year
  // index. No position is given here, so the month has to be checked even when no value depends on
  // it.
  for (const char* bad : {"Ju", "Julyy", "Smarch", "June July", "13"}) {
    RunResult r = RunProgram(kQuery, {"--data", Sample(), "--month", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("month name"), std::string::npos) << r.err;
  }
  // "1e3,0" is a well-formed number, 1000, so it must fail on its range and not on its spelling.
  // Nothing may reach stdout, so a caller reading JSON never sees half a report.
  for (const char* position : {"90.5,0", "-91,10", "1e3,0"}) {
    RunResult r = RunProgram(kQuery, {"--data", Sample(), "--json", position});
    EXPECT_EQ(r.status, 2) << position;
    EXPECT_TRUE(r.out.empty()) << position;
    EXPECT_NE(r.err.find(position), std::string::npos) << r.err;
  }
  // The limits themselves are valid latitudes.
  json poles = QueryJson(Sample(), {"90,0", "-90,0"});
  EXPECT_EQ(poles["points"].size(), 2u);
}

TEST_F(QueryToolTest, DataRootOfTheViewerIsFollowedAndAFolderWithoutDataSaysSo) {
  // The layout a host's shared data location has.
  const fs::path root = FreshDir("viewer-root");
  fs::create_directories(root / "plugins" / "zonalis");
  fs::copy(Sample(), root / "plugins" / "zonalis" / "data", fs::copy_options::recursive);
  json fromRoot = QueryJson(root.string(), {"--month", "6", "10,-30"});
  json direct = QueryJson(Sample(), {"--month", "6", "10,-30"});
  // The tool reports the folder it really read, with a trailing slash, not the one it was given.
  EXPECT_EQ(fromRoot["directory"], (root / "plugins/zonalis/data/").string());
  EXPECT_EQ(fromRoot["load"], direct["load"]);
  EXPECT_EQ(fromRoot["points"], direct["points"]);
  RunResult quiet = RunProgram(kQuery, {"--data", root.string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;

  const std::string empty = FreshDir("nothing-here");
  // Calls the program directly because the message goes to stderr, which QueryJson does not hand
  // back. A readable folder without data is no error: the status is 0 and stdout still carries a
  // complete JSON report.
  RunResult r = RunProgram(kQuery, {"--data", empty, "--json"});
  EXPECT_EQ(r.status, 0) << "the folder could be read";
  EXPECT_NE(r.err.find("none of the data files"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(empty), std::string::npos) << r.err;
  EXPECT_FALSE(json::parse(r.out, nullptr, false).is_discarded());
}

TEST_F(QueryToolTest, EmptyFolderReportsEverythingMissing) {
  std::string dir = FreshDir("empty");
  json report = QueryJson(dir);
  const json& load = report["load"];
  EXPECT_TRUE(load["Wind"].empty());
  EXPECT_TRUE(load["Current"].empty());
  for (const char* grid : kGrids) EXPECT_EQ(load[grid], "missing") << grid;
  for (const char* basin : kBasins) EXPECT_EQ(load["Cyclones"][basin], "missing") << basin;
  EXPECT_EQ(load["ElNinoYears"], "missing");
  const json& log = report["log"];
  for (const std::string& name : DataFileNames())
    EXPECT_TRUE(HasLine(log, "zonalis_pi: failed to read file: " + dir + "/" + name)) << name;
  EXPECT_TRUE(HasLine(log, "zonalis_pi: failed to open file: " + dir + "/elnino_years.txt"));
  // One line for each of the 37 data files and one for elnino_years.txt, 38 in total. The exact
  // count shows that nothing else is logged and no file is reported twice.
  EXPECT_EQ(log.size(), DataFileNames().size() + 1);
}

TEST_F(QueryToolTest, DamagedFilesAreMissingOrTruncatedWithTheirLogLines) {
  std::string dir = FreshDir("damaged");
  fs::path d(dir);
  std::string wind01 = ReadAll(fs::path(Sample()) / "wind01");
  std::string big = wind01;
  // The row count is stored low byte first: 2881 is 0x0B41, so 0x41 goes into byte 0 and 0x0B into
  // byte 1. The rest of the file stays intact, so the count alone must cause the rejection.
  big[0] = static_cast<char>(2881 & 0xFF);  // rows above the bound
  big[1] = static_cast<char>(2881 >> 8);
  WriteBytes(d / "wind01", big);
  WriteBytes(d / "wind02", wind01.substr(0, wind01.size() / 2));  // cells cut off
  std::string current = ReadAll(fs::path(Sample()) / "current01");
  WriteBytes(d / "current01", current.substr(0, 3));  // short header
  WriteBytes(d / "current02", current.substr(0, current.size() - 1));
  std::string precipitation = ReadAll(fs::path(Sample()) / "precipitation");
  WriteBytes(d / "precipitation", precipitation.substr(0, 124415));
  // The file exists, so its state must be "truncated" and not "missing".
  WriteBytes(d / "seadepth", "");
  // A ".gz" name over bytes that are no gzip stream at all.
  WriteBytes(d / "sealevelpressure.gz", std::string("\x1f\x8b\x08\x00garbage", 12));
  // The storm has begun but has no track point. The report still counts it, which gives 1 storm
  // with 0 points below.
  WriteBytes(d / "cyclone-atl", std::string("\xbc\x07*\x41", 4));  // a storm cut off
  // The header and the blank line must not count as years. The row for 1998 has one good value and
  // one that is no number: the year is kept, with 2.2 first and null second.
  WriteBytes(d / "elnino_years.txt", "header\n\n1998 2.2 x\n");

  json report = QueryJson(dir);
  const json& load = report["load"];
  const json& log = report["log"];
  // A damaged wind or current month is dropped as a whole and just leaves the list of months; the
  // log line is what tells it from a missing file. The single grids have a "truncated" state for
  // this instead.
  EXPECT_TRUE(load["Wind"].empty());
  EXPECT_TRUE(load["Current"].empty());
  EXPECT_EQ(load["Precipitation"], "truncated");
  EXPECT_EQ(load["Depth"], "truncated");
  EXPECT_EQ(load["SeaLevelPressure"], "truncated");
  EXPECT_EQ(load["SeaSurfaceTemperature"], "missing");
  EXPECT_EQ(load["Cyclones"]["Atlantic"]["storms"], 1);
  EXPECT_EQ(load["Cyclones"]["Atlantic"]["points"], 0);
  EXPECT_EQ(load["Cyclones"]["EastPacific"], "missing");
  EXPECT_EQ(load["ElNinoYears"], 1);
  EXPECT_TRUE(HasLine(log, "zonalis_pi: wind data file corrupt: " + dir + "/wind01"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: wind data file corrupt: " + dir + "/wind02"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: current data file corrupt: " + dir + "/current01"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: current data file corrupt: " + dir + "/current02"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: precip file truncated"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: seadepth file truncated"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: slp file truncated"));
  EXPECT_TRUE(HasLine(log, "zonalis_pi: failed to read file: " + dir + "/cloud"));

  json dump = QueryJson(dir, {"--dump-elnino"});
  ASSERT_TRUE(dump["elnino"].contains("1998"));
  EXPECT_EQ(dump["elnino"]["1998"][0], 2.2);
  EXPECT_TRUE(dump["elnino"]["1998"][1].is_null());
}

TEST_F(QueryToolTest, GzipFilesThatFailTheirCheckAreReportedCorrupt) {
  std::string dir = FreshDir("checksum");
  fs::path d(dir);
  // The cloud grid followed by bytes it does not need, its checksum broken.
  std::string cloud = ReadAll(fs::path(Sample()) / "cloud") + std::string(500, 'z');
  // Packed under a name the loader does not look for, then read back and removed, so that the
  // folder ends up with the altered cloud.gz and an intact depth file.
  const fs::path packed = d / "packed.gz";
  gzFile out = gzopen(packed.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, cloud.data(), static_cast<unsigned>(cloud.size())),
            static_cast<int>(cloud.size()));
  // Closing writes the rest of the stream and its trailer, so the file may be read back only after
  // this.
  ASSERT_EQ(gzclose(out), Z_OK);
  std::string gz = ReadAll(packed);
  fs::remove(packed);
  // A gzip stream ends with a four-byte CRC followed by a four-byte length. The sixth byte from
  // the end lies in the CRC, so flipping one bit leaves data and length right and the checksum
  // wrong. Because of the 500 extra bytes, a reader that stops once the grid is full would not get
  // as far as the checksum.
  gz[gz.size() - 6] ^= 0x40;
  WriteBytes(d / "cloud.gz", gz);
  WriteBytes(d / "seadepth", ReadAll(fs::path(Sample()) / "seadepth"));

  json report = QueryJson(dir);
  EXPECT_EQ(report["load"]["CloudCover"], "corrupt");
  // The intact neighbour must still load: one corrupt file does not end the loading.
  EXPECT_EQ(report["load"]["Depth"], "present");
  EXPECT_TRUE(HasLine(report["log"], "zonalis_pi: grid data file corrupt: " + dir + "/cloud"));
  // No position was asked for. On this non-const object operator[] adds a null for an absent key,
  // and null counts as empty, so the check holds with or without the key.
  EXPECT_TRUE(report["points"].empty());
}

TEST_F(QueryToolTest, ArbitraryBytesInEveryFileDoNotStopTheLoading) {
  std::string dir = FreshDir("noise");
  // A fixed start value makes the noise the same on each run, so a failure can be repeated.
  unsigned state = 12345;
  // The lengths are dealt out in turn: wind01 is empty, wind02 gets one byte, and with wind09 the
  // list starts again.
  size_t lengths[] = {0, 1, 5, 6, 7, 64, 4096, 200000};
  size_t i = 0;
  for (const std::string& name : DataFileNames()) {
    std::string bytes(lengths[i++ % (sizeof lengths / sizeof lengths[0])], '\0');
    for (char& c : bytes) {
      // Unsigned arithmetic wraps around by definition, which this generator depends on. The byte
      // is taken from bit 16 upwards because the lowest bits of such a generator repeat after a
      // few steps.
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 16);
    }
    WriteBytes(fs::path(dir) / name, bytes);
  }
  WriteBytes(fs::path(dir) / "elnino_years.txt", std::string(300, 'x') + "\n1999\t1 2\n");
  // QueryJson already checks for exit status 0 and readable JSON. The states of the quantities are
  // left open, since noise may happen to look like valid data.
  json report = QueryJson(dir, {"--dump-cyclones", "10,-30"});
  EXPECT_TRUE(report["load"].is_object());
  EXPECT_EQ(report["points"].size(), 1u);
}

// Both tools take folder names as the file system holds them, whatever the
// locale: here one with umlauts, in the "C" locale that cannot spell them.
TEST_F(QueryToolTest, FolderNamedWithUmlautsWorksInTheCLocale) {
  // Not made with FreshDir, because the folder must not exist yet: the sample-data tool has to
  // create it under this name itself.
  const std::string dir = ScratchRoot() + "/dätä";
  fs::remove_all(dir);
  // Going through env sets the locale for the child process alone and leaves that of the test
  // program as it is.
  RunResult written = RunProgram("env", {"LC_ALL=C", kSampleData, dir, "--seed", "3", "--gzip"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(fs::exists(fs::path(dir) / "seadepth.gz"));
  RunResult r = RunProgram("env", {"LC_ALL=C", kQuery, "--data", dir, "--json", "10,-30"});
  ASSERT_EQ(r.status, 0) << r.err;
  json report = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << r.out.substr(0, 400);
  for (const char* grid : kGrids) EXPECT_EQ(report["load"][grid], "present") << grid;
  for (const char* basin : kBasins) EXPECT_TRUE(report["load"]["Cyclones"][basin].is_object());
  EXPECT_EQ(report["load"]["ElNinoYears"], 74);
  EXPECT_TRUE(report["log"].empty()) << report["log"].dump();
  // The same seed must give the same values, so neither the packing nor the locale may change a
  // single number.
  EXPECT_EQ(report["points"][0], QueryJson(Sample(), {"10,-30"})["points"][0]);

  RunResult table = RunProgram("env", {"LC_ALL=C", kQuery, "--data", dir});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("Data directory " + dir + "/"), std::string::npos) << table.out;
}

TEST_F(QueryToolTest, FolderThatDoesNotExistExitsWithTwo) {
  std::string dir = ScratchRoot() + "/no such folder";
  RunResult r = RunProgram(kQuery, {"--data", dir, "--json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir), std::string::npos) << r.err;

  // A path that exists but is a plain file gets a message of its own, with the same status.
  std::string file = Sample() + "/seadepth";
  r = RunProgram(kQuery, {"--data", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is not a directory"), std::string::npos) << r.err;
}

TEST_F(QueryToolTest, UsageMistakesExitWithTwo) {
  // The less obvious cases: 30 February has the right form but is no date, "2021-7-1" lacks the
  // two-digit fields, --month and --date exclude each other even when they agree, and "10,nan" is
  // refused although number parsers commonly accept "nan".
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--data"},
      {"--json", "10,20"},
      {"--data", Sample(), "--month", "13"},
      {"--data", Sample(), "--month", "-1"},
      {"--data", Sample(), "--month", "6x"},
      {"--data", Sample(), "--date", "2021-02-30"},
      {"--data", Sample(), "--date", "2021-7-1"},
      {"--data", Sample(), "--month", "1", "--date", "2021-01-01"},
      {"--data", Sample(), "10"},
      {"--data", Sample(), "10,20,30"},
      {"--data", Sample(), "10,nan"},
      {"--data", Sample(), "abc,1"},
      {"--data", Sample(), "--frobnicate"},
  };
  for (const auto& args : cases) {
    RunResult r = RunProgram(kQuery, args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.err.find("zonalis-query: "), std::string::npos) << shown;
  }
}

// The values must be the look-up's own, to the last bit.
TEST_F(QueryToolTest, ValuesAtPositionsAreTheLookupsOwn) {
  const std::vector<std::pair<double, double>> positions = {
      {10, -30}, {0, -140}, {60, -20}, {0, 20}, {-45.5, 100}, {80, 359.9}, {-89, 0.25}};
  std::vector<std::string> args = {"--month", "6"};
  for (auto [lat, lon] : positions) {
    char text[64];
    // Seventeen significant digits are enough to bring back the same double, so the tool and the
    // look-up below work on identical positions.
    std::snprintf(text, sizeof text, "%.17g,%.17g", lat, lon);
    args.push_back(text);
  }
  json report = QueryJson(Sample(), args);
  EXPECT_EQ(report["month"], 6);
  ASSERT_EQ(report["points"].size(), positions.size());

  auto store = std::make_unique<ZonalisDataStore>();
  // Silences wxWidgets logging until the end of the test, so loading the store here prints
  // nothing.
  wxLogNull quiet;
  store->LoadAll(wxString::FromUTF8(Sample() + "/"));
  // LookupValue takes no month; it follows this member. It must match the --month given to the
  // tool, and the wind record fetched by index below.
  store->m_selectedMonth = 6;
  // The position in this list is the quantity number passed to LookupValue, so the order must not
  // change.
  const char* names[] = {
      "Wind",           "Current",    "SeaLevelPressure", "SeaSurfaceTemperature",
      "AirTemperature", "CloudCover", "Precipitation",    "RelativeHumidity",
      "Depth"};
  // The order counts here too: each quantity is checked for the first `expectedKinds` entries.
  // Wind has all five, Current lacks the last one, and the grids have Magnitude alone.
  const std::pair<ValueKind, const char*> kinds[] = {
      {ValueKind::Magnitude, "Magnitude"},
      {ValueKind::U, "U"},
      {ValueKind::V, "V"},
      {ValueKind::Direction, "Direction"},
      {ValueKind::ReverseDirection, "ReverseDirection"}};
  for (size_t p = 0; p < positions.size(); ++p) {
    const json& point = report["points"][p];
    EXPECT_EQ(point["lat"].get<double>(), positions[p].first);
    EXPECT_EQ(point["lon"].get<double>(), positions[p].second);
    for (int type = 0; type < 9; ++type) {
      const json& values = point[names[type]];
      size_t expectedKinds = type == 0 ? 5 : type == 1 ? 4 : 1;
      // Wind adds the nearest cell's gale and calm percentages.
      EXPECT_EQ(values.size(), expectedKinds + (type == 0 ? 2 : 0)) << names[type];
      if (type == 0) {
        const WindRecord* record = store->m_windRecords[6].get();
        ASSERT_NE(record, nullptr);
        // CellAt is given the longitude through NormalizeDegrees, while LookupValue below takes it
        // as it was typed, be it -140 or 359.9.
        const std::optional<WindCell> cell =
            record->CellAt(positions[p].first, NormalizeDegrees(positions[p].second));
        // The no-data mark in the gale field stands for the whole pair, so calm is expected to be
        // null along with it.
        if (!cell || cell->galePercent == WIND_NO_DATA) {
          EXPECT_TRUE(values["Gale"].is_null()) << p;
          EXPECT_TRUE(values["Calm"].is_null()) << p;
        } else {
          EXPECT_EQ(values["Gale"].get<int>(), cell->galePercent) << p;
          EXPECT_EQ(values["Calm"].get<int>(), cell->calmPercent) << p;
        }
      }
      for (size_t k = 0; k < expectedKinds; ++k) {
        double expected =
            store->LookupValue(kinds[k].first, type, positions[p].first, positions[p].second);
        const json& got = values[kinds[k].second];
        // The look-up answers NaN where there is no value, and the report turns that into null, as
        // JSON has no NaN. NaN is also unequal to itself, so a plain comparison could not succeed
        // here.
        if (std::isnan(expected))
          EXPECT_TRUE(got.is_null()) << names[type] << " " << kinds[k].second << " at " << p;
        else
          EXPECT_EQ(got.get<double>(), expected)
              << names[type] << " " << kinds[k].second << " at " << p;
      }
    }
  }

  // A date picks its month; no month at all means January.
  json dated = QueryJson(Sample(), {"--date", "2021-07-31", "10,-30"});
  EXPECT_EQ(dated["month"], 6);
  // The 31st must give the same point as --month 6: the day has no influence, and no blending with
  // the next month takes place.
  EXPECT_EQ(dated["points"][0], report["points"][0]);
  json plain = QueryJson(Sample(), {"10,-30"});
  EXPECT_EQ(plain["month"], 0);
  // Switching the month is enough; the store already holds all months and is not loaded again.
  store->m_selectedMonth = 0;
  EXPECT_EQ(plain["points"][0]["SeaSurfaceTemperature"]["Magnitude"].get<double>(),
            store->LookupValue(ValueKind::Magnitude, 3, 10, -30));
}

// Depth is a value only where a depth grid has a row: without the file, or
// south of its last row, it is null like every other missing quantity.
TEST_F(QueryToolTest, DepthIsNullWithoutItsGrid) {
  std::string dir = FreshDir("no_depth");
  // Pressure is the counter-check: its values show that the positions were looked up, so a null
  // depth comes from the missing grid.
  fs::copy_file(fs::path(Sample()) / "sealevelpressure", fs::path(dir) / "sealevelpressure");
  json report = QueryJson(dir, {"10,-30", "0,20"});
  EXPECT_EQ(report["load"]["Depth"], "missing");
  for (const json& point : report["points"]) {
    EXPECT_TRUE(point["SeaLevelPressure"]["Magnitude"].is_number()) << point.dump();
    EXPECT_TRUE(point["Depth"]["Magnitude"].is_null()) << point.dump();
  }

  json sample = QueryJson(Sample(), {"-89.5,0", "-89,0", "0,20"});
  const json& p = sample["points"];
  EXPECT_TRUE(p[0]["Depth"]["Magnitude"].is_null()) << p[0].dump();
  EXPECT_TRUE(p[1]["Depth"]["Magnitude"].is_number()) << p[1].dump();
  EXPECT_EQ(p[2]["Depth"]["Magnitude"], 0.0);  // land inside the grid

  RunResult table = RunProgram(kQuery, {"--data", dir, "10,-30"});
  // "Sea level pressure" and "Sea surface temperature" also start with "Sea", and TableRow returns
  // the first match, so the text is cut at the depth line. Should that line be absent, substr
  // throws and the test fails.
  std::vector<std::string> depth = TableRow(table.out.substr(table.out.find("Sea depth")), "Sea");
  EXPECT_EQ(depth, (std::vector<std::string>{"Sea", "depth", "N/A"}));
}

TEST_F(QueryToolTest, SampleDataLooksLikeTheEarth) {
  // July, then January, at a handful of well-known places.
  json july =
      QueryJson(Sample(), {"--month", "6", "0,-140", "60,-20", "0,20", "35,-40", "-48,-100"});
  const json& p = july["points"];
  double equatorSst = p[0]["SeaSurfaceTemperature"]["Magnitude"];
  double northSst = p[1]["SeaSurfaceTemperature"]["Magnitude"];
  EXPECT_GT(equatorSst, 24);
  EXPECT_LT(northSst, 15);
  // Central Africa is land: no sea values, dry depth, but air values.
  EXPECT_TRUE(p[2]["SeaSurfaceTemperature"]["Magnitude"].is_null());
  EXPECT_TRUE(p[2]["Current"]["Magnitude"].is_null());
  EXPECT_TRUE(p[2]["Wind"]["Magnitude"].is_null());
  // Land has a depth of 0, which is a value; null is kept for places the grid does not cover.
  EXPECT_EQ(p[2]["Depth"]["Magnitude"], 0.0);
  EXPECT_FALSE(p[2]["AirTemperature"]["Magnitude"].is_null());
  EXPECT_GT(p[0]["Depth"]["Magnitude"].get<double>(), 1000);
  // Southern westerlies in their winter.
  EXPECT_GT(p[4]["Wind"]["U"].get<double>(), 8);

  json january = QueryJson(Sample(), {"--month", "0", "15,-40", "60,-25", "35,-40", "50,100"});
  const json& q = january["points"];
  // U is positive towards the east and V towards the north, so a wind blowing from the north-east
  // has both negative.
  EXPECT_LT(q[0]["Wind"]["U"].get<double>(), -5);  // north-east trades
  EXPECT_LT(q[0]["Wind"]["V"].get<double>(), 0);
  double icelandicLow = q[1]["SeaLevelPressure"]["Magnitude"];
  double azoresHigh = q[2]["SeaLevelPressure"]["Magnitude"];
  EXPECT_LT(icelandicLow + 10, azoresHigh);
  EXPECT_GT(q[3]["SeaLevelPressure"]["Magnitude"].get<double>(), 1025);  // Siberian high
  // Seasons: the North Atlantic is warmer in July than in January.
  json winter = QueryJson(Sample(), {"--month", "0", "45,-30"});
  // Months count from 0, so index 7 asks for August.
  json summer = QueryJson(Sample(), {"--month", "7", "45,-30"});
  EXPECT_GT(summer["points"][0]["SeaSurfaceTemperature"]["Magnitude"].get<double>(),
            winter["points"][0]["SeaSurfaceTemperature"]["Magnitude"].get<double>() + 2);
}

// Antarctica reaches the pole: no sea values anywhere on the plateau, dry
// depth, and bitter air, in both seasons.
TEST_F(QueryToolTest, SampleDataHasLandToTheSouthPole) {
  for (const char* month : {"0", "6"}) {
    json report = QueryJson(Sample(), {"--month", month, "-86,60", "-85,-120", "-88,150", "-89,0"});
    for (const json& p : report["points"]) {
      SCOPED_TRACE(p["lat"].dump() + "," + p["lon"].dump() + " month " + month);
      EXPECT_TRUE(p["SeaSurfaceTemperature"]["Magnitude"].is_null());
      EXPECT_TRUE(p["Current"]["Magnitude"].is_null());
      EXPECT_TRUE(p["Wind"]["Magnitude"].is_null());
      EXPECT_EQ(p["Depth"]["Magnitude"], 0.0);
      // Fatal on purpose: converting a null to a number on the next line would throw.
      ASSERT_TRUE(p["AirTemperature"]["Magnitude"].is_number());
      EXPECT_LT(p["AirTemperature"]["Magnitude"].get<double>(), -15);
    }
  }
}

TEST_F(QueryToolTest, CycloneDumpShowsTropicalStormsThatMovePoleward) {
  json report = QueryJson(Sample(), {"--dump-cyclones", "--dump-elnino"});
  const std::vector<std::string> types = {"Tropical", "SubTropical", "ExtraTropical",
                                          "Wave",     "Remanent",    "Other"};
  for (const char* basin : kBasins) {
    const json& storms = report["cyclones"][basin];
    ASSERT_EQ(storms.size(), report["load"]["Cyclones"][basin]["storms"].get<size_t>()) << basin;
    bool south = std::string(basin).rfind("South", 0) == 0;
    int poleward = 0;
    // Starts above any real year, so the first storm replaces it; afterwards it holds the earliest
    // starting year of the basin.
    int first = 3000;
    for (const json& storm : storms) {
      const json& points = storm["points"];
      ASSERT_FALSE(points.empty()) << basin;
      double startLat = points.front()["lat"];
      double endLat = points.back()["lat"];
      EXPECT_LT(std::fabs(startLat), 30) << basin;  // born in the tropics
      EXPECT_EQ(startLat < 0, south) << basin;
      // Absolute latitudes make the same test work in both hemispheres: from -12 to -25 counts as
      // poleward just as 12 to 25 does. The 3 degrees keep a nearly level track from counting.
      if (std::fabs(endLat) > std::fabs(startLat) + 3) ++poleward;
      first = std::min(first, std::stoi(points.front()["time"].get<std::string>().substr(0, 4)));
      for (const json& point : points) {
        ASSERT_TRUE(IsTrackTime(point["time"].get<std::string>())) << point.dump();
        ASSERT_NE(std::find(types.begin(), types.end(), point["type"].get<std::string>()),
                  types.end());
        ASSERT_LT(std::fabs(point["lon"].get<double>()), 180.01);
        ASSERT_GT(point["pressure"].get<double>(), 850);
      }
    }
    // More than half must move poleward; with 101 storms the division gives 50, so at least 51 are
    // needed.
    EXPECT_GT(poleward, static_cast<int>(storms.size()) / 2) << basin;
    EXPECT_GE(first, 1972) << basin;
    EXPECT_LE(first, 1974) << basin;
  }
  const json& elnino = report["elnino"];
  EXPECT_EQ(elnino.size(), 74u);
  EXPECT_EQ(elnino["1950"].size(), 12u);
  // Index 8 is September and 9 is October, so the last year is filled up to September and null
  // after it.
  EXPECT_FALSE(elnino["2023"][8].is_null());
  EXPECT_TRUE(elnino["2023"][9].is_null());
}

TEST_F(QueryToolTest, SampleDataIsDeterministicForASeed) {
  std::string a = FreshDir("seed7a");
  std::string b = FreshDir("seed7b");
  std::string c = FreshDir("seed8gz");
  ASSERT_EQ(RunProgram(kSampleData, {a, "--seed", "7"}).status, 0);
  ASSERT_EQ(RunProgram(kSampleData, {b, "--seed", "7"}).status, 0);
  // Differs from the other two in seed, packing and sector count, so it serves both the comparison
  // of seeds and the loading check at the end.
  ASSERT_EQ(RunProgram(kSampleData, {c, "--seed", "8", "--gzip", "--sectors", "16"}).status, 0);
  std::vector<std::string> names = DataFileNames();
  names.push_back("elnino_years.txt");
  int differing = 0;
  for (const std::string& name : names) {
    std::string bytes = ReadAll(fs::path(a) / name);
    // Needed before the comparison below, because ReadAll returns an empty string for a missing
    // file and two missing files would match.
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, ReadAll(fs::path(b) / name)) << name;
    // --gzip leaves the El Niño text file unpacked under its plain name, so it is read directly.
    std::string other = name == "elnino_years.txt" ? ReadAll(fs::path(c) / name)
                                                   : Gunzip(fs::path(c) / (name + ".gz"));
    EXPECT_FALSE(other.empty()) << name;
    if (other != bytes) ++differing;
  }
  EXPECT_EQ(differing, static_cast<int>(names.size()));  // another seed changes every file
  EXPECT_FALSE(fs::exists(fs::path(c) / "wind01"));      // --gzip writes only NAME.gz

  // The gzip form with 16 sectors loads as fully as the plain one.
  json load = QueryJson(c)["load"];
  EXPECT_EQ(load["Wind"].size(), 13u);
  EXPECT_EQ(load["Current"].size(), 13u);
  for (const char* grid : kGrids) EXPECT_EQ(load[grid], "present") << grid;
  std::string wind = Gunzip(fs::path(c) / "wind01.gz");
  // Stops the test before byte 4 is read from a string that may be empty, which is what Gunzip
  // returns for a missing file.
  ASSERT_GE(wind.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(wind[4]), 16);  // sector count in the header
}

TEST_F(QueryToolTest, SampleDataRejectsBadArguments) {
  // Never created here; the check after the loop uses it to show that wrong arguments are refused
  // before anything is written.
  std::string dir = ScratchRoot() + "/unused";
  const std::vector<std::vector<std::string>> usage = {
      {},
      {dir, "--seed"},
      {dir, "--seed", "-1"},
      {dir, "--seed", "12x"},
      {dir, "--sectors", "12"},
      {dir, "--bogus"},
      {dir, dir + "2"},
  };
  for (const auto& args : usage) {
    RunResult r = RunProgram(kSampleData, args);
    // back() must not be called on the empty argument list, hence the stand-by text for that case.
    EXPECT_EQ(r.status, 2) << (args.empty() ? std::string("(none)") : args.back());
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(fs::exists(dir));
  // An output path that is a file cannot become the data directory.
  RunResult r = RunProgram(kSampleData, {Sample() + "/seadepth"});
  // Status 1 is for a run that fails although its arguments are well formed; 2 is for mistakes in
  // the command line.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create directory"), std::string::npos) << r.err;
}

}  // namespace

}  // namespace zonalis
