// Analytic, Earth-like monthly climate fields behind the synthetic data set.
// Every value is a smooth function of position and month (seasonal belts,
// continents from the real coastline) plus seeded noise, in physical units.
#ifndef ZONALIS_TOOLS_CLIMATE_MODEL_H
#define ZONALIS_TOOLS_CLIMATE_MODEL_H

#include <cstdint>

#include "geography.h"

namespace zonalis {

// Mean surface wind of a month: the vector mean (knots, u east, v north),
// how steady it is in direction (von Mises concentration) and the mean of
// the speeds regardless of direction (knots).
struct WindClimate {
  double u = 0;
  double v = 0;
  double steadiness = 1;
  double meanSpeed = 0;
};

struct CurrentClimate {
  double u = 0;  // knots, east
  double v = 0;  // knots, north
};

class ClimateModel {
 public:
  ClimateModel(const Geography& geography, uint64_t seed) : m_geo(geography), m_seed(seed) {}

  const Geography& geography() const { return m_geo; }

  // Month 0..11; latitude and longitude in degrees (longitude east, any
  // range).
  WindClimate Wind(double lat, double lon, int month) const;
  CurrentClimate Current(double lat, double lon, int month) const;
  double SeaLevelPressure(double lat, double lon, int month) const;  // millibars
  double SeaTemperature(double lat, double lon, int month) const;    // deg C, sea assumed
  double AirTemperature(double lat, double lon, int month) const;    // deg C
  double CloudCover(double lat, double lon, int month) const;        // percent
  double Precipitation(double lat, double lon, int month) const;     // mm per day
  double RelativeHumidity(double lat, double lon, int month) const;  // percent
  double SeaDepth(double lat, double lon) const;                     // metres, sea assumed

  // +1 at the height of the northern summer, -1 in the northern winter.
  static double NorthSummer(int month);

 private:
  double Noise(int channel, int month, double lat, double lon, double cell) const;
  double ItczLatitude(double lon, int month) const;
  // Near 1 just off a continent's west (east) coast, fading with distance
  // over `scale` degrees; islands hardly count.
  double EasternShore(double lat, double lon, double scale) const;
  double WesternShore(double lat, double lon, double scale) const;

  const Geography& m_geo;
  uint64_t m_seed;
};

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_CLIMATE_MODEL_H
