#include "grid_files.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "data/scalar_grids.h"
#include "query/angles.h"
#include "query/lookup.h"

namespace zonalis {

namespace {
constexpr int kWindRows = 180;
constexpr int kWindCols = 360;
constexpr int kCurrentRows = 481;  // 80 N to 80 S inclusive, 1/3 degree apart
constexpr int kCurrentCols = 1080;
constexpr int kCurrentDivisor = 20;  // a stored byte is twentieths of a knot
constexpr double kSeaShare = 0.5;    // a cell counts as land above this share

void PutU16(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutS16(Bytes& out, int value) {
  PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
}

int RoundClamp(double value, int low, int high) {
  return static_cast<int>(
      std::clamp(std::lround(value), static_cast<long>(low), static_cast<long>(high)));
}

bool MostlyLand(const Geography& geo, double lat, double lon, double halfCell) {
  return geo.LandFraction(lat + halfCell, lat - halfCell, lon - halfCell, lon + halfCell) >
         kSeaShare;
}

// A wind rose whose sector frequencies follow a von Mises distribution
// around the mean direction, and whose sector speeds are fastest downwind,
// scaled so that every weight fits a byte and the overall mean speed is the
// climate's.
void PutWindCell(Bytes& out, const WindClimate& w, int sectors) {
  double mean = std::atan2(w.v, w.u);  // sector i points at 2 pi i / D from east
  std::vector<double> frequency(sectors);
  std::vector<double> speed(sectors);
  double sumF = 0;
  double sumFS = 0;
  for (int i = 0; i < sectors; ++i) {
    double off = 2 * zonalis::kPi * i / sectors - mean;
    frequency[i] = std::exp(w.steadiness * (std::cos(off) - 1));
    speed[i] = 0.7 + 0.3 * std::cos(off);
    sumF += frequency[i];
    sumFS += frequency[i] * speed[i];
  }
  double speedScale = w.meanSpeed * sumF / sumFS;
  double largest = 0;
  for (int i = 0; i < sectors; ++i) {
    frequency[i] /= sumF;
    speed[i] *= speedScale;
    largest = std::max(largest, frequency[i] * std::max(1.0, speed[i]));
  }
  double scale = 250.0 / largest;
  std::vector<uint8_t> direction(sectors);
  std::vector<uint8_t> speedWeight(sectors);
  int total = 0;
  for (int i = 0; i < sectors; ++i) {
    direction[i] = static_cast<uint8_t>(RoundClamp(frequency[i] * scale, 0, 255));
    speedWeight[i] = static_cast<uint8_t>(RoundClamp(direction[i] * speed[i], 0, 255));
    total += direction[i];
  }
  if (total == 0) {  // cannot happen with the scale above, but keep W > 0
    direction[0] = 1;
    speedWeight[0] = static_cast<uint8_t>(RoundClamp(w.meanSpeed, 0, 255));
  }
  int gale = RoundClamp((w.meanSpeed - 14) * 1.2, 0, 40);
  int calm = RoundClamp(12 - 0.6 * w.meanSpeed + 8 / (1 + w.steadiness), 0, 30);
  out.push_back(static_cast<uint8_t>(gale));
  out.push_back(static_cast<uint8_t>(calm));
  out.insert(out.end(), direction.begin(), direction.end());
  out.insert(out.end(), speedWeight.begin(), speedWeight.end());
}

// Inverse of the look-up's depth-level table: the nearest level index.
int DepthLevelOf(double metres) {
  int best = 0;
  for (int i = 1; i < DEPTH_LEVEL_COUNT; ++i)
    if (std::fabs(DepthLevels[i] - metres) < std::fabs(DepthLevels[best] - metres)) best = i;
  return best;
}

// Grid geometry of one scalar file, as the look-ups place its cells: cell
// (r, c) sits at (lat0 - r * step, lon0 + c * step).
struct ScalarLayout {
  const char* name;
  int rows;
  int cols;
  double lat0;
  double lon0;
  double step;
  bool monthly;
};

constexpr ScalarLayout LayoutOf(int type) {
  const ScalarGridSpec& g = ScalarGridOf(type);
  return {g.fileName,
          g.rows,
          g.cols,
          g.FirstLatitude(),
          g.FirstLongitude(),
          g.Step(),
          g.months == MONTH_COUNT};
}

constexpr ScalarLayout kPressure = LayoutOf(SEALEVELPRESSURE_DATA);
constexpr ScalarLayout kSeaTemp = LayoutOf(SEASURFACETEMPERATURE_DATA);
constexpr ScalarLayout kAirTemp = LayoutOf(AIRTEMPERATURE_DATA);
constexpr ScalarLayout kCloud = LayoutOf(CLOUDCOVER_DATA);
constexpr ScalarLayout kRain = LayoutOf(PRECIPITATION_DATA);
constexpr ScalarLayout kHumidity = LayoutOf(RELATIVEHUMIDITY_DATA);
constexpr ScalarLayout kDepth = LayoutOf(SEADEPTH_DATA);

// Walks a layout month by month, row by row, calling emit(lat, lon, month).
template <typename Emit>
void ForEachCell(const ScalarLayout& layout, Emit emit) {
  int months = layout.monthly ? 12 : 1;
  for (int m = 0; m < months; ++m)
    for (int r = 0; r < layout.rows; ++r)
      for (int c = 0; c < layout.cols; ++c)
        emit(layout.lat0 - r * layout.step, layout.lon0 + c * layout.step, m);
}
}  // namespace

Bytes MakeWindFile(const ClimateModel& model, int month, int sectors) {
  Bytes out;
  out.reserve(6 + static_cast<size_t>(kWindRows) * kWindCols * (2 + 2 * sectors));
  PutU16(out, kWindRows);
  PutU16(out, kWindCols);
  PutU16(out, sectors);
  const Geography& geo = model.geography();
  for (int r = 0; r < kWindRows; ++r) {
    double lat = -89.5 + r;
    for (int c = 0; c < kWindCols; ++c) {
      double lon = c + 0.5;
      // Wind roses come from ship reports: none over land.
      if (MostlyLand(geo, lat, lon, 0.5)) {
        out.push_back(255);
        continue;
      }
      PutWindCell(out, model.Wind(lat, lon, month), sectors);
    }
  }
  return out;
}

Bytes MakeCurrentFile(const ClimateModel& model, int month) {
  const size_t plane = static_cast<size_t>(kCurrentRows) * kCurrentCols;
  Bytes out(6 + 2 * plane);
  Bytes header;
  PutU16(header, kCurrentRows);
  PutU16(header, kCurrentCols);
  PutU16(header, kCurrentDivisor);
  std::copy(header.begin(), header.end(), out.begin());
  const Geography& geo = model.geography();
  for (int r = 0; r < kCurrentRows; ++r) {
    double lat = 80.0 - r / 3.0;
    for (int c = 0; c < kCurrentCols; ++c) {
      double lon = c / 3.0;
      size_t index = static_cast<size_t>(r) * kCurrentCols + c;
      uint8_t u = 0x80;
      uint8_t v = 0x80;
      if (!MostlyLand(geo, lat, lon, 1.0 / 6)) {
        CurrentClimate cur = model.Current(lat, lon, month);
        u = static_cast<uint8_t>(
            static_cast<int8_t>(RoundClamp(cur.u * kCurrentDivisor, -127, 127)));
        v = static_cast<uint8_t>(
            static_cast<int8_t>(RoundClamp(cur.v * kCurrentDivisor, -127, 127)));
      }
      out[6 + index] = u;
      out[6 + plane + index] = v;
    }
  }
  return out;
}

std::vector<ScalarFile> MakeScalarFiles(const ClimateModel& model) {
  const Geography& geo = model.geography();
  // The seven files are independent: each is computed in its own thread.
  std::vector<std::future<ScalarFile>> jobs;

  // hundredths of a millibar above 1000, signed 16-bit; defined everywhere
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kPressure, [&](double lat, double lon, int m) {
      PutS16(out, RoundClamp((model.SeaLevelPressure(lat, lon, m) - 1000) * 100, -32767, 32766));
    });
    return ScalarFile{kPressure.name, std::move(out)};
  }));
  // (T - 15) / 0.2 as a signed byte; -128 over land
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kSeaTemp, [&](double lat, double lon, int m) {
      int f = -128;
      if (!MostlyLand(geo, lat, lon, 0.5))
        f = RoundClamp((model.SeaTemperature(lat, lon, m) - 15) / 0.2, -127, 127);
      out.push_back(static_cast<uint8_t>(static_cast<int8_t>(f)));
    });
    return ScalarFile{kSeaTemp.name, std::move(out)};
  }));
  // thirds of a degree as a signed byte
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kAirTemp, [&](double lat, double lon, int m) {
      int f = RoundClamp(model.AirTemperature(lat, lon, m) * 3, -127, 127);
      out.push_back(static_cast<uint8_t>(static_cast<int8_t>(f)));
    });
    return ScalarFile{kAirTemp.name, std::move(out)};
  }));
  // half percent steps, unsigned byte
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kCloud, [&](double lat, double lon, int m) {
      out.push_back(static_cast<uint8_t>(RoundClamp(model.CloudCover(lat, lon, m) * 2, 0, 254)));
    });
    return ScalarFile{kCloud.name, std::move(out)};
  }));
  // 0.2 mm per day steps, unsigned byte
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kRain, [&](double lat, double lon, int m) {
      out.push_back(
          static_cast<uint8_t>(RoundClamp(model.Precipitation(lat, lon, m) / 0.2, 0, 254)));
    });
    return ScalarFile{kRain.name, std::move(out)};
  }));
  // half percent steps, unsigned byte
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kHumidity, [&](double lat, double lon, int m) {
      out.push_back(
          static_cast<uint8_t>(RoundClamp(model.RelativeHumidity(lat, lon, m) * 2, 0, 254)));
    });
    return ScalarFile{kHumidity.name, std::move(out)};
  }));
  // depth level index; -128 (dry) over land
  jobs.push_back(std::async(std::launch::async, [&] {
    Bytes out;
    ForEachCell(kDepth, [&](double lat, double lon, int) {
      int f = -128;
      if (!MostlyLand(geo, lat, lon, 0.5)) f = DepthLevelOf(model.SeaDepth(lat, lon));
      out.push_back(static_cast<uint8_t>(static_cast<int8_t>(f)));
    });
    return ScalarFile{kDepth.name, std::move(out)};
  }));
  std::vector<ScalarFile> files;
  for (auto& job : jobs) files.push_back(job.get());
  return files;
}

}  // namespace zonalis
