// Counting time steps of wind into WindCounts on several threads while the
// next steps are read: each thread owns a band of cells (and the pairs that
// feed them), so no two threads ever add to the same counter.
#ifndef ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H
#define ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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
  // Waits for the counting started last; adds what it counted and skipped
  // to the totals.
  void Wait(WindCounts::Totals* totals);

 private:
  void Work(unsigned part);
  void CountPart(unsigned part);

  std::vector<std::vector<WindSourcePair>> m_parts;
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
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WIND_STEP_COUNTER_H
