/*
 * Turns the command line into a QueryOptions in one pass from left to right, then checks the
 * combinations that depend on several arguments. Each argument is tried against the known options
 * first and as a position last, so a negative latitude is not mistaken for an option. Months and
 * positions are converted here, while the date stays text that the caller has to check. On failure
 * the options may be partly filled and only the error text is meaningful.
 */
#include "query_options.h"

#include <cctype>
#include <cmath>

#include "query/position_text.h"

namespace zonalis {

// The month forms described here are the ones ParseMonth accepts, so the two have to change
// together.
const char kQueryUsage[] =
    "usage: zonalis-query --data DIR [--json] [--month M | --date YYYY-MM-DD]\n"
    "                     [--dump-cyclones] [--dump-elnino] [LAT,LON ...]\n"
    "\n"
    "Loads a Zonalis data directory with the plug-in's own loaders (no window)\n"
    "and reports what was found: per quantity its months or state, the cyclone\n"
    "basins, the El Nino table and every log line of the loading. DIR may also\n"
    "be a viewer's data root, the folder holding plugins/zonalis/data. Positions\n"
    "(degrees, north and east positive, latitude -90 to 90) add the value of\n"
    "every quantity there, in base units (knots, millibars, degrees Celsius,\n"
    "percent, metres, degrees for directions), for month M or for the month of\n"
    "a date. M is a month name (July, jul), All for the whole year, or an index\n"
    "(0 = January .. 11, 12 = whole year); the default is January.\n"
    "\n"
    "  --json           one JSON object instead of a table\n"
    "  --dump-cyclones  every storm's track points\n"
    "  --dump-elnino    the El Nino index of every year and month\n"
    "\n"
    "Exit status: 0 when the directory could be read, 2 for a usage error or\n"
    "a directory that does not exist.\n";

namespace {
// Lower case because they are compared with the output of Lower; the place in the array is the
// month index.
const char* const kMonthNames[12] = {"january",   "february", "march",    "april",
                                     "may",       "june",     "july",     "august",
                                     "september", "october",  "november", "december"};

std::string Lower(const std::string& text) {
  std::string lower = text;
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative, hence the cast to unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A month name in any case, whole or its first three letters, or "All" for
// the whole year, as the main dialog's month choice names them.
bool ParseMonthName(const std::string& text, int* month) {
  const std::string lower = Lower(text);
  if (lower == "all") {
    *month = 12;
    return true;
  }
  for (int m = 0; m < 12; ++m) {
    const std::string name = kMonthNames[m];
    // No two months share their first three letters, so the first match is the only one. "jul"
    // gives 6, while "ju" and "sept" match nothing.
    if (lower == name || (lower.size() == 3 && name.compare(0, 3, lower) == 0)) {
      *month = m;
      return true;
    }
  }
  return false;
}

bool ParseMonth(const std::string& text, int* month) {
  if (ParseMonthName(text, month)) return true;
  // Two digits at most keep the sum below 100, so it cannot overflow. Leading zeros are fine: "07"
  // gives 7, which is August because the count starts at 0.
  if (text.empty() || text.size() > 2) return false;
  int m = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    m = m * 10 + (c - '0');
  }
  if (m > 12) return false;
  *month = m;
  return true;
}

// A leading minus followed by a digit or point is a negative latitude, not
// an option.
bool LooksLikePosition(const std::string& arg) {
  if (arg.empty()) return false;
  // Any word without a leading minus is treated as a position, so a stray word is reported as a
  // bad position and not as an unknown option.
  if (arg[0] != '-') return true;
  // Accepts -33.9,151 and -.5,20 but leaves a lone minus or --jsn to the unknown option message.
  return arg.size() > 1 && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}
}  // namespace

bool ParsePosition(const std::string& text, QueryPosition* position) {
  zonalis::LatLon p;
  // Only the latitude is limited here. The output is left untouched when the text is refused.
  if (!zonalis::ParseLatLon(text, &p) || std::fabs(p.lat) > 90) return false;
  position->lat = p.lat;
  position->lon = p.lon;
  return true;
}

bool ParseQueryOptions(int argc, char** argv, QueryOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures the loop index by reference, so taking a value also skips it in the loop. The next
    // argument is taken as it stands, even when it begins with a minus.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--data") {
      if (!value(&options->dataDirectory)) return false;
      // An empty argument is refused at once; the check after the loop would call the option
      // absent instead.
      if (options->dataDirectory.empty()) {
        *error = "--data needs a directory";
        return false;
      }
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "--dump-cyclones") {
      options->dumpCyclones = true;
    } else if (arg == "--dump-elnino") {
      options->dumpElNino = true;
    } else if (arg == "--month") {
      if (!value(&text)) return false;
      if (!ParseMonth(text, &options->month)) {
        *error = "--month must be a month name (July, jul), All, or an index from 0 to 12, not \"" +
                 text + "\"";
        return false;
      }
      options->monthGiven = true;
    } else if (arg == "--date") {
      if (!value(&options->date)) return false;
    } else if (arg == "-h" || arg == "--help") {
      // Stops at once, so --help works without --data and later arguments are not looked at. A
      // mistake before it still fails.
      options->help = true;
      return true;
    } else if (LooksLikePosition(arg)) {
      QueryPosition p;
      if (!ParsePosition(arg, &p)) {
        *error = "\"" + arg + "\" is not a position LAT,LON in degrees (latitude -90 to 90)";
        return false;
      }
      options->positions.push_back(p);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Done after the loop so that the order of the two options does not matter. An empty --date
  // counts as not given.
  if (options->monthGiven && !options->date.empty()) {
    *error = "give either --month or --date, not both";
    return false;
  }
  if (options->dataDirectory.empty()) {
    *error = "--data DIR is required";
    return false;
  }
  return true;
}

}  // namespace zonalis
