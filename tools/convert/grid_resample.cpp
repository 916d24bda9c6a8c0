#include "grid_resample.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "query/angles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zonalis::convert {

namespace {

constexpr double kDegree = zonalis::kPi / 180.0;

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
    for (int j = 0; j < m_sourceCols; ++j) {
      if (m_colTarget[j] < 0) {
        m_strayColumns.push_back(j);
        continue;
      }
      if (!m_runs.empty() && m_runs.back().end == j && m_runs.back().target == m_colTarget[j])
        ++m_runs.back().end;
      else
        m_runs.push_back({j, j + 1, m_colTarget[j]});
    }
    m_sum.resize(static_cast<size_t>(target.rows) * target.cols);
    m_weight.resize(m_sum.size());
    m_rowSum.resize(m_sourceCols);
    m_rowWeight2.resize(m_sourceCols);
    return;
  }
  const std::vector<double> lats = Ascending(latitudes);
  const std::vector<double> lons = Ascending(longitudes);
  const double lonSpan = lons.back() - lons.front();
  const bool wrap =
      m_sourceCols > 1 && lonSpan + MeanSpacing(lons) >= 360 - 1e-3 * MeanSpacing(lons);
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
  std::fill(m_rowSum.begin(), m_rowSum.end(), 0.0f);
  std::fill(m_rowWeight2.begin(), m_rowWeight2.end(), 0.0f);
  m_pendingRow = -1;
  m_step = nullptr;
}

void GridResampler::FlushRow() {
  if (m_pendingRow < 0) return;
  Fold(m_pendingRow, m_rowSum.data(), m_rowWeight2.data());
  m_pendingRow = -1;
}

void GridResampler::Fold(int targetRow, float* a, float* b) {
  double* sum = &m_sum[static_cast<size_t>(targetRow) * m_target.cols];
  double* weight = &m_weight[static_cast<size_t>(targetRow) * m_target.cols];
  const size_t runs = m_runs.size();
  size_t r = 0;
#if defined(__SSE2__)
  // Four adjacent runs of four columns (a 0.25 degree source into whole
  // degrees): transposed, so that one vector addition adds the next column
  // of each run, in the same order as the loops below add them.
  for (; r + 4 <= runs; r += 4) {
    const ColumnRun* q = &m_runs[r];
    const int f = q[0].first;
    if (q[0].end != f + 4 || q[1].first != f + 4 || q[1].end != f + 8 || q[2].first != f + 8 ||
        q[2].end != f + 12 || q[3].first != f + 12 || q[3].end != f + 16)
      break;
    __m128 a0 = _mm_loadu_ps(a + f), a1 = _mm_loadu_ps(a + f + 4);
    __m128 a2 = _mm_loadu_ps(a + f + 8), a3 = _mm_loadu_ps(a + f + 12);
    __m128 b0 = _mm_loadu_ps(b + f), b1 = _mm_loadu_ps(b + f + 4);
    __m128 b2 = _mm_loadu_ps(b + f + 8), b3 = _mm_loadu_ps(b + f + 12);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    float s[4], w[4];
    _mm_storeu_ps(s, _mm_add_ps(_mm_add_ps(_mm_add_ps(a0, a1), a2), a3));
    _mm_storeu_ps(w, _mm_add_ps(_mm_add_ps(_mm_add_ps(b0, b1), b2), b3));
    const __m128 zero = _mm_setzero_ps();
    for (int k = 0; k < 16; k += 4) {
      _mm_storeu_ps(a + f + k, zero);
      _mm_storeu_ps(b + f + k, zero);
    }
    for (int k = 0; k < 4; ++k) {
      sum[q[k].target] += s[k];
      weight[q[k].target] += w[k];
    }
  }
#endif
  // Four runs of one length at a time: eight independent sums instead of
  // two chains of dependent additions.
  for (; r + 4 <= runs; r += 4) {
    const ColumnRun* q = &m_runs[r];
    const int length = q[0].end - q[0].first;
    if (q[1].end - q[1].first != length || q[2].end - q[2].first != length ||
        q[3].end - q[3].first != length)
      break;
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0, w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    for (int t = 0; t < length; ++t) {
      s0 += a[q[0].first + t];
      s1 += a[q[1].first + t];
      s2 += a[q[2].first + t];
      s3 += a[q[3].first + t];
      w0 += b[q[0].first + t];
      w1 += b[q[1].first + t];
      w2 += b[q[2].first + t];
      w3 += b[q[3].first + t];
    }
    for (int k = 0; k < 4; ++k) {
      std::fill(a + q[k].first, a + q[k].end, 0.0f);
      std::fill(b + q[k].first, b + q[k].end, 0.0f);
    }
    sum[q[0].target] += s0;
    sum[q[1].target] += s1;
    sum[q[2].target] += s2;
    sum[q[3].target] += s3;
    weight[q[0].target] += w0;
    weight[q[1].target] += w1;
    weight[q[2].target] += w2;
    weight[q[3].target] += w3;
  }
  for (; r < runs; ++r) {
    const ColumnRun& run = m_runs[r];
    float s = 0, w = 0;
    for (int j = run.first; j < run.end; ++j) {
      s += a[j];
      w += b[j];
    }
    std::fill(a + run.first, a + run.end, 0.0f);
    std::fill(b + run.first, b + run.end, 0.0f);
    sum[run.target] += s;
    weight[run.target] += w;
  }
  // Columns outside every run were added up too.
  for (int j : m_strayColumns) a[j] = b[j] = 0.0f;
}

