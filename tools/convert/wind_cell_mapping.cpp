#include "wind_cell_mapping.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

#include "land_mask.h"
#include "netcdf_grid.h"

namespace zonalis::convert {

namespace {

// Share of land above which a cell is land, as the sample data has it.
constexpr double kLandShare = 0.5;

// One source axis sorted, for nearest-point searches.
class SortedAxis {
 public:
  SortedAxis(const std::vector<double>& values, bool circular) : m_circular(circular) {
    m_order.resize(values.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_values = values;
    if (circular)
      for (double& v : m_values) v = NormalizeLongitude(v);
    std::sort(m_order.begin(), m_order.end(),
              [&](int a, int b) { return m_values[a] < m_values[b]; });
    m_sorted.resize(values.size());
    for (size_t i = 0; i < m_order.size(); ++i) m_sorted[i] = m_values[m_order[i]];
  }

  // File index of the point nearest x, or -1 when x lies more than half a
  // spacing beyond it (outside the source's extent).
  int Nearest(double x, double fallbackHalf) const {
    const int n = static_cast<int>(m_sorted.size());
    if (n == 0) return -1;
    if (m_circular) x = NormalizeLongitude(x);
    int hi =
        static_cast<int>(std::lower_bound(m_sorted.begin(), m_sorted.end(), x) - m_sorted.begin());
    int best = -1;
    double bestDistance = INFINITY;
    for (int k : {hi - 1, hi}) {
      int i = k;
      if (m_circular) i = (k % n + n) % n;
      if (i < 0 || i >= n) continue;
      const double distance = Distance(x, m_sorted[i]);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    if (best < 0) return -1;
    double half = fallbackHalf;
    if (n > 1) {
      // The nearer neighbour's gap: at the edge of a regional grid the
      // other one spans the whole outside.
      double gap = INFINITY;
      if (best > 0 || m_circular) gap = std::min(gap, Distance(m_sorted[best], Sorted(best - 1)));
      if (best < n - 1 || m_circular)
        gap = std::min(gap, Distance(m_sorted[best], Sorted(best + 1)));
      half = gap / 2;
    }
    return bestDistance <= half * (1 + 1e-9) ? m_order[best] : -1;
  }

 private:
  double Sorted(int i) const {
    const int n = static_cast<int>(m_sorted.size());
    return m_sorted[(i % n + n) % n];
  }
  double Distance(double a, double b) const {
    double d = std::fabs(a - b);
    if (m_circular && d > 180) d = 360 - d;
    return d;
  }

  bool m_circular;
  std::vector<double> m_values;
  std::vector<int> m_order;
  std::vector<double> m_sorted;
};

}  // namespace

std::vector<WindSourcePair> MapSourceToCells(const WindGridSpec& spec,
                                             const std::vector<double>& lats,
                                             const std::vector<double>& lons,
                                             const std::vector<uint8_t>& excluded) {
  const size_t rows = lats.size(), cols = lons.size();
  std::vector<WindSourcePair> pairs;
  pairs.reserve(rows * cols);
  std::vector<uint8_t> reached(spec.cellCount(), 0);
  auto isExcluded = [&](size_t cell) { return !excluded.empty() && excluded[cell]; };
  // Columns map the same way on every row: find them once.
  std::vector<long> columnOf(cols);
  for (size_t x = 0; x < cols; ++x) columnOf[x] = WindCellOf(spec, 0, lons[x]) % spec.cols;
  for (size_t y = 0; y < rows; ++y) {
    const long first = WindCellOf(spec, lats[y], 0);
    if (first < 0) continue;
    const long rowStart = first - first % spec.cols;
    for (size_t x = 0; x < cols; ++x) {
      if (columnOf[x] < 0) continue;
      const size_t cell = static_cast<size_t>(rowStart + columnOf[x]);
      if (isExcluded(cell)) continue;
      reached[cell] = 1;
      pairs.push_back({static_cast<uint32_t>(y * cols + x), static_cast<uint32_t>(cell), 1});
    }
  }

  // Cells no point fell into take their nearest point.
  const SortedAxis latAxis(lats, false), lonAxis(lons, true);
  const double halfCell = spec.cellDegrees / 2;
  bool added = false;
  for (int r = 0; r < spec.rows; ++r) {
    const int y = latAxis.Nearest(WindCellLat(spec, r), halfCell);
    if (y < 0) continue;
    for (int c = 0; c < spec.cols; ++c) {
      const size_t cell = static_cast<size_t>(r) * spec.cols + c;
      if (reached[cell] || isExcluded(cell)) continue;
      const int x = lonAxis.Nearest(WindCellLon(spec, c), halfCell);
      if (x < 0) continue;
      pairs.push_back({static_cast<uint32_t>(static_cast<size_t>(y) * cols + x),
                       static_cast<uint32_t>(cell), 0});
      added = true;
    }
  }
  if (added) {
    std::stable_sort(
        pairs.begin(), pairs.end(),
        [](const WindSourcePair& a, const WindSourcePair& b) { return a.source < b.source; });
    // Each point is a sample once, however many cells it feeds.
    for (size_t i = 0; i < pairs.size(); ++i)
      pairs[i].first = i == 0 || pairs[i].source != pairs[i - 1].source;
  }
  return pairs;
}

bool BuiltinLandCells(const WindGridSpec& spec, std::vector<uint8_t>* land, std::string* error) {
  zonalis::LandMask mask;
  const char* why = nullptr;
  if (!mask.Load(&why)) {
    *error = why;
    return false;
  }
  const double half = spec.cellDegrees / 2;
  land->assign(spec.cellCount(), 0);
  // Every cell reads a few hundred mask points: bands of rows side by side,
  // as this runs at the start of every conversion.
  auto band = [&](int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; ++r) {
      const double lat = WindCellLat(spec, r);
      for (int c = 0; c < spec.cols; ++c) {
        const double lon = WindCellLon(spec, c);
        (*land)[static_cast<size_t>(r) * spec.cols + c] =
            mask.LandFraction(lat + half, lat - half, lon - half, lon + half) > kLandShare;
      }
    }
  };
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                 std::min(8, std::max(1, spec.rows / 8)));
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t)
    workers.emplace_back(band, spec.rows * t / threads, spec.rows * (t + 1) / threads);
  band(0, spec.rows / threads);
  for (std::thread& w : workers) w.join();
  return true;
}

