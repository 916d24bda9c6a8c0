// Counting time steps of wind into WindCounts on several threads while the
// next steps are read: each thread owns a band of cells (and the pairs that
// feed them), so no two threads ever add to the same counter. Where the
// source can be read on several threads at once, each thread instead reads
// the part of every step that its cells need and counts it while it is
// still in its cache.
//
// Where source points feed several cells each (a target finer than the
// source), a thread counts every point once into counters of its own and
// adds those into the cells at the end of a job or month; otherwise every
// sample goes straight into its cells. Both give the same sums.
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
  // How samples reach the cells: kAuto counts per point where points are
  // shared by cells and their counters stay small; the others force one
  // way (for tests, which hold both to the same sums).
  enum class Mode { kAuto, kPerPoint, kPerPair };
  // pairs as MapSourceToCells gives them; threads 0 picks a count for the
  // machine.
  WindStepCounter(const WindGridSpec& spec, const std::vector<WindSourcePair>& pairs,
                  unsigned threads = 0, Mode mode = Mode::kAuto);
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
  // CountPart for a part counted per point.
  void CountPoints(unsigned part, const float* u, const float* v, size_t stride, size_t offset,
                   const int* months, int steps);
  // Adds a per-point part's counters into its cells and clears them.
  void FlushPoints(unsigned part);

  // A part counted per point: its distinct source points, what each
  // counted since the last flush, and which point each pair reads.
  struct PointCounts {
    std::vector<uint32_t> source;   // distinct, ascending
    std::vector<uint32_t> pointOf;  // per pair of the part
    std::vector<uint8_t> isFirst;   // the point is counted as a sample here
    uint64_t firstPoints = 0;       // how many are
    std::vector<uint32_t> samples;  // per point
    std::vector<uint32_t> gales;    // per point
    std::vector<uint32_t> sectors;  // per point and sector
    std::vector<uint64_t> speeds;   // per point and sector
    int month = -1;                 // of the steps counted since the flush
    uint64_t steps = 0;             // how many
  };

  int m_sectors = 0;
  std::vector<std::vector<WindSourcePair>> m_parts;
  // Per part: empty where the part counts per pair.
  std::vector<PointCounts> m_perPoint;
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
