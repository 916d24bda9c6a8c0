#include "wind_rose_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "data/records.h"
#include "query/angles.h"
#include "query/lookup.h"

namespace zonalis::convert {

namespace {

// How many peak weights below 255 are tried. Rounding every weight to a
// whole number moves the rose's mean away from the counted one by up to
// half a unit per sector; some slightly smaller scale usually rounds
// closer, and a few dozen candidates find it while keeping nearly the whole
// 8-bit range for the rose's proportions.
constexpr int kPeakCandidates = 48;
// How many of them, the best by speed, are then judged by direction too.
constexpr int kDirectionCandidates = 4;

uint8_t Percent(uint64_t part, uint64_t whole) {
  // Rounded half up, in integers.
  return static_cast<uint8_t>(std::min<uint64_t>(100, (200 * part + whole) / (2 * whole)));
}

void PutU16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// cos and sin of the sector angles 2 pi i / D of the two sector counts
// written, computed once.
struct SectorTable {
  double cosine[2][16];
  double sine[2][16];
  SectorTable() {
    for (int t = 0; t < 2; ++t) {
      const int d = t == 0 ? 8 : 16;
      for (int i = 0; i < d; ++i) {
        cosine[t][i] = std::cos(2 * zonalis::kPi * i / d);
        sine[t][i] = std::sin(2 * zonalis::kPi * i / d);
      }
    }
  }
};
const SectorTable& Sectors() {
  static const SectorTable table;
  return table;
}
double SectorCosine(int d, int i) {
  if (d == 8 || d == 16) return Sectors().cosine[d == 16][i];
  return std::cos(2 * zonalis::kPi * i / d);
}
double SectorSine(int d, int i) {
  if (d == 8 || d == 16) return Sectors().sine[d == 16][i];
  return std::sin(2 * zonalis::kPi * i / d);
}

// The mean speed (speed weights over direction weights) that each peak
// 255, 254, ... gives, NaN where no direction weight is left. The same
// rounding as the weights get below; with the sector count fixed the loop
// unrolls.
template <int D>
void ScanSpeeds(const double* countValues, const double* speedValues, double largest,
                double* speedOf) {
  for (int k = 0; k < kPeakCandidates; ++k) {
    const double scale = (255 - k) / largest;
    int directionSum = 0, speedSum = 0;
    for (int i = 0; i < D; ++i) {
      directionSum += std::min(255, static_cast<int>(countValues[i] * scale + 0.5));
      speedSum += std::min(255, static_cast<int>(speedValues[i] * scale + 0.5));
    }
    speedOf[k] = directionSum == 0 ? NAN : static_cast<double>(speedSum) / directionSum;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// ScanSpeeds four peaks at a time: the same multiplications, additions,
// truncations and divisions (no fused multiply-add), so the same means.
template <int D>
__attribute__((target("avx2"))) void ScanSpeedsWide(const double* countValues,
                                                    const double* speedValues, double largest,
                                                    double* speedOf) {
  static_assert(kPeakCandidates % 4 == 0, "whole vectors of peaks");
  const __m256d half = _mm256_set1_pd(0.5), divisor = _mm256_set1_pd(largest);
  const __m256d zero = _mm256_setzero_pd(), nan = _mm256_set1_pd(NAN);
  const __m128i cap = _mm_set1_epi32(255);
  for (int k = 0; k < kPeakCandidates; k += 4) {
    const __m256d peaks = _mm256_set_pd(255 - k - 3, 255 - k - 2, 255 - k - 1, 255 - k);
    const __m256d scale = _mm256_div_pd(peaks, divisor);
    __m128i directionSum = _mm_setzero_si128(), speedSum = _mm_setzero_si128();
    for (int i = 0; i < D; ++i) {
      const __m128i d = _mm256_cvttpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(countValues[i]), scale), half));
      const __m128i s = _mm256_cvttpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(speedValues[i]), scale), half));
      directionSum = _mm_add_epi32(directionSum, _mm_min_epi32(d, cap));
      speedSum = _mm_add_epi32(speedSum, _mm_min_epi32(s, cap));
    }
    const __m256d directions = _mm256_cvtepi32_pd(directionSum);
    const __m256d mean = _mm256_div_pd(_mm256_cvtepi32_pd(speedSum), directions);
    _mm256_storeu_pd(speedOf + k,
                     _mm256_blendv_pd(mean, nan, _mm256_cmp_pd(directions, zero, _CMP_EQ_OQ)));
  }
}
#endif

