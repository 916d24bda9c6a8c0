/*
 * Writes one set of passage statistics in two forms, a JSON tree and fixed-width text. Both list
 * the route's legs, then the months of the whole route, then the months of each leg in the order
 * of result.legs. The small helpers at the top decide how a single value looks, so a statistic
 * that is not finite becomes null in the JSON and a dash in the table. Month indices run from 0 to
 * 11, with 12 for the year, and the table scores and ranks the months of the whole route only.
 */
#include "passage_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "passage_options.h"

namespace zonalis::passage {

namespace {

using nlohmann::json;

// JSON has no spelling for NaN or infinity, so both become an explicit null.
json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json Position(const LatLon& p) { return json{{"lat", p.lat}, {"lon", p.lon}}; }

// One missing end makes the whole range null, so a reader never has to handle half a range.
json Range(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return json(nullptr);
  return json{{"min", lo}, {"max", hi}};
}

// The set of keys is the same for any input: a missing statistic changes a value to null but
// removes nothing. The key names are repeated in the units table of PassageJson and have to change
// together with it.
json StatsJson(const PassageStats& s) {
  json j;
  j["month"] = s.month;
  j["beating"] = Number(s.beating);
  j["reaching"] = Number(s.reaching);
  j["running"] = Number(s.running);
  j["calm"] = Number(s.calm);
  j["gale"] = Number(s.gale);
  j["wind_speed"] = Number(s.windSpeed);
  j["wind_from"] = Number(s.windFrom);
  j["current_along"] = Number(s.currentAlong);
  j["current_cross"] = Number(s.currentCross);
  j["current_speed"] = Number(s.currentSpeed);
  j["sea_temperature"] = Range(s.seaTemperatureMin, s.seaTemperatureMax);
  j["air_temperature"] = Range(s.airTemperatureMin, s.airTemperatureMax);
  if (s.haveStorms) {
    j["storms"] = s.storms.storms;
    j["storms_per_year"] = Number(s.stormsPerYear);
    // The positions follow the ElNinoClass order in which StormCounts fills byEnso; reordering
    // that enum would silently swap these names.
    j["by_enso"] = json{{"el_nino", s.storms.byEnso[0]},
                        {"neutral", s.storms.byEnso[1]},
                        {"la_nina", s.storms.byEnso[2]},
                        {"unknown", s.storms.byEnso[3]}};
  } else {
    // Null says that there was no storm data, which a count of 0 would hide.
    j["storms"] = nullptr;
    j["storms_per_year"] = nullptr;
    j["by_enso"] = nullptr;
  }
  return j;
}

// One call adds at most 511 characters, since vsnprintf cuts what does not fit the buffer. Longer
// text has to be split over several calls.
void Append(std::string* out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *out += buffer;
}

// A number in a fixed-width column, "-" where there is none.
std::string Cell(double v, int width, int decimals) {
  char buffer[64];
  if (!std::isfinite(v)) {
    std::snprintf(buffer, sizeof buffer, "%*s", width, "-");
  } else {
    // The width is a minimum: 12.34 with width 6 and one decimal gives two spaces and 12.3, while
    // a number too long for its column pushes the rest of the row to the right.
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, v);
  }
  return buffer;
}

std::string RangeCell(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return "        -";
  char buffer[64];
  // The low end is aligned right and the high end left, so the dots stay in one column: 7 and 24
  // give "  7..24 ".
  std::snprintf(buffer, sizeof buffer, "%3.0f..%-3.0f", lo, hi);
  return buffer;
}

// The sign turns into a hemisphere letter, so -33.9, 18.42 prints as 33.90S 18.42E. Zero counts as
// N and E.
std::string FormatPosition(const LatLon& p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%c %.2f%c", std::fabs(p.lat), p.lat < 0 ? 'S' : 'N',
                std::fabs(p.lon), p.lon < 0 ? 'W' : 'E');
  return buffer;
}

// Prints a heading and one row per entry of months. The list in best is read only when withScore
// is set, and its order is the ranking.
void MonthRows(std::string* out, const std::vector<PassageStats>& months,
               const std::vector<int>& best, bool withScore) {
  Append(out,
         "Month  Beat Reach  Run  Calm Gale  Wind  From  Cur+  Cur>  Sea C    Air C    "
         "Storms /year  EN/N/LN/?%s\n",
         withScore ? "       Score  Best" : "");
  for (const PassageStats& s : months) {
    std::string line = MonthAbbreviation(s.month);
    // Pads the month name to the width of its heading, so the number columns start at the same
    // place.
    line.resize(5, ' ');
    line += Cell(s.beating, 5, 0) + Cell(s.reaching, 6, 0) + Cell(s.running, 5, 0) +
            Cell(s.calm, 6, 0) + Cell(s.gale, 5, 1) + Cell(s.windSpeed, 6, 1) +
            Cell(s.windFrom, 6, 0) + Cell(s.currentAlong, 6, 2) + Cell(s.currentCross, 6, 2) +
            "  " + RangeCell(s.seaTemperatureMin, s.seaTemperatureMax) + " " +
            RangeCell(s.airTemperatureMin, s.airTemperatureMax);
    if (s.haveStorms) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, " %6d %5.2f  %d/%d/%d/%d", s.storms.storms,
                    s.stormsPerYear, s.storms.byEnso[0], s.storms.byEnso[1], s.storms.byEnso[2],
                    s.storms.byEnso[3]);
      std::string storms = buffer;
      // Pads but never cuts: counts too long for the column are kept whole at the cost of
      // alignment.
      if (storms.size() < 28) storms.resize(28, ' ');
      line += storms;
    } else {
      line += "      -     -  -           ";
    }
    // The year row has no score, because the ranking compares single months.
    if (withScore && s.month < 12) {
      line += Cell(MonthScore(s), 8, 1);
      auto found = std::find(best.begin(), best.end(), s.month);
      if (found != best.end()) {
        // The rank is the place in the list plus one: with best holding 4 and 9, the row of month
        // 9 reads "best 2".
        Append(&line, "  best %d", static_cast<int>(found - best.begin()) + 1);
      } else if (!MonthMayBeBest(s)) {
        // Reached only for a month outside the ranking, to tell one ruled out by MonthMayBeBest
        // from one that merely scored worse.
        line += "  storms";
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    *out += line + "\n";
  }
}

}  // namespace