void GridResampler::AddRows(const float* values, int firstRow, int rowCount) {
  AddRows(values, firstRow, rowCount, NAN, NAN);
}

void GridResampler::AddRows(const float* values, int firstRow, int rowCount, float fillA,
                            float fillB) {
  if (!m_averaging) {
    m_step = values;  // the whole step; interpolated in Finish
    return;
  }
  Accumulate(values, firstRow, rowCount, fillA, fillB, m_rowSum.data(), m_rowWeight2.data());
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// One source row into the column sums, eight values at a time: the same
// multiplications and additions in the same order as the narrower loop
// (no fused multiply-add), so the sums are identical. Returns the columns
// done.
__attribute__((target("avx2"))) int AddRowWide(const float* in, int n, float w, float fillA,
                                               float fillB, float* sum, float* weight) {
  const __m256 wv = _mm256_set1_ps(w);
  const __m256 fa = _mm256_set1_ps(fillA), fb = _mm256_set1_ps(fillB);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256 v = _mm256_loadu_ps(in + j);
    const __m256 missing = _mm256_or_ps(
        _mm256_or_ps(_mm256_cmp_ps(v, fa, _CMP_EQ_OQ), _mm256_cmp_ps(v, fb, _CMP_EQ_OQ)),
        _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    _mm256_storeu_ps(sum + j, _mm256_add_ps(_mm256_loadu_ps(sum + j),
                                            _mm256_andnot_ps(missing, _mm256_mul_ps(v, wv))));
    _mm256_storeu_ps(weight + j,
                     _mm256_add_ps(_mm256_loadu_ps(weight + j), _mm256_andnot_ps(missing, wv)));
  }
  return j;
}
}  // namespace
#endif

