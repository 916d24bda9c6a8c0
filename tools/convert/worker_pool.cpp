#include "worker_pool.h"

#include <algorithm>
#include <chrono>

namespace zonalis::convert {

namespace {

// How long a thread stays awake for the next round before it sleeps: a
// few times what a step's sums take, far less than a conversion.
constexpr std::chrono::microseconds kAwake{200};

// Spins until done() or kAwake has passed; true when done.
template <typename Done>
bool SpinUntil(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + kAwake;
  for (int i = 0;; ++i) {
    if (done()) return true;
    if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    // Not a yield: on a busy machine that hands the core away for longer
    // than the wait.
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_start.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void WorkerPool::Run(int n, const std::function<void(int part)>& task) {
  n = std::clamp(n, 0, parts());
  if (n == 0) return;
  if (n > 1) {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (static_cast<int>(m_threads.size()) < n - 1) {
      const int index = static_cast<int>(m_threads.size());
      m_threads.emplace_back([this, index] { Work(index); });
    }
    m_task = &task;
    m_parts = n;
    m_pending.store(n - 1);
    // Under the lock, so that a worker about to sleep sees the new round.
    m_round.fetch_add(1);
  }
  if (n > 1 && m_sleeping.load() > 0) m_start.notify_all();
  task(0);
  if (n > 1 && !SpinUntil([this] { return m_pending.load() == 0; })) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending.load() == 0; });
  }
}

void WorkerPool::Work(int index) {
  long seen = 0;
  for (;;) {
    if (!SpinUntil([&] { return m_stop.load() || m_round.load() != seen; })) {
      std::unique_lock<std::mutex> lock(m_mutex);
      ++m_sleeping;
      m_start.wait(lock, [&] { return m_stop.load() || m_round.load() != seen; });
      --m_sleeping;
    }
    if (m_stop.load()) return;
    seen = m_round.load();
    // Worker `index` runs part index + 1; a Run of fewer parts leaves it
    // waiting for the next.
    if (index + 1 >= m_parts) continue;
    (*m_task)(index + 1);
    if (m_pending.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done.notify_one();
    }
  }
}

}  // namespace zonalis::convert
