// The embedded Natural Earth land mask (tools/make_land_mask.py): decoded
// once, then asked which positions and boxes are land. Both the sample-data
// generator and the converters read it through this class.
#ifndef ZONALIS_TOOLS_LAND_MASK_H
#define ZONALIS_TOOLS_LAND_MASK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zonalis {

class LandMask {
 public:
  // Decodes the mask linked into the program; false (with the reason in
  // error) when the embedded bytes are unusable.
  bool Load(const char** error);

  int rows() const { return m_rows; }
  int cols() const { return m_cols; }
  int perDegree() const { return m_perDegree; }
  // Row 0 is the band just south of 90 N, column 0 just east of 0 E.
  bool Bit(int row, int col) const {
    return row >= m_landFrom ||
           ((m_bits[static_cast<size_t>(row) * m_rowBytes + (col >> 3)] >> (7 - (col & 7))) & 1);
  }
  int RowOf(double lat) const;
  int ColOf(double lon) const;

  bool IsLand(double lat, double lon) const { return Bit(RowOf(lat), ColOf(lon)); }
  // Share of land in the box (north > south; lon west to east, may wrap).
  double LandFraction(double north, double south, double west, double east) const;

 private:
  void FillToTheSouthPole();
  // Land points among columns [first, first + count) of a row, all within
  // the row.
  int CountInRow(int row, int first, int count) const;

  int m_rows = 0;
  int m_cols = 0;
  int m_perDegree = 0;
  size_t m_rowBytes = 0;
  // Rows of bits as stored, the first column in the highest bit of a
  // byte; 1 = land.
  std::vector<uint8_t> m_bits;
  // Rows from this one to the south pole are land whatever their bits say.
  int m_landFrom = 0;
};

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_LAND_MASK_H
