// The per-cell sums behind every wind rose: samples, gales, calms and, per
// direction sector, the samples and their summed speed. They are plain sums,
// so the counts of separate runs (years counted on separate machines) add up
// to the counts of one run over all of them; partial files carry them from
// one to the other.
#ifndef ZONALIS_TOOLS_CONVERT_WIND_COUNTS_H
#define ZONALIS_TOOLS_CONVERT_WIND_COUNTS_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zonalis::convert {

constexpr int kWindMonths = 12;
// Speeds are summed in whole thousandths of a knot: integer sums add up the
// same in any order, which is what makes a merge byte-identical to one run.
constexpr double kSpeedUnitsPerKnot = 1000.0;

// The target grid and the thresholds; everything two sets of counts must
// share to be added.
struct WindGridSpec {
  int rows = 0;
  int cols = 0;
  int sectors = 0;
  double cellDegrees = 0;
  double galeKnots = 0;
  double calmKnots = 0;

  bool operator==(const WindGridSpec& o) const {
    return rows == o.rows && cols == o.cols && sectors == o.sectors &&
           cellDegrees == o.cellDegrees && galeKnots == o.galeKnots && calmKnots == o.calmKnots;
  }
  bool operator!=(const WindGridSpec& o) const { return !(*this == o); }
  size_t cellCount() const { return static_cast<size_t>(rows) * static_cast<size_t>(cols); }
};

// A grid of `cellDegrees` (which must divide 180) with its sectors and
// thresholds; false with *error when the plug-in's wind files cannot hold it.
bool MakeWindGridSpec(double cellDegrees, int sectors, double galeKnots, double calmKnots,
                      WindGridSpec* spec, std::string* error);

// Where the plug-in's interpolation reads cell (row, col) exactly: the
// centre of the box of positions counted into it. Rows run north from the
// south pole; columns east from a small offset past 0 E that the lookup's
// column formula puts there.
double WindCellLat(const WindGridSpec& spec, int row);
double WindCellLon(const WindGridSpec& spec, int col);
// The cell whose box holds a position; -1 for a position that is not a
// number. Latitude 90 falls in the last row.
long WindCellOf(const WindGridSpec& spec, double lat, double lon);

// Memory for counters that starts as zeros without being written: large
// blocks come from the system cleared, so a page is only touched (and
// cleared) when a count first lands on it, on whichever thread counts
// there. Value-initialised elements are therefore left as they are; the
// containers using it must only grow from fresh allocations (see
// WindCounts::UseMonth).
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const ZeroedAllocator<U>&) const {
    return false;
  }
};
template <typename T>
using CounterArray = std::vector<T, ZeroedAllocator<T>>;

// Layout of one cell's counters.
enum WindCounter : int { kCountSamples = 0, kCountGales = 1, kCountCalms = 2, kCountSector0 = 3 };

class WindCounts {
 public:
  WindCounts() = default;
  explicit WindCounts(const WindGridSpec& spec);

  const WindGridSpec& spec() const { return m_spec; }
  // 1 marks a cell that is never counted (land); empty means none is.
  const std::vector<uint8_t>& excluded() const { return m_excluded; }
  void SetExcluded(std::vector<uint8_t> excluded) { m_excluded = std::move(excluded); }

  bool HasMonth(int month) const { return !m_counts[month].empty(); }
  // Allocates the month's counters on first use.
  void UseMonth(int month);
  // kCountSector0 + sectors counters per cell, then sectors speed sums.
  uint32_t* Counts(int month, size_t cell) { return &m_counts[month][cell * CountStride()]; }
  const uint32_t* Counts(int month, size_t cell) const {
    return &m_counts[month][cell * CountStride()];
  }
  uint64_t* Speeds(int month, size_t cell) { return &m_speeds[month][cell * m_spec.sectors]; }
  const uint64_t* Speeds(int month, size_t cell) const {
    return &m_speeds[month][cell * m_spec.sectors];
  }
  size_t CountStride() const { return kCountSector0 + static_cast<size_t>(m_spec.sectors); }