void GridResampler::Accumulate(const float* values, int firstRow, int rowCount, float fillA,
                               float fillB, float* sum, float* weight) {
  const int n = m_sourceCols;
  int pending = -1;
  for (int i = 0; i < rowCount; ++i) {
    const int row = firstRow + i;
    const int r = m_rowTarget[row];
    if (r < 0) continue;
    if (r != pending) {
      if (pending >= 0) Fold(pending, sum, weight);
      pending = r;
    }
    const float w = static_cast<float>(m_rowWeight[row]);
    const float* in = values + static_cast<size_t>(i) * n;
    // A NaN adds nothing. Eight or four at a time where the processor
    // allows (the compiler will not if-convert the float compare itself).
    int j = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) j = AddRowWide(in, n, w, fillA, fillB, sum, weight);
#endif
#if defined(__SSE2__)
    const __m128 wv = _mm_set1_ps(w);
    const __m128 fa = _mm_set1_ps(fillA), fb = _mm_set1_ps(fillB);
    for (; j + 4 <= n; j += 4) {
      const __m128 v = _mm_loadu_ps(in + j);
      // Ordered and unequal to both fills (a NaN fill equals nothing).
      const __m128 valid =
          _mm_andnot_ps(_mm_or_ps(_mm_cmpeq_ps(v, fa), _mm_cmpeq_ps(v, fb)), _mm_cmpord_ps(v, v));
      _mm_storeu_ps(sum + j,
                    _mm_add_ps(_mm_loadu_ps(sum + j), _mm_and_ps(valid, _mm_mul_ps(v, wv))));
      _mm_storeu_ps(weight + j, _mm_add_ps(_mm_loadu_ps(weight + j), _mm_and_ps(valid, wv)));
    }
#endif
    for (; j < n; ++j) {
      const float v = in[j];
      const bool valid = (v == v) & (v != fillA) & (v != fillB);
      sum[j] += valid ? w * v : 0.0f;
      weight[j] += valid ? w : 0.0f;
    }
  }
  if (pending >= 0) Fold(pending, sum, weight);
}

int GridResampler::RowsEnd(int firstRow, int wanted, int end) const {
  int row = std::min(end, firstRow + std::max(wanted, 1));
  if (!m_averaging) return end;
  while (row < end && m_rowTarget[row] == m_rowTarget[row - 1] && m_rowTarget[row] >= 0) ++row;
  return row;
}

// Chunks of rows queued by AddRowsAsync, each taken whole by one thread
// with sums of its own; chunks end at target rows, so no two threads add
// into one target cell.
struct GridResampler::Workers {
  struct Chunk {
    const float* values;
    int firstRow, rowCount;
    float fillA, fillB;
  };
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<Chunk> queue;
  int busy = 0;
  bool stop = false;
  std::vector<std::thread> threads;
};

GridResampler::~GridResampler() {
  if (!m_workers) return;
  {
    std::lock_guard<std::mutex> lock(m_workers->mutex);
    m_workers->stop = true;
  }
  m_workers->wake.notify_all();
  for (std::thread& t : m_workers->threads) t.join();
}

void GridResampler::AddRowsAsync(const float* values, int firstRow, int rowCount, float fillA,
                                 float fillB) {
  if (!m_averaging) {
    AddRows(values, firstRow, rowCount, fillA, fillB);
    return;
  }
  if (!m_workers) {
    m_workers = std::make_unique<Workers>();
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
    for (unsigned t = 0; t < count; ++t) {
      m_workers->threads.emplace_back([this] {
        Workers& w = *m_workers;
        std::vector<float> sum(m_sourceCols, 0.0f), weight(m_sourceCols, 0.0f);
        std::unique_lock<std::mutex> lock(w.mutex);
        for (;;) {
          w.wake.wait(lock, [&] { return w.stop || !w.queue.empty(); });
          if (w.queue.empty()) return;
          const Workers::Chunk chunk = w.queue.front();
          w.queue.pop_front();
          ++w.busy;
          lock.unlock();
          Accumulate(chunk.values, chunk.firstRow, chunk.rowCount, chunk.fillA, chunk.fillB,
                     sum.data(), weight.data());
          lock.lock();
          if (--w.busy == 0 && w.queue.empty()) w.idle.notify_all();
        }
      });
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_workers->mutex);
    m_workers->queue.push_back({values, firstRow, rowCount, fillA, fillB});
  }
  m_workers->wake.notify_one();
}

void GridResampler::Wait() {
  if (!m_workers) return;
  std::unique_lock<std::mutex> lock(m_workers->mutex);
  m_workers->idle.wait(lock, [&] { return m_workers->busy == 0 && m_workers->queue.empty(); });
}

void GridResampler::Finish(std::vector<float>* out) {
  Wait();
  const size_t count = static_cast<size_t>(m_target.rows) * m_target.cols;
  out->assign(count, NAN);
  if (m_averaging) {
    FlushRow();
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
