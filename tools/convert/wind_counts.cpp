/*
 * Checks a wind grid, maps positions to its cells, keeps monthly counters per cell, and merges,
 * saves and reloads them. A grid has to pass MakeWindGridSpec before counters are sized from it,
 * and UseMonth has to run before a month's counters are touched. WritePartial and ReadPartial
 * mirror each other field by field, so a change of order or integer width in one needs the same
 * change in the other. The sampler's constructor prepares the thresholds and tangents that
 * classify samples without trigonometry.
 */
#include "wind_counts.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "data/records.h"
#include "query/angles.h"

namespace zonalis::convert {

namespace {

// ReadPartial wants the first marker at the start and the second right after the last array, so a
// file whose writing stopped early is refused.
constexpr char kPartialMagic[8] = {'Z', 'W', 'P', 'A', 'R', 'T', '0', '1'};
constexpr char kPartialEnd[8] = {'Z', 'W', 'P', 'E', 'N', 'D', '0', '1'};
// Values are staged through a buffer of this many bytes on their way to and
// from the compressor.
constexpr size_t kChunkBytes = size_t{1} << 20;

// Little-endian writes and reads of whole arrays through zlib, whatever the
// host's byte order.
class PartialWriter {
 public:
  explicit PartialWriter(gzFile gz) : m_gz(gz) { m_buffer.reserve(kChunkBytes); }
  template <typename T>
  void Put(T value) {
    using U = std::make_unsigned_t<T>;
    U bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Low byte first, by shifts rather than by memory layout: 720 (0x02D0) goes out as D0 02 on
    // every host.
    for (size_t i = 0; i < sizeof bits; ++i)
      m_buffer.push_back(static_cast<uint8_t>(bits >> 8 * i));
    if (m_buffer.size() >= kChunkBytes) Flush();
  }
  void PutDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put(bits);
  }
  void PutBytes(const void* data, size_t size) {
    // Staged values go out first; otherwise these bytes would overtake fields put earlier.
    Flush();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0 && m_ok) {
      // gzwrite takes an unsigned length and returns an int, so large arrays go through in pieces
      // that fit both.
      const unsigned n = static_cast<unsigned>(std::min(size, kChunkBytes));
      m_ok = gzwrite(m_gz, p, n) == static_cast<int>(n);
      p += n;
      size -= n;
    }
  }
  // Has to be called before the stream is closed: nothing else pushes out the last staged values.
  // A failure at any earlier write also shows up here, since m_ok never turns true again.
  bool Finish() {
    Flush();
    return m_ok;
  }

 private:
  void Flush() {
    if (m_buffer.empty()) return;
    if (m_ok)
      m_ok = gzwrite(m_gz, m_buffer.data(), static_cast<unsigned>(m_buffer.size())) ==
             static_cast<int>(m_buffer.size());
    // Emptied even after a failed write, so that later Puts do not pile up in memory.
    m_buffer.clear();
  }
  gzFile m_gz;
  std::vector<uint8_t> m_buffer;
  bool m_ok = true;
};

class PartialReader {
 public:
  explicit PartialReader(gzFile gz) : m_gz(gz) {}
  template <typename T>
  bool Get(T* value) {
    uint8_t bytes[sizeof(T)];
    if (!GetBytes(bytes, sizeof bytes)) return false;
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof bits; ++i)
      bits |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << 8 * i;
    std::memcpy(value, &bits, sizeof bits);
    return true;
  }
  bool GetDouble(double* value) {
    uint64_t bits;
    if (!Get(&bits)) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
  }
  // True only when all the bytes arrived; a short read and a zlib error both give false, and data
  // may then be partly filled.
  bool GetBytes(void* data, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(data);
    while (size > 0) {
      const unsigned n = static_cast<unsigned>(std::min(size, kChunkBytes));
      if (gzread(m_gz, p, n) != static_cast<int>(n)) return false;
      p += n;
      size -= n;
    }
    return true;
  }
  // Fills the elements the vector already has, so the caller sizes it first; the file stores no
  // lengths.
  template <typename T, typename A>
  bool GetArray(std::vector<T, A>* values) {
    if (!GetBytes(values->data(), values->size() * sizeof(T))) return false;
    if constexpr (sizeof(T) > 1) {
      // Stored little-endian; turn around on a big-endian host.
      const uint16_t probe = 1;
      uint8_t first;
      std::memcpy(&first, &probe, 1);
      if (first != 1)
        for (T& v : *values) {
          uint8_t b[sizeof(T)];
          std::memcpy(b, &v, sizeof b);
          std::reverse(b, b + sizeof b);
          std::memcpy(&v, b, sizeof b);
        }
    }
    return true;
  }

 private:
  gzFile m_gz;
};

