// Cyclone track files and the El Nino table.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "data/data_store.h"
#include "data/loaders.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {

namespace {

// Decodes a track file held in memory with the reader production loads use. The result of
// ReadCyclones is dropped on purpose: the truncation test looks at the storms kept from a file
// that ends too early. The reader works on the memory of the bytes argument and is closed before
// returning, so the caller's buffer only has to last for the call.
std::vector<Cyclone> StormsFrom(const Bytes& bytes, bool negate = false,
                                size_t* skipped = nullptr) {
  std::vector<Cyclone> storms;
  CompressedReader* reader = OpenMemoryReader(bytes.data(), bytes.size());
  ReadCyclones(reader, storms, negate, skipped);
  CloseCompressed(reader);
  return storms;
}

// Builds the expected instant in the time zone in force when it is called, so a test that changes
// TZ must do so first. Months are 1 to 12 here as in the track files, while wxDateTime counts
// January as 0, hence the subtraction.
wxDateTime Local(int year, int month, int day, int hour) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                    static_cast<wxDateTime::Month>(month - 1), year,
                    static_cast<wxDateTime::wxDateTime_t>(hour));
}

TEST(CycloneFile, ReadsPointsWithQuarterDayTimes) {
  Bytes file;
  // The second field packs the day and the quarter of the day as day * 4 + quarter: 61 is day 15,
  // quarter 1, so 06:00, and 63 is day 15, quarter 3, so 18:00. Latitude and longitude are in
  // tenths of a degree, so 255 reads as 25.5 and -1200 as -120.0.
  PutStorm(file, 2005, {{'*', 61, 8, 255, -1200, 65, 980}, {'S', 63, 8, 260, 3599, 255, 65535}});
  const auto storms = StormsFrom(file);
  ASSERT_EQ(storms.size(), 1u);
  ASSERT_EQ(storms[0].states.size(), 2u);
  const CycloneState& p = storms[0].states[0];
  EXPECT_EQ(p.type, CycloneStateType::Tropical);
  EXPECT_EQ(p.time, Local(2005, 8, 15, 6));
  EXPECT_EQ(p.time.GetMinute(), 0);
  EXPECT_DOUBLE_EQ(p.lat, 25.5);
  EXPECT_DOUBLE_EQ(p.lon, -120.0);
  EXPECT_DOUBLE_EQ(p.windSpeed, 65);
  EXPECT_DOUBLE_EQ(p.pressure, 980);
  const CycloneState& q = storms[0].states[1];
  EXPECT_EQ(q.type, CycloneStateType::SubTropical);
  EXPECT_EQ(q.time, Local(2005, 8, 15, 18));
  // Longitudes are passed on as stored: 3599 becomes 359.9 and is not wrapped to -0.1.
  EXPECT_DOUBLE_EQ(q.lon, 359.9);
  // The largest wind and pressure values of the format are plain numbers, not marks for missing
  // data. They also show that both fields are read as unsigned: a signed byte would turn 255 into
  // -1.
  EXPECT_DOUBLE_EQ(q.windSpeed, 255);
  EXPECT_DOUBLE_EQ(q.pressure, 65535);
}

TEST(CycloneFile, StateCodes) {
  // Codes are case-sensitive, so 's' is not 'S'. A code outside the five known ones, the zero byte
  // included, gives Other, and the point is still kept.
  const std::pair<char, CycloneStateType> codes[] = {
      {'*', CycloneStateType::Tropical},      {'S', CycloneStateType::SubTropical},
      {'E', CycloneStateType::ExtraTropical}, {'W', CycloneStateType::Wave},
      {'L', CycloneStateType::Remanent},      {'s', CycloneStateType::Other},
      {'X', CycloneStateType::Other},         {'\0', CycloneStateType::Other},
  };
  for (const auto& [code, type] : codes) {
    Bytes file;
    PutStorm(file, 1990, {{code, 4, 1, 0, 0, 0, 0}});
    const auto storms = StormsFrom(file);
    ASSERT_EQ(storms.at(0).states.size(), 1u);
    // The code is printed as a number because the zero byte would not show up in a failure
    // message.
    EXPECT_EQ(storms[0].states[0].type, type) << static_cast<int>(code);
  }
}