// A scale tried, and the square of its mean speed's error.
struct Candidate {
  int peak;
  double speedError;
};

// The kDirectionCandidates scales whose mean speeds (NaN: no direction
// left) come closest to meanSpeed, best first and, among equal errors,
// larger scales first; returns how many there are.
int ClosestSpeeds(const double* speedOf, double meanSpeed, Candidate* best) {
  int kept = 0;
  for (int k = 0; k < kPeakCandidates; ++k) {
    const double speed = speedOf[k];
    if (std::isnan(speed)) continue;
    const Candidate c{255 - k, (speed - meanSpeed) * (speed - meanSpeed)};
    // Insertion into the short list, larger scales first among equals.
    int at = kept;
    while (at > 0 && c.speedError < best[at - 1].speedError) --at;
    if (at >= kDirectionCandidates) continue;
    if (kept < kDirectionCandidates) ++kept;
    for (int j = kept - 1; j > at; --j) best[j] = best[j - 1];
    best[at] = c;
  }
  return kept;
}

#if defined(__x86_64__) && defined(__GNUC__)
// ClosestSpeeds as a few minimum searches over all errors in vectors: which
// candidates enter the short list is as good as random, and the insertion's
// mispredicted branches cost more than the whole search. The same
// subtraction and multiplication give the same errors; the first of equal
// minima is the larger scale.
__attribute__((target("avx2"))) int ClosestSpeedsWide(const double* speedOf, double meanSpeed,
                                                      Candidate* best) {
  constexpr int kVectors = kPeakCandidates / 4;
  alignas(32) double errors[kPeakCandidates];
  const __m256d mean = _mm256_set1_pd(meanSpeed), none = _mm256_set1_pd(INFINITY);
  for (int i = 0; i < kVectors; ++i) {
    const __m256d speed = _mm256_loadu_pd(speedOf + 4 * i);
    const __m256d off = _mm256_sub_pd(speed, mean);
    const __m256d error = _mm256_mul_pd(off, off);
    _mm256_store_pd(errors + 4 * i,
                    _mm256_blendv_pd(error, none, _mm256_cmp_pd(speed, speed, _CMP_UNORD_Q)));
  }
  int kept = 0;
  for (; kept < kDirectionCandidates; ++kept) {
    __m256d low = _mm256_load_pd(errors);
    for (int i = 1; i < kVectors; ++i) low = _mm256_min_pd(low, _mm256_load_pd(errors + 4 * i));
    __m128d half = _mm_min_pd(_mm256_castpd256_pd128(low), _mm256_extractf128_pd(low, 1));
    half = _mm_min_sd(half, _mm_unpackhi_pd(half, half));
    const double smallest = _mm_cvtsd_f64(half);
    // Only scales without directions are left.
    if (smallest == INFINITY) break;
    const __m256d wanted = _mm256_set1_pd(smallest);
    int k = 0;
    for (int i = 0; i < kVectors; ++i) {
      const int mask =
          _mm256_movemask_pd(_mm256_cmp_pd(_mm256_load_pd(errors + 4 * i), wanted, _CMP_EQ_OQ));
      if (mask) {
        k = 4 * i + __builtin_ctz(static_cast<unsigned>(mask));
        break;
      }
    }
    best[kept] = {255 - k, smallest};
    errors[k] = INFINITY;
  }
  return kept;
}
#endif

int ClosestSpeedsBest(const double* speedOf, double meanSpeed, Candidate* best) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return ClosestSpeedsWide(speedOf, meanSpeed, best);
#endif
  return ClosestSpeeds(speedOf, meanSpeed, best);
}