// On a little-endian host the memory already has the file's byte order and goes out in bulk;
// elsewhere each element passes through Put. The resulting bytes are the same.
template <typename T, typename A>
void PutArray(PartialWriter& out, const std::vector<T, A>& values) {
  const uint16_t probe = 1;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  if (first == 1) {
    out.PutBytes(values.data(), values.size() * sizeof(T));
    return;
  }
  for (T v : values) out.Put(v);
}

// The smallest float not below x: a float speed s is >= x exactly when it
// is >= this.
float CeilFloat(double x) {
  float f = static_cast<float>(x);
  // The cast rounds to the nearest float, which may lie below x: 0.7 becomes about 0.69999999 and
  // is moved up to about 0.70000005. Exact values such as 34 stay.
  if (f < x) f = std::nextafter(f, INFINITY);
  return f;
}

}  // namespace

// Writes *spec only once every check has passed; on false only *error has changed.
bool MakeWindGridSpec(double cellDegrees, int sectors, double galeKnots, double calmKnots,
                      WindGridSpec* spec, std::string* error) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(cellDegrees > 0) || !std::isfinite(cellDegrees)) {
    *error = "--cell must be a positive number of degrees";
    return false;
  }
  const double rows = 180.0 / cellDegrees;
  // A cell of 0.25 degrees gives 720 rows; 0.7 gives 257.14 and is refused. The small relative
  // tolerance below absorbs the rounding of the division.
  const long rounded = std::lround(rows);
  if (std::fabs(rows - rounded) > 1e-9 * rows || rounded < 1) {
    *error = "--cell must divide 180 degrees into whole rows";
    return false;
  }
  if (rounded > WIND_MAX_ROWS || 2 * rounded > WIND_MAX_COLS) {
    *error = "--cell is finer than wind files can hold (at least " +
             std::to_string(180.0 / WIND_MAX_ROWS) + " degrees)";
    return false;
  }
  // Both counts are powers of two, which WindSampler needs to wrap sector numbers with a bit mask.
  if (sectors != 8 && sectors != 16) {
    *error = "--sectors must be 8 or 16";
    return false;
  }
  if (!(galeKnots > 0) || !std::isfinite(galeKnots) || !(calmKnots >= 0) ||
      !std::isfinite(calmKnots) || calmKnots > galeKnots) {
    *error = "--gale and --calm must be speeds in knots with calm at most gale";
    return false;
  }
  spec->rows = static_cast<int>(rounded);
  spec->cols = static_cast<int>(2 * rounded);
  spec->sectors = sectors;
  // Kept exactly as given, because Add compares specs exactly: two cell sizes that round to the
  // same rows but differ in the last digits do not merge.
  spec->cellDegrees = cellDegrees;
  spec->galeKnots = galeKnots;
  spec->calmKnots = calmKnots;
  return true;
}

// With 720 rows, row 0 is centred on -89.875 and row 719 on 89.875.
double WindCellLat(const WindGridSpec& spec, int row) {
  return (row + 0.5) * 180.0 / spec.rows - 90.0;
}

