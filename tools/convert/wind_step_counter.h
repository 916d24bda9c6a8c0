// Counting time steps of wind into WindCounts on several threads while the
// next steps are read: each thread owns a band of cells (and the pairs that
// feed them), so no two threads ever add to the same counter. Where the
// source can be read on several threads at once, each thread instead reads
// the part of every step that its cells need and counts it while it is
// still in its cache.
#ifndef ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H
#define ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wind_cell_mapping.h"
#include "wind_counts.h"

namespace zonalis::convert {

class WindStepCounter {
 public:
  // pairs as MapSourceToCells gives them; threads 0 picks a count for the
  // machine.
  WindStepCounter(const WindGridSpec& spec, const std::vector<WindSourcePair>& pairs,
                  unsigned threads = 0);
  ~WindStepCounter();
  WindStepCounter(const WindStepCounter&) = delete;
  WindStepCounter& operator=(const WindStepCounter&) = delete;

  // Starts counting `steps` consecutive steps of stepSize values each, step
  // i into month months[i] (whose counters must exist). The buffers must
  // stay untouched until Wait returns.
  void Start(const float* u, const float* v, size_t stepSize, const int* months, int steps,
             const WindSampler* sampler, WindCounts* counts);
  // Reads values [firstValue, firstValue + count) of each of `steps` steps
  // from firstStep, of u and of v, into room for steps * count values each;
  // false with *error. Called on several counting threads at once.
  using PartReader = std::function<bool(int firstStep, int steps, size_t firstValue, size_t count,
                                        float* u, float* v, std::string* error)>;
  // Counts steps [firstStep, firstStep + steps) as Start does, each thread
  // reading its part of them through `read` (which must outlive Wait).
  void StartReading(const PartReader* read, int firstStep, size_t stepSize, const int* months,
                    int steps, const WindSampler* sampler, WindCounts* counts);
  // Waits for the counting started last; adds what it counted and skipped
  // to the totals. False with *error when a read of StartReading failed.
  bool Wait(WindCounts::Totals* totals, std::string* error = nullptr);

 private:
  void Work(unsigned part);
  void ReadAndCountPart(unsigned part);
  // Counts `steps` steps of which u and v hold values [offset, offset +
  // stride) each, one step after the other.
  void CountPart(unsigned part, const float* u, const float* v, size_t stride, size_t offset,
                 const int* months, int steps);

  std::vector<std::vector<WindSourcePair>> m_parts;
  // The range of source values each part's pairs read.
  std::vector<size_t> m_firstSource, m_sourceCount;
  std::vector<std::string> m_errors;
  // Each part's buffers for the steps it reads itself.
  std::vector<std::vector<float>> m_partU, m_partV;
  std::vector<uint64_t> m_counted, m_points;
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  uint64_t m_generation = 0;
  unsigned m_pending = 0;
  bool m_stop = false;
  // The job under way.
  const float* m_u = nullptr;
  const float* m_v = nullptr;
  size_t m_stepSize = 0;
  const int* m_months = nullptr;
  int m_steps = 0;
  const WindSampler* m_sampler = nullptr;
  WindCounts* m_counts = nullptr;
  const PartReader* m_read = nullptr;  // null when the buffers are given
  int m_firstStep = 0;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H