json PassageJson(const Route& route, const PassageResult& result) {
  json waypoints = json::array();
  for (const LatLon& p : route.waypoints) waypoints.push_back(Position(p));
  json legs = json::array();
  // Each inner pair starts with a string, which makes nlohmann::json build an object from the
  // braces instead of an array.
  for (const Leg& leg : route.legs)
    legs.push_back({{"from", Position(leg.from)},
                    {"to", Position(leg.to)},
                    {"distance_nm", leg.distanceNm},
                    {"course", leg.course}});
  json months = json::array();
  for (const PassageStats& s : result.route) months.push_back(StatsJson(s));
  // An array of arrays: the outer index is the leg, the inner one the entry in that leg's list of
  // months.
  json byLeg = json::array();
  for (const auto& leg : result.legs) {
    json list = json::array();
    for (const PassageStats& s : leg) list.push_back(StatsJson(s));
    byLeg.push_back(list);
  }
  json units = {
      {"distance_nm", "nautical miles"},
      {"course", "degrees true"},
      {"beating", "percent of non-calm observations"},
      {"reaching", "percent of non-calm observations"},
      {"running", "percent of non-calm observations"},
      {"calm", "percent of all observations"},
      {"gale", "percent of all observations"},
      {"wind_speed", "knots"},
      {"wind_from", "degrees true, where the mean wind comes from"},
      {"current_along", "knots, positive with the course"},
      {"current_cross", "knots, positive to starboard"},
      {"current_speed", "knots"},
      {"sea_temperature", "degrees Celsius"},
      {"air_temperature", "degrees Celsius"},
      {"storms", "distinct storms with a track point within the radius"},
      {"storms_per_year", "storms per year of the track files"},
      {"by_enso", "storms by the El Nino class of their closest point"},
  };
  return json{
      {"route", {{"waypoints", waypoints}, {"distance_nm", route.distanceNm}, {"legs", legs}}},
      {"months", months},
      {"legs_by_month", byLeg},
      {"best_months", result.bestMonths},
      {"units", units}};
}

std::string PassageTable(const Route& route, const PassageResult& result,
                         const std::string& dataDirectory, double radiusNm) {
  std::string out;
  Append(&out, "Passage of %.0f nm in %zu leg%s, data %s\n", route.distanceNm, route.legs.size(),
         route.legs.size() == 1 ? "" : "s", dataDirectory.c_str());
  for (size_t i = 0; i < route.legs.size(); ++i) {
    const Leg& leg = route.legs[i];
    // The course is padded to three digits, so 47.3 prints as 047. The strings from FormatPosition
    // are temporaries that live until the call ends, long enough for c_str() here.
    Append(&out, "  leg %zu: %s to %s, %.0f nm, course %03.0f\n", i + 1,
           FormatPosition(leg.from).c_str(), FormatPosition(leg.to).c_str(), leg.distanceNm,
           leg.course);
  }
  // The text passes through a printf format, hence the doubled percent signs.
  Append(&out,
         "\nBeat/Reach/Run: %% of non-calm winds; Calm, Gale: %% of all; Wind: mean knots,\n"
         "From: mean wind direction; Cur+ along the course, Cur> to starboard (knots);\n"
         "Storms within %.0f nm, per year, by El Nino class (El Nino/neutral/La Nina/unknown).\n\n",
         radiusNm);
  Append(&out, "Whole route\n");
  MonthRows(&out, result.route, result.bestMonths, true);
  for (size_t i = 0; i < result.legs.size(); ++i) {
    Append(&out, "\nLeg %zu\n", i + 1);
    MonthRows(&out, result.legs[i], result.bestMonths, false);
  }
  // Without a ranked month the line is left out altogether. Otherwise each name but the first gets
  // a comma before it: 4 and 5 give "Best months: May, June".
  if (!result.bestMonths.empty()) {
    out += "\nBest months:";
    for (size_t i = 0; i < result.bestMonths.size(); ++i)
      Append(&out, "%s %s", i ? "," : "", MonthName(result.bestMonths[i]));
    out += "\n";
  }
  return out;
}

}  // namespace zonalis::passage