// With 1440 columns, column 0 is centred on -0.15625 and column 1 on 0.09375.
double WindCellLon(const WindGridSpec& spec, int col) {
  // The lookup reads column c at N(lon - 135 / C + 0.25) * C / 360 = c.
  return 360.0 * col / spec.cols + 135.0 / spec.cols - 0.25;
}

long WindCellOf(const WindGridSpec& spec, double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return -1;
  // Serves as the column width as well, since a grid has twice as many columns as rows.
  const double g = 180.0 / spec.rows;
  const int row = std::clamp(static_cast<int>(std::floor((lat + 90.0) / g)), 0, spec.rows - 1);
  // Measured from the western edge of column 0, half a cell before its centre. At 0.25 degrees,
  // longitude 0 gives 0.28125, which is 1.125 cells and so column 1.
  double x = std::fmod(lon - WindCellLon(spec, 0) + g / 2, 360.0);
  // fmod keeps the sign of its first argument. Adding 360 to a tiny negative rest can round to
  // exactly 360, which is why the column is wrapped once more below.
  if (x < 0) x += 360.0;
  int col = static_cast<int>(std::floor(x / g));
  if (col >= spec.cols) col -= spec.cols;
  return static_cast<long>(row) * spec.cols + col;
}

WindCounts::WindCounts(const WindGridSpec& spec) : m_spec(spec) {}

// A month already in use keeps its counts. Both arrays are made together, so HasMonth needs to
// look at only one of them.
void WindCounts::UseMonth(int month) {
  if (!m_counts[month].empty()) return;
  // Fresh arrays, never ones grown in place: only a new allocation is
  // known to hold zeros.
  m_counts[month] = CounterArray<uint32_t>(m_spec.cellCount() * CountStride());
  // 64 bits are ample: a speed stays below 2^22 and a cell holds fewer than 2^32 samples, so a sum
  // stays below 2^54.
  m_speeds[month] = CounterArray<uint64_t>(m_spec.cellCount() * m_spec.sectors);
}

void WindCounts::NoteStep(int64_t time) {
  ++m_totals.steps;
  // The flag tells "no step yet" from a real time of 0. Steps may come in any order.
  if (!m_anyStep || time < m_totals.firstTime) m_totals.firstTime = time;
  if (!m_anyStep || time > m_totals.lastTime) m_totals.lastTime = time;
  m_anyStep = true;
}

bool WindCounts::Add(const WindCounts& other, std::string* error) {
  if (other.m_spec != m_spec) {
    *error = "counted on another grid, sector count or gale and calm thresholds";
    return false;
  }
  // Counts with neither mask nor steps take over the other side's mask instead of having to match
  // it.
  const bool mineEmpty = m_excluded.empty() && !m_anyStep;
  if (!mineEmpty && other.m_excluded != m_excluded) {
    *error = "counted with another land mask";
    return false;
  }
  // Check every sum before changing any, so a failed merge leaves nothing
  // half added.
  for (int m = 0; m < kWindMonths; ++m) {
    if (!other.HasMonth(m) || !HasMonth(m)) continue;
    const CounterArray<uint32_t>& a = m_counts[m];
    const CounterArray<uint32_t>& b = other.m_counts[m];
    // Only the sample counter, first in each cell, is checked: the cell's other counters count
    // some of those samples and so cannot be larger. Subtracting from the maximum keeps the test
    // itself from wrapping: 4,000,000,000 plus 300,000,000 fails because 3,994,967,295 is less
    // than the first.
    for (size_t i = 0; i < a.size(); i += CountStride())
      if (a[i] > std::numeric_limits<uint32_t>::max() - b[i]) {
        *error = "more samples in one cell than the counters hold";
        return false;
      }
  }
  if (mineEmpty) m_excluded = other.m_excluded;
  for (int m = 0; m < kWindMonths; ++m) {
    if (!other.HasMonth(m)) continue;
    if (!HasMonth(m)) {
      m_counts[m] = other.m_counts[m];
      m_speeds[m] = other.m_speeds[m];
      continue;
    }
    CounterArray<uint32_t>& a = m_counts[m];
    const CounterArray<uint32_t>& b = other.m_counts[m];
    for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    CounterArray<uint64_t>& s = m_speeds[m];
    const CounterArray<uint64_t>& t = other.m_speeds[m];
    for (size_t i = 0; i < s.size(); ++i) s[i] += t[i];
  }
  m_totals.samples += other.m_totals.samples;
  m_totals.skipped += other.m_totals.skipped;
  // Without steps the other's times are just the default 0 and would pull firstTime back to 1970.
  if (other.m_anyStep) {
    if (!m_anyStep || other.m_totals.firstTime < m_totals.firstTime)
      m_totals.firstTime = other.m_totals.firstTime;
    if (!m_anyStep || other.m_totals.lastTime > m_totals.lastTime)
      m_totals.lastTime = other.m_totals.lastTime;
    m_anyStep = true;
  }
  m_totals.steps += other.m_totals.steps;
  return true;
}