TEST(CycloneFile, YearCarriesIntoJanuaryAndStartsAt1972) {
  Bytes file;
  // The file stores one year per storm, so the reader has to notice the turn of the year from the
  // months. Going from December to January moves 1999 to 2000, and the second January point stays
  // in 2000 because its month did not go back again.
  PutStorm(file, 1999,
           {{'*', 120, 12, 100, 100, 30, 1000},
            {'*', 4, 1, 110, 100, 30, 1000},
            {'*', 8, 1, 120, 100, 30, 1000}});
  // A storm stored with a year before 1972 is dated from 1972: 1950 with day field 40 in month 7
  // becomes 10 July 1972, not a rejected storm.
  PutStorm(file, 1950, {{'*', 40, 7, 100, 100, 30, 1000}});
  const auto storms = StormsFrom(file);
  ASSERT_EQ(storms.size(), 2u);
  EXPECT_EQ(storms[0].states[0].time.GetYear(), 1999);
  EXPECT_EQ(storms[0].states[1].time, Local(2000, 1, 1, 0));
  EXPECT_EQ(storms[0].states[2].time.GetYear(), 2000);
  EXPECT_EQ(storms[1].states[0].time, Local(1972, 7, 10, 0));
}

TEST(CycloneFile, LatitudesNegatedOnlyWhenAsked) {
  Bytes file;
  PutStorm(file, 2001, {{'*', 8, 3, -155, 700, 40, 990}});
  // The same bytes are read twice, so only the flag can make the difference: -155 is 15.5 when
  // negated and -15.5 when not.
  EXPECT_DOUBLE_EQ(StormsFrom(file, true)[0].states[0].lat, 15.5);
  EXPECT_DOUBLE_EQ(StormsFrom(file, false)[0].states[0].lat, -15.5);
}

TEST(CycloneFile, EmptyStormsAndTruncationKeepWhatWasComplete) {
  Bytes file;
  // A storm without points still counts as a storm, so the positions of later storms in the vector
  // do not shift.
  PutStorm(file, 1980, {});
  PutStorm(file, 1981, {{'*', 8, 6, 100, 200, 50, 1000}, {'E', 12, 6, 110, 210, 45, 1001}});
  const auto whole = StormsFrom(file);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_TRUE(whole[0].states.empty());
  EXPECT_EQ(whole[1].states.size(), 2u);
  // Cut inside the second point, before the end mark, and inside a year.
  for (size_t cut : {size_t{1}, size_t{3}, file.size() - 2, file.size() - 1}) {
    const auto storms = StormsFrom(Bytes(file.begin(), file.begin() + cut));
    // One byte is only part of the first year, so no storm results. Three bytes hold the empty
    // 1980 storm and nothing usable of 1981. The two long cuts keep 1981, because a storm does not
    // need its end mark to be kept.
    const size_t expectStorms = cut == 1 ? 0 : cut == 3 ? 1 : 2;
    ASSERT_EQ(storms.size(), expectStorms) << cut;
    if (expectStorms == 2) {
      // Losing only the end mark leaves both points whole. Losing one byte more cuts into the
      // second point, which is then dropped entirely rather than filled in from partial data.
      EXPECT_EQ(storms[1].states.size(), cut == file.size() - 1 ? 2u : 1u) << cut;
    }
  }
}

TEST(CycloneFile, PointsWithImpossibleDatesAreLeftOut) {
  Bytes file;
  // 29 February comes first: after the May point a February would belong
  // to the next year.
  PutStorm(file, 2003,
           {{'*', 116, 2, 0, 0, 0, 0},                // 29 February 2003
            {'*', 3, 5, 0, 0, 0, 0},                  // day 0
            {'*', 8, 13, 0, 0, 0, 0},                 // month 13
            {'*', 8, 0, 0, 0, 0, 0},                  // month 0
            {'*', 120, 2, 0, 0, 0, 0},                // 30 February
            {'*', -8, 2, 0, 0, 0, 0}});               // negative day
  // The same day field and month as the first point of 2003, 116 / 4 = 29 February, is valid here
  // because 2004 is a leap year. The check therefore has to use the storm's year, not a fixed
  // table of month lengths.
  PutStorm(file, 2004, {{'*', 116, 2, 0, 0, 0, 0}});  // 29 February 2004
  size_t skipped = 0;
  const auto storms = StormsFrom(file, false, &skipped);
  ASSERT_EQ(storms.size(), 2u);
  EXPECT_TRUE(storms[0].states.empty());
  // The counter runs over the whole file: six points of 2003 are dropped and none of 2004. The
  // 2003 storm itself stays, with no points.
  EXPECT_EQ(skipped, 6u);
  ASSERT_EQ(storms[1].states.size(), 1u);
  EXPECT_EQ(storms[1].states[0].time, Local(2004, 2, 29, 0));
}

