// The real coastline behind the synthetic data: an embedded land mask of
// Natural Earth land polygons (1/6 degree cells) and the fields derived from
// it that the climate model needs.
#ifndef ZONALIS_TOOLS_GEOGRAPHY_H
#define ZONALIS_TOOLS_GEOGRAPHY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "land_mask.h"

namespace zonalis {

class Geography {
 public:
  // Decodes the embedded mask; false (with the reason in error) when the
  // embedded bytes are unusable.
  bool Load(const char** error);

  bool IsLand(double lat, double lon) const;
  // Share of land in the box (north > south; lon west to east, may wrap).
  double LandFraction(double north, double south, double west, double east) const;
  // Land share smoothed over roughly 1000 km: 0 open ocean, 1 deep inland.
  double Continentality(double lat, double lon) const;
  // Great-circle-ish distance to the nearest land cell, km (0 on land).
  double CoastDistanceKm(double lat, double lon) const;
  // Degrees of longitude along the parallel to the first land cell west
  // (east) of the position; 360 when the parallel has no land.
  double WaterWest(double lat, double lon) const;
  double WaterEast(double lat, double lon) const;

 private:
  int RowOf(double lat) const;
  int ColOf(double lon) const;
  bool Bit(int row, int col) const { return m_mask.Bit(row, col); }
  void DeriveFields();

  int m_rows = 0;
  int m_cols = 0;
  int m_perDegree = 0;
  zonalis::LandMask m_mask;
  std::vector<float> m_continentality;  // 180 * 360, one per degree
  std::vector<float> m_coastKm;         // m_rows * m_cols
  std::vector<uint16_t> m_westCells;    // m_rows * m_cols
  std::vector<uint16_t> m_eastCells;    // m_rows * m_cols
};

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_GEOGRAPHY_H
