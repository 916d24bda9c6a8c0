/*
 * Walks the samples of a route once for each month asked for and turns the wind, current,
 * temperature and storm data found there into one row of figures per leg and one for the whole
 * route. AnalysePassage adds each sample to two Accumulators, its leg's and the route's, and
 * Finish divides the sums into PassageStats once the month's samples are done. The month is also
 * set in the shared data store during the walk and put back afterwards. The finished route rows
 * then go to BestMonths, which filters them with MonthMayBeBest and orders them by MonthScore.
 */
#include "passage_analysis.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "query/angles.h"
#include "query/lookup.h"

namespace zonalis::passage {

namespace {

// Weighted sums of one scope (a leg or the whole route) for one month.
struct Accumulator {
  // Each group of sums has a weight of its own, because a sample may have wind but no current, or
  // a calm percentage but no wind directions. Dividing by one common distance would pull the means
  // towards zero wherever data is lacking.
  double sailWeight = 0, beating = 0, reaching = 0, running = 0;
  double cellWeight = 0, calm = 0, gale = 0;
  double speedWeight = 0, speed = 0;
  double vectorWeight = 0, u = 0, v = 0;
  double currentWeight = 0, along = 0, cross = 0, currentSpeed = 0;
  // The infinities let the first real value win both min and max. If none comes they are still
  // there at the end, and Finite turns them into NaN.
  double seaMin = INFINITY, seaMax = -INFINITY, airMin = INFINITY, airMax = -INFINITY;
};

double Ratio(double sum, double weight) { return weight > 0 ? sum / weight : NAN; }
double Finite(double v) { return std::isfinite(v) ? v : NAN; }

// Indexed by month, with 12 as the whole year, and worded to fit into the middle of a sentence.
const char* const kMonthNames[13] = {
    "January", "February",  "March",   "April",    "May",      "June",          "July",
    "August",  "September", "October", "November", "December", "the whole year"};

PassageStats Finish(const Accumulator& a, int month) {
  PassageStats s;
  s.month = month;
  s.beating = Ratio(a.beating, a.sailWeight);
  s.reaching = Ratio(a.reaching, a.sailWeight);
  s.running = Ratio(a.running, a.sailWeight);
  s.calm = Ratio(a.calm, a.cellWeight);
  s.gale = Ratio(a.gale, a.cellWeight);
  s.windSpeed = Ratio(a.speed, a.speedWeight);
  // The vector sums need no division, since that would not change their direction. Both are
  // negated because u and v say where the air goes: a wind blowing east, u = 10 and v = 0, gives
  // atan2(-10, 0), -90 degrees, which is from the west. Two zero sums have no direction, so
  // windFrom stays NaN.
  if (a.vectorWeight > 0 && (a.u != 0 || a.v != 0))
    s.windFrom = NormalizeDegrees(std::atan2(-a.u, -a.v) * 180 / zonalis::kPi);
  s.currentAlong = Ratio(a.along, a.currentWeight);
  s.currentCross = Ratio(a.cross, a.currentWeight);
  s.currentSpeed = Ratio(a.currentSpeed, a.currentWeight);
  s.seaTemperatureMin = Finite(a.seaMin);
  s.seaTemperatureMax = Finite(a.seaMax);
  s.airTemperatureMin = Finite(a.airMin);
  s.airTemperatureMax = Finite(a.airMax);
  return s;
}

// Months (by name) that lacked a quantity, joined for one line.
std::string MonthList(const std::vector<int>& months) {
  // Months 0, 1 and 12 become "January, February and the whole year".
  std::string text;
  for (size_t i = 0; i < months.size(); ++i) {
    if (i) text += i + 1 == months.size() ? " and " : ", ";
    text += kMonthNames[months[i]];
  }
  return text;
}

}  // namespace

// The two angles may lie outside 0..360, as fmod and the sign flip fold any difference. Wind from
// 350 on course 10 gives 340, which folds to 20.
double TrueWindAngle(double windFrom, double course) {
  double d = std::fmod(windFrom - course, 360.0);
  if (d < 0) d = -d;
  return d > 180 ? 360 - d : d;
}

// Gale 5 %, 0.02 storms a year, 30 % beating and 0.5 knots of fair current give 10 + 1 + 15 - 5 =
// 21. Turning a missing figure into 0 also keeps NaN out of the comparison in BestMonths, which
// could not sort with it.
double MonthScore(const PassageStats& s) {
  auto term = [](double factor, double value) { return std::isfinite(value) ? factor * value : 0; };
  return term(2, s.gale) + term(50, s.stormsPerYear) + term(0.5, s.beating) -
         term(10, s.currentAlong);
}

bool MonthMayBeBest(const PassageStats& s) {
  // The storm test is negated so that a NaN, meaning no tracks were loaded, lets the month
  // through. Month 12 is shut out because the whole year is no month to leave in.
  return s.month >= 0 && s.month < 12 && !(s.stormsPerYear > kMaxBestStormsPerYear);
}

std::vector<int> BestMonths(const std::vector<PassageStats>& months) {
  std::vector<const PassageStats*> ranked;
  for (const PassageStats& s : months)
    if (MonthMayBeBest(s)) ranked.push_back(&s);
  // Stable, so months with equal scores keep the order in which they were given.
  std::stable_sort(ranked.begin(), ranked.end(), [](const PassageStats* a, const PassageStats* b) {
    return MonthScore(*a) < MonthScore(*b);
  });
  std::vector<int> best;
  for (size_t i = 0; i < ranked.size() && i < kBestMonthCount; ++i)
    best.push_back(ranked[i]->month);
  return best;
}

// Every entry of settings.months must be 0..12, as it indexes the store's records directly. The
// rows of each leg and of the route follow the order of settings.months, not the calendar. The
// store must not be used elsewhere meanwhile, because its selected month changes.
PassageResult AnalysePassage(ZonalisDataStore& store, const StormIndex* storms, const Route& route,
                             const PassageSettings& settings) {
  const int legCount = static_cast<int>(route.legs.size());
  PassageResult result;
  result.legs.resize(legCount);

  std::vector<std::array<StormCounts, 13>> stormCounts;
  // An index without points is treated like no index at all, so the storm figures stay NaN instead
  // of claiming zero storms.
  const bool haveStorms = storms && storms->PointCount() > 0;
  if (haveStorms) stormCounts = storms->Count(route, settings.radiusNm);

  std::vector<int> noWind, noCurrent, noSea, noAir;
  const int savedMonth = store.m_selectedMonth;
  // One slot per leg and a last one for the whole route, the same order in which stormCounts is
  // read below.
  std::vector<Accumulator> acc(legCount + 1);
  for (int month : settings.months) {
    std::fill(acc.begin(), acc.end(), Accumulator());
    const WindRecord* wind = store.m_windRecords[month].get();
    const CurrentRecord* current = store.m_currentRecords[month].get();
    store.m_selectedMonth = month;  // the scalar grids' month
    const double sectorStep = wind && wind->directionCount > 0 ? 360.0 / wind->directionCount : 0;

    for (const RouteSample& sample : route.samples) {
      const double w = sample.weightNm;
      Accumulator* scopes[2] = {&acc[sample.leg], &acc[legCount]};
      const double courseRad = sample.course * zonalis::kPi / 180;
      const double lon360 = NormalizeDegrees(sample.lon);

      if (wind) {
        const std::optional<WindCell> cell = wind->CellAt(sample.lat, lon360);
        // A cell marked as without data adds no weight, so it does not pass for one free of gales
        // and calms.
        if (cell && cell->galePercent != WIND_NO_DATA) {
          double total = 0, beat = 0, run = 0;
          for (int i = 0; i < wind->directionCount; ++i) {
            const double share = cell->directionWeights[i];
            if (share == 0) continue;
            // Sector i pushes the air towards 90 - angle degrees true, so it
            // comes from the opposite side.
            const double angle = TrueWindAngle(270 - i * sectorStep, sample.course);
            total += share;
            // Both limits are exclusive, so an angle equal to either counts as reaching. With 8
            // sectors, sector 2 comes from 270 - 90 = 180; on course 0 that is an angle of 180,
            // running by the default limits.
            if (angle < settings.beatDegrees) {
              beat += share;
            } else if (angle > settings.runDegrees) {
              run += share;
            }
          }
          for (Accumulator* a : scopes) {
            a->cellWeight += w;
            a->gale += w * cell->galePercent;
            a->calm += w * cell->calmPercent;
            // A rose without any directions still counts for calm and gale above, but has no
            // points of sail to share out. Dividing by total makes the three add up to 100: 20
            // beating and 10 running out of 80 give 25, 12.5 and 62.5 % reaching.
            if (total > 0) {
              a->sailWeight += w;
              a->beating += w * 100 * beat / total;
              a->running += w * 100 * run / total;
              a->reaching += w * 100 * (total - beat - run) / total;
            }
          }
        }
        const double speed = WindValueAt(*wind, ValueKind::Magnitude, sample.lat, sample.lon);
        const double u = WindValueAt(*wind, ValueKind::U, sample.lat, sample.lon);
        const double v = WindValueAt(*wind, ValueKind::V, sample.lat, sample.lon);
        for (Accumulator* a : scopes) {
          if (std::isfinite(speed)) {
            a->speedWeight += w;
            a->speed += w * speed;
          }
          if (std::isfinite(u) && std::isfinite(v)) {
            a->vectorWeight += w;
            a->u += w * u;
            a->v += w * v;
          }
        }
      }
      if (current) {
        const double u = CurrentValueAt(*current, ValueKind::U, sample.lat, sample.lon);
        const double v = CurrentValueAt(*current, ValueKind::V, sample.lat, sample.lon);
        if (std::isfinite(u) && std::isfinite(v)) {
          const double s = std::sin(courseRad), c = std::cos(courseRad);
          for (Accumulator* a : scopes) {
            a->currentWeight += w;
            // The course's unit vector is (sin, cos) in east and north, so this is the current's
            // projection on it, and the next line projects on the direction 90 degrees to its
            // right. On course 90 a current setting south, u = 0 and v = -1, gives 0 along and +1
            // across, to starboard.
            a->along += w * (u * s + v * c);
            a->cross += w * (u * c - v * s);
            a->currentSpeed += w * std::sqrt(u * u + v * v);
          }
        }
      }
      // These lookups take no month and rely on m_selectedMonth set above. Only extremes are kept,
      // so the sample's weight plays no part.
      const double sea = store.LookupValue(ValueKind::Magnitude, 3, sample.lat, sample.lon);
      const double air = store.LookupValue(ValueKind::Magnitude, 4, sample.lat, sample.lon);
      for (Accumulator* a : scopes) {
        if (std::isfinite(sea)) {
          a->seaMin = std::min(a->seaMin, sea);
          a->seaMax = std::max(a->seaMax, sea);
        }
        if (std::isfinite(air)) {
          a->airMin = std::min(a->airMin, air);
          a->airMax = std::max(a->airMax, air);
        }
      }
    }

    for (int scope = 0; scope <= legCount; ++scope) {
      PassageStats s = Finish(acc[scope], month);
      if (haveStorms) {
        s.haveStorms = true;
        s.storms = stormCounts[scope][month];
        // The cast keeps the fraction: 3 storms in 60 years are 0.05 a year, not 0.
        s.stormsPerYear = static_cast<double>(s.storms.storms) / storms->YearsCovered();
      }
      if (scope < legCount) {
        result.legs[scope].push_back(s);
      } else {
        result.route.push_back(s);
      }
    }
    // The route's row was pushed last, so back() is this month's. A quantity is reported as
    // missing only when the whole route lacks it; a single leg may have NaN without a note.
    const PassageStats& whole = result.route.back();
    if (!wind || std::isnan(whole.windSpeed)) noWind.push_back(month);
    if (!current || std::isnan(whole.currentAlong)) noCurrent.push_back(month);
    if (std::isnan(whole.seaTemperatureMin)) noSea.push_back(month);
    if (std::isnan(whole.airTemperatureMin)) noAir.push_back(month);
  }
  store.m_selectedMonth = savedMonth;

  auto note = [&](const std::vector<int>& months, const std::string& what) {
    if (months.empty()) return;
    result.missing.push_back("no " + what + " along the route for " + MonthList(months));
  };
  note(noWind, "wind data (beating, reaching, running, calm, gale, wind_speed, wind_from)");
  note(noCurrent, "current data (current_along, current_cross, current_speed)");
  note(noSea, "sea temperature (sea_temperature)");
  note(noAir, "air temperature (air_temperature)");
  if (!haveStorms)
    result.missing.push_back("no cyclone tracks loaded (storms, storms_per_year, by_enso)");
  result.bestMonths = BestMonths(result.route);
  return result;
}

}  // namespace zonalis::passage