// ScanSpeeds on the widest instructions the processor has.
template <int D>
void ScanSpeedsBest(const double* countValues, const double* speedValues, double largest,
                    double* speedOf) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    ScanSpeedsWide<D>(countValues, speedValues, largest, speedOf);
    return;
  }
#endif
  ScanSpeeds<D>(countValues, speedValues, largest, speedOf);
}

}  // namespace

void EncodeWindCell(const uint32_t* counts, const uint64_t* speeds, int sectors,
                    EncodedWindCell* cell) {
  const uint64_t n = counts[kCountSamples];
  cell->weights.assign(2 * static_cast<size_t>(sectors), 0);
  if (n == 0) {
    cell->noData = true;
    return;
  }
  cell->noData = false;
  cell->galePercent = Percent(counts[kCountGales], n);
  cell->calmPercent = Percent(counts[kCountCalms], n);

  const uint32_t* sectorCounts = counts + kCountSector0;
  uint64_t total = 0;
  double largest = 0;
  double meanU = 0, meanV = 0, speedSum = 0;
  for (int i = 0; i < sectors; ++i) {
    const double knots = speeds[i] / kSpeedUnitsPerKnot;
    total += sectorCounts[i];
    largest = std::max({largest, static_cast<double>(sectorCounts[i]), knots});
    meanU += SectorCosine(sectors, i) * knots;
    meanV += SectorSine(sectors, i) * knots;
    speedSum += knots;
  }
  // Only calms: no direction and no mean speed to keep; the rose stays
  // empty.
  if (total == 0) return;
  const double meanSpeed = speedSum / total;
  meanU /= total;
  meanV /= total;
  const double resultant2 = meanU * meanU + meanV * meanV;

  // First every scale by its speed alone, which whole-number sums give
  // exactly; then the few best by the direction as well.
  Candidate best[kDirectionCandidates];
  // The counts and speeds as doubles once, for the scan over the scales.
  double countValues[WIND_MAX_DIRECTIONS], speedValues[WIND_MAX_DIRECTIONS];
  for (int i = 0; i < sectors; ++i) {
    countValues[i] = sectorCounts[i];
    speedValues[i] = speeds[i] / kSpeedUnitsPerKnot;
  }
  // The weights at one peak into trial (direction weights, then speed
  // weights); the mean speed they give.
  auto fill = [&](int peak, uint8_t* trial) {
    const double scale = peak / largest;
    int directionSum = 0, speedSumWeights = 0;
    for (int i = 0; i < sectors; ++i) {
      const int d = std::min(255, static_cast<int>(countValues[i] * scale + 0.5));
      const int s = std::min(255, static_cast<int>(speedValues[i] * scale + 0.5));
      trial[i] = static_cast<uint8_t>(d);
      trial[sectors + i] = static_cast<uint8_t>(s);
      directionSum += d;
      speedSumWeights += s;
    }
    return directionSum == 0 ? NAN : static_cast<double>(speedSumWeights) / directionSum;
  };
  double speedOf[kPeakCandidates];
  if (sectors == 8) {
    ScanSpeedsBest<8>(countValues, speedValues, largest, speedOf);
  } else if (sectors == 16) {
    ScanSpeedsBest<16>(countValues, speedValues, largest, speedOf);
  } else {
    uint8_t trial[2 * WIND_MAX_DIRECTIONS];
    for (int k = 0; k < kPeakCandidates; ++k) speedOf[k] = fill(255 - k, trial);
  }
  const int kept = ClosestSpeedsBest(speedOf, meanSpeed, best);
  if (kept == 0) return;

  // Every short-listed rose read back exactly as the plug-in reads a cell,
  // the roses side by side. Unused places repeat the first rose.
  uint8_t trials[kDirectionCandidates][2 * WIND_MAX_DIRECTIONS];
  WindCell probes[kDirectionCandidates];
  for (int j = 0; j < kDirectionCandidates; ++j) {
    fill(best[j < kept ? j : 0].peak, trials[j]);
    probes[j].galePercent = 0;
    probes[j].directionWeights = trials[j];
    probes[j].speedWeights = trials[j] + sectors;
  }
  double us[kDirectionCandidates], vs[kDirectionCandidates];
  WindCellComponents(probes, kDirectionCandidates, sectors, us, vs);
  double bestError = INFINITY;
  int bestIndex = 0;
  for (int j = 0; j < kept; ++j) {
    const double u = us[j], v = vs[j];
    // Speed error squared plus the chord between the directions at the
    // length of the counted mean vector: a direction matters in proportion
    // to how steady the wind is.
    double error = best[j].speedError;
    if (resultant2 > 0) {
      const double length = std::sqrt((u * u + v * v) * resultant2);
      const double cosineOff = length > 0 ? (u * meanU + v * meanV) / length : 0;
      error += 2 * resultant2 * (1 - cosineOff);
    }
    if (error < bestError) {
      bestError = error;
      bestIndex = j;
    }
  }
  std::copy(trials[bestIndex], trials[bestIndex] + 2 * sectors, cell->weights.begin());
}

