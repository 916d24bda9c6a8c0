/*
 * Turns the command line into PassageOptions and converts months between numbers, names and
 * abbreviations. ParsePassageOptions reads the arguments from left to right, passing numbers to
 * ParsePositive and months to ParseMonthText, and stops at the first error with a message for the
 * user. What depends on several options, such as the order of the two wind angles, is checked only
 * after the last argument, so options may come in any order.
 */
#include "passage_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zonalis::passage {

// The storm limit and the number of best months repeat kMaxBestStormsPerYear and kBestMonthCount
// from passage_analysis.h, and the score repeats MonthScore; a change there must be made here too.
const char kPassageUsage[] =
    "usage: zonalis-passage --data DIR --route \"LAT,LON;LAT,LON;...\" [--month M]\n"
    "                       [--radius NM] [--beat DEG] [--run DEG] [--step NM]\n"
    "                       [--json] [--png FILE]\n"
    "\n"
    "What a passage along the route meets, month by month: points of sail, wind,\n"
    "current, sea and air temperature and the storms that came near, for each leg\n"
    "and the whole route, from a Zonalis data directory read with the plug-in's\n"
    "own loaders. Waypoints are in degrees, north and east positive.\n"
    "\n"
    "Each leg is the shortest geodesic on the WGS 84 ellipsoid, sampled every\n"
    "--step nautical miles (or slightly closer, evenly; at most 20000 samples\n"
    "a leg) and at both ends;\n"
    "distances and courses are on the ellipsoid, storm distances on a sphere of\n"
    "3440.065 nm. Every figure is weighted by the distance each sample stands for.\n"
    "\n"
    "  --month M    one month only: 0..11, a name (January, jan, ...) or 12/year\n"
    "               for the whole-year statistics (default: all thirteen)\n"
    "  --radius NM  a storm counts when one of its track points in that month\n"
    "               lies within NM nautical miles of the route (default 150)\n"
    "  --beat DEG   true wind angles below DEG are beating (default 60)\n"
    "  --run DEG    true wind angles above DEG are running (default 150);\n"
    "               reaching lies between\n"
    "  --step NM    sample spacing along each leg (default 20)\n"
    "  --json       one JSON object instead of the tables\n"
    "  --png FILE   also draw a windgram of the months into FILE\n"
    "\n"
    "Points of sail: each sector of the wind rose of the cell at a sample, by its\n"
    "share of the observations, classed by the angle between where it comes from\n"
    "and the course there; in percent of the non-calm observations. Calm and gale\n"
    "are the cells' own percentages of all observations. Storms: distinct storms\n"
    "of any basin, counted per year over the years the track files cover, and by\n"
    "the El Nino class of each storm's point that came closest.\n"
    "\n"
    "Best months (January to December), lower score first:\n"
    "  score = 2 x gale% + 50 x storms per year + 0.5 x beating%\n"
    "          - 10 x current along the course (knots)\n"
    "A missing figure adds nothing; a month with more than 0.1 storms a year near\n"
    "the route is never among the three best.\n"
    "\n"
    "Exit status: 0 on success, 2 for bad arguments or a data directory without\n"
    "wind data, 1 when the picture cannot be written.\n";

