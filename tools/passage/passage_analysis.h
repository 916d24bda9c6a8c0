// Month-by-month statistics along a route: points of sail from the wind
// roses, the mean wind, the current along and across the course, the
// temperatures met and the storms that came near, per leg and for the
// whole route, weighted by the distance each sample stands for.
#ifndef ZONALIS_TOOLS_PASSAGE_PASSAGE_ANALYSIS_H
#define ZONALIS_TOOLS_PASSAGE_PASSAGE_ANALYSIS_H

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "route.h"
#include "storm_proximity.h"

namespace zonalis::passage {

struct PassageSettings {
  double radiusNm = 150;
  double beatDegrees = 60;  // true wind angles below are beating
  double runDegrees = 150;  // above are running
  std::vector<int> months;  // month indices 0..12 to work out, in order
};

// One month along one leg or the whole route. NaN where the data has no
// value anywhere along it.
struct PassageStats {
  int month = 0;
  double beating = NAN, reaching = NAN, running = NAN;  // % of non-calm observations
  double calm = NAN, gale = NAN;                        // % of all observations
  double windSpeed = NAN;                               // knots, mean speed
  double windFrom = NAN;                                // degrees true, of the mean wind
  double currentAlong = NAN, currentCross = NAN;        // knots, + with course / to starboard
  double currentSpeed = NAN;
  double seaTemperatureMin = NAN, seaTemperatureMax = NAN;
  double airTemperatureMin = NAN, airTemperatureMax = NAN;
  bool haveStorms = false;  // false: no track file loaded
  StormCounts storms;
  double stormsPerYear = NAN;
};

// The months 0..11 ranked for going: lower is better.
//   score = 2 * gale% + 50 * storms per year + 0.5 * beating% - 10 * current along (knots)
// A missing figure adds nothing. A month with more than kMaxBestStormsPerYear
// storms a year near the route is never among the best.
constexpr double kMaxBestStormsPerYear = 0.1;
constexpr int kBestMonthCount = 3;
double MonthScore(const PassageStats& stats);
bool MonthMayBeBest(const PassageStats& stats);
// Up to three months of those given, best first.
std::vector<int> BestMonths(const std::vector<PassageStats>& months);

struct PassageResult {
  std::vector<PassageStats> route;              // one per settings month
  std::vector<std::vector<PassageStats>> legs;  // [leg][month]
  std::vector<int> bestMonths;
  // What the data lacked, for the note on standard error.
  std::vector<std::string> missing;
};

// The storm index may be null when no track file is loaded.
PassageResult AnalysePassage(ZonalisDataStore& store, const StormIndex* storms, const Route& route,
                             const PassageSettings& settings);

// True wind angle, 0..180, between where the wind comes from and the course.
double TrueWindAngle(double windFrom, double course);

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_PASSAGE_ANALYSIS_H