std::vector<uint8_t> EncodeWindMonth(const WindCounts& counts, int month, unsigned threads) {
  const WindGridSpec& spec = counts.spec();
  const int sectors = spec.sectors;
  if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  threads = std::min<unsigned>(threads, static_cast<unsigned>(spec.rows));
  std::vector<std::vector<uint8_t>> parts(threads);
  const size_t countBytes = counts.CountStride() * sizeof(uint32_t);
  const size_t speedBytes = static_cast<size_t>(sectors) * sizeof(uint64_t);
  auto sameCounts = [&](size_t a, size_t b) {
    return std::memcmp(counts.Counts(month, a), counts.Counts(month, b), countBytes) == 0 &&
           std::memcmp(counts.Speeds(month, a), counts.Speeds(month, b), speedBytes) == 0;
  };
  auto encodeRows = [&](unsigned part) {
    const int first = static_cast<int>(static_cast<long>(spec.rows) * part / threads);
    const int last = static_cast<int>(static_cast<long>(spec.rows) * (part + 1) / threads);
    const size_t cols = static_cast<size_t>(spec.cols);
    std::vector<uint8_t>& out = parts[part];
    out.reserve(static_cast<size_t>(last - first) * cols * (2 + 2 * static_cast<size_t>(sectors)));
    // Where this row's and the last row's cells start in out. Cells that
    // take their samples from the same source point (a target finer than
    // the source) have the same counts side by side; they get the bytes
    // already worked out.
    std::vector<size_t> startOf(2 * cols);
    EncodedWindCell cell;
    for (int r = first; r < last; ++r) {
      size_t* const row = &startOf[(r & 1) * cols];
      const size_t* const below = &startOf[((r + 1) & 1) * cols];
      for (size_t c = 0; c < cols; ++c) {
        const size_t index = static_cast<size_t>(r) * cols + c;
        row[c] = out.size();
        size_t from = SIZE_MAX;
        if (c > 0 && sameCounts(index, index - 1)) {
          from = row[c - 1];
        } else if (r > first && sameCounts(index, index - cols)) {
          from = below[c];
        }
        if (from != SIZE_MAX) {
          const size_t length =
              out[from] == WIND_NO_DATA ? 1 : 2 + 2 * static_cast<size_t>(sectors);
          for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
          continue;
        }
        EncodeWindCell(counts.Counts(month, index), counts.Speeds(month, index), sectors, &cell);
        if (cell.noData) {
          out.push_back(WIND_NO_DATA);
          continue;
        }
        out.push_back(cell.galePercent);
        out.push_back(cell.calmPercent);
        out.insert(out.end(), cell.weights.begin(), cell.weights.end());
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned part = 1; part < threads; ++part) workers.emplace_back(encodeRows, part);
  encodeRows(0);
  for (std::thread& worker : workers) worker.join();

  std::vector<uint8_t> file;
  size_t size = 6;
  for (const auto& part : parts) size += part.size();
  file.reserve(size);
  PutU16(file, spec.rows);
  PutU16(file, spec.cols);
  PutU16(file, sectors);
  for (const auto& part : parts) file.insert(file.end(), part.begin(), part.end());
  return file;
}

}  // namespace zonalis::convert
