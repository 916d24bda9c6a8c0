#include "grid_resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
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
      if (m_colTarget[j] < 0) continue;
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
  if (!m_sumsClear) {
    std::fill(m_sum.begin(), m_sum.end(), 0.0);
    std::fill(m_weight.begin(), m_weight.end(), 0.0);
  }
  m_sumsClear = false;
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
    const __m128 sv = _mm_add_ps(_mm_add_ps(_mm_add_ps(a0, a1), a2), a3);
    const __m128 wv = _mm_add_ps(_mm_add_ps(_mm_add_ps(b0, b1), b2), b3);
    const int t = q[0].target;
    if (q[1].target == t + 1 && q[2].target == t + 2 && q[3].target == t + 3) {
      // Into four adjacent target cells: the same additions, two at a time.
      double* st = sum + t;
      double* wt = weight + t;
      _mm_storeu_pd(st, _mm_add_pd(_mm_loadu_pd(st), _mm_cvtps_pd(sv)));
      _mm_storeu_pd(st + 2, _mm_add_pd(_mm_loadu_pd(st + 2), _mm_cvtps_pd(_mm_movehl_ps(sv, sv))));
      _mm_storeu_pd(wt, _mm_add_pd(_mm_loadu_pd(wt), _mm_cvtps_pd(wv)));
      _mm_storeu_pd(wt + 2, _mm_add_pd(_mm_loadu_pd(wt + 2), _mm_cvtps_pd(_mm_movehl_ps(wv, wv))));
      continue;
    }
    float s[4], w[4];
    _mm_storeu_ps(s, sv);
    _mm_storeu_ps(w, wv);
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
    sum[run.target] += s;
    weight[run.target] += w;
  }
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

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256 MissingWide(__m256 v, __m256 fa, __m256 fb) {
  return _mm256_or_ps(
      _mm256_or_ps(_mm256_cmp_ps(v, fa, _CMP_EQ_OQ), _mm256_cmp_ps(v, fb, _CMP_EQ_OQ)),
      _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
}

// The column sums of `rows` source rows `stride` apart, sixteen and then
// eight columns at a time, each summed from zero in row order: the same
// multiplications and additions, in the same order, as AddRows of the rows
// one by one gives. Returns the columns done.
__attribute__((target("avx2"))) int SumRowsWide(const float* in, size_t stride, int rows,
                                                const float* w, int n, float fillA, float fillB,
                                                float* sum, float* weight) {
  const __m256 fa = _mm256_set1_ps(fillA), fb = _mm256_set1_ps(fillB);
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    __m256 s0 = _mm256_setzero_ps(), s1 = s0, w0 = s0, w1 = s0;
    const float* p = in + j;
    for (int k = 0; k < rows; ++k, p += stride) {
      const __m256 wv = _mm256_set1_ps(w[k]);
      const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p + 8);
      const __m256 m0 = MissingWide(v0, fa, fb), m1 = MissingWide(v1, fa, fb);
      s0 = _mm256_add_ps(s0, _mm256_andnot_ps(m0, _mm256_mul_ps(v0, wv)));
      s1 = _mm256_add_ps(s1, _mm256_andnot_ps(m1, _mm256_mul_ps(v1, wv)));
      w0 = _mm256_add_ps(w0, _mm256_andnot_ps(m0, wv));
      w1 = _mm256_add_ps(w1, _mm256_andnot_ps(m1, wv));
    }
    _mm256_storeu_ps(sum + j, s0);
    _mm256_storeu_ps(sum + j + 8, s1);
    _mm256_storeu_ps(weight + j, w0);
    _mm256_storeu_ps(weight + j + 8, w1);
  }
  for (; j + 8 <= n; j += 8) {
    __m256 s0 = _mm256_setzero_ps(), w0 = s0;
    const float* p = in + j;
    for (int k = 0; k < rows; ++k, p += stride) {
      const __m256 wv = _mm256_set1_ps(w[k]);
      const __m256 v0 = _mm256_loadu_ps(p);
      const __m256 m0 = MissingWide(v0, fa, fb);
      s0 = _mm256_add_ps(s0, _mm256_andnot_ps(m0, _mm256_mul_ps(v0, wv)));
      w0 = _mm256_add_ps(w0, _mm256_andnot_ps(m0, wv));
    }
    _mm256_storeu_ps(sum + j, s0);
    _mm256_storeu_ps(weight + j, w0);
  }
  return j;
}
#endif
}  // namespace

