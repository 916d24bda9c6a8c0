// Monthly surface currents: the file format and the whole-year record.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "data/byte_reader.h"
#include "data/data_store.h"
#include "data/loaders.h"
#include "data/month_file.h"
#include "data/parallel_parts.h"

namespace zonalis {

namespace {
// Beyond this many values a plane grows as its bytes arrive (see the wind
// loader).
constexpr size_t kEagerValues = size_t{1} << 22;

// Copies count bytes of a plane as they are in the file, straight into the
// plane, which grows by steps so that a header promising more than the file
// holds costs memory only as the bytes arrive.
bool ReadPlane(ByteReader& in, size_t count, RecordVector<uint8_t>& out) {
  out.clear();
  while (out.size() < count) {
    const size_t at = out.size();
    const size_t take = std::min(count - at, std::max(kEagerValues, at));
    out.resize(at + take);
    if (!in.ReadLarge(out.data() + at, take)) return false;
  }
  return true;
}

// Adds the values [begin, end) of a plane to sum (or stores them, for the
// first month), decoding once per form rather than once per value.
void AddPlane(const CurrentPlane& plane, bool first, size_t begin, size_t end,
              float* __restrict sum) {
  const float* __restrict palette = plane.palette();
  auto add = [&](auto value) {
    if (first) {
      for (size_t i = begin; i < end; ++i) sum[i] = value(i);
    } else {
      for (size_t i = begin; i < end; ++i) sum[i] += value(i);
    }
  };
  switch (plane.form()) {
    case CurrentPlane::Form::Bytes: {
      const uint8_t* __restrict bytes = plane.bytes();
      add([=](size_t i) { return palette[bytes[i]]; });
      break;
    }
    case CurrentPlane::Form::Indices: {
      const uint16_t* __restrict indices = plane.indices();
      add([=](size_t i) { return palette[indices[i]]; });
      break;
    }
    case CurrentPlane::Form::Floats: {
      const float* floats = plane.floats();
      add([=](size_t i) { return floats[i]; });
      break;
    }
  }
}

// Set once the "fewer months" notice has been logged: it is worth saying
// once per session, not once per engine.
bool g_averageCurrentNoticeLogged = false;
}  // namespace

void* AllocateRecordBlock(size_t bytes) { return ::operator new(bytes); }

void ReleaseRecordBlock(void* block, size_t) { ::operator delete(block); }

size_t RecordBytes(const CurrentRecord& record) {
  return sizeof(record) + record.u.HeldBytes() + record.v.HeldBytes();
}

void CurrentPlane::assign(size_t count, float value) {
  MakeFloats();
  m_floats.assign(count, value);
  m_size = count;
}

void CurrentPlane::resize(size_t count) {
  MakeFloats();
  m_floats.resize(count);
  m_size = count;
}

void CurrentPlane::MakeFloats() {
  if (m_form == Form::Floats) return;
  std::vector<float> floats(m_size);
  const CurrentPlane& self = *this;
  for (size_t i = 0; i < m_size; ++i) floats[i] = self[i];
  *this = CurrentPlane();
  m_floats = std::move(floats);
  m_size = m_floats.size();
}

void CurrentPlane::SetBytes(RecordVector<uint8_t> bytes, const float (&table)[256]) {
  *this = CurrentPlane();
  m_form = Form::Bytes;
  m_size = bytes.size();
  m_bytes = std::move(bytes);
  m_palette.assign(table, table + 256);
}

void CurrentPlane::SetValues(const std::vector<float>& values) {
  *this = CurrentPlane();
  m_size = values.size();
  // Open addressing on the bit patterns: a year of whole-month sums has far
  // fewer distinct values than points, and halving the plane is worth one
  // pass. Two slots per possible index keep the probes short.
  constexpr size_t kMaxDistinct = size_t{1} << 16;
  constexpr size_t kSlots = 2 * kMaxDistinct;
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // a NaN pattern no sum produces
  // Key and code side by side: one cache line per probe.
  struct Slot {
    uint32_t key;
    uint32_t code;
  };
  std::vector<Slot> slots(kSlots, Slot{kEmpty, 0});
  RecordVector<uint16_t> indices(values.size());
  std::vector<float> palette;
  palette.reserve(1024);
  bool fits = true;
  // Neighbours often share a value (land, calm water), so the last one is
  // tried before the table.
  uint32_t lastBits = kEmpty;
  uint16_t lastCode = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof(bits));
    if (bits != lastBits) {
      size_t slot = (bits * 0x9E3779B1u) >> 15;
      while (slots[slot].key != bits && slots[slot].key != kEmpty) slot = (slot + 1) & (kSlots - 1);
      if (slots[slot].key == kEmpty) {
        if (palette.size() == kMaxDistinct || bits == kEmpty) {
          fits = false;
          break;
        }
        slots[slot] = Slot{bits, static_cast<uint32_t>(palette.size())};
        palette.push_back(values[i]);
      }
      lastBits = bits;
      lastCode = static_cast<uint16_t>(slots[slot].code);
    }
    indices[i] = lastCode;
  }
  if (!fits) {
    m_floats = values;
    return;
  }
  m_form = Form::Indices;
  m_indices = std::move(indices);
  palette.shrink_to_fit();
  m_palette = std::move(palette);
}