bool WindCounts::WritePartial(int fd, const std::string& path, std::string* error) const {
  // A descriptor of its own, so that closing the compressor leaves the
  // caller's file open for its commit.
  const int own = dup(fd);
  gzFile gz = own < 0 ? nullptr : gzdopen(own, "wb1");
  if (!gz) {
    if (own >= 0) close(own);
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // zlib accepts a buffer size only before the first read or write.
  gzbuffer(gz, 1 << 20);
  PartialWriter out(gz);
  out.PutBytes(kPartialMagic, sizeof kPartialMagic);
  out.Put(static_cast<uint16_t>(m_spec.rows));
  out.Put(static_cast<uint16_t>(m_spec.cols));
  out.Put(static_cast<uint16_t>(m_spec.sectors));
  out.PutDouble(m_spec.cellDegrees);
  out.PutDouble(m_spec.galeKnots);
  out.PutDouble(m_spec.calmKnots);
  out.Put(m_totals.samples);
  out.Put(m_totals.skipped);
  out.Put(m_totals.steps);
  out.Put(m_totals.firstTime);
  out.Put(m_totals.lastTime);
  out.Put(static_cast<uint8_t>(m_anyStep));
  out.Put(static_cast<uint8_t>(!m_excluded.empty()));
  if (!m_excluded.empty()) out.PutBytes(m_excluded.data(), m_excluded.size());
  // Bit m stands for month index m, so months 0 and 2 give 5. The arrays follow in ascending
  // order, counts before speeds.
  uint16_t months = 0;
  for (int m = 0; m < kWindMonths; ++m)
    if (HasMonth(m)) months |= static_cast<uint16_t>(1u << m);
  out.Put(months);
  for (int m = 0; m < kWindMonths; ++m) {
    if (!HasMonth(m)) continue;
    PutArray(out, m_counts[m]);
    PutArray(out, m_speeds[m]);
  }
  out.PutBytes(kPartialEnd, sizeof kPartialEnd);
  const bool written = out.Finish();
  // Closing writes out the last compressed data, so its result counts as well. It comes first in
  // the condition so that the stream is closed even when a write has failed.
  if (gzclose(gz) != Z_OK || !written) {
    *error = "write failed: " + path;
    return false;
  }
  return true;
}

// Replaces whatever the object held. The members change as reading goes on, so the contents are
// usable only after a true return.
bool WindCounts::ReadPartial(const std::string& path, std::string* error) {
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  gzbuffer(gz, 1 << 20);
  PartialReader in(gz);
  // Early exits after opening go through here, so that the stream gets closed.
  auto fail = [&](const std::string& what) {
    gzclose(gz);
    *error = path + ": " + what;
    return false;
  };
  char magic[sizeof kPartialMagic];
  // gzread passes uncompressed files through unchanged, so this comparison is what turns away
  // unrelated files.
  if (!in.GetBytes(magic, sizeof magic) || std::memcmp(magic, kPartialMagic, sizeof magic) != 0)
    return fail("not a partial wind count file (written by zonalis-convert wind --partial)");
  uint16_t rows, cols, sectors;
  WindGridSpec spec;
  Totals totals;
  uint8_t anyStep, hasMask;
  if (!in.Get(&rows) || !in.Get(&cols) || !in.Get(&sectors) || !in.GetDouble(&spec.cellDegrees) ||
      !in.GetDouble(&spec.galeKnots) || !in.GetDouble(&spec.calmKnots) ||
      !in.Get(&totals.samples) || !in.Get(&totals.skipped) || !in.Get(&totals.steps) ||
      !in.Get(&totals.firstTime) || !in.Get(&totals.lastTime) || !in.Get(&anyStep) ||
      !in.Get(&hasMask))
    return fail("partial file cut short");
  // The grid is worked out again from the cell size and compared with the stored rows and columns
  // before any array is sized by it.
  WindGridSpec check;
  std::string why;
  if (!MakeWindGridSpec(spec.cellDegrees, sectors, spec.galeKnots, spec.calmKnots, &check, &why) ||
      check.rows != rows || check.cols != cols)
    return fail("partial file has an impossible grid");
  m_spec = check;
  m_totals = totals;
  m_anyStep = anyStep != 0;
  m_excluded.clear();
  if (hasMask) {
    m_excluded.resize(m_spec.cellCount());
    if (!in.GetBytes(m_excluded.data(), m_excluded.size())) return fail("partial file cut short");
  }
  uint16_t months;
  if (!in.Get(&months)) return fail("partial file cut short");
  for (int m = 0; m < kWindMonths; ++m) {
    // Emptied first because UseMonth leaves a month alone that already has counters; this also
    // drops months the file does not contain.
    m_counts[m] = {};
    m_speeds[m] = {};
    if (!(months & (1u << m))) continue;
    UseMonth(m);
    if (!in.GetArray(&m_counts[m]) || !in.GetArray(&m_speeds[m]))
      return fail("partial file cut short");
  }
  char end[sizeof kPartialEnd];
  if (!in.GetBytes(end, sizeof end) || std::memcmp(end, kPartialEnd, sizeof end) != 0)
    return fail("partial file cut short or damaged");
  int code = 0;
  // The error state has to be fetched while the stream is still open; gzclose frees it.
  gzerror(gz, &code);
  if (gzclose(gz) != Z_OK || (code != Z_OK && code != Z_STREAM_END))
    return (*error = path + ": partial file damaged", false);
  return true;
}

// Counts reserved capacity, including pages of the zeroed arrays that no count has touched yet.
size_t WindCounts::Bytes() const {
  size_t bytes = m_excluded.capacity();
  for (int m = 0; m < kWindMonths; ++m)
    bytes += m_counts[m].capacity() * sizeof(uint32_t) + m_speeds[m].capacity() * sizeof(uint64_t);
  return bytes;
}

WindSampler::WindSampler(const WindGridSpec& spec, double knotsPerUnit)
    : m_sectors(spec.sectors),
      m_knotsPerUnit(static_cast<float>(knotsPerUnit)),
      m_missingAbove(static_cast<float>(kMissingAboveKnots / knotsPerUnit)),
      m_gale(CeilFloat(spec.galeKnots)),
      m_calm(CeilFloat(spec.calmKnots)) {
  // The boundaries between the sectors of one quadrant, as tangents of the
  // angle from the nearer horizontal axis.
  for (int j = 0; j < kMaxQuarter; ++j)
    m_tangents[j] = j < spec.sectors / 4
                        ? static_cast<float>(std::tan((j + 0.5) * 2 * zonalis::kPi / spec.sectors))
                        : INFINITY;
}

}  // namespace zonalis::convert
