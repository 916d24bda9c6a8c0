// Threads kept for the life of a conversion, for work cut into a few parts
// many times over (every time step of a grid): starting threads for each
// step would cost more than some steps take to sum, and so would waking
// sleeping ones, so between parts the workers wait a moment awake.
#ifndef ZONALIS_TOOLS_CONVERT_WORKER_POOL_H
#define ZONALIS_TOOLS_CONVERT_WORKER_POOL_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zonalis::convert {

class WorkerPool {
 public:
  // `workers` threads beside the caller's; none is started before the
  // first Run that needs it.
  explicit WorkerPool(int workers) : m_capacity(workers < 0 ? 0 : workers) {}
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Parts the pool runs at once: its workers and the calling thread.
  int parts() const { return m_capacity + 1; }
  // Runs task(0) .. task(n - 1), n at most parts(), task(0) on the calling
  // thread, and returns when every part has returned. One caller at a time.
  void Run(int n, const std::function<void(int part)>& task);

 private:
  void Work(int index);

  const int m_capacity;
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_start, m_done;
  // Set before m_round moves on, read after a worker sees it move.
  const std::function<void(int)>* m_task = nullptr;
  int m_parts = 0;
  std::atomic<long> m_round{0};   // which Run the workers are asked to join
  std::atomic<int> m_pending{0};  // worker parts of it not yet returned
  std::atomic<int> m_sleeping{0};
  std::atomic<bool> m_stop{false};
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WORKER_POOL_H