namespace {

// Serves both for output and for parsing, so a new spelling here also changes what --month
// accepts. The last entry is what makes "year" mean 12.
const char* const kNames[13] = {"January",  "February", "March",  "April",     "May",
                                "June",     "July",     "August", "September", "October",
                                "November", "December", "Year"};

// Leaves *value alone on failure, so a default stored there survives.
bool ParsePositive(const std::string& text, double* value) {
  if (text.empty()) return false;
  // strtod sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be the number: "20nm" stops at the n and is refused. strtod also reads
  // "inf" and "nan", which isfinite turns away, and v > 0 refuses zero and negatives.
  if (errno == ERANGE || end == text.c_str() || *end != '\0' || !std::isfinite(v) || !(v > 0))
    return false;
  *value = v;
  return true;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

const char* MonthName(int month) { return month >= 0 && month <= 12 ? kNames[month] : "?"; }

const char* MonthAbbreviation(int month) {
  static const char* const kShort[13] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                         "Aug", "Sep", "Oct", "Nov", "Dec", "Year"};
  return month >= 0 && month <= 12 ? kShort[month] : "?";
}

// Numbers count from 0, so "0" is January, "1" is February and "12" the whole year. *month is
// written only on success.
bool ParseMonthText(const std::string& text, int* month) {
  // At most two digits, which keeps atoi far from overflow. A longer number such as "012" falls
  // through to the names and matches none.
  if (!text.empty() && text.size() <= 2 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    const int m = std::atoi(text.c_str());
    if (m > 12) return false;
    *month = m;
    return true;
  }
  const std::string lower = Lower(text);
  for (int m = 0; m <= 12; ++m) {
    const std::string name = Lower(kNames[m]);
    // Besides the full name just the first three letters will do, and these differ for all
    // thirteen entries. A shorter prefix such as "ju" would fit both June and July, and "sept" is
    // refused as well.
    if (lower == name || (lower.size() == 3 && name.compare(0, 3, lower) == 0)) {
      *month = m;
      return true;
    }
  }
  return false;
}

// On failure *o may already hold the options read before the bad one, so the caller should not use
// it. An option given twice keeps its last value.
bool ParsePassageOptions(int argc, char** argv, PassageOptions* o, std::string* error) {
  bool routeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // Moves i past the value, so the loop does not read it as an option. The value may begin with
    // a dash, which a route starting at a southern latitude needs: "-33.9,18.4;...".
    auto take = [&]() {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Takes and checks a number in one step; `what` completes the error message with the kind of
    // quantity and its unit.
    auto positive = [&](double* out, const char* what) {
      if (!take()) return false;
      if (!ParsePositive(value, out)) {
        *error = arg + " must be a positive " + what + ", not \"" + value + "\"";
        return false;
      }
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      // Returns at once, so --help works without --data and --route. Arguments before it have been
      // checked already, and an error there comes first.
      o->help = true;
      return true;
    } else if (arg == "--data") {
      if (!take()) return false;
      if (value.empty()) {
        *error = "--data needs a directory";
        return false;
      }
      o->dataDirectory = value;
    } else if (arg == "--route") {
      if (!take()) return false;
      o->routeText = value;
      routeGiven = true;
      // The parser's message does not name the option, so it is put in front here.
      if (!ParseLatLonList(value, 2, &o->waypoints, error)) {
        *error = "--route: " + *error;
        return false;
      }
    } else if (arg == "--month") {
      if (!take()) return false;
      if (!ParseMonthText(value, &o->month)) {
        *error = "--month must be 0..12 or a month name, not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--radius") {
      if (!positive(&o->radiusNm, "distance in nautical miles")) return false;
    } else if (arg == "--step") {
      if (!positive(&o->stepNm, "distance in nautical miles")) return false;
    } else if (arg == "--beat") {
      if (!positive(&o->beatDegrees, "angle in degrees")) return false;
    } else if (arg == "--run") {
      if (!positive(&o->runDegrees, "angle in degrees")) return false;
    } else if (arg == "--json") {
      o->json = true;
    } else if (arg == "--png") {
      if (!take()) return false;
      if (value.empty()) {
        *error = "--png needs a file name";
        return false;
      }
      o->png = value;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (o->dataDirectory.empty()) {
    *error = "--data DIR is required";
    return false;
  }
  if (!routeGiven) {
    *error = "--route \"LAT,LON;LAT,LON;...\" is required";
    return false;
  }
  // No lower limit is needed, as ParsePositive has let through only values above zero.
  if (o->beatDegrees > 180 || o->runDegrees > 180) {
    *error = "--beat and --run are true wind angles of at most 180 degrees";
    return false;
  }
  // Limits that cross would class some angles as both beating and running. The defaults take part
  // too: --run 50 alone fails against the default --beat of 60. Equal limits are allowed and leave
  // only that exact angle as reaching.
  if (o->beatDegrees > o->runDegrees) {
    *error = "--beat must not be wider than --run";
    return false;
  }
  return true;
}

}  // namespace zonalis::passage
