// Monthly wind roses: the file format, nearest-cell access and the
// whole-year record.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "data/byte_reader.h"
#include "data/data_store.h"
#include "data/loaders.h"
#include "data/month_file.h"
#include "data/parallel_parts.h"

namespace zonalis {

namespace {
// Up-front reservation caps: beyond these a record grows as its cells
// arrive, so a short file with a large header stays cheap.
constexpr size_t kEagerCells = size_t{1} << 20;
constexpr size_t kEagerWeightBytes = size_t{1} << 22;
}  // namespace

WindRecordBuilder::WindRecordBuilder(int rows, int cols, int directionCount) {
  m_record.rows = rows;
  m_record.cols = cols;
  m_record.directionCount = directionCount;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  m_record.percents.reserve(2 * std::min(cells, kEagerCells));
  m_record.dataMask.reserve(std::min(cells, kEagerCells) / 64 + 1);
  m_record.dataBefore.reserve(std::min(cells, kEagerCells) / 64 + 1);
  m_record.weightBlock.reserve(
      std::min(cells * 2 * static_cast<size_t>(directionCount), kEagerWeightBytes));
}

void WindRecordBuilder::AddCell(uint8_t galePercent, uint8_t calmPercent,
                                const uint8_t* directionWeights, const uint8_t* speedWeights) {
  uint8_t* room = BeginCell();
  const size_t d = static_cast<size_t>(m_record.directionCount);
  std::copy(directionWeights, directionWeights + d, room);
  std::copy(speedWeights, speedWeights + d, room + d);
  CommitCell(galePercent, calmPercent);
}

void WindRecordBuilder::FlushRun() {
  m_record.dataMask.push_back(m_mask);
  m_record.dataBefore.push_back(static_cast<uint32_t>(m_runStart));
  m_mask = 0;
  m_runStart = m_dataCells;
}

WindRecord WindRecordBuilder::Finish() {
  if ((m_cell & 63) != 0) FlushRun();
  std::vector<uint8_t>& block = m_record.weightBlock;
  if (block.capacity() > block.size() + block.size() / 8) block.shrink_to_fit();
  if (m_record.percents.capacity() > m_record.percents.size() + m_record.percents.size() / 8)
    m_record.percents.shrink_to_fit();
  return std::move(m_record);
}

WindRecord::WindRecord(int rows_, int cols_, int directionCount_) {
  WindRecordBuilder builder(rows_, cols_, directionCount_);
  const size_t cells = static_cast<size_t>(rows_) * static_cast<size_t>(cols_);
  for (size_t i = 0; i < cells; ++i) builder.AddEmptyCell();
  *this = builder.Finish();
}

void WindRecord::SetCell(size_t i, uint8_t galePercent, uint8_t calmPercent,
                         const uint8_t* directionWeights, const uint8_t* speedWeights) {
  const size_t d = static_cast<size_t>(directionCount);
  const size_t run = i >> 6;
  const uint64_t bit = uint64_t{1} << (i & 63);
  const size_t rank = dataBefore[run] + CountBits(dataMask[run] & (bit - 1));
  const auto at = weightBlock.begin() + static_cast<std::ptrdiff_t>(rank * 2 * d);
  const bool had = (dataMask[run] & bit) != 0;
  const bool has = galePercent != WIND_NO_DATA;
  if (had && !has) weightBlock.erase(at, at + static_cast<std::ptrdiff_t>(2 * d));
  if (!had && has) weightBlock.insert(at, 2 * d, 0);
  if (had != has) {
    dataMask[run] ^= bit;
    for (size_t r = run + 1; r < dataBefore.size(); ++r) dataBefore[r] += has ? 1 : -1;
  }
  percents[2 * i] = galePercent;
  percents[2 * i + 1] = has ? calmPercent : 0;
  if (has) {
    uint8_t* weights = weightBlock.data() + rank * 2 * d;
    std::copy(directionWeights, directionWeights + d, weights);
    std::copy(speedWeights, speedWeights + d, weights + d);
  }
}

long WindRecord::CellIndexAt(double lat, double lon) const {
  const double x = std::round((lat / 180 + 0.5) * rows);
  const double y = std::round(lon * cols / 360);
  // Compared as doubles first: NaN or a far position must not reach the
  // integer conversion.
  if (!(x >= 0 && x < rows) || !(y >= 0 && y < cols)) return -1;
  const size_t index = static_cast<size_t>(x) * static_cast<size_t>(cols) + static_cast<size_t>(y);
  return index < CellCount() ? static_cast<long>(index) : -1;
}

std::optional<WindCell> WindRecord::CellAt(double lat, double lon) const {
  const long index = CellIndexAt(lat, lon);
  if (index < 0) return std::nullopt;
  return Cell(static_cast<size_t>(index));
}

size_t RecordBytes(const WindRecord& record) {
  return sizeof(record) + record.percents.capacity() +
         record.dataMask.capacity() * sizeof(uint64_t) +
         record.dataBefore.capacity() * sizeof(uint32_t) + record.weightBlock.capacity();
}

size_t WindRecordBytesAtMost(size_t rows, size_t cols, size_t directionCount) {
  return sizeof(WindRecord) + rows * cols * (sizeof(WindCell) + 2 * directionCount);
}

std::unique_ptr<WindRecord> ReadWindRecord(CompressedReader* reader) {
  return ReadWindRecord(reader, SIZE_MAX, nullptr);
}

std::unique_ptr<WindRecord> ReadWindRecord(CompressedReader* reader, size_t budgetBytes,
                                           bool* overBudget) {
  if (overBudget) *overBudget = false;
  ByteReader in(reader);
  uint16_t rows, cols, directions;
  if (!in.ReadU16(rows) || !in.ReadU16(cols) || !in.ReadU16(directions)) return nullptr;
  if (rows == 0 || cols == 0 || directions == 0 || rows > WIND_MAX_ROWS || cols > WIND_MAX_COLS ||
      directions > WIND_MAX_DIRECTIONS)
    return nullptr;
  if (WindRecordBytesAtMost(rows, cols, directions) > budgetBytes) {
    if (overBudget) *overBudget = true;
    return nullptr;
  }

  WindRecordBuilder builder(rows, cols, directions);
  const size_t cells = static_cast<size_t>(rows) * cols;
  const size_t weightBytes = 2 * static_cast<size_t>(directions);
  const size_t entryBytes = 2 + weightBytes;
  size_t i = 0;
  while (i < cells) {
    const size_t available = in.Available();
    if (available == 0) return nullptr;
    // Whole entries straight out of the buffer; the weights sit in the file
    // exactly as in the block, directions then speeds.
    const uint8_t* const begin = in.Data();
    const uint8_t* p = begin;
    const uint8_t* const end = begin + available;
    while (i < cells && p < end) {
      if (*p == WIND_NO_DATA) {
        builder.AddEmptyCell();
        ++p;
      } else if (static_cast<size_t>(end - p) >= entryBytes) {
        // Copies of a constant size are a few moves, not a library call.
        uint8_t* room = builder.BeginCell();
        if (weightBytes == 16)
          std::memcpy(room, p + 2, 16);
        else if (weightBytes == 32)
          std::memcpy(room, p + 2, 32);
        else
          std::memcpy(room, p + 2, weightBytes);
        builder.CommitCell(p[0], p[1]);
        p += entryBytes;
      } else {
        break;
      }
      ++i;
    }
    in.Skip(static_cast<size_t>(p - begin));
    if (i == cells || p == end) continue;
    // An entry split across two buffers.
    uint8_t gale, calm;
    if (!in.ReadU8(gale) || !in.ReadU8(calm)) return nullptr;
    if (!in.Read(builder.BeginCell(), weightBytes)) return nullptr;
    builder.CommitCell(gale, calm);
    ++i;
  }
  // Cells have no fixed size, so a damaged header can still parse; what it
  // cannot do is end exactly where the file does.
  if (!in.AtEnd()) return nullptr;
  return std::make_unique<WindRecord>(builder.Finish());
}

void ZonalisDataStore::LoadWindMonth(int month, const wxString& path) {
  if (month < 0 || month >= MONTH_COUNT) return;
  std::unique_ptr<WindRecord> (*read)(CompressedReader*, size_t, bool*) = ReadWindRecord;
  LoadMonthFile(path, m_windRecords[month], m_windState[month], &ZonalisDataStore::OnWindFileOpened,
                read, _("wind data file corrupt: "));
}

namespace {
// One month's part in the whole year: which of its sectors feeds each year
// sector (integer division, so records of other sector counts are
// resampled), and whether it shares the year's grid, in which case the
// nearest cell of year cell (j, k) is its own cell (j, k): the walk then
// goes through its cells in order, and its weights follow a cursor instead
// of being looked up.
struct WindYearMonth {
  const WindRecord* record;
  bool sameGrid;
  std::vector<int> source;
  const uint8_t* nextWeights;  // same grid: weights of the next data cell
};

// Adds the rose of every month with data at year cell (j, k), at (lat, lon),
// into the d sector sums sumA (direction weights) and sumS (speed weights),
// and its percentages into *galeSum and *calmSum; returns how many months
// had data there. Whole-number sums (at most 12 * 255) are exact in integers
// and in float alike; integers add faster.
int AccumulateWindMonths(std::vector<WindYearMonth>& months, int j, int k, int cols, double lat,
                         double lon, int d, int32_t* sumA, int32_t* sumS, double* galeSum,
                         double* calmSum) {
  std::fill(sumA, sumA + d, 0);
  std::fill(sumS, sumS + d, 0);
  *galeSum = 0;
  *calmSum = 0;
  int n = 0;
  for (WindYearMonth& month : months) {
    WindCell cell;
    if (month.sameGrid) {
      const uint8_t* percents =
          month.record->percents.data() + 2 * (static_cast<size_t>(j) * cols + k);
      if (percents[0] == WIND_NO_DATA) continue;
      cell.galePercent = percents[0];
      cell.calmPercent = percents[1];
      const size_t own = static_cast<size_t>(month.record->directionCount);
      cell.directionWeights = month.nextWeights;
      cell.speedWeights = month.nextWeights + own;
      month.nextWeights += 2 * own;
    } else {
      const long index = month.record->CellIndexAt(lat, lon);
      if (index < 0) continue;
      cell = month.record->Cell(static_cast<size_t>(index));
      if (cell.galePercent == WIND_NO_DATA) continue;
    }
    // Restrict: the byte weights cannot alias the sums, so the adds
    // vectorise.
    const uint8_t* __restrict dw = cell.directionWeights;
    const uint8_t* __restrict sw = cell.speedWeights;
    int32_t* __restrict sa = sumA;
    int32_t* __restrict ss = sumS;
    if (month.record->directionCount == d) {
      // The usual sector counts get loops of a fixed length, which the
      // compiler turns into a few vector adds.
      auto add = [&](auto count) {
        for (int i = 0; i < count; ++i) {
          sa[i] += dw[i];
          ss[i] += sw[i];
        }
      };
      if (d == 8)
        add(std::integral_constant<int, 8>());
      else if (d == 16)
        add(std::integral_constant<int, 16>());
      else
        add(d);
    } else {
      const int* source = month.source.data();
      for (int i = 0; i < d; ++i) {
        sa[i] += dw[source[i]];
        ss[i] += sw[source[i]];
      }
    }
    *galeSum += cell.galePercent;
    *calmSum += cell.calmPercent;
    ++n;
  }
  return n;
}

// Cells with data before cell i of a record.
size_t DataCellsBefore(const WindRecord& record, size_t i) {
  const size_t run = i >> 6;
  if (run >= record.dataBefore.size()) {
    size_t all = 0;
    for (size_t c = 0; c < record.CellCount(); ++c)
      all += record.percents[2 * c] != WIND_NO_DATA ? 1 : 0;
    return all;
  }
  return record.dataBefore[run] +
         CountBits(record.dataMask[run] & ((uint64_t{1} << (i & 63)) - 1));
}

// The d sector sums as the year's byte weights in weights (direction
// weights, then speed weights), using a and s (d floats each) as scratch;
// false when they cannot be brought into byte range (no sector has
// observations). Halving keeps every sector's mean speed while bringing the
// sums into byte range. Written without branches per sector (a zero sum
// keeps its speed; the floor of a non-negative half is its truncation), so
// that fixed sector counts vectorise.
bool HalveIntoBytes(int d, const int32_t* sumA, const int32_t* sumS, float* a, float* s,
                    uint8_t* weights) {
  for (int i = 0; i < d; ++i) {
    a[i] = static_cast<float>(sumA[i]);
    s[i] = static_cast<float>(sumS[i]);
  }
  auto fitsBytes = [&](auto count) {
    float* __restrict pa = a;
    float* __restrict ps = s;
    for (;;) {
      float maxA = pa[0], maxS = ps[0];
      for (int i = 1; i < count; ++i) {
        maxA = std::max(maxA, pa[i]);
        maxS = std::max(maxS, ps[i]);
      }
      if (maxA < 256 && maxS < 256) return true;
      if (maxA == 0) return false;
      for (int i = 0; i < count; ++i) {
        const float ai = pa[i], si = ps[i];
        const float ratio = si / ai;  // unused when ai is 0
        const float half = static_cast<float>(static_cast<int32_t>(ai * 0.5f));
        pa[i] = half;
        ps[i] = ai == 0 ? si : half * ratio;
      }
    }
  };
  const bool fits = d == 8    ? fitsBytes(std::integral_constant<int, 8>())
                    : d == 16 ? fitsBytes(std::integral_constant<int, 16>())
                              : fitsBytes(d);
  if (!fits) return false;
  for (int i = 0; i < d; ++i) {
    weights[i] = static_cast<uint8_t>(a[i]);
    weights[d + i] = static_cast<uint8_t>(s[i]);
  }
  return true;
}
}  // namespace

void ZonalisDataStore::AverageWind() {
  const WindRecord* first = nullptr;
  for (int m = 0; m < MONTH_COUNT && !first; ++m) first = m_windRecords[m].get();
  if (!first) return;

  const int rows = first->rows, cols = first->cols, d = first->directionCount;
  if (rows <= 0 || cols <= 0 || d <= 0) return;
  // The whole year is a record of the first month's size.
  if (RecordBytes(*first) > MemoryBudgetLeft()) {
    LogAverageOverMemoryBudget(_("wind"));
    return;
  }
  std::vector<WindYearMonth> months;
  for (int m = 0; m < MONTH_COUNT; ++m) {
    const WindRecord* record = m_windRecords[m].get();
    if (!record) continue;
    WindYearMonth month{record,
                        record->rows == rows && record->cols == cols &&
                            record->CellCount() == static_cast<size_t>(rows) * cols,
                        std::vector<int>(d), record->weightBlock.data()};
    for (int i = 0; i < d; ++i) month.source[i] = i * record->directionCount / d;
    months.push_back(std::move(month));
  }

  // Cells are independent, so rows are shared out between a few threads,
  // each with its own copy of the months whose weight cursors start at its
  // first cell; the parts are then put together in order.
  struct Part {
    std::vector<uint8_t> percents;  // gale, calm per cell; gale 255 without data
    std::vector<uint8_t> weights;   // 2 d per cell with data
  };
  const int threads = zonalis::LoadWorkerThreads(m_loadWorkers) + 1;
  std::vector<Part> parts(static_cast<size_t>(threads));
  zonalis::ForEachPart(
      static_cast<size_t>(rows), 1, threads, [&](int index, size_t firstRow, size_t endRow) {
        Part& part = parts[static_cast<size_t>(index)];
        std::vector<WindYearMonth> own = months;
        const size_t firstCell = firstRow * static_cast<size_t>(cols);
        for (WindYearMonth& month : own)
          if (month.sameGrid)
            month.nextWeights += DataCellsBefore(*month.record, firstCell) * 2 *
                                 static_cast<size_t>(month.record->directionCount);
        std::vector<float> a(d), s(d);
        std::vector<int32_t> sumA(d), sumS(d);
        std::vector<uint8_t> weights(2 * static_cast<size_t>(d));
        part.percents.resize((endRow - firstRow) * static_cast<size_t>(cols) * 2);
        uint8_t* percents = part.percents.data();
        for (int j = static_cast<int>(firstRow); j < static_cast<int>(endRow); ++j) {
          const double lat = (static_cast<double>(j) / rows - 0.5) * 180;
          for (int k = 0; k < cols; ++k, percents += 2) {
            const double lon = static_cast<double>(k) * 360 / cols;
            double galeSum, calmSum;
            const int n = AccumulateWindMonths(own, j, k, cols, lat, lon, d, sumA.data(),
                                               sumS.data(), &galeSum, &calmSum);
            if (n == 0 ||
                !HalveIntoBytes(d, sumA.data(), sumS.data(), a.data(), s.data(), weights.data())) {
              percents[0] = WIND_NO_DATA;
              percents[1] = 0;
              continue;
            }
            percents[0] = static_cast<uint8_t>(galeSum / n);
            percents[1] = static_cast<uint8_t>(calmSum / n);
            part.weights.insert(part.weights.end(), weights.begin(), weights.end());
          }
        }
      });

  // The parts side by side are the record's cells and weights; the masks
  // follow from the cells.
  WindRecord year;
  year.rows = rows;
  year.cols = cols;
  year.directionCount = d;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  size_t weightBytes = 0;
  for (const Part& part : parts) weightBytes += part.weights.size();
  year.percents.reserve(2 * cells);
  year.weightBlock.reserve(weightBytes);
  for (Part& part : parts) {
    year.percents.insert(year.percents.end(), part.percents.begin(), part.percents.end());
    year.weightBlock.insert(year.weightBlock.end(), part.weights.begin(), part.weights.end());
    std::vector<uint8_t>().swap(part.percents);
    std::vector<uint8_t>().swap(part.weights);
  }
  const size_t runs = (cells + 63) / 64;
  year.dataMask.assign(runs, 0);
  year.dataBefore.assign(runs, 0);
  uint32_t before = 0;
  for (size_t run = 0; run < runs; ++run) {
    year.dataBefore[run] = before;
    uint64_t mask = 0;
    const size_t end = std::min(cells, (run + 1) * 64);
    for (size_t i = run * 64; i < end; ++i)
      mask |= static_cast<uint64_t>(year.percents[2 * i] != WIND_NO_DATA) << (i & 63);
    year.dataMask[run] = mask;
    before += CountBits(mask);
  }
  m_windRecords[WHOLE_YEAR] = std::make_unique<WindRecord>(std::move(year));
}

}  // namespace zonalis