// A left-out point of a real month still moves the calendar on: the points
// after it must not start yet another year.
TEST(CycloneFile, LeftOutPointsKeepTheYearOfThePointsAfterThem) {
  // A track of three points: a fixed one on 31 December 1999, one that must be dropped, and one
  // that must survive with the expected time.
  struct Case {
    const char* what;
    TrackPoint leftOut;
    TrackPoint after;
    wxDateTime expected;
  };
  const Case cases[] = {
      {"day 0 of January",
       {'*', 0, 1, 100, 100, 30, 1000},
       {'*', 4, 1, 110, 100, 30, 1000},
       Local(2000, 1, 1, 0)},
      {"30 February",
       {'*', 120, 2, 100, 100, 30, 1000},
       {'*', 4, 3, 110, 100, 30, 1000},
       Local(2000, 3, 1, 0)},
      {"latitude 149.5",
       {'*', 4, 1, 1495, 100, 30, 1000},
       {'*', 8, 1, 110, 100, 30, 1000},
       Local(2000, 1, 2, 0)},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Bytes file;
    // The day field 124 is 31 December. The dropped point already carries the year to 2000. If its
    // month were not remembered as well, the last point would be compared with December again and
    // land in 2001.
    PutStorm(file, 1999, {{'*', 124, 12, 100, 100, 30, 1000}, c.leftOut, c.after});
    ASSERT_TRUE(WriteFile(dir / "cyclone-atl", file));
    auto store = std::make_unique<ZonalisDataStore>();
    LogCatcher log;
    ASSERT_TRUE(store->LoadCyclones(dir.wxPath() + "cyclone-atl", CycloneBasin::Atlantic, false));
    const std::vector<CycloneState>& points =
        store->m_cyclones[static_cast<int>(CycloneBasin::Atlantic)].at(0).states;
    ASSERT_EQ(points.size(), 2u) << c.what;
    EXPECT_EQ(points[0].time, Local(1999, 12, 31, 0)) << c.what;
    EXPECT_EQ(points[1].time, c.expected)
        << c.what << ": got " << points[1].time.FormatISOCombined(' ');
  }
}

// Random bytes must not load as storms far off the earth.
TEST(CycloneFile, PointsAtImpossiblePositionsAreLeftOutWithOneLine) {
  ScratchDir dir;
  Bytes file;
  // The limits are 90 degrees of latitude and 360 of longitude, both inclusive: 901 is 90.1 and is
  // dropped, 900 is kept. Five of these seven points go, and one more in the next storm, which
  // makes the six in the log line.
  PutStorm(file, 2001,
           {{'*', 8, 9, 14947, 31466, 30, 1000},  // 1494.7 N, 3146.6 E
            {'*', 8, 9, 901, 100, 30, 1000},
            {'*', 8, 9, -901, 100, 30, 1000},
            {'*', 8, 9, 100, 3601, 30, 1000},
            {'*', 8, 9, 100, -3601, 30, 1000},
            {'*', 8, 9, 900, 3600, 30, 1000},  // the limits themselves are kept
            {'*', 8, 9, -900, -3600, 30, 1000}});
  // -32768 is the lowest 16-bit value and has no positive counterpart in 16 bits, so a range check
  // that took the absolute value in that type could let it through.
  PutStorm(file, 2002, {{'*', 8, 9, 100, -32768, 30, 1000}, {'*', 12, 9, 150, 200, 30, 1000}});
  ASSERT_TRUE(WriteFile(dir / "cyclone-she", file));
  auto store = std::make_unique<ZonalisDataStore>();
  LogCatcher log;
  ASSERT_TRUE(store->LoadCyclones(dir.wxPath() + "cyclone-she", CycloneBasin::SouthIndian, true));
  const std::vector<Cyclone>& storms =
      store->m_cyclones[static_cast<int>(CycloneBasin::SouthIndian)];
  ASSERT_EQ(storms.size(), 2u);
  ASSERT_EQ(storms[0].states.size(), 2u);
  // This basin is loaded with negation, so the stored 900 comes out as -90.0 and the stored -900
  // as 90.0. The order of the points is that of the file.
  EXPECT_DOUBLE_EQ(storms[0].states[0].lat, -90.0);
  EXPECT_DOUBLE_EQ(storms[0].states[0].lon, 360.0);
  EXPECT_DOUBLE_EQ(storms[0].states[1].lat, 90.0);
  EXPECT_DOUBLE_EQ(storms[0].states[1].lon, -360.0);
  ASSERT_EQ(storms[1].states.size(), 1u);
  EXPECT_DOUBLE_EQ(storms[1].states[0].lat, -15.0);
  // One line sums up both storms of the file, so a file of random bytes cannot flood the log with
  // a message per point.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "zonalis_pi: cyclone data file has 6 points at impossible positions, "
            "left out: " +
                dir.wxPath() + "cyclone-she");
}