  // What went into the counts, for the summary and for spotting a year
  // counted twice when partial runs are merged.
  struct Totals {
    uint64_t samples = 0;   // counted
    uint64_t skipped = 0;   // NaN or fill values
    uint64_t steps = 0;     // time steps read
    int64_t firstTime = 0;  // seconds since 1970 (UTC) of the earliest step
    int64_t lastTime = 0;   // and of the latest
  };
  Totals& totals() { return m_totals; }
  const Totals& totals() const { return m_totals; }
  void NoteStep(int64_t time);

  // Adds other (same grid, thresholds and excluded cells) into these
  // counts; false with *error, counts unchanged, when they do not match or
  // a sum would overflow.
  bool Add(const WindCounts& other, std::string* error);

  // The partial file: everything above, gzip-compressed, written to the
  // open descriptor fd (path names it in errors).
  bool WritePartial(int fd, const std::string& path, std::string* error) const;
  bool ReadPartial(const std::string& path, std::string* error);

  // Bytes of counters held, for memory accounting.
  size_t Bytes() const;

 private:
  WindGridSpec m_spec;
  std::vector<uint8_t> m_excluded;
  CounterArray<uint32_t> m_counts[kWindMonths];
  CounterArray<uint64_t> m_speeds[kWindMonths];
  Totals m_totals;
  bool m_anyStep = false;
};

// Turns (u, v) samples in the source's unit into counts: the speed in knots,
// gale and calm, and the nearest sector of the direction the wind blows to,
// found by comparisons with tangents (no trigonometry per sample).
class WindSampler {
 public:
  // knotsPerUnit converts the source's speed unit into knots.
  WindSampler(const WindGridSpec& spec, double knotsPerUnit);

  // Sector i at 2 pi i / D counter-clockwise from east, nearest (u, v).
  // Without branches: the direction is a coin toss per sample, which a
  // branch would mispredict half the time.
  int Sector(float u, float v) const {
    const float a = std::fabs(u), b = std::fabs(v);
    // Sectors from the horizontal axis within the quadrant; unused
    // tangents are infinite and never passed (0 * inf is NaN: false too).
    int k = 0;
    for (int j = 0; j < kMaxQuarter; ++j) k += b > m_tangents[j] * a;
    const int west = u < 0;
    const int flip = west ^ (v < 0);
    const int sector = west * (m_sectors / 2) + (flip ? -k : k);
    return sector & (m_sectors - 1);
  }

  // What one sample adds to a cell's counters.
  struct Sample {
    uint32_t speed;    // thousandths of a knot; 0 unless it has a sector
    uint8_t sector;    // 0 unless counted in a sector
    uint8_t valid;     // 0 for a missing value: it adds nothing
    uint8_t gale;      // 1 for a gale
    uint8_t sectored;  // 1 when counted in a sector (valid and not calm)
  };

  // Classifies one sample: the plain form of ClassifyBlock, which must
  // agree with it on every input.
  Sample Classify(float u, float v) const {
    Sample s;
    // NaN fails both comparisons; fill values and infinities fail the
    // bound.
    const bool valid = (std::fabs(u) < m_missingAbove) & (std::fabs(v) < m_missingAbove);
    // Single precision: a float speed is good to a millionth of a knot,
    // far finer than the thousandths summed, and its root is quicker.
    const float knots = valid ? std::sqrt(u * u + v * v) * m_knotsPerUnit : 0.0f;
    const bool sectored = valid & (knots >= m_calm);
    s.valid = valid;
    s.gale = valid & (knots >= m_gale);
    s.sectored = sectored;
    s.sector = sectored ? static_cast<uint8_t>(Sector(u, v)) : 0;
    s.speed =
        sectored ? static_cast<uint32_t>(knots * static_cast<float>(kSpeedUnitsPerKnot) + 0.5f) : 0;
    return s;
  }

