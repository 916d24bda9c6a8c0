/*
 * Simulates tropical storms basin by basin and packs their tracks into binary images, and also
 * prints a monthly El Nino index as text. MakeCycloneFiles gives each kBasins entry its own random
 * stream, draws a storm count for each year and lets WriteStorm append the storms one after
 * another to the same buffer. WriteStorm writes a point first and then moves the storm six hours
 * on, using the climate model's land mask and sea temperature. Random draws come from one sequence
 * per basin, so adding or reordering a draw changes the later storms of that basin.
 */
#include "cyclone_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "query/angles.h"
#include "sample_random.h"

namespace zonalis {

namespace {

// A box where storms form: degrees from the equator, degrees east (may
// pass 360).
struct GenesisArea {
  double latLow, latHigh;
  double lonLow, lonHigh;
};

// Where and when storms of a basin form and how they move.
struct BasinModel {
  const char* file;
  double stormsPerYear;
  GenesisArea genesis;
  double alternateShare;  // share of storms that form in the second area
  GenesisArea alternate;
  // January first. The weights are relative and need not sum to 1, since PickMonth divides by
  // their total in effect; a month with weight 0 starts no storm, though a storm may drift into
  // it.
  double monthWeights[12];
  int hemisphere;          // +1 north, -1 south
  bool latitudeNegated;    // the file stores south latitudes as positive
  double recurveLatitude;  // where tracks turn poleward and east
  // Positive means west, as WriteStorm negates it. It is a speed at the equator: 0.55 becomes
  // about 0.60 degrees of longitude at latitude 24, after division by the cosine.
  double westwardSpeed;    // degrees of longitude per six hours before recurving
  double polewardSpeed;    // degrees of latitude per six hours before recurving
  double environment;      // pressure far from the storm, mb
};

// The position in this table sets both the order of the output files and the random stream of a
// basin, so inserting an entry in the middle changes the storms of the basins after it.
const BasinModel kBasins[] = {
    {"cyclone-epa",
     9,
     {9, 16, 245, 265},
     0,
     {},
     {0, 0, 0, 0, 2, 6, 10, 12, 10, 5, 1, 0},
     +1,
     false,
     24,
     0.55,
     0.18,
     1010},
    {"cyclone-wpa",
     13,
     {7, 20, 125, 165},
     0.15,
     {10, 20, 112, 120},
     {1, 0.5, 0.5, 1, 2, 3, 7, 9, 9, 7, 4, 2},
     +1,
     false,
     25,
     0.55,
     0.3,
     1006},
    {"cyclone-spa",
     6,
     {9, 18, 160, 200},
     0,
     {},
     {9, 10, 8, 4, 1, 0, 0, 0, 0, 0.5, 2, 5},
     -1,
     false,
     17,
     0.2,
     0.35,
     1008},
    // A quarter of the Atlantic storms form in the Gulf of Mexico and the Caribbean.
    {"cyclone-atl",
     9,
     {10, 20, 300, 340},
     0.25,
     {16, 27, 268, 290},
     {0, 0, 0, 0, 0.3, 2, 4, 9, 12, 7, 2, 0.3},
     +1,
     false,
     28,
     0.6,
     0.3,
     1012},
    // Bay of Bengal, and the Arabian Sea.
    {"cyclone-nio",
     4,
     {9, 17, 80, 92},
     0.3,
     {10, 18, 62, 70},
     {0.3, 0, 0.2, 1, 3, 3, 1, 1, 1, 4, 4, 2},
     +1,
     false,
     21,
     0.35,
     0.4,
     1006},
    {"cyclone-she",
     9,
     {8, 18, 55, 120},
     0,
     {},
     {10, 10, 7, 3, 0.5, 0, 0, 0, 0, 0.5, 3, 7},
     -1,
     true,
     20,
     0.5,
     0.28,
     1010},
};

int DaysInMonth(int year, int month) {  // month 1..12
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Multiplies uniform draws until the product falls to exp(-mean) or below; the number of draws
// before the last one is Poisson distributed. A first draw already under the limit gives 0.
int Poisson(SampleRandom& rng, double mean) {
  double limit = std::exp(-mean);
  double product = rng.Uniform();
  int count = 0;
  while (product > limit) {
    ++count;
    product *= rng.Uniform();
  }
  return count;
}

// Walks down the cumulative weights and returns a month 1..12. With the cyclone-epa weights (total
// 46) a pick of 7 is 7 after April, 5 after May and -1 after June, so the result is 6.
int PickMonth(SampleRandom& rng, const double (&weights)[12]) {
  double total = 0;
  for (double w : weights) total += w;
  double pick = rng.Uniform() * total;
  for (int m = 0; m < 12; ++m) {
    pick -= weights[m];
    if (pick < 0) return m + 1;
  }
  // Reached when rounding leaves the remainder at zero or just above after the last subtraction.
  return 12;
}

// Low byte first. Negative values come out as two's complement.
void PutU16(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Central pressure that goes with a maximum wind (knots), after the usual
// wind-pressure relations.
double PressureFor(double wind, double environment) {
  // With 100 knots and an environment of 1010 mb the drop is about 52 mb, giving roughly 958 mb.
  return environment - 0.0363 * std::pow(wind, 1.58);
}

// Appends one storm to the file image; returns its number of points.
int WriteStorm(Bytes& out, const BasinModel& basin, const ClimateModel& model, SampleRandom& rng,
               int year) {
  const Geography& geo = model.geography();
  const int hem = basin.hemisphere;
  int month = PickMonth(rng, basin.monthWeights);
  int day = rng.Integer(1, DaysInMonth(year, month));
  int quarter = rng.Integer(0, 3);

  // A share of 0 keeps the zero-filled alternate area of basins without a second one from being
  // chosen.
  const GenesisArea& area = rng.Uniform() < basin.alternateShare ? basin.alternate : basin.genesis;
  double lat = hem * rng.Uniform(area.latLow, area.latHigh);
  double lon = rng.Uniform(area.lonLow, area.lonHigh);
  // Storms form over water; try a few spots before settling.
  for (int tries = 0; tries < 8 && model.geography().IsLand(lat, lon); ++tries) {
    // After eight redraws the last spot is kept even if it is on land.
    lat = hem * rng.Uniform(area.latLow, area.latHigh);
    lon = rng.Uniform(area.lonLow, area.lonHigh);
  }

  double recurve = basin.recurveLatitude + 3 * rng.Normal();
  if (rng.Uniform() < 0.3) recurve += 12;  // straight runners
  // Between 40 and 155 knots. The exponent favours weak storms: a draw of 0.5 gives about 73
  // knots, not the midpoint of 97.5.
  double peak = 40 + 115 * std::pow(rng.Uniform(), 1.8);
  double growth = rng.Uniform(3, 8);
  int maxSteps = rng.Integer(24, 80);
  bool subtropical = std::fabs(lat) > 24 && rng.Uniform() < 0.3;
  int wavePoints = rng.Uniform() < 0.4 ? rng.Integer(1, 3) : 0;

  double vlat = hem * basin.polewardSpeed;
  double vlon = -basin.westwardSpeed;
  double wind = wavePoints ? 20 : 25;
  bool extratropical = false;
  int extratropicalSteps = 0;

  // A storm is its starting year, then ten bytes per point, then one end byte. The year is not
  // repeated, so a track that runs past December shows this only by its month falling back to 1.
  PutU16(out, year);
  int points = 0;
  for (int step = 0; step < maxSteps; ++step) {
    bool land = geo.IsLand(lat, lon);
    // The tests below run in order of precedence: a wave over land stays W, and land is marked L
    // only while the wind is under 35 knots.
    char code = '*';
    if (step < wavePoints)
      code = 'W';
    else if (extratropical)
      code = 'E';
    else if (subtropical && step < 6)
      code = 'S';
    else if (land && wind < 35)
      code = 'L';

    double lonEast = std::fmod(lon, 360.0);
    // Brings the running longitude, which may exceed 180, into -180 up to but not including 180:
    // 245 is stored as -115.
    if (lonEast >= 180) lonEast -= 360;
    int pressure =
        static_cast<int>(std::lround(PressureFor(wind, basin.environment) + 2 * rng.Normal()));
    pressure = std::clamp(pressure, 870, basin.environment > 1010 ? 1016 : 1014);
    int storedLat = static_cast<int>(std::lround((basin.latitudeNegated ? -lat : lat) * 10));

    out.push_back(static_cast<uint8_t>(code));
    // Day and six-hour quarter share a byte: day 17, quarter 2 is 70. The largest value, day 31
    // and quarter 3, is 127.
    out.push_back(static_cast<uint8_t>(4 * day + quarter));
    out.push_back(static_cast<uint8_t>(month));
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(storedLat)));
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(lonEast * 10))));
    out.push_back(static_cast<uint8_t>(std::clamp(std::lround(wind), 0L, 255L)));
    PutU16(out, pressure);
    ++points;