bool FileLandCells(const WindGridSpec& spec, const std::string& path, std::vector<uint8_t>* land,
                   std::string* error) {
  NetcdfGrid grid;
  if (!grid.Open(path, error)) return false;
  std::string var = grid.FindVariable({"land_binary_mask", "land_area_fraction"},
                                      {"lsm", "land", "LSM", "mask", "landmask", "land_mask"});
  if (var.empty()) {
    const std::vector<std::string> candidates = grid.GridVariables();
    if (candidates.size() != 1) {
      *error = path + ": no land-sea mask variable (lsm, land or mask) found";
      return false;
    }
    var = candidates.front();
  }
  if (!grid.Select(var, error)) return false;
  std::vector<float> values;
  if (!grid.ReadStep(0, &values, error)) return false;
  // The share of land of a cell is the mean of the mask over its points.
  const std::vector<WindSourcePair> pairs =
      MapSourceToCells(spec, grid.latitudes().values, grid.longitudes().values, {});
  std::vector<double> sum(spec.cellCount(), 0);
  std::vector<uint32_t> count(spec.cellCount(), 0);
  for (const WindSourcePair& p : pairs) {
    const float v = values[p.source];
    if (std::isnan(v)) continue;
    sum[p.cell] += v;
    ++count[p.cell];
  }
  land->assign(spec.cellCount(), 0);
  for (size_t i = 0; i < land->size(); ++i)
    (*land)[i] = count[i] > 0 && sum[i] / count[i] > kLandShare;
  return true;
}

}  // namespace zonalis::convert
