// A few threads kept for the drawing of every frame, so that a frame split
// into parts several times over does not start and join threads each time.
#ifndef ZONALIS_RENDER_GEOMETRY_WORKER_POOL_H
#define ZONALIS_RENDER_GEOMETRY_WORKER_POOL_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "data/parallel_parts.h"

namespace zonalis {

class WorkerPool {
 public:
  // `workers` threads beside the calling one (fewer if the system has
  // none to give; then the caller does their parts).
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Workers() const { return static_cast<int>(m_threads.size()); }

  // As ForEachPart (data/parallel_parts.h): part(index, begin, end) for up
  // to `parts` consecutive ranges covering [0, count), begin a multiple of
  // align, the calling thread among those that run them; returns once every
  // part is done.
  template <typename Part>
  void ForEachPart(size_t count, size_t align, int parts, const Part& part) {
    parts = PartCount(count, align, parts);
    Run(parts, [&](int i) {
      size_t begin = 0, end = 0;
      PartRange(count, align, parts, i, &begin, &end);
      part(i, begin, end);
    });
  }

 private:
  // job(i) for every i in [0, parts).
  void Run(int parts, const std::function<void(int)>& job);
  void Serve();
  // Takes the next part to run and runs it; false when none is left.
  bool RunNext(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  const std::function<void(int)>* m_job = nullptr;
  int m_parts = 0, m_next = 0, m_running = 0;
  uint64_t m_round = 0;
  bool m_stop = false;
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_WORKER_POOL_H