    // Six hours on: steering flow, then intensity.
    double a = std::fabs(lat);
    double targetLat = hem * basin.polewardSpeed;
    double targetLon = -basin.westwardSpeed;
    if (a > recurve) {
      targetLat = hem * (basin.polewardSpeed + 0.1 + 0.02 * (a - recurve));
      targetLon = std::min(1.4, 0.4 + 0.06 * (a - recurve));
    } else if (a > recurve - 4) {
      // Over the last four degrees before the turn the westward drift fades to zero. With a
      // recurve latitude of 24, a storm at 22 has t = 0.5 and half its westward speed.
      double t = (a - recurve + 4) / 4;
      targetLat = hem * (basin.polewardSpeed + 0.1 * t);
      targetLon = -basin.westwardSpeed * (1 - t);
    }
    // The velocity closes a quarter of the gap to its target each step, so the jump in targetLon
    // at the recurve latitude becomes a smooth bend.
    vlat += 0.25 * (targetLat - vlat) + 0.04 * rng.Normal();
    vlon += 0.25 * (targetLon - vlon) + 0.05 * rng.Normal();
    lat += vlat;
    lon += vlon / std::max(0.3, std::cos(lat * zonalis::kPi / 180));
    if (lon < 0) lon += 360;

    // The model counts months from 0, the track from 1.
    double sst = model.SeaTemperature(lat, lon, month - 1);
    if (geo.IsLand(lat, lon))
      wind *= rng.Uniform(0.78, 0.9);
    else if (step >= wavePoints && sst > 25.5 && !extratropical)
      wind += growth * (1 - wind / peak) + rng.Normal();
    else
      wind -= rng.Uniform(1.0, 3.0);
    // Once set, this is never cleared: the storm stops strengthening and has at most 13 further
    // steps counted below before it ends.
    if (!extratropical && std::fabs(lat) > recurve + 6 && sst < 24) extratropical = true;
    if (extratropical) ++extratropicalSteps;

