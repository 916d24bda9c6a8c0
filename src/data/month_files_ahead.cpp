#include "data/month_files_ahead.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "data/compressed_reader.h"
#include "data/loaders.h"
#include "data/parallel_parts.h"

namespace zonalis {
namespace {
CompressedReader* Open(const std::string& path) {
  CompressedReader* reader = OpenCompressed(path.c_str(), "rb", -1);
  if (!reader) reader = OpenCompressed((path + ".gz").c_str(), "rb", -1);
  return reader;
}

unsigned U16(const unsigned char* b) { return b[0] | (b[1] << 8); }

// The first six bytes of a month file, opened as the loaders open it. A
// gzip file is opened with a small buffer: only its first block needs
// inflating.
bool ReadHeader(const std::string& path, unsigned char* header) {
  bool read = false;
  if (std::FILE* plain = std::fopen(path.c_str(), "rb")) {
    read = std::fread(header, 1, 6, plain) == 6;
    std::fclose(plain);
    return read;
  }
  if (gzFile gz = gzopen((path + ".gz").c_str(), "rb")) {
    gzbuffer(gz, 4096);
    read = gzread(gz, header, 6) == 6;
    gzclose(gz);
  }
  return read;
}
}  // namespace

MonthFilesAhead::MonthFilesAhead(std::vector<std::string> windPaths,
                                 std::vector<std::string> currentPaths, size_t budgetLeft,
                                 int workers)
    : m_budgetLeft(budgetLeft) {
  for (std::string& path : windPaths) {
    File file;
    file.wind = true;
    file.path = std::move(path);
    m_files.push_back(std::move(file));
  }
  for (std::string& path : currentPaths) {
    File file;
    file.wind = false;
    file.path = std::move(path);
    m_files.push_back(std::move(file));
  }
  workers = LoadWorkerThreads(workers);
  workers = std::min(workers, static_cast<int>(m_files.size()));
  for (int i = 0; i < workers; ++i) {
    try {
      m_workers.emplace_back(&MonthFilesAhead::Work, this);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running do the work
    }
  }
  if (m_workers.empty() || m_files.empty()) {
    // Nobody to read ahead: every step reads its own file.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decided = true;
    m_readAhead = false;
  }
}

MonthFilesAhead::~MonthFilesAhead() {
  m_stop = true;
  m_changed.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void MonthFilesAhead::LookAtHeader(File& file) {
  file.atMost = 0;
  unsigned char header[6];
  if (!file.path.empty() && ReadHeader(file.path, header)) {
    const unsigned rows = U16(header), cols = U16(header + 2), third = U16(header + 4);
    // The loaders' own header checks: a file they refuse before allocating
    // anything costs nothing.
    if (file.wind) {
      if (rows > 0 && cols > 0 && third > 0 && rows <= WIND_MAX_ROWS && cols <= WIND_MAX_COLS &&
          third <= WIND_MAX_DIRECTIONS)
        file.atMost = WindRecordBytesAtMost(rows, cols, third);
    } else {
      if (rows > 0 && cols > 0 && third > 0 && rows <= CURRENT_MAX_ROWS && cols <= CURRENT_MAX_COLS)
        file.atMost = CurrentRecordBytesAtMost(rows, cols);
    }
  }
}

void MonthFilesAhead::ReadFile(File& file) {
  std::unique_ptr<WindRecord> wind;
  std::unique_ptr<CurrentRecord> current;
  if (file.atMost > 0) {
    if (CompressedReader* reader = Open(file.path)) {
      // The header's worst case as seen before is all a file may take now:
      // one rewritten meanwhile with a larger header is left to its step.
      bool overBudget = false;
      if (file.wind)
        wind = ReadWindRecord(reader, file.atMost, &overBudget);
      else
        current = ReadCurrentRecord(reader, file.atMost, &overBudget);
      CloseCompressed(reader);
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  file.windRecord = std::move(wind);
  file.currentRecord = std::move(current);
  file.stage = Stage::Done;
}

void MonthFilesAhead::Work() {
  const size_t count = m_files.size();
  for (size_t i; !m_stop && (i = m_nextHeader++) < count;) {
    LookAtHeader(m_files[i]);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (++m_headersDone < count) continue;
    // The last header seen: every file at its worst, and a whole-year
    // record of each kind as large as the largest month of that kind.
    size_t total = 0, largestWind = 0, largestCurrent = 0;
    bool overflow = false;
    for (const File& file : m_files) {
      overflow |= total + file.atMost < total;
      total += file.atMost;
      (file.wind ? largestWind : largestCurrent) =
          std::max(file.wind ? largestWind : largestCurrent, file.atMost);
    }
    overflow |= total + largestWind < total;
    total += largestWind;
    overflow |= total + largestCurrent < total;
    total += largestCurrent;
    m_readAhead = !overflow && total <= m_budgetLeft;
    m_decided = true;
    m_changed.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_decided || m_stop; });
    if (!m_readAhead) return;
  }
  for (size_t i; !m_stop && (i = m_nextRead++) < count;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_files[i].stage = Stage::Reading;
    }
    ReadFile(m_files[i]);
    m_changed.notify_all();
  }
}

bool MonthFilesAhead::ReadingAhead() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_decided; });
  return m_readAhead;
}

MonthFilesAhead::File* MonthFilesAhead::Wait(size_t index) {
  if (index >= m_files.size()) return nullptr;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_decided; });
  if (!m_readAhead) return nullptr;
  File& file = m_files[index];
  m_changed.wait(lock, [&] { return file.stage == Stage::Done; });
  if (file.taken) return nullptr;
  file.taken = true;
  return &file;
}

std::unique_ptr<WindRecord> MonthFilesAhead::TakeWind(int month) {
  if (month < 0) return nullptr;
  File* file = Wait(static_cast<size_t>(month));
  if (!file || !file->wind) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::move(file->windRecord);
}

std::unique_ptr<CurrentRecord> MonthFilesAhead::TakeCurrent(int month) {
  if (month < 0) return nullptr;
  size_t windCount = 0;
  for (const File& file : m_files) windCount += file.wind ? 1 : 0;
  File* file = Wait(windCount + static_cast<size_t>(month));
  if (!file || file->wind) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::move(file->currentRecord);
}

}  // namespace zonalis
