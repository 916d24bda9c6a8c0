// Historical tropical-cyclone tracks.
#ifndef ZONALIS_DATA_CYCLONES_H
#define ZONALIS_DATA_CYCLONES_H

#include <wx/datetime.h>

#include <array>
#include <map>
#include <vector>

namespace zonalis {

enum class CycloneBasin : int {
  EastPacific = 0,
  WestPacific = 1,
  SouthPacific = 2,
  Atlantic = 3,
  NorthIndian = 4,
  SouthIndian = 5,
};
constexpr int CYCLONE_BASIN_COUNT = 6;

enum class CycloneStateType : int {
  Tropical = 0,
  SubTropical = 1,
  ExtraTropical = 2,
  Wave = 3,
  Remanent = 4,
  Other = 5,
};

// One six-hourly track point.
struct CycloneState {
  CycloneStateType type = CycloneStateType::Other;
  wxDateTime time;  // local time; minutes and seconds zero
  double lat = 0;   // degrees, north positive
  double lon = 0;   // degrees, as stored
  double windSpeed = 0;
  double pressure = 0;
};

// One storm: its points in file order.
struct Cyclone {
  std::vector<CycloneState> states;
};

// The El Nino table: the index of each month, by year.
using ElNinoTable = std::map<int, std::array<double, 12>>;

}  // namespace zonalis

#endif  // ZONALIS_DATA_CYCLONES_H