    if (++quarter == 4) {
      quarter = 0;
      if (++day > DaysInMonth(year, month)) {
        day = 1;
        if (++month > 12) {
          month = 1;
          ++year;
        }
      }
    }
    // The state that ends the storm is not written. Weak wind is tolerated for the first five
    // steps because waves start at 20 knots and lose wind until they have passed their wave
    // points.
    if ((wind < 20 && step > 4) || std::fabs(lat) > 55 || extratropicalSteps > 12) break;
  }
  // Stands where the next point's code would be; the codes are ASCII letters or an asterisk, all
  // below 0x80, so a reader can tell them apart.
  out.push_back(0x80);
  return points;
}
}  // namespace

std::vector<CycloneFile> MakeCycloneFiles(const ClimateModel& model, uint64_t seed) {
  std::vector<CycloneFile> files;
  for (size_t b = 0; b < sizeof kBasins / sizeof kBasins[0]; ++b) {
    const BasinModel& basin = kBasins[b];
    // Seeding per basin keeps one basin's changes from disturbing the others.
    SampleRandom rng(HashCombine(seed, 7000 + b));
    CycloneFile file{basin.file, {}, 0, 0};
    for (int year = kFirstStormYear; year <= kLastStormYear; ++year) {
      int count = Poisson(rng, basin.stormsPerYear);
      for (int i = 0; i < count; ++i) {
        file.points += WriteStorm(file.bytes, basin, model, rng, year);
        ++file.storms;
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Adds two sine waves with periods of 3.8 and 5.7 years and random starting phases to a noise term
// that carries over from month to month.
std::string MakeElNinoTable(uint64_t seed) {
  SampleRandom rng(HashCombine(seed, 9000));
  double phase1 = rng.Uniform(0, 2 * zonalis::kPi);
  double phase2 = rng.Uniform(0, 2 * zonalis::kPi);
  double drift = 0;
  std::string text = "YEAR JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC\n";
  const int firstYear = 1950;
  const int lastYear = 2023;
  for (int year = firstYear; year <= lastYear; ++year) {
    text += std::to_string(year);
    // The last year is still running: its later months are not known yet.
    int months = year == lastYear ? 9 : 12;
    for (int m = 0; m < months; ++m) {
      double t = year - firstYear + m / 12.0;
      // Keeps 85 percent of last month's value, so deviations fade over several months instead of
      // flickering.
      drift = 0.85 * drift + 0.25 * rng.Normal();
      double index = 1.1 * std::sin(2 * zonalis::kPi * t / 3.8 + phase1) +
                     0.6 * std::sin(2 * zonalis::kPi * t / 5.7 + phase2) + drift;
      char number[16];
      std::snprintf(number, sizeof number, " %.2f", std::clamp(index, -2.8, 2.8));
      text += number;
    }
    text += '\n';
  }
  return text;
}

}  // namespace zonalis
