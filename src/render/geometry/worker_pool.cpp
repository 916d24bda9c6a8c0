/*
 * Shares a job's indices between the calling thread and a fixed set of threads that sleep between
 * jobs. Run publishes the job and wakes them, then both sides draw indices through RunNext under
 * one mutex, which is released while a part runs.
 */
#include "render/geometry/worker_pool.h"

#include <system_error>

namespace zonalis {

WorkerPool::WorkerPool(int workers) {
  for (int i = 0; i < workers; ++i) {
    try {
      m_threads.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

bool WorkerPool::RunNext(std::unique_lock<std::mutex>& lock) {
  if (!m_job || m_next >= m_parts) return false;
  const int i = m_next++;
  // Counted before the lock is dropped, so Run keeps waiting and the job it points to stays alive.
  ++m_running;
  const std::function<void(int)>& job = *m_job;
  lock.unlock();
  job(i);
  lock.lock();
  --m_running;
  if (m_next >= m_parts && m_running == 0) m_done.notify_all();
  return true;
}

void WorkerPool::Serve() {
  std::unique_lock<std::mutex> lock(m_mutex);
  uint64_t seen = 0;
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
    if (m_stop) return;
    seen = m_round;
    while (RunNext(lock)) {
    }
  }
}

void WorkerPool::Run(int parts, const std::function<void(int)>& job) {
  if (parts <= 1 || m_threads.empty()) {
    for (int i = 0; i < parts; ++i) job(i);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  m_job = &job;
  m_parts = parts;
  m_next = 0;
  m_running = 0;
  ++m_round;
  m_wake.notify_all();
  while (RunNext(lock)) {
  }
  // Running out of indices is not enough: another thread may still be inside its last part.
  m_done.wait(lock, [&] { return m_next >= m_parts && m_running == 0; });
  m_job = nullptr;
}

}  // namespace zonalis