void GridResampler::SumRows(const float* in, int firstRow, int rowCount, float fillA, float fillB,
                            bool add, float* sum, float* weight) const {
  const int n = m_sourceCols;
  const size_t stride = static_cast<size_t>(n);
  // Row weights as they are rounded for the sums; a target row takes a
  // handful of source rows, more only from a far finer source.
  constexpr int kRowsAtOnce = 64;
  float w[kRowsAtOnce];
  for (int k0 = 0; k0 < rowCount; k0 += kRowsAtOnce) {
    const int count = std::min(kRowsAtOnce, rowCount - k0);
    for (int k = 0; k < count; ++k) w[k] = static_cast<float>(m_rowWeight[firstRow + k0 + k]);
    const float* block = in + static_cast<size_t>(k0) * stride;
    // Rows past the first block add to what the first stored.
    const bool more = add || k0 > 0;
    int j = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && !more) j = SumRowsWide(block, stride, count, w, n, fillA, fillB, sum, weight);
#endif
#if defined(__SSE2__)
    const __m128 fa = _mm_set1_ps(fillA), fb = _mm_set1_ps(fillB);
    for (; j + 4 <= n; j += 4) {
      __m128 s = more ? _mm_loadu_ps(sum + j) : _mm_setzero_ps();
      __m128 ws = more ? _mm_loadu_ps(weight + j) : _mm_setzero_ps();
      const float* p = block + j;
      for (int k = 0; k < count; ++k, p += stride) {
        const __m128 v = _mm_loadu_ps(p), wv = _mm_set1_ps(w[k]);
        // Ordered and unequal to both fills (a NaN fill equals nothing).
        const __m128 valid =
            _mm_andnot_ps(_mm_or_ps(_mm_cmpeq_ps(v, fa), _mm_cmpeq_ps(v, fb)), _mm_cmpord_ps(v, v));
        s = _mm_add_ps(s, _mm_and_ps(valid, _mm_mul_ps(v, wv)));
        ws = _mm_add_ps(ws, _mm_and_ps(valid, wv));
      }
      _mm_storeu_ps(sum + j, s);
      _mm_storeu_ps(weight + j, ws);
    }
#endif
    for (; j < n; ++j) {
      float s = more ? sum[j] : 0.0f, ws = more ? weight[j] : 0.0f;
      const float* p = block + j;
      for (int k = 0; k < count; ++k, p += stride) {
        float v;
        std::memcpy(&v, p, sizeof v);
        const bool valid = (v == v) & (v != fillA) & (v != fillB);
        s += valid ? w[k] * v : 0.0f;
        ws += valid ? w[k] : 0.0f;
      }
      sum[j] = s;
      weight[j] = ws;
    }
  }
}

void GridResampler::Accumulate(const float* values, int firstRow, int rowCount, float fillA,
                               float fillB, float* sum, float* weight) {
  const size_t n = static_cast<size_t>(m_sourceCols);
  auto target = [&](int i) { return m_rowTarget[firstRow + i]; };
  // The rows of one target row are summed column by column in registers,
  // each column from zero in row order (a NaN or fill value adds nothing),
  // then folded into the target cells; rows outside the target are passed
  // over without ending the group.
  int i = 0;
  while (i < rowCount) {
    const int r = target(i);
    if (r < 0) {
      ++i;
      continue;
    }
    bool add = false;
    for (;;) {
      int end = i;
      while (end < rowCount && target(end) == r) ++end;
      SumRows(values + static_cast<size_t>(i) * n, firstRow + i, end - i, fillA, fillB, add, sum,
              weight);
      add = true;
      int next = end;
      while (next < rowCount && target(next) < 0) ++next;
      i = end;
      if (next < rowCount && target(next) == r)
        i = next;
      else
        break;
    }
    Fold(r, sum, weight);
  }
}

