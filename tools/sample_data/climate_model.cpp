#include "climate_model.h"

#include <algorithm>
#include <cmath>

#include "query/angles.h"
#include "sample_random.h"

namespace zonalis {

namespace {
constexpr double kDeg = zonalis::kPi / 180.0;

double Bump(double x, double centre, double width) {
  double t = (x - centre) / width;
  return std::exp(-t * t);
}

double WrapLon(double lon) {
  lon = std::fmod(lon, 360.0);
  return lon < 0 ? lon + 360.0 : lon;
}

// Bump in longitude that respects the wrap at 0/360.
double LonBump(double lon, double centre, double width) {
  double d = WrapLon(lon - centre + 180.0) - 180.0;
  return Bump(d, 0.0, width);
}

// Oceans respond about a month later than the air over land.
double OceanSummer(int month) { return -std::cos(2 * zonalis::kPi * (month - 0.5) / 12.0); }

// Noise channels, so each field gets its own pattern.
enum Channel : int {
  WindU = 1,
  WindV,
  CurrentU,
  CurrentV,
  Pressure,
  SeaTemp,
  AirTemp,
  Cloud,
  Rain,
  Humidity,
  Depth,
};
}  // namespace

double ClimateModel::NorthSummer(int month) {
  return -std::cos(2 * zonalis::kPi * (month + 0.5) / 12.0);
}

double ClimateModel::Noise(int channel, int month, double lat, double lon, double cell) const {
  uint64_t base = HashCombine(m_seed, static_cast<uint64_t>(channel));
  // A fixed pattern that drifts a little from month to month.
  double steady = FractalNoise(base, lat, lon, cell);
  if (month < 0) return steady;
  double monthly = SmoothNoise(HashCombine(base, 100 + month), lat, lon, cell);
  return 0.75 * steady + 0.25 * monthly;
}

double ClimateModel::ItczLatitude(double lon, int month) const {
  double s = NorthSummer(month);
  // The Asian monsoon pulls the rain belt far north in the northern summer.
  double monsoon = s > 0 ? 12 * s * LonBump(lon, 85, 30) : 0;
  return 5 + 6 * s + monsoon;
}

double ClimateModel::EasternShore(double lat, double lon, double scale) const {
  double east = m_geo.WaterEast(lat, lon);
  if (east >= 360) return 0;
  double inland = m_geo.Continentality(lat, lon + east + 4);
  return std::exp(-east / scale) * std::clamp((inland - 0.25) / 0.35, 0.0, 1.0);
}

double ClimateModel::WesternShore(double lat, double lon, double scale) const {
  double west = m_geo.WaterWest(lat, lon);
  if (west >= 360) return 0;
  double inland = m_geo.Continentality(lat, lon - west - 4);
  return std::exp(-west / scale) * std::clamp((inland - 0.25) / 0.35, 0.0, 1.0);
}

WindClimate ClimateModel::Wind(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double p = lat - 5 * s;  // the belts follow the sun
  double a = std::fabs(p);
  double hem = p >= 0 ? 1 : -1;
  double summer = hem * s;  // this hemisphere's summer
  WindClimate w;
  if (a < 30) {
    // Trade winds: easterly, converging on the doldrums.
    double t = std::sin(zonalis::kPi * a / 30);
    w.u = -14 * t - 2 * (1 - a / 30);
    w.v = -hem * 7 * t;
    w.steadiness = 0.5 + 3.5 * t;
  } else if (a < 65) {
    // Westerlies, stronger in winter and in the open southern ocean.
    double t = std::sin(zonalis::kPi * (a - 30) / 35);
    double amp = 16 * (1 - 0.3 * summer) * (hem < 0 ? 1.35 : 1.0);
    w.u = amp * t;
    w.v = hem * 4 * t;
    w.steadiness = 0.6 + 0.4 * (1 - t);
  } else {
    double t = std::sin(zonalis::kPi * std::min(a - 65, 25.0) / 25);
    w.u = -6 * t;
    w.v = -hem * 2 * t;
    w.steadiness = 0.8;
  }
  // Indian Ocean monsoon: south-westerly in summer, north-easterly in winter.
  double monsoon = LonBump(lon, 72, 22) * Bump(lat, 12, 10);
  w.u += monsoon * (s > 0 ? 24 * s : 8 * s);
  w.v += monsoon * (s > 0 ? 12 * s : 6 * s);
  w.steadiness += 2 * monsoon * std::fabs(s);

  w.u += 4 * Noise(WindU, month, lat, lon, 15);
  w.v += 3 * Noise(WindV, month, lat, lon, 15);
  double vector = std::hypot(w.u, w.v);
  w.meanSpeed = vector + 3 + 5 * (1 - std::min(1.0, w.steadiness / 4));
  return w;
}

CurrentClimate ClimateModel::Current(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double hem = lat >= 0 ? 1 : -1;
  double a = std::fabs(lat);
  WindClimate wind = Wind(lat, lon, month);
  CurrentClimate c;
  // Drift with the wind.
  c.u = 0.03 * wind.u;
  c.v = 0.02 * wind.v;
  // Equatorial currents and the countercurrent between them.
  c.u += -0.6 * Bump(lat, -1, 4) + 0.7 * Bump(lat, 6 + 2 * s, 2);
  // Subtropical gyres: fast poleward jets along the western side of wide
  // basins, a slow equatorward return across the rest, cool equatorward
  // flow along the eastern shores.
  double west = m_geo.WaterWest(lat, lon);
  double east = m_geo.WaterEast(lat, lon);
  bool wide = west + east > 40;
  double gyre = Bump(a, 28, 9) * (hem > 0 ? 1.0 : 0.7);
  if (wide) {
    double jet = WesternShore(lat, lon, 3.0);
    c.v += hem * 3.0 * gyre * jet;
    c.v -= hem * 0.12 * gyre * (1 - std::exp(-west / 2.0));
    c.u += 0.9 * Bump(a, 40, 3.5) * WesternShore(lat, lon, 12) * (hem > 0 ? 1.0 : 0.5);
  }
  c.v -= hem * 0.5 * Bump(a, 25, 10) * EasternShore(lat, lon, 4);
  // Antarctic circumpolar current.
  c.u += 0.3 * Bump(lat, -53, 7);
  // Eddies.
  c.u += 0.15 * Noise(CurrentU, month, lat, lon, 3);
  c.v += 0.15 * Noise(CurrentV, month, lat, lon, 3);
  return c;
}

double ClimateModel::SeaLevelPressure(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double p = std::fabs(lat - 4 * s);
  double a = std::fabs(lat);
  double summer = lat >= 0 ? s : -s;
  double land = m_geo.Continentality(lat, lon);
  double ocean = 1 - land;
  double mb = 1011.5;
  mb -= 4.5 * Bump(lat, ItczLatitude(lon, month), 9);  // equatorial trough
  mb += (6 + 5 * ocean) * Bump(p, 32, 10);             // subtropical highs
  double low = lat > 0 ? (12 + 6 * ocean * std::max(0.0, -summer)) * (1 - 0.7 * land) : 20;
  mb -= low * Bump(p, 61, 9);  // subpolar lows, over the oceans
  mb += 8 * Bump(a, 90, 14);   // polar highs
  // Cold continents build deep winter highs, warm ones shallower summer lows.
  mb -= (summer > 0 ? 12 : 24) * land * summer * Bump(a, 48, 14);
  mb -= 6 * land * std::max(0.0, summer) * Bump(a, 28, 8);  // heat lows
  mb += 2 * Noise(Pressure, month, lat, lon, 20);
  return mb;
}

double ClimateModel::SeaTemperature(double lat, double lon, int month) const {
  double so = OceanSummer(month);
  double a = std::fabs(lat);
  double summer = lat >= 0 ? so : -so;
  double phi = (lat - 3 * so) * kDeg;
  double t = -1.8 + 29.8 * std::pow(std::max(0.0, std::cos(phi)), 1.6);
  t += 3.5 * summer * Bump(a, 40, 15);
  t += 1.5 * Bump(lat, 0, 15) * LonBump(lon, 150, 40);       // western Pacific warm pool
  t += 1.0 * Bump(lat, 0, 12) * LonBump(lon, 80, 20);        // Indian Ocean
  t -= 4 * Bump(a, 15, 12) * EasternShore(lat, lon, 8);      // coastal upwelling
  t -= 2.5 * Bump(lat, -1, 4) * EasternShore(lat, lon, 40);  // equatorial cold tongue
  t += 3 * Bump(a, 35, 8) * WesternShore(lat, lon, 6);       // warm western boundary currents
  t += 0.7 * Noise(SeaTemp, month, lat, lon, 10);
  return std::clamp(t, -1.8, 32.0);
}

double ClimateModel::AirTemperature(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double a = std::fabs(lat);
  double summer = lat >= 0 ? s : -s;
  double land = m_geo.Continentality(lat, lon);
  double local = m_geo.LandFraction(lat + 1, lat - 1, lon - 1, lon + 1);
  double weight = std::clamp(0.5 * land + 0.5 * local, 0.0, 1.0);

  double overSea = SeaTemperature(lat, lon, month) - 0.8;
  overSea -= 14 * std::max(0.0, -summer) * Bump(a, 82, 12);  // over winter sea ice
  double sinLat = std::sin(a * kDeg);
  double annual = 28 - 48 * sinLat * sinLat - 25 * Bump(lat, -90, 15);
  double range = 2 + 20 * land * sinLat;
  double overLand = annual + range * summer;
  double t = (1 - weight) * overSea + weight * overLand;
  t += Noise(AirTemp, month, lat, lon, 12);
  return std::clamp(t, -42.0, 42.0);
}

double ClimateModel::CloudCover(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double a = std::fabs(lat);
  double p = std::fabs(lat - 4 * s);
  double land = m_geo.Continentality(lat, lon);
  double pct = 52;
  pct += 20 * Bump(lat, ItczLatitude(lon, month), 7);
  pct -= (18 + 20 * land) * Bump(p, 24, 9);
  pct += 22 * Bump(a, 58, 12);
  pct += 18 * (1 - land) * Bump(a, 22, 10) * EasternShore(lat, lon, 10);  // stratocumulus decks
  pct -= 15 * Bump(a, 88, 10);
  pct += 6 * Noise(Cloud, month, lat, lon, 12);
  return std::clamp(pct, 3.0, 97.0);
}

double ClimateModel::Precipitation(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double a = std::fabs(lat);
  double land = m_geo.Continentality(lat, lon);
  double mm = 0.4;
  mm += 8 * Bump(lat, ItczLatitude(lon, month), 6) * (1 + 0.4 * LonBump(lon, 140, 40));
  mm += 3.2 * Bump(a, 48, 10) * (1 - 0.5 * land);
  mm *= 1 - 0.85 * Bump(std::fabs(lat - 3 * s), 24, 8) * (0.6 + 0.4 * land);
  mm *= std::exp(0.35 * Noise(Rain, month, lat, lon, 10));
  return std::clamp(mm, 0.0, 50.0);
}

double ClimateModel::RelativeHumidity(double lat, double lon, int month) const {
  double s = NorthSummer(month);
  double a = std::fabs(lat);
  double summer = lat >= 0 ? s : -s;
  double land = m_geo.Continentality(lat, lon);
  double itcz = Bump(lat, ItczLatitude(lon, month), 8);
  double sea = 80 + 4 * itcz - 6 * Bump(a, 25, 10);
  double dry =
      72 - 42 * Bump(std::fabs(lat - 3 * s), 24, 9) - 10 * land * std::max(0.0, summer) + 10 * itcz;
  double pct = (1 - land) * sea + land * dry;
  pct += 3 * Noise(Humidity, month, lat, lon, 10);
  return std::clamp(pct, 8.0, 100.0);
}

double ClimateModel::SeaDepth(double lat, double lon) const {
  double km = m_geo.CoastDistanceKm(lat, lon);
  if (km < 80) return 20 + 160 * km / 80;  // continental shelf
  double slope = 180 + 4020 * std::pow(std::min(1.0, (km - 80) / 270), 0.8);
  if (km < 350) return slope;
  double depth = 4200 + 900 * Noise(Depth, -1, lat, lon, 8);
  // Ridges meander along the zero line of a broad noise field; trenches
  // lie off island arcs near the continents, not around every atoll.
  double ridgeField = SmoothNoise(HashCombine(m_seed, 500), lat, lon, 30);
  double ridge = std::max(0.0, 1 - 5 * std::fabs(ridgeField));
  depth -= 2000 * ridge * std::min(1.0, (km - 350) / 400);
  double arcs = std::clamp((m_geo.Continentality(lat, lon) - 0.08) / 0.12, 0.0, 1.0);
  depth += 3500 * Bump(km, 420, 80) * LonBump(lon, 150, 25) * (std::fabs(lat) < 45 ? arcs : 0);
  return std::clamp(depth, 10.0, 10000.0);
}

}  // namespace zonalis