size_t CurrentRecordBytesAtMost(size_t rows, size_t cols) {
  return sizeof(CurrentRecord) + rows * cols * 2 * sizeof(float);
}

std::unique_ptr<CurrentRecord> ReadCurrentRecord(CompressedReader* reader) {
  return ReadCurrentRecord(reader, SIZE_MAX, nullptr);
}

std::unique_ptr<CurrentRecord> ReadCurrentRecord(CompressedReader* reader, size_t budgetBytes,
                                                 bool* overBudget) {
  if (overBudget) *overBudget = false;
  ByteReader in(reader);
  uint16_t rows, cols, divisor;
  if (!in.ReadU16(rows) || !in.ReadU16(cols) || !in.ReadU16(divisor)) return nullptr;
  if (rows == 0 || cols == 0 || divisor == 0 || rows > CURRENT_MAX_ROWS || cols > CURRENT_MAX_COLS)
    return nullptr;
  if (CurrentRecordBytesAtMost(rows, cols) > budgetBytes) {
    if (overBudget) *overBudget = true;
    return nullptr;
  }

  // Decoded as the look-ups read them; the planes keep the file's bytes.
  float table[256];
  for (int b = 0; b < 256; ++b) {
    const auto value = static_cast<int8_t>(b);
    table[b] = value == -128 ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(value) / static_cast<float>(divisor);
  }
  auto record = std::make_unique<CurrentRecord>();
  record->rows = rows;
  record->cols = cols;
  record->divisor = divisor;
  const size_t count = static_cast<size_t>(rows) * cols;
  RecordVector<uint8_t> u, v;
  // Exactly 6 + 2 * rows * cols bytes: a header of another shape would put
  // every value in the wrong place.
  if (!ReadPlane(in, count, u) || !ReadPlane(in, count, v) || !in.AtEnd()) return nullptr;
  record->u.SetBytes(std::move(u), table);
  record->v.SetBytes(std::move(v), table);
  return record;
}

void ZonalisDataStore::LoadCurrentMonth(int month, const wxString& path) {
  if (month < 0 || month >= MONTH_COUNT) return;
  std::unique_ptr<CurrentRecord> (*read)(CompressedReader*, size_t, bool*) = ReadCurrentRecord;
  LoadMonthFile(path, m_currentRecords[month], m_currentState[month],
                &ZonalisDataStore::OnCurrentFileOpened, read, _("current data file corrupt: "));
}

void ZonalisDataStore::AverageCurrent() {
  const CurrentRecord* first = nullptr;
  for (int m = 0; m < MONTH_COUNT && !first; ++m) first = m_currentRecords[m].get();
  if (!first) return;

  const size_t count = static_cast<size_t>(first->rows) * static_cast<size_t>(first->cols);
  if (CurrentRecordBytesAtMost(first->rows, first->cols) > MemoryBudgetLeft()) {
    LogAverageOverMemoryBudget(_("current"));
    return;
  }
  std::vector<const CurrentRecord*> months;
  for (int m = 0; m < MONTH_COUNT; ++m) {
    const CurrentRecord* record = m_currentRecords[m].get();
    if (record && record->rows == first->rows && record->cols == first->cols &&
        record->u.size() >= count && record->v.size() >= count)
      months.push_back(record);
  }

  auto average = std::make_unique<CurrentRecord>();
  average->rows = first->rows;
  average->cols = first->cols;
  average->divisor = 1;
  const int n = static_cast<int>(months.size());
  if (n == 0) return;  // only a first month whose planes do not fill its grid
  // Month by month over a block of points at a time: the same sums as point
  // by point, with the block's sums staying in the cache. NaN in any month
  // stays NaN.
  std::vector<float> u(count), v(count);
  const float divisor = static_cast<float>(n);
  constexpr size_t kBlock = 4096;
  // Points are independent, so a few threads can share the blocks out.
  const int threads = zonalis::LoadWorkerThreads(m_loadWorkers) + 1;
  zonalis::ForEachPart(count, kBlock, threads, [&](int, size_t partBegin, size_t partEnd) {
    for (size_t begin = partBegin; begin < partEnd; begin += kBlock) {
      const size_t end = std::min(partEnd, begin + kBlock);
      for (size_t m = 0; m < months.size(); ++m) {
        AddPlane(months[m]->u, m == 0, begin, end, u.data());
        AddPlane(months[m]->v, m == 0, begin, end, v.data());
      }
      for (size_t i = begin; i < end; ++i) {
        u[i] /= divisor;
        v[i] /= divisor;
      }
    }
  });
  zonalis::ForEachPart(2, 1, threads > 1 ? 2 : 1, [&](int, size_t begin, size_t end) {
    for (size_t plane = begin; plane < end; ++plane)
      (plane == 0 ? average->u : average->v).SetValues(plane == 0 ? u : v);
  });
  if (n < MONTH_COUNT && !g_averageCurrentNoticeLogged) {
    g_averageCurrentNoticeLogged = true;
    wxLogMessage(
        "%s", wxString("zonalis_pi: ") +
                  // TRANSLATORS: "Average Current includes only" N "months".
                  wxString::Format(_("Average Current includes only") + " %d " + _("months"), n));
  }
  m_currentRecords[WHOLE_YEAR] = std::move(average);
}

}  // namespace zonalis