// Track times are local times; they must be the instants wxDateTime itself
// gives for the same date and hour, also across daylight-saving changes
// (including zones that change at midnight or by half an hour).
TEST(CycloneFile, TimesMatchWxDateTimeInEveryZone) {
  const char* saved = std::getenv("TZ");
  // The value is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string savedTz = saved ? saved : "";
  for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin", "America/Santiago",
                           "Australia/Lord_Howe", "Asia/Tehran"}) {
    // The zone must be set, and tzset called, before the expected times are built and the file is
    // read, since both conversions use the zone in force at that moment.
    setenv("TZ", zone, 1);
    tzset();
    Bytes file;
    std::vector<wxDateTime> expected;
    for (int year : {1985, 2008, 2037}) {
      for (int month = 1; month <= 12; ++month) {
        std::vector<TrackPoint> points;
        const int days =
            wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year);
        for (int day = 1; day <= days; ++day)
          for (int quarter = 0; quarter < 4; ++quarter) {
            // Covers the four quarters of each day of the year, so hours skipped or repeated by a
            // clock change are among them wherever a change falls on 0, 6, 12 or 18 o'clock. The
            // expected times are pushed in the same order, which lets one running index match them
            // across storms.
            points.push_back({'*', day * 4 + quarter, month, 0, 0, 0, 0});
            expected.push_back(Local(year, month, day, quarter * 6));
          }
        PutStorm(file, static_cast<unsigned>(year), points);
      }
    }
    const auto storms = StormsFrom(file);
    size_t i = 0;
    for (const Cyclone& storm : storms) {
      for (const CycloneState& state : storm.states) {
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(state.time, expected[i]) << zone << " " << expected[i].FormatISOCombined();
        ++i;
      }
    }
    // Without this count a reader that dropped points at the end of the file would pass, as the
    // loop only checks the points it was given.
    EXPECT_EQ(i, expected.size()) << zone;
  }
  // The variable is removed again if it was not set before, so that later tests in the same
  // process run in the zone they would have had.
  if (saved) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(CycloneFile, LoadCyclonesAppendsOrReportsMissing) {
  ScratchDir dir;
  Bytes file;
  PutStorm(file, 1990, {{'*', 8, 9, 100, 100, 30, 1000}});
  ASSERT_TRUE(WriteGzipFile(dir / "cyclone-atl.gz", file));
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  LogCatcher log;
  // The path is given without the .gz ending although only the compressed file exists; the loader
  // finds it by itself.
  EXPECT_TRUE(store.LoadCyclones(dir.wxPath() + "cyclone-atl", CycloneBasin::Atlantic, false));
  EXPECT_EQ(store.m_cyclones[static_cast<int>(CycloneBasin::Atlantic)].size(), 1u);
  EXPECT_TRUE(store.m_cyclonesLoaded[static_cast<int>(CycloneBasin::Atlantic)]);
  EXPECT_TRUE(log.lines().empty());
  // A missing track file marks the whole load as failed and leaves its own basin unloaded. The
  // Atlantic storms read before are a separate entry.
  EXPECT_FALSE(store.LoadCyclones(dir.wxPath() + "cyclone-nio", CycloneBasin::NorthIndian, false));
  EXPECT_TRUE(store.m_loadFailed);
  EXPECT_FALSE(store.m_cyclonesLoaded[static_cast<int>(CycloneBasin::NorthIndian)]);
  EXPECT_EQ(log.Count("zonalis_pi: failed to read file: "), 1u);
}

class ElNinoTableTest : public ::testing::Test {
 protected:
  // Runs the parser on a string through a memory stream. The stream is opened for reading only, so
  // casting away const does not lead to a write. Its length is the text's own, so a last line
  // without a newline stays that way.
  ElNinoTable Parse(const std::string& text) {
    ElNinoTable table;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ReadElNinoYears(f, table);
    std::fclose(f);
    return table;
  }
};

