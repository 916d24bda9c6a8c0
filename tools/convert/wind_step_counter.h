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
// sample goes straight into its cells. Where the points of the whole grid
// have counters that small, threads reading the source themselves each read
// whole steps, a run of them at once, rather than a part of every step (a
// system call per step and part costs more than the copy). All ways give
// the same sums.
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
  // How samples reach the cells. kAuto counts per point where points are
  // shared by cells and their counters stay small, and lets reading threads
  // split the steps where the whole grid's counters do; the others force
  // one way, for tests, which hold them all to the same sums
  // (kStepsPerThread: reading threads split the steps, buffered steps are
  // counted as by kPerPoint).
  enum class Mode { kAuto, kPerPoint, kPerPair, kStepsPerThread };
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
  // Which source points a set of pairs reads, each once.
  struct PointIndex {
    const std::vector<WindSourcePair>* pairs = nullptr;
    std::vector<uint32_t> source;   // distinct, ascending
    std::vector<uint32_t> pointOf;  // per pair
    std::vector<uint8_t> isFirst;   // the point is counted as a sample here
    uint64_t firstPoints = 0;       // how many are
  };
  // What the points of an index counted since they were last added into
  // their cells. Per point and sector, then a place for the calms, one word
  // holds the sum of the samples' speeds (the low kCountShift bits), their
  // number and the number of gales among them (kFieldBits each above): a
  // sample is one addition. A point counts at most one sample a step, and
  // sums are added into their cells at least every kMaxStepsHeld steps, so
  // no field overflows into the next.
  static constexpr int kCountShift = 38;
  static constexpr int kFieldBits = 13;
  static constexpr int kGaleShift = kCountShift + kFieldBits;
  static constexpr uint64_t kMaxStepsHeld = (uint64_t{1} << kFieldBits) - 1;
  static_assert(kMaxStepsHeld * WindSampler::kMaxSpeed < uint64_t{1} << kCountShift,
                "speed sums within their bits");
  static_assert(kGaleShift + kFieldBits <= 64, "fields within a word");
  struct PointSums {
    std::vector<uint64_t> words;  // per point, sectors + 1
    int month = -1;               // of the steps counted since
    uint64_t steps = 0;           // how many
    void Allocate(size_t points, int sectorCount);
    // What they take for this many points.
    static size_t Bytes(size_t points, int sectors);
  };
  // CountPart, per point into sums. shared: other threads add into the
  // same cells (steps split between threads).
  void CountPoints(const PointIndex& index, PointSums& sums, unsigned part, const float* u,
                   const float* v, size_t stride, size_t offset, const int* months, int steps,
                   bool shared);
  // Adds the sums into their cells and clears them.
  void FlushPoints(const PointIndex& index, PointSums& sums, unsigned part, bool shared);
  // ReadAndCountPart where the threads split the steps.
  void ReadAndCountSteps(unsigned part);

  int m_sectors = 0;
  std::vector<std::vector<WindSourcePair>> m_parts;
  // Per part: no points where the part counts per pair.
  std::vector<PointIndex> m_pointIndex;
  std::vector<PointSums> m_pointSums;
  // When reading threads split the steps: every pair, its points, and each
  // thread's sums of them; cells of a month are added into under its lock.
  bool m_splitSteps = false;
  std::vector<WindSourcePair> m_allPairs;
  PointIndex m_wholeIndex;
  std::vector<PointSums> m_stepSums;
  std::mutex m_monthLocks[kWindMonths];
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