  // Classify for kBlock samples at once, into arrays: written so that the
  // compiler turns it into vector instructions (fixed count, no branches,
  // 32-bit lanes throughout).
  static constexpr int kBlock = 16;
  void ClassifyBlock(const float* __restrict u, const float* __restrict v,
                     int32_t* __restrict speed, int32_t* __restrict sector,
                     int32_t* __restrict valid, int32_t* __restrict gale,
                     int32_t* __restrict sectored) const {
    const float knotsPerUnit = m_knotsPerUnit, galeKnots = m_gale, calmKnots = m_calm;
    const float missingAbove = m_missingAbove;
    const float t0 = m_tangents[0], t1 = m_tangents[1], t2 = m_tangents[2], t3 = m_tangents[3];
    const int32_t half = m_sectors / 2, mask = m_sectors - 1;
    const float units = static_cast<float>(kSpeedUnitsPerKnot);
    for (int i = 0; i < kBlock; ++i) {
      const float x = u[i], y = v[i];
      const float a = std::fabs(x), b = std::fabs(y);
      // NaN fails both comparisons; fill values and infinities the bound.
      const int32_t ok =
          static_cast<int32_t>(a < missingAbove) & static_cast<int32_t>(b < missingAbove);
      // Missing values go on as zeros, so nothing below overflows.
      const float as = KeepIf(a, ok), bs = KeepIf(b, ok);
      // Single precision: a float speed is good to a millionth of a knot,
      // far finer than the thousandths summed.
      const float knots = std::sqrt(as * as + bs * bs) * knotsPerUnit;
      const int32_t inSector = ok & static_cast<int32_t>(knots >= calmKnots);
      // Sectors from the horizontal axis within the quadrant (unused
      // tangents are infinite), then the quadrant: mirrored (negated) when
      // exactly one component is negative.
      const int32_t k = static_cast<int32_t>(bs > t0 * as) + static_cast<int32_t>(bs > t1 * as) +
                        static_cast<int32_t>(bs > t2 * as) + static_cast<int32_t>(bs > t3 * as);
      const int32_t west = static_cast<int32_t>(x < 0);
      const int32_t flip = west ^ static_cast<int32_t>(y < 0);
      const int32_t s = (west * half + ((k ^ -flip) + flip)) & mask;
      valid[i] = ok;
      gale[i] = ok & static_cast<int32_t>(knots >= galeKnots);
      sectored[i] = inSector;
      sector[i] = s & -inSector;
      speed[i] = static_cast<int32_t>(knots * units + 0.5f) & -inSector;
    }
  }

 private:
  // x where keep is 1, +0 where it is 0; by bits, so NaN goes too.
  static float KeepIf(float x, int32_t keep) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= static_cast<uint32_t>(-keep);
    std::memcpy(&x, &bits, sizeof bits);
    return x;
  }
  // A component beyond this many knots is no wind but a fill value (the
  // netCDF default fill is about 1e37, others 32766 or -9999 m/s would
  // need it too): skipped like NaN. The bound also keeps every speed in
  // thousandths of a knot well within 32 bits.
  static constexpr double kMissingAboveKnots = 2000;

 public:
  // Speeds of samples, in thousandths of a knot, stay below this (both
  // components below the bound above).
  static constexpr uint64_t kMaxSpeed = uint64_t{1} << 22;
  static_assert(1.4143 * kMissingAboveKnots * kSpeedUnitsPerKnot < kMaxSpeed, "speeds in range");

 public:
  // The bound in the source's unit: values at or beyond it are missing.
  float missingAbove() const { return m_missingAbove; }

 private:
  // Sectors per quadrant of the largest sector count (16).
  static constexpr int kMaxQuarter = 4;
  int m_sectors;  // 8 or 16: a power of two
  float m_tangents[kMaxQuarter];
  float m_knotsPerUnit;
  float m_missingAbove;
  // The thresholds as the float speeds compare with them: the smallest
  // float at or above each.
  float m_gale;
  float m_calm;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WIND_COUNTS_H
