// Finding and thinning the highs and lows of a pressure grid.
#include "render/geometry/pressure_centres.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "query/angles.h"

namespace zonalis {
namespace {

constexpr double kMinSpacing = 0.1;
// Directions at the neighbourhood's edge that must have a value: a centre
// on the edge of missing data is not known to be one.
constexpr int kMinDirections = 6;
// Directions in which the field may stay within half a spacing of the
// centre's value.
constexpr int kMaxOpenDirections = 2;

// The same single-precision constant the look-ups scale the stored values
// by, so a centre's value is the value the cursor shows there.
const PressureGridLayout kSeaLevelPressure = {
    90, 180, 89, -2, 1.5, 2, static_cast<double>(0.01f), 1000, 0x7FFF,
};

double Wrap180(double lon) {
  double l = std::fmod(lon + 180, 360);
  if (l < 0) l += 360;
  return l - 180;
}

class GridView {
 public:
  GridView(const int16_t* grid, const PressureGridLayout& layout) : m_grid(grid), m_l(layout) {}

  int Column(int c) const {
    c %= m_l.columns;
    return c < 0 ? c + m_l.columns : c;
  }
  // NaN outside the rows or for a missing cell; columns wrap.
  double At(int r, int c) const {
    if (r < 0 || r >= m_l.rows) return NAN;
    const int16_t s = m_grid[r * m_l.columns + Column(c)];
    return s == m_l.missingCode ? NAN : s * m_l.factor + m_l.offset;
  }
  // Where the parabola through three values peaks, as an offset within
  // half a cell of the middle one.
  static double Vertex(double a, double b, double c) {
    const double d = a - 2 * b + c;
    if (!std::isfinite(d) || d == 0) return 0;
    return std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
  }

 private:
  const int16_t* m_grid;
  const PressureGridLayout& m_l;
};

}  // namespace

const PressureGridLayout& SeaLevelPressureLayout() { return kSeaLevelPressure; }

std::vector<PressureCentre> FindPressureCentres(const int16_t* grid,
                                                const PressureGridLayout& layout, double spacing) {
  std::vector<PressureCentre> centres;
  if (!grid || layout.rows <= 0 || layout.columns <= 0 || layout.latStep == 0 ||
      layout.lonStep == 0)
    return centres;
  if (!(spacing >= kMinSpacing)) spacing = kMinSpacing;  // also NaN
  const GridView g(grid, layout);
  const double rowRadius = kCentreRadius / std::fabs(layout.latStep);
  const int rowReach = static_cast<int>(std::floor(rowRadius));
  const int maxColumnReach = (layout.columns - 1) / 2;  // never meet itself round the back

  for (int r = 0; r < layout.rows; ++r) {
    const double lat = layout.lat0 + r * layout.latStep;
    const double cosLat = std::cos(lat * kPi / 180);
    double columnRadius =
        cosLat > 1e-6 ? kCentreRadius / (std::fabs(layout.lonStep) * cosLat) : maxColumnReach;
    columnRadius = std::min(columnRadius, double(maxColumnReach));
    const int columnReach = static_cast<int>(std::floor(columnRadius));
    const int diagRows = static_cast<int>(std::lround(rowRadius / std::sqrt(2.0)));
    const int diagColumns = static_cast<int>(std::lround(columnRadius / std::sqrt(2.0)));
    // North, south, west, east, then north-west, north-east, south-west,
    // south-east: opposite directions are 0-1, 2-3, 4-7 and 5-6.
    const int edge[8][2] = {
        {-rowReach, 0},
        {rowReach, 0},
        {0, -columnReach},
        {0, columnReach},
        {-diagRows, -diagColumns},
        {-diagRows, diagColumns},
        {diagRows, -diagColumns},
        {diagRows, diagColumns},
    };

    for (int c = 0; c < layout.columns; ++c) {
      const double v = g.At(r, c);
      if (std::isnan(v)) continue;
      const long self = long(r) * layout.columns + c;
      // A candidate is above (or below) everything round it; the sign
      // decides which.
      bool isMax = true, isMin = true;
      for (int dr = -rowReach; dr <= rowReach && (isMax || isMin); ++dr) {
        const int rr = r + dr;
        if (rr < 0 || rr >= layout.rows) continue;
        const double fr = dr / rowRadius;
        for (int dc = -columnReach; dc <= columnReach; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const double fc = dc / columnRadius;
          if (fr * fr + fc * fc > 1 + 1e-9) continue;
          const double w = g.At(rr, c + dc);
          if (std::isnan(w)) continue;
          const bool earlier = long(rr) * layout.columns + g.Column(c + dc) < self;
          if (w > v || (w == v && earlier)) isMax = false;
          if (w < v || (w == v && earlier)) isMin = false;
          if (!isMax && !isMin) break;
        }
      }
      if (!isMax && !isMin) continue;

      // The field must fall away at the neighbourhood's edge: on average
      // by a spacing, and by half of one in all but two directions. An
      // elongated low may stay deep along its trough on one side; a ridge
      // or trough stays level at both ends of its crest, opposite each
      // other, and is no centre.
      const double sign = isMax ? 1 : -1;
      int directions = 0, open = 0;
      bool isOpen[8] = {};
      double sum = 0;
      for (int k = 0; k < 8; ++k) {
        const double w = g.At(r + edge[k][0], c + edge[k][1]);
        if (std::isnan(w)) continue;
        const double drop = sign * (v - w);
        ++directions;
        sum += drop;
        if (drop < spacing / 2) {
          isOpen[k] = true;
          ++open;
        }
      }
      if (directions < kMinDirections || open > kMaxOpenDirections) continue;
      if ((isOpen[0] && isOpen[1]) || (isOpen[2] && isOpen[3]) || (isOpen[4] && isOpen[7]) ||
          (isOpen[5] && isOpen[6]))
        continue;
      const double mean = sum / directions;
      if (mean < spacing) continue;

      const double rowOffset = GridView::Vertex(g.At(r - 1, c), v, g.At(r + 1, c));
      const double columnOffset = GridView::Vertex(g.At(r, c - 1), v, g.At(r, c + 1));
      PressureCentre centre;
      centre.lat = layout.lat0 + (r + rowOffset) * layout.latStep;
      centre.lon = Wrap180(layout.lon0 + (c + columnOffset) * layout.lonStep);
      centre.value = v;
      centre.high = isMax;
      centre.prominence = mean;
      centres.push_back(centre);
    }
  }
  std::stable_sort(
      centres.begin(), centres.end(),
      [](const PressureCentre& a, const PressureCentre& b) { return a.prominence > b.prominence; });
  return centres;
}

std::vector<int> ThinPressureCentres(const std::vector<PressureCentre>& centres,
                                     const std::vector<double>& x, const std::vector<double>& y,
                                     const CentreMarkSize& mark) {
  const int n = static_cast<int>(std::min({centres.size(), x.size(), y.size()}));
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&centres](int a, int b) {
    return centres[a].prominence > centres[b].prominence;
  });
  std::vector<int> kept;
  for (int i : order) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    bool clear = true;
    for (int k : kept) {
      // Two boxes of the same size centred on the points overlap when the
      // points are closer than a box along both axes.
      if (std::fabs(x[i] - x[k]) < mark.width && std::fabs(y[i] - y[k]) < mark.height) {
        clear = false;
        break;
      }
    }
    if (clear) kept.push_back(i);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace zonalis