bool GridResampler::AddStepReading(const RowReader& read, size_t partValues, float fillA,
                                   float fillB, int threads, std::vector<float>* out) {
  if (!m_pool || m_pool->parts() < threads) m_pool = std::make_unique<WorkerPool>(threads - 1);
  const int rows = m_sourceRows;
  // A few pieces per thread, taken in turn by whichever thread is free, so
  // that a thread slowed by other work on its core holds up no other. Cuts
  // only between two source rows of different target rows, both in the
  // target, so that no target row is summed in two pieces.
  const int wantedPieces = threads * 4;
  std::vector<int> cuts = {0};
  for (int t = 1; t < wantedPieces; ++t) {
    int row =
        std::max(cuts.back() + 1, static_cast<int>(static_cast<long>(rows) * t / wantedPieces));
    while (row < rows && !(m_rowTarget[row] >= 0 && m_rowTarget[row - 1] >= 0 &&
                           m_rowTarget[row] != m_rowTarget[row - 1]))
      ++row;
    if (row >= rows) break;
    cuts.push_back(row);
  }
  cuts.push_back(rows);
  const int pieces = static_cast<int>(cuts.size()) - 1;
  threads = std::min(threads, pieces);
  // The target rows each piece sums, each of which the piece then finishes
  // itself; when a target row had rows in two pieces (latitudes out of
  // order), or none, it is finished here afterwards.
  std::vector<std::vector<int>> pieceTargets(pieces);
  std::vector<char> finishedByPiece(m_target.rows, 0);
  bool separate = true;
  for (int k = 0; k < pieces; ++k) {
    for (int row = cuts[k]; row < cuts[k + 1]; ++row) {
      const int t = m_rowTarget[row];
      if (t < 0 || (!pieceTargets[k].empty() && pieceTargets[k].back() == t)) continue;
      separate = separate && !finishedByPiece[t];
      finishedByPiece[t] = 1;
      pieceTargets[k].push_back(t);
    }
  }
  const size_t targetCols = static_cast<size_t>(m_target.cols);
  if (out) out->resize(static_cast<size_t>(m_target.rows) * targetCols);
  const size_t n = static_cast<size_t>(m_sourceCols);
  if (static_cast<int>(m_threadRows.size()) < threads - 1)
    m_threadRows.resize(threads - 1, std::vector<float>(2 * n));
  if (static_cast<int>(m_threadParts.size()) < threads) m_threadParts.resize(threads);
  const int wanted = static_cast<int>(std::max<size_t>(1, partValues / n));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  m_pool->Run(threads, [&](int p) {
    float* rowSum = p == 0 ? m_rowSum.data() : m_threadRows[p - 1].data();
    float* rowWeight = p == 0 ? m_rowWeight2.data() : m_threadRows[p - 1].data() + n;
    std::vector<float>& buffer = m_threadParts[p];
    for (int k = next++; k < pieces && !failed; k = next++) {
      for (int first = cuts[k]; first < cuts[k + 1];) {
        const int end = RowsEnd(first, wanted, cuts[k + 1]);
        const size_t values = static_cast<size_t>(end - first) * n;
        if (buffer.size() < values) buffer.resize(values);
        if (!read(first, end - first, buffer.data())) {
          failed = true;
          return;
        }
        Accumulate(buffer.data(), first, end - first, fillA, fillB, rowSum, rowWeight);
        first = end;
      }
      if (out && separate)
        for (int t : pieceTargets[k]) MeansOfCells(t * targetCols, targetCols, out->data());
    }
  });
  if (failed) return false;
  if (out) {
    for (int t = 0; t < m_target.rows; ++t)
      if (!separate || !finishedByPiece[t]) MeansOfCells(t * targetCols, targetCols, out->data());
    m_sumsClear = true;
  }
  return true;
}

int GridResampler::RowsEnd(int firstRow, int wanted, int end) const {
  int row = std::min(end, firstRow + std::max(wanted, 1));
  if (!m_averaging) return end;
  while (row < end && m_rowTarget[row] == m_rowTarget[row - 1] && m_rowTarget[row] >= 0) ++row;
  return row;
}

void GridResampler::MeansOfCells(size_t first, size_t count, float* out) {
  float* o = out + first;
  double* sum = m_sum.data() + first;
  double* weight = m_weight.data() + first;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  const __m128 nan = _mm_set1_ps(NAN);
  for (; i + 4 <= count; i += 4) {
    const __m128d w0 = _mm_loadu_pd(weight + i), w1 = _mm_loadu_pd(weight + i + 2);
    const __m128 mean = _mm_movelh_ps(_mm_cvtpd_ps(_mm_div_pd(_mm_loadu_pd(sum + i), w0)),
                                      _mm_cvtpd_ps(_mm_div_pd(_mm_loadu_pd(sum + i + 2), w1)));
    // The low halves of the two 64-bit masks of each pair, side by side.
    const __m128 some =
        _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpgt_pd(w0, zero)), _mm_castpd_ps(_mm_cmpgt_pd(w1, zero)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_ps(o + i, _mm_or_ps(_mm_and_ps(some, mean), _mm_andnot_ps(some, nan)));
    _mm_storeu_pd(sum + i, zero);
    _mm_storeu_pd(sum + i + 2, zero);
    _mm_storeu_pd(weight + i, zero);
    _mm_storeu_pd(weight + i + 2, zero);
  }
#endif
  for (; i < count; ++i) {
    o[i] = weight[i] > 0 ? static_cast<float>(sum[i] / weight[i]) : NAN;
    sum[i] = weight[i] = 0;
  }
}

void GridResampler::Finish(std::vector<float>* out) {
  const size_t count = static_cast<size_t>(m_target.rows) * m_target.cols;
  if (m_averaging) {
    FlushRow();
    out->resize(count);
    MeansOfCells(0, count, out->data());
    m_sumsClear = true;
    return;
  }
  out->assign(count, NAN);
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
