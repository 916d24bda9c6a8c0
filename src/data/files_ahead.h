// Reading the data files ahead of their loading steps, on a few worker
// threads, so that inflating the next files overlaps with whatever the steps
// before them do (parsing, the whole-year averages).
//
// Only the reading moves: every step still installs what it read itself, in
// step order, raising its notification and writing its log lines then. A
// file the workers could not read cleanly (missing, damaged, short, longer
// than its format, points left out) is simply not offered, and its step
// reads it as it always did, so every message and state comes from the one
// code path.
//
// The memory budget: before any month file is read ahead, the workers look
// at every month file's header. Only when the worst case of all of them
// together, the two whole-year records included, fits in what is left of
// the budget are they read ahead; no month file could then be refused at its
// step, so what the store ends up with is the same either way. Otherwise
// the steps decide file by file. The grids have a fixed size and the tracks
// are not budgeted, as at their steps.
#ifndef ZONALIS_DATA_FILES_AHEAD_H
#define ZONALIS_DATA_FILES_AHEAD_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/cyclones.h"
#include "data/records.h"
#include "data/scalar_grids.h"

namespace zonalis {

class FilesAhead {
 public:
  enum class Kind { Wind, Current, Grid, Tracks };
  // One file to read: its kind, the number its step knows it by (month,
  // grid type or basin), its file system name without the ".gz" it may
  // carry, and for tracks whether latitudes are stored south-positive.
  struct Request {
    Kind kind;
    int argument;
    std::string path;
    bool negateLatitude = false;
  };

  // budgetLeft: what the store may still take. workers as the store's
  // m_loadWorkers (0 chooses from the machine, negative reads nothing
  // ahead).
  FilesAhead(std::vector<Request> requests, size_t budgetLeft, int workers = 0);
  // Stops taking files and waits for the ones being read.
  ~FilesAhead();

  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // What a file held, once read; nothing when it was not read ahead or not
  // cleanly (the step reads it itself then). Each file is given out once.
  std::unique_ptr<WindRecord> TakeWind(int month);
  std::unique_ptr<CurrentRecord> TakeCurrent(int month);
  // A grid's StoredValues() values, whole year included; null as above.
  std::unique_ptr<int16_t[]> TakeGrid(int type);
  // True, with the basin's storms moved into storms, when read cleanly.
  bool TakeTracks(int basin, std::vector<Cyclone>& storms);

  // Whether the month headers allowed reading the month files ahead (known
  // once they are all looked at; waits for that).
  bool ReadingMonthsAhead();

 private:
  enum class Stage { Waiting, Done };
  struct File {
    Request request;
    size_t atMost = 0;  // a month file's worst case; 0 when unreadable
    Stage stage = Stage::Waiting;
    bool taken = false;
    bool clean = false;
    std::unique_ptr<WindRecord> wind;
    std::unique_ptr<CurrentRecord> current;
    std::unique_ptr<int16_t[]> grid;
    std::vector<Cyclone> storms;
  };
  static bool IsMonth(const File& file) {
    return file.request.kind == Kind::Wind || file.request.kind == Kind::Current;
  }

  void Work();
  void LookAtHeader(File& file);
  void ReadFile(File& file);
  // The file of that kind and number once done and not yet taken; null
  // when it will not be read ahead.
  File* Wait(Kind kind, int argument);

  std::vector<File> m_files;  // in step order
  size_t m_budgetLeft;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_nextHeader{0};
  std::atomic<size_t> m_nextRead{0};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_headersDone = 0;
  bool m_decided = false;
  bool m_monthsAhead = false;
  bool m_working = false;  // any worker runs
  std::vector<std::thread> m_workers;
};

}  // namespace zonalis

#endif  // ZONALIS_DATA_FILES_AHEAD_H
