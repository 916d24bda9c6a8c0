// Command line of zonalis-query.
#ifndef ZONALIS_TOOLS_QUERY_OPTIONS_H
#define ZONALIS_TOOLS_QUERY_OPTIONS_H

#include <string>
#include <vector>

namespace zonalis {

struct QueryPosition {
  double lat = 0;
  double lon = 0;
};

struct QueryOptions {
  std::string dataDirectory;
  bool json = false;
  bool dumpCyclones = false;
  bool dumpElNino = false;
  bool help = false;
  int month = 0;  // month index 0..12, used when no date is given
  bool monthGiven = false;
  std::string date;  // "YYYY-MM-DD" or empty
  std::vector<QueryPosition> positions;
};

extern const char kQueryUsage[];

// Parses argv; on a mistake returns false with a one-line reason in error.
bool ParseQueryOptions(int argc, char** argv, QueryOptions* options, std::string* error);

// "LAT,LON" in degrees, both finite, the latitude within -90..90; false otherwise.
bool ParsePosition(const std::string& text, QueryPosition* position);

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_QUERY_OPTIONS_H