TEST_F(ElNinoTableTest, ParsingRules) {
  const ElNinoTable table = Parse(
      "YEAR JAN FEB MAR\n"
      "1998 2.2 1.9\n"
      "1999 -1.5 x 0.5 .5 +1 -.25 1e1\n"
      "2000 1.0\t2.0 3.0\n"
      "\n"
      "   \n"
      "2001 1 2 3 4 5 6 7 8 9 10 11 12 13\n"
      "2002  7   8\r\n"
      "2001 -9\n"
      "2003 nan inf 0.5");
  // Six different years remain: the header and the two blank lines add nothing, and the two lines
  // for 2001 share one entry.
  ASSERT_EQ(table.size(), 6u);
  const auto& y1998 = table.at(1998);
  EXPECT_DOUBLE_EQ(y1998[0], 2.2);
  EXPECT_DOUBLE_EQ(y1998[1], 1.9);
  // Months the line does not give are NaN, not zero, so a short line cannot pass for months with
  // an anomaly of 0.
  for (int m = 2; m < 12; ++m) EXPECT_TRUE(std::isnan(y1998[m])) << m;
  const auto& y1999 = table.at(1999);
  EXPECT_DOUBLE_EQ(y1999[0], -1.5);
  // A word that is not a number still uses up its month: x makes February NaN, and 0.5 stays in
  // March instead of moving forward.
  EXPECT_TRUE(std::isnan(y1999[1]));
  EXPECT_DOUBLE_EQ(y1999[2], 0.5);
  EXPECT_DOUBLE_EQ(y1999[3], 0.5);
  EXPECT_DOUBLE_EQ(y1999[4], 1.0);
  EXPECT_DOUBLE_EQ(y1999[5], -0.25);
  EXPECT_DOUBLE_EQ(y1999[6], 10.0);
  // A tab does not separate.
  EXPECT_DOUBLE_EQ(table.at(2000)[0], 1.0);
  // The text "1.0\t2.0" is one word, read as 1.0 up to the tab, so 3.0 is the second word and
  // lands in February.
  EXPECT_DOUBLE_EQ(table.at(2000)[1], 3.0);
  // The later line of a year replaces the earlier one whole.
  EXPECT_DOUBLE_EQ(table.at(2001)[0], -9);
  EXPECT_TRUE(std::isnan(table.at(2001)[1]));
  EXPECT_DOUBLE_EQ(table.at(2002)[0], 7);
  EXPECT_DOUBLE_EQ(table.at(2002)[1], 8);
  // The words nan and inf are not accepted as values. Both months end up NaN, so an infinite value
  // cannot reach later arithmetic, and 0.5 keeps its place as the third month.
  EXPECT_TRUE(std::isnan(table.at(2003)[0]));
  EXPECT_TRUE(std::isnan(table.at(2003)[1]));
  EXPECT_DOUBLE_EQ(table.at(2003)[2], 0.5);  // no newline at the end of the file
}

TEST_F(ElNinoTableTest, LongLinesArePiecesAndOnlyTheFirstPieceIsTheHeader) {
  std::string header(140, 'H');  // a header of two pieces: the second is a line
  // A piece holds 127 characters: the header's 140 leave the 13 H's of its second piece. This line
  // has 8 characters and 123 spaces before 2011, so its second piece begins with 4 spaces and then
  // 2011, which is read as a year of its own.
  std::string longLine = "2010 0.1" + std::string(123, ' ') + "2011 0.2";
  const ElNinoTable table = Parse(header + " 1990 5\n" + longLine + "\n");
  // The header's second piece starts with "HHHHHHHHHHHHH", no year: skipped.
  EXPECT_EQ(table.count(1990), 0u);
  EXPECT_DOUBLE_EQ(table.at(2010)[0], 0.1);
  EXPECT_DOUBLE_EQ(table.at(2011)[0], 0.2);
}

TEST_F(ElNinoTableTest, NumbersIgnoreTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // The string setlocale returns can be overwritten by the next call, so it is copied before the
  // locale changes.
  const std::string saved = before ? before : "C";
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // The parsing has to happen while the comma locale is active. A parser that followed the locale
  // would stop at the point and give 2 for 2.5. The old locale is put back before the skip and the
  // check, so neither can leave it changed.
  const ElNinoTable table = Parse("header\n1998 2.5\n");
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_SKIP() << "no decimal-comma locale installed";
  EXPECT_DOUBLE_EQ(table.at(1998)[0], 2.5);
}

TEST(ElNinoFile, MissingTableIsLoggedButNotAFailedLoad) {
  ScratchDir dir;
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  LogCatcher log;
  const wxString path = dir.wxPath() + "elnino_years.txt";
  EXPECT_FALSE(store.LoadElNinoYears(path));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "zonalis_pi: failed to open file: " + path);
  // Unlike a missing track file, a missing table does not fail the load; it only leaves one log
  // line. The same store can read the table later, once the file exists.
  EXPECT_FALSE(store.m_loadFailed);
  ASSERT_TRUE(WriteTextFile(dir / "elnino_years.txt", "Y\n1997 1 2\n"));
  EXPECT_TRUE(store.LoadElNinoYears(path));
  EXPECT_DOUBLE_EQ(store.m_elNinoYears.at(1997)[1], 2);
}

}  // namespace

}  // namespace zonalis
