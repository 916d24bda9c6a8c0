/*
 * Answers questions about land and sea at a position, partly by passing them to the land mask and
 * partly from tables computed once. Load must succeed before any query: it reads the mask, copies
 * its dimensions and then runs DeriveFields, which fills the smoothed land share, the water widths
 * along each parallel and the distance to the coast. The later queries are then plain table
 * look-ups, with interpolation only for the land share.
 */
#include "geography.h"

#include <algorithm>
#include <cmath>

#include "query/angles.h"

namespace zonalis {

namespace {
constexpr double kKmPerDegree = 111.2;
constexpr int kSmoothRadius = 8;  // degrees, for continentality
// Marks rows without any land. It must stay above any possible cell count, which is less than the
// number of columns.
constexpr uint16_t kNoLand = 0xFFFF;
}  // namespace

// The dimensions have to be set before DeriveFields, which sizes its tables by them. On failure
// the tables are not filled, and the look-ups do not check for that.
bool Geography::Load(const char** error) {
  if (!m_mask.Load(error)) return false;
  m_rows = m_mask.rows();
  m_cols = m_mask.cols();
  m_perDegree = m_mask.perDegree();
  DeriveFields();
  return true;
}

int Geography::RowOf(double lat) const { return m_mask.RowOf(lat); }

int Geography::ColOf(double lon) const { return m_mask.ColOf(lon); }

bool Geography::IsLand(double lat, double lon) const { return m_mask.IsLand(lat, lon); }

double Geography::LandFraction(double north, double south, double west, double east) const {
  return m_mask.LandFraction(north, south, west, east);
}

double Geography::Continentality(double lat, double lon) const {
  // Bilinear over the one-degree field whose cell (r, c) is centred on
  // (89.5 - r, c + 0.5).
  double y = std::clamp(89.5 - lat, 0.0, 179.0);
  // Shifts to cell centres and wraps: longitude 0.2 becomes 359.7, which blends column 359 (30
  // percent) with column 0 (70 percent).
  double x = std::fmod(lon - 0.5, 360.0);
  if (x < 0) x += 360.0;
  // Capped at 178 so that row r0 + 1 exists; at the southern end y = 179 gives r0 = 178 and fy =
  // 1. Beyond 89.5 degrees the outermost row's value holds.
  int r0 = std::min(static_cast<int>(y), 178);
  int c0 = static_cast<int>(x) % 360;
  int c1 = (c0 + 1) % 360;
  double fy = y - r0;
  double fx = x - std::floor(x);
  auto at = [&](int r, int c) { return m_continentality[r * 360 + c]; };
  double top = at(r0, c0) + (at(r0, c1) - at(r0, c0)) * fx;
  double bottom = at(r0 + 1, c0) + (at(r0 + 1, c1) - at(r0 + 1, c0)) * fx;
  return top + (bottom - top) * fy;
}

// Takes the value of the containing cell without interpolation, so it changes in steps from cell
// to cell.
double Geography::CoastDistanceKm(double lat, double lon) const {
  return m_coastKm[static_cast<size_t>(RowOf(lat)) * m_cols + ColOf(lon)];
}

double Geography::WaterWest(double lat, double lon) const {
  uint16_t cells = m_westCells[static_cast<size_t>(RowOf(lat)) * m_cols + ColOf(lon)];
  // At six cells per degree, 13 cells are about 2.17 degrees. A land cell itself gives 0.
  return cells == kNoLand ? 360.0 : static_cast<double>(cells) / m_perDegree;
}

double Geography::WaterEast(double lat, double lon) const {
  uint16_t cells = m_eastCells[static_cast<size_t>(RowOf(lat)) * m_cols + ColOf(lon)];
  return cells == kNoLand ? 360.0 : static_cast<double>(cells) / m_perDegree;
}

void Geography::DeriveFields() {
  // One-degree land share, then a box blur (wrapping in longitude).
  std::vector<float> share(180 * 360);
  for (int r = 0; r < 180; ++r)
    for (int c = 0; c < 360; ++c) share[r * 360 + c] = LandFraction(90 - r, 89 - r, c, c + 1);
  // The blur is done in two passes, first along each row into this buffer and then down the
  // columns, which is far cheaper than summing a full box per cell.
  std::vector<float> across(180 * 360);
  for (int r = 0; r < 180; ++r) {
    for (int c = 0; c < 360; ++c) {
      // Wider in longitude towards the poles, so the box stays ~square.
      double stretch = 1.0 / std::max(0.25, std::cos((89.5 - r) * zonalis::kPi / 180));
      // Grows from 8 columns at the equator to 32 near the poles, where the 0.25 floor holds; the
      // row centred on 59.5 degrees gets 15.
      int radius = std::min(170, static_cast<int>(kSmoothRadius * stretch));
      double sum = 0;
      for (int d = -radius; d <= radius; ++d) sum += share[r * 360 + ((c + d) % 360 + 360) % 360];
      across[r * 360 + c] = static_cast<float>(sum / (2 * radius + 1));
    }
  }
  m_continentality.assign(180 * 360, 0.0f);
  for (int r = 0; r < 180; ++r) {
    for (int c = 0; c < 360; ++c) {
      // Rows do not wrap over the poles, so the window shrinks there and the sum is divided by the
      // rows actually used: 9 at row 0, 17 in the middle.
      int lo = std::max(0, r - kSmoothRadius);
      int hi = std::min(179, r + kSmoothRadius);
      double sum = 0;
      for (int k = lo; k <= hi; ++k) sum += across[k * 360 + c];
      m_continentality[r * 360 + c] = static_cast<float>(sum / (hi - lo + 1));
    }
  }

  // Water distance along each parallel, both ways round.
  const size_t cells = static_cast<size_t>(m_rows) * m_cols;
  m_westCells.assign(cells, kNoLand);
  m_eastCells.assign(cells, kNoLand);
  for (int r = 0; r < m_rows; ++r) {
    uint16_t* west = &m_westCells[static_cast<size_t>(r) * m_cols];
    uint16_t* east = &m_eastCells[static_cast<size_t>(r) * m_cols];
    int first = -1;
    for (int c = 0; c < m_cols; ++c)
      if (Bit(r, c)) {
        first = c;
        break;
      }
    // Leaves the whole row at kNoLand, which the queries turn into 360 degrees.
    if (first < 0) continue;
    // Start the sweep on a land cell so the wrap is covered in one pass.
    int since = 0;
    // Moving east, the counter holds the cells since the last land, which lies to the west. In a
    // row of 6 with land only at column 3, columns 4, 5, 0, 1, 2 get 1 to 5.
    for (int k = 0; k < m_cols; ++k) {
      int c = (first + k) % m_cols;
      since = Bit(r, c) ? 0 : since + 1;
      west[c] = static_cast<uint16_t>(since);
    }
    since = 0;
    for (int k = 0; k < m_cols; ++k) {
      int c = ((first - k) % m_cols + m_cols) % m_cols;
      since = Bit(r, c) ? 0 : since + 1;
      east[c] = static_cast<uint16_t>(since);
    }
  }

  // Distance to land: two chamfer sweeps with the metric of each parallel,
  // repeated so the longitude wrap settles.
  m_coastKm.assign(cells, 1e9f);
  for (size_t i = 0; i < cells; ++i)
    if (m_mask.Bit(static_cast<int>(i / m_cols), static_cast<int>(i % m_cols))) m_coastKm[i] = 0;
  const double dy = kKmPerDegree / m_perDegree;
  // Lowers a cell's distance if going through the given neighbour is shorter. Rows beyond the
  // poles are skipped, columns wrap. At latitude 60 with six cells per degree, a step is about
  // 18.5 km north, 9.3 km east and 20.7 km diagonally.
  auto relax = [&](int r, int c, int dr, int dc) {
    int rr = r + dr;
    if (rr < 0 || rr >= m_rows) return;
    int cc = ((c + dc) % m_cols + m_cols) % m_cols;
    double lat = 90.0 - (r + 0.5) / m_perDegree;
    double dx = dy * std::max(0.02, std::cos(lat * zonalis::kPi / 180));
    double step = std::sqrt(dr * dr * dy * dy + dc * dc * dx * dx);
    float candidate = m_coastKm[static_cast<size_t>(rr) * m_cols + cc] + static_cast<float>(step);
    float& here = m_coastKm[static_cast<size_t>(r) * m_cols + c];
    if (candidate < here) here = candidate;
  };
  // Distances are updated in place, so the sweep order matters: the forward sweep looks at the row
  // above and the cell to the left, the backward one at the opposite neighbours, and a distance
  // can travel across the grid in one sweep.
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < m_rows; ++r)
      for (int c = 0; c < m_cols; ++c) {
        relax(r, c, -1, -1);
        relax(r, c, -1, 0);
        relax(r, c, -1, 1);
        relax(r, c, 0, -1);
      }
    for (int r = m_rows - 1; r >= 0; --r)
      for (int c = m_cols - 1; c >= 0; --c) {
        relax(r, c, 1, 1);
        relax(r, c, 1, 0);
        relax(r, c, 1, -1);
        relax(r, c, 0, 1);
      }
  }
}

}  // namespace zonalis
