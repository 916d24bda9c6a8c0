#include "grid_resample.h"

#include <algorithm>
#include <cmath>

namespace zonalis::convert {

namespace {

constexpr double kDegree = M_PI / 180.0;

double MeanSpacing(const std::vector<double>& axis) {
  if (axis.size() < 2) return INFINITY;
  return std::fabs(axis.back() - axis.front()) / static_cast<double>(axis.size() - 1);
}

// The axis ascending, and for each of its entries the index in file order.
std::vector<double> Ascending(const NetcdfAxis& axis) {
  std::vector<double> values = axis.values;
  if (!axis.ascending) std::reverse(values.begin(), values.end());
  return values;
}

}  // namespace

GridResampler::Bracket GridResampler::Locate(const std::vector<double>& a, bool wrap, double x) {
  Bracket b;
  const int n = static_cast<int>(a.size());
  if (n == 0 || !std::isfinite(x)) return b;
  const double halfFirst = n > 1 ? (a[1] - a[0]) / 2 : 0;
  const double halfLast = n > 1 ? (a[n - 1] - a[n - 2]) / 2 : 0;
  if (x >= a[0] && x <= a[n - 1]) {
    int i1 = static_cast<int>(std::upper_bound(a.begin(), a.end(), x) - a.begin());
    if (i1 >= n) i1 = n - 1;
    int i0 = i1 > 0 && a[i1] > x ? i1 - 1 : i1;
    b.i0 = i0;
    b.i1 = i1;
    b.t = i1 == i0 ? 0 : (x - a[i0]) / (a[i1] - a[i0]);
    if (a[i0] == x) {
      b.i1 = i0;
      b.t = 0;
    }
    return b;
  }
  if (wrap && x > a[n - 1]) {
    // Across the seam between the last longitude and the first, 360 on.
    b.i0 = n - 1;
    b.i1 = 0;
    b.t = (x - a[n - 1]) / (a[0] + 360 - a[n - 1]);
    return b;
  }
  // Just beyond an edge of a source that does not wrap: that edge's cell
  // still covers it for half a spacing.
  if (x < a[0] && a[0] - x <= halfFirst * (1 + 1e-9)) {
    b.i0 = b.i1 = 0;
  } else if (x > a[n - 1] && x - a[n - 1] <= halfLast * (1 + 1e-9)) {
    b.i0 = b.i1 = n - 1;
  } else if (!wrap && n > 1 && x > a[n - 1]) {
    // A longitude past the end may be near the start, 360 on.
    const double back = a[0] + 360 - x;
    if (back >= 0 && back <= halfFirst * (1 + 1e-9)) b.i0 = b.i1 = 0;
  }
  return b;
}

GridResampler::GridResampler(const NetcdfAxis& latitudes, const NetcdfAxis& longitudes,
                             const TargetGrid& target)
    : m_target(target) {
  m_sourceRows = static_cast<int>(latitudes.values.size());
  m_sourceCols = static_cast<int>(longitudes.values.size());
  m_averaging = MeanSpacing(latitudes.values) < 0.999 * target.latStep &&
                MeanSpacing(longitudes.values) < 0.999 * target.lonStep;
  if (m_averaging) {
    m_rowTarget.resize(m_sourceRows);
    m_rowWeight.resize(m_sourceRows);
    for (int i = 0; i < m_sourceRows; ++i) {
      const double lat = latitudes.values[i];
      const long r = std::lround((target.firstLat - lat) / target.latStep);
      m_rowTarget[i] = r >= 0 && r < target.rows ? static_cast<int>(r) : -1;
      m_rowWeight[i] = std::max(std::cos(lat * kDegree), 1e-9);
    }
    m_colTarget.resize(m_sourceCols);
    for (int j = 0; j < m_sourceCols; ++j) {
      const double offset = NormalizeLongitude(longitudes.values[j] - target.firstLon);
      m_colTarget[j] = static_cast<int>(std::lround(offset / target.lonStep) % target.cols);
    }
    // A last longitude 360 degrees on from the first repeats it.
    if (m_sourceCols > 1 &&
        std::fabs(longitudes.values.back() - longitudes.values.front()) >= 360 - 1e-9)
      m_colTarget.back() = -1;
    m_sum.resize(static_cast<size_t>(target.rows) * target.cols);
    m_weight.resize(m_sum.size());
    return;
  }
  const std::vector<double> lats = Ascending(latitudes);
  const std::vector<double> lons = Ascending(longitudes);
  const double lonSpan = lons.back() - lons.front();
  const bool wrap = m_sourceCols > 1 &&
                    lonSpan + MeanSpacing(lons) >= 360 - 1e-3 * MeanSpacing(lons);
  auto toFile = [](Bracket b, const NetcdfAxis& axis) {
    if (b.i0 >= 0 && !axis.ascending) {
      const int n = static_cast<int>(axis.values.size());
      b.i0 = n - 1 - b.i0;
      b.i1 = n - 1 - b.i1;
    }
    return b;
  };
  for (int r = 0; r < target.rows; ++r)
    m_rowBracket.push_back(toFile(Locate(lats, false, target.Latitude(r)), latitudes));
  for (int c = 0; c < target.cols; ++c) {
    const double lon = lons.front() + NormalizeLongitude(target.Longitude(c) - lons.front());
    m_colBracket.push_back(toFile(Locate(lons, wrap, lon), longitudes));
  }
}

void GridResampler::Begin() {
  std::fill(m_sum.begin(), m_sum.end(), 0.0);
  std::fill(m_weight.begin(), m_weight.end(), 0.0);
  m_step = nullptr;
}

void GridResampler::AddRows(const float* values, int firstRow, int rowCount) {
  if (!m_averaging) {
    m_step = values;  // the whole step; interpolated in Finish
    return;
  }
  const int cols = m_target.cols;
  for (int i = 0; i < rowCount; ++i) {
    const int row = firstRow + i;
    const int r = m_rowTarget[row];
    if (r < 0) continue;
    const double w = m_rowWeight[row];
    double* sum = &m_sum[static_cast<size_t>(r) * cols];
    double* weight = &m_weight[static_cast<size_t>(r) * cols];
    const float* in = values + static_cast<size_t>(i) * m_sourceCols;
    for (int j = 0; j < m_sourceCols; ++j) {
      const float v = in[j];
      const int c = m_colTarget[j];
      if (std::isnan(v) || c < 0) continue;
      sum[c] += w * v;
      weight[c] += w;
    }
  }
}

void GridResampler::Finish(std::vector<float>* out) {
  const size_t count = static_cast<size_t>(m_target.rows) * m_target.cols;
  out->assign(count, NAN);
  if (m_averaging) {
    for (size_t i = 0; i < count; ++i)
      if (m_weight[i] > 0) (*out)[i] = static_cast<float>(m_sum[i] / m_weight[i]);
    return;
  }
  if (!m_step) return;
  for (int r = 0; r < m_target.rows; ++r) {
    const Bracket& rb = m_rowBracket[r];
    if (rb.i0 < 0) continue;
    const float* row0 = m_step + static_cast<size_t>(rb.i0) * m_sourceCols;
    const float* row1 = m_step + static_cast<size_t>(rb.i1) * m_sourceCols;
    for (int c = 0; c < m_target.cols; ++c) {
      const Bracket& cb = m_colBracket[c];
      if (cb.i0 < 0) continue;
      const double values[4] = {row0[cb.i0], row0[cb.i1], row1[cb.i0], row1[cb.i1]};
      const double weights[4] = {(1 - rb.t) * (1 - cb.t), (1 - rb.t) * cb.t, rb.t * (1 - cb.t),
                                 rb.t * cb.t};
      double sum = 0, weight = 0;
      for (int k = 0; k < 4; ++k) {
        if (std::isnan(values[k]) || weights[k] <= 0) continue;
        sum += weights[k] * values[k];
        weight += weights[k];
      }
      if (weight > 0) (*out)[static_cast<size_t>(r) * m_target.cols + c] = sum / weight;
    }
  }
}

}  // namespace zonalis::convert
