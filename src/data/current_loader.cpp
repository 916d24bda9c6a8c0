// Monthly surface currents: the file format and the whole-year record.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/byte_reader.h"
#include "data/data_store.h"
#include "data/loaders.h"

namespace {
// Beyond this many values a plane grows as its bytes arrive (see the wind
// loader).
constexpr size_t kEagerValues = size_t{1} << 22;

// Reads count signed bytes as b / divisor, -128 being "no data".
bool ReadPlane(ByteReader& in, size_t count, const float (&table)[256], std::vector<float>& out) {
  out.clear();
  out.reserve(std::min(count, kEagerValues));
  while (out.size() < count) {
    const size_t available = in.Available();
    if (available == 0) return false;
    const size_t take = std::min(available, count - out.size());
    const uint8_t* bytes = in.Data();
    // Appended, not resized and overwritten: the plane is touched once.
    for (size_t i = 0; i < take; ++i) out.push_back(table[bytes[i]]);
    in.Skip(take);
  }
  return true;
}

// Set once the "fewer months" notice has been logged: it is worth saying
// once per session, not once per engine.
bool g_averageCurrentNoticeLogged = false;
}  // namespace

size_t RecordBytes(const CurrentRecord& record) {
  return sizeof(record) + (record.u.capacity() + record.v.capacity()) * sizeof(float);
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
  // Exactly 6 + 2 * rows * cols bytes: a header of another shape would put
  // every value in the wrong place.
  if (!ReadPlane(in, count, table, record->u) || !ReadPlane(in, count, table, record->v) ||
      !in.AtEnd())
    return nullptr;
  return record;
}

void ZonalisDataStore::LoadCurrentMonth(int month, const wxString& path) {
  if (month < 0 || month >= MONTH_COUNT) return;
  CompressedReader* reader = OpenDataFile(path);
  if (!reader) {
    m_currentState[month] = LoadState::Missing;
    return;
  }
  OnCurrentFileOpened();
  bool overBudget = false;
  m_currentRecords[month] = ReadCurrentRecord(reader, MemoryBudgetLeft(), &overBudget);
  CloseCompressed(reader);
  m_currentState[month] = m_currentRecords[month] ? LoadState::Loaded : LoadState::Corrupt;
  if (overBudget)
    LogOverMemoryBudget(path);
  else if (!m_currentRecords[month])
    wxLogMessage("%s", wxString("zonalis_pi: ") + _("current data file corrupt: ") + path);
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
  // Month by month over whole planes: the same sums as cell by cell, in an
  // order the cache likes. NaN in any month stays NaN.
  average->u.assign(months[0]->u.begin(), months[0]->u.begin() + count);
  average->v.assign(months[0]->v.begin(), months[0]->v.begin() + count);
  float* u = average->u.data();
  float* v = average->v.data();
  for (size_t m = 1; m < months.size(); ++m) {
    const float* mu = months[m]->u.data();
    const float* mv = months[m]->v.data();
    for (size_t i = 0; i < count; ++i) {
      u[i] += mu[i];
      v[i] += mv[i];
    }
  }
  const float divisor = static_cast<float>(n);
  for (size_t i = 0; i < count; ++i) {
    u[i] /= divisor;
    v[i] /= divisor;
  }
  if (n < MONTH_COUNT && !g_averageCurrentNoticeLogged) {
    g_averageCurrentNoticeLogged = true;
    wxLogMessage(
        "%s", wxString("zonalis_pi: ") +
                  // TRANSLATORS: "Average Current includes only" N "months".
                  wxString::Format(_("Average Current includes only") + " %d " + _("months"), n));
  }
  m_currentRecords[WHOLE_YEAR] = std::move(average);
}
