#include "data/files_ahead.h"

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
// As the data store opens its files: the name itself, then with ".gz".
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

FilesAhead::FilesAhead(std::vector<Request> requests, size_t budgetLeft, int workers)
    : m_budgetLeft(budgetLeft) {
  for (Request& request : requests) {
    File file;
    file.request = std::move(request);
    m_files.push_back(std::move(file));
  }
  workers = std::min(LoadWorkerThreads(workers), static_cast<int>(m_files.size()));
  for (int i = 0; i < workers; ++i) {
    try {
      m_workers.emplace_back(&FilesAhead::Work, this);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running do the work
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_working = !m_workers.empty();
  if (!m_working) m_decided = true;  // nobody to read ahead: every step reads its own file
}

FilesAhead::~FilesAhead() {
  m_stop = true;
  m_changed.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void FilesAhead::LookAtHeader(File& file) {
  file.atMost = 0;
  unsigned char header[6];
  if (file.request.path.empty() || !ReadHeader(file.request.path, header)) return;
  const unsigned rows = U16(header), cols = U16(header + 2), third = U16(header + 4);
  // The loaders' own header checks: a file they refuse before allocating
  // anything costs nothing.
  if (file.request.kind == Kind::Wind) {
    if (rows > 0 && cols > 0 && third > 0 && rows <= WIND_MAX_ROWS && cols <= WIND_MAX_COLS &&
        third <= WIND_MAX_DIRECTIONS)
      file.atMost = WindRecordBytesAtMost(rows, cols, third);
  } else if (rows > 0 && cols > 0 && third > 0 && rows <= CURRENT_MAX_ROWS &&
             cols <= CURRENT_MAX_COLS) {
    file.atMost = CurrentRecordBytesAtMost(rows, cols);
  }
}

void FilesAhead::ReadFile(File& file) {
  const Request& request = file.request;
  File read;
  CompressedReader* reader =
      request.path.empty() || (IsMonth(file) && file.atMost == 0) ? nullptr : Open(request.path);
  if (reader) {
    bool overBudget = false;
    switch (request.kind) {
      case Kind::Wind:
        // The header's worst case as seen before is all a file may take
        // now: one rewritten meanwhile with a larger header is left to its
        // step.
        read.wind = ReadWindRecord(reader, file.atMost, &overBudget);
        read.clean = read.wind != nullptr;
        break;
      case Kind::Current:
        read.current = ReadCurrentRecord(reader, file.atMost, &overBudget);
        read.clean = read.current != nullptr;
        break;
      case Kind::Grid:
        if (const ScalarGridSpec* spec = FindScalarGridSpec(request.argument)) {
          // Left unset: a clean read fills every value.
          read.grid.reset(new int16_t[static_cast<size_t>(spec->StoredValues())]);
          bool corrupt = false, longer = false;
          read.clean = ReadScalarGrid(*spec, reader, read.grid.get(), &corrupt, &longer) &&
                       !corrupt && !longer;
        }
        break;
      case Kind::Tracks: {
        size_t skipped = 0, misplaced = 0;
        read.clean =
            ReadCyclones(reader, read.storms, request.negateLatitude, &skipped, &misplaced) &&
            skipped == 0 && misplaced == 0;
        break;
      }
    }
    CloseCompressed(reader);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  if (read.clean) {
    file.wind = std::move(read.wind);
    file.current = std::move(read.current);
    file.grid = std::move(read.grid);
    file.storms = std::move(read.storms);
  }
  file.clean = read.clean;
  file.stage = Stage::Done;
}

void FilesAhead::Work() {
  const size_t count = m_files.size();
  for (size_t i; !m_stop && (i = m_nextHeader++) < count;) {
    if (IsMonth(m_files[i])) LookAtHeader(m_files[i]);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (++m_headersDone < count) continue;
    // The last header seen: every month file at its worst, and a
    // whole-year record of each kind as large as the largest month of that
    // kind.
    size_t total = 0, largestWind = 0, largestCurrent = 0;
    bool overflow = false;
    auto add = [&](size_t bytes) {
      overflow |= total + bytes < total;
      total += bytes;
    };
    for (const File& file : m_files) {
      add(file.atMost);
      size_t& largest = file.request.kind == Kind::Wind ? largestWind : largestCurrent;
      if (IsMonth(file)) largest = std::max(largest, file.atMost);
    }
    add(largestWind);
    add(largestCurrent);
    m_monthsAhead = !overflow && total <= m_budgetLeft;
    m_decided = true;
    m_changed.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_decided || m_stop; });
  }
  for (size_t i; !m_stop && (i = m_nextRead++) < count;) {
    File& file = m_files[i];
    if (IsMonth(file) && !m_monthsAhead) {
      std::lock_guard<std::mutex> lock(m_mutex);
      file.stage = Stage::Done;  // not clean: its step reads it
    } else {
      ReadFile(file);
    }
    m_changed.notify_all();
  }
}

bool FilesAhead::ReadingMonthsAhead() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_decided; });
  return m_working && m_monthsAhead;
}

FilesAhead::File* FilesAhead::Wait(Kind kind, int argument) {
  auto match = [&](const File& file) {
    return file.request.kind == kind && file.request.argument == argument;
  };
  const auto found = std::find_if(m_files.begin(), m_files.end(), match);
  if (found == m_files.end()) return nullptr;
  File& file = *found;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_working) return nullptr;
  m_changed.wait(lock, [&] { return file.stage == Stage::Done; });
  if (file.taken || !file.clean) return nullptr;
  file.taken = true;
  return &file;
}

std::unique_ptr<WindRecord> FilesAhead::TakeWind(int month) {
  File* file = Wait(Kind::Wind, month);
  return file ? std::move(file->wind) : nullptr;
}

std::unique_ptr<CurrentRecord> FilesAhead::TakeCurrent(int month) {
  File* file = Wait(Kind::Current, month);
  return file ? std::move(file->current) : nullptr;
}

std::unique_ptr<int16_t[]> FilesAhead::TakeGrid(int type) {
  File* file = Wait(Kind::Grid, type);
  return file ? std::move(file->grid) : nullptr;
}

bool FilesAhead::TakeTracks(int basin, std::vector<Cyclone>& storms) {
  File* file = Wait(Kind::Tracks, basin);
  if (!file) return false;
  storms = std::move(file->storms);
  return true;
}

}  // namespace zonalis
