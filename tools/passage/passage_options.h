// Command line of zonalis-passage.
#ifndef ZONALIS_TOOLS_PASSAGE_PASSAGE_OPTIONS_H
#define ZONALIS_TOOLS_PASSAGE_PASSAGE_OPTIONS_H

#include <string>
#include <vector>

#include "query/position_text.h"

namespace zonalis::passage {

struct PassageOptions {
  std::string dataDirectory;
  std::string routeText;
  std::vector<LatLon> waypoints;
  int month = -1;  // -1: all thirteen
  double radiusNm = 150;
  double beatDegrees = 60;
  double runDegrees = 150;
  double stepNm = 20;
  bool json = false;
  std::string png;
  bool help = false;
};

extern const char kPassageUsage[];

// False with a one-line reason for any mistake, including a route of fewer
// than two waypoints, a latitude beyond 90 degrees and limits that are not
// positive.
bool ParsePassageOptions(int argc, char** argv, PassageOptions* options, std::string* error);

// "0".."12", or an English month name or its first three letters (any
// case); "year" is 12.
bool ParseMonthText(const std::string& text, int* month);

// English month name of an index 0..12 ("Year" for 12), and its three-letter
// form.
const char* MonthName(int month);
const char* MonthAbbreviation(int month);

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_PASSAGE_OPTIONS_H
