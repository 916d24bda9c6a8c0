// Reading the wind and current month files ahead of their loading steps, on
// a few worker threads, so that inflating the next files overlaps with
// whatever the steps before them do (parsing, the whole-year averages).
//
// Only the reading moves: every step still installs its record itself, in
// step order, raising its notification and writing its log lines then. A
// file the workers could not read (missing, damaged, changed meanwhile) is
// simply not offered, and its step reads it as it always did, so every
// message and state comes from the one code path.
//
// The memory budget: before anything is read ahead, the workers look at
// every file's header. Only when the worst case of all of them together,
// the two whole-year records included, fits in what is left of the budget
// does reading ahead go on; no file could then be refused at its step, so
// what the store ends up with is the same either way. Otherwise nothing is
// read ahead and the steps decide file by file.
#ifndef ZONALIS_DATA_MONTH_FILES_AHEAD_H
#define ZONALIS_DATA_MONTH_FILES_AHEAD_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"

namespace zonalis {

class MonthFilesAhead {
 public:
  // windPaths and currentPaths: the twelve month files of each (file system
  // names, without the ".gz" a file may carry; empty skips a month).
  // budgetLeft: what the store may still take. workers 0 chooses from the
  // machine, a negative number
  // reads nothing ahead.
  MonthFilesAhead(std::vector<std::string> windPaths, std::vector<std::string> currentPaths,
                  size_t budgetLeft, int workers = 0);
  // Stops taking files and waits for the ones being read.
  ~MonthFilesAhead();

  MonthFilesAhead(const MonthFilesAhead&) = delete;
  MonthFilesAhead& operator=(const MonthFilesAhead&) = delete;

  // The record of a month, once read; null when it was not read ahead (the
  // step reads it itself then). Each month is given out once.
  std::unique_ptr<WindRecord> TakeWind(int month);
  std::unique_ptr<CurrentRecord> TakeCurrent(int month);

  // Whether the headers allowed reading ahead (known once they are all
  // looked at; waits for that).
  bool ReadingAhead();

 private:
  enum class Stage { Waiting, Reading, Done };
  struct File {
    bool wind = true;
    std::string path;
    size_t atMost = 0;  // worst case of its header; 0 when unreadable
    Stage stage = Stage::Waiting;
    bool taken = false;
    std::unique_ptr<WindRecord> windRecord;
    std::unique_ptr<CurrentRecord> currentRecord;
  };

  void Work();
  void LookAtHeader(File& file);
  void ReadFile(File& file);
  File* Wait(size_t index);

  std::vector<File> m_files;  // wind months, then current months
  size_t m_budgetLeft;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_nextHeader{0};
  std::atomic<size_t> m_nextRead{0};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_headersDone = 0;
  bool m_decided = false;
  bool m_readAhead = false;
  std::vector<std::thread> m_workers;
};

}  // namespace zonalis

#endif  // ZONALIS_DATA_MONTH_FILES_AHEAD_H
