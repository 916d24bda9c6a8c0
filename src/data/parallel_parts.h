// Splitting a loop over independent items between a few threads, for the
// loading steps whose items do not depend on each other (each item's own
// work stays in its own order, so the results are the same bit for bit).
#ifndef ZONALIS_DATA_PARALLEL_PARTS_H
#define ZONALIS_DATA_PARALLEL_PARTS_H

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace zonalis {

// Worker threads a loading step may use beside its own, for a store's
// m_loadWorkers: 0 chooses from the machine (one fewer than its cores, 1 to
// 4), a negative number none.
inline int LoadWorkerThreads(int workers) {
  if (workers < 0) return 0;
  if (workers > 0) return workers;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 4);
}

// How many of up to `parts` ranges [0, count) splits into, with begins a
// multiple of align (at least one).
inline int PartCount(size_t count, size_t align, int parts) {
  parts = std::max(1, parts);
  const size_t units = (count + align - 1) / align;
  return static_cast<int>(
      std::min<size_t>(static_cast<size_t>(parts), std::max<size_t>(units, 1)));
}

// Range i of the `parts` (from PartCount) consecutive ranges covering
// [0, count), its begin a multiple of align.
inline void PartRange(size_t count, size_t align, int parts, int i, size_t* begin, size_t* end) {
  const size_t units = (count + align - 1) / align;
  *begin = std::min(count, units * static_cast<size_t>(i) / static_cast<size_t>(parts) * align);
  *end = std::min(count, units * static_cast<size_t>(i + 1) / static_cast<size_t>(parts) * align);
}

// Calls part(index, begin, end) for parts consecutive ranges covering
// [0, count), with begin a multiple of align, on up to parts threads (the
// calling one among them); returns once every part is done. A thread that
// cannot be had leaves its part to the calling thread.
template <typename Part>
void ForEachPart(size_t count, size_t align, int parts, const Part& part) {
  parts = PartCount(count, align, parts);
  auto range = [&](int i, size_t* begin, size_t* end) {
    PartRange(count, align, parts, i, begin, end);
  };
  std::vector<std::thread> threads;
  std::vector<int> inlineParts;
  for (int i = 1; i < parts; ++i) {
    size_t begin, end;
    range(i, &begin, &end);
    try {
      threads.emplace_back([&part, i, begin, end] { part(i, begin, end); });
    } catch (const std::system_error&) {
      inlineParts.push_back(i);
    }
  }
  size_t begin, end;
  range(0, &begin, &end);
  part(0, begin, end);
  for (int i : inlineParts) {
    range(i, &begin, &end);
    part(i, begin, end);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zonalis

#endif  // ZONALIS_DATA_PARALLEL_PARTS_H
