#include "land_mask.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern const unsigned char land_mask_bin[];
extern const std::size_t land_mask_bin_size;

namespace zonalis {

namespace {
double WrapLon(double lon) {
  lon = std::fmod(lon, 360.0);
  return lon < 0 ? lon + 360.0 : lon;
}
}  // namespace

bool LandMask::Load(const char** error) {
  const unsigned char* bytes = land_mask_bin;
  if (land_mask_bin_size < 10 || std::memcmp(bytes, "ZLMASK", 6) != 0) {
    *error = "embedded land mask has no valid header";
    return false;
  }
  const int rows = bytes[6] | bytes[7] << 8;
  const int cols = bytes[8] | bytes[9] << 8;
  if (rows == 0 || cols != 2 * rows || rows % 180 != 0) {
    *error = "embedded land mask has unexpected dimensions";
    return false;
  }
  std::vector<uint8_t> bits(static_cast<size_t>(rows) * cols / 8);
  uLongf size = bits.size();
  if (uncompress(bits.data(), &size, bytes + 10, land_mask_bin_size - 10) != Z_OK ||
      size != bits.size()) {
    *error = "embedded land mask does not inflate";
    return false;
  }
  m_rows = rows;
  m_cols = cols;
  m_perDegree = rows / 180;
  m_rowBytes = static_cast<size_t>(cols) / 8;
  m_bits = std::move(bits);
  m_landFrom = m_rows;
  FillToTheSouthPole();
  return true;
}

void LandMask::FillToTheSouthPole() {
  // The land polygons stop short of the pole (near 85 S, where their
  // projection ends), which would leave open sea over the middle of
  // Antarctica. The continent covers every parallel south of the last one
  // it mostly fills, so the rows from there to the pole are land.
  for (int r = m_rows - 1; r >= m_rows / 2; --r) {
    if (2 * CountInRow(r, 0, m_cols) >= m_cols) {
      m_landFrom = r + 1;
      return;
    }
  }
}

int LandMask::CountInRow(int row, int first, int count) const {
  if (row >= m_landFrom) return count;
  const uint8_t* bits = &m_bits[static_cast<size_t>(row) * m_rowBytes];
  int land = 0;
  // Up to the first whole byte, bit by bit.
  for (; count > 0 && (first & 7) != 0; ++first, --count) land += Bit(row, first);
  // Whole bytes, eight at a time where there are eight (the order of the
  // bits within does not matter to a count).
  const uint8_t* byte = bits + (first >> 3);
  for (; count >= 64; count -= 64, byte += 8) {
    uint64_t word;
    std::memcpy(&word, byte, sizeof word);
    land += __builtin_popcountll(word);
  }
  for (; count >= 8; count -= 8, ++byte) land += __builtin_popcount(*byte);
  // The rest of the last byte, from its highest bit.
  if (count > 0) land += __builtin_popcount(*byte >> (8 - count));
  return land;
}

int LandMask::RowOf(double lat) const {
  int row = static_cast<int>(std::floor((90.0 - lat) * m_perDegree));
  return std::clamp(row, 0, m_rows - 1);
}

int LandMask::ColOf(double lon) const {
  int col = static_cast<int>(std::floor(WrapLon(lon) * m_perDegree));
  return std::clamp(col, 0, m_cols - 1);
}

double LandMask::LandFraction(double north, double south, double west, double east) const {
  int r0 = RowOf(north - 1e-9);
  int r1 = RowOf(south + 1e-9);
  int c0 = static_cast<int>(std::floor(west * m_perDegree + 1e-9));
  int c1 = static_cast<int>(std::ceil(east * m_perDegree - 1e-9)) - 1;
  if (c1 < c0) c1 = c0;
  int land = 0;
  int total = 0;
  for (int r = r0; r <= r1; ++r) {
    // The columns from c0 to c1, in pieces that do not cross the row's end.
    for (int c = c0; c <= c1;) {
      const int wrapped = ((c % m_cols) + m_cols) % m_cols;
      const int n = std::min(c1 - c + 1, m_cols - wrapped);
      land += CountInRow(r, wrapped, n);
      total += n;
      c += n;
    }
  }
  return total ? static_cast<double>(land) / total : 0.0;
}

}  // namespace zonalis
