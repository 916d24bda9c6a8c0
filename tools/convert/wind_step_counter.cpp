#include "wind_step_counter.h"

#include <algorithm>
#include <cmath>

#include "data/parallel_parts.h"

namespace zonalis::convert {

namespace {
// More threads than this bought nothing on the machines measured: reading
// is the limit, and short jobs on more threads wait for one another.
constexpr unsigned kMaxThreads = 8;
// Below this many pairs one thread is quicker than waking several (steps
// come in batches, so even a coarse grid gives each thread enough).
constexpr size_t kPairsPerThread = 1024;
// A part counts per point only while its points' counters stay within
// this many bytes (they are walked in every step).
constexpr size_t kMaxPointBytes = size_t{8} << 20;
// Reading threads split the steps only while every thread's counters of
// the whole grid's points stay within this many bytes.
constexpr size_t kMaxSplitPointBytes = size_t{4} << 20;
// Steps split between threads are read about this many bytes of each
// component at a time.
constexpr size_t kSplitReadBytes = size_t{128} << 10;

// Samples are gathered and classified a block at a time (in vector
// instructions), then added: the square root and the sector search of one
// sample never wait for the additions of the one before, which often goes
// to the same cell.
struct ClassifiedBlock {
  static constexpr size_t kSize = 256;
  static_assert(kSize % WindSampler::kBlock == 0, "whole vector blocks");
  alignas(64) float u[kSize], v[kSize];
  alignas(64) int32_t speed[kSize], sector[kSize], valid[kSize], gale[kSize], sectored[kSize];
};

// Classifies the samples of n <= kSize sources, sourceOf(i) giving the
// index of the i-th in u and v; the rest of the block reads as missing.
template <typename SourceOf>
inline void GatherAndClassify(const WindSampler& sampler, const float* u, const float* v, size_t n,
                              const SourceOf& sourceOf, ClassifiedBlock* b) {
  for (size_t i = 0; i < n; ++i) {
    b->u[i] = u[sourceOf(i)];
    b->v[i] = v[sourceOf(i)];
  }
  for (size_t i = n; i < ClassifiedBlock::kSize; ++i) b->u[i] = b->v[i] = NAN;
  const size_t used = (n + WindSampler::kBlock - 1) / WindSampler::kBlock * WindSampler::kBlock;
  for (size_t i = 0; i < used; i += WindSampler::kBlock)
    sampler.ClassifyBlock(b->u + i, b->v + i, b->speed + i, b->sector + i, b->valid + i,
                          b->gale + i, b->sectored + i);
}
}  // namespace

size_t WindStepCounter::PointSums::Bytes(size_t points, int sectors) {
  return points * (sectors + 1) * sizeof(uint64_t);
}

void WindStepCounter::PointSums::Allocate(size_t points, int sectorCount) {
  const size_t size = points * (sectorCount + 1);
  if (words.size() != size) words.assign(size, 0);
}

WindStepCounter::WindStepCounter(const WindGridSpec& spec, const std::vector<WindSourcePair>& pairs,
                                 unsigned threads, Mode mode)
    : m_sectors(spec.sectors) {
  if (threads == 0)
    threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
  threads = static_cast<unsigned>(
      std::max<size_t>(1, std::min<size_t>(threads, pairs.size() / kPairsPerThread)));
  // Bands of whole cell rows holding about the same number of pairs.
  std::vector<size_t> perRow(spec.rows, 0);
  for (const WindSourcePair& p : pairs) ++perRow[p.cell / spec.cols];
  std::vector<unsigned> partOfRow(spec.rows, 0);
  size_t seen = 0;
  for (int r = 0; r < spec.rows; ++r) {
    partOfRow[r] = static_cast<unsigned>(
        std::min<size_t>(threads - 1, pairs.empty() ? 0 : seen * threads / pairs.size()));
    seen += perRow[r];
  }
  m_parts.resize(threads);
  for (const WindSourcePair& p : pairs) m_parts[partOfRow[p.cell / spec.cols]].push_back(p);
  m_counted.assign(threads, 0);
  m_points.assign(threads, 0);
  m_errors.assign(threads, "");
  m_partU.resize(threads);
  m_partV.resize(threads);
  m_firstSource.assign(threads, 0);
  m_sourceCount.assign(threads, 0);
  for (unsigned part = 0; part < threads; ++part) {
    if (m_parts[part].empty()) continue;
    uint32_t low = UINT32_MAX, high = 0;
    for (const WindSourcePair& p : m_parts[part]) {
      low = std::min(low, p.source);
      high = std::max(high, p.source);
    }
    m_firstSource[part] = low;
    m_sourceCount[part] = size_t{high} - low + 1;
  }
  // Pairs come in source order, so equal sources are neighbours.
  auto distinct = [](const std::vector<WindSourcePair>& pairs) {
    size_t n = 0;
    for (size_t i = 0; i < pairs.size(); ++i) n += i == 0 || pairs[i].source != pairs[i - 1].source;
    return n;
  };
  auto index = [](const std::vector<WindSourcePair>& pairs, PointIndex* points) {
    points->pairs = &pairs;
    for (const WindSourcePair& p : pairs) {
      if (points->source.empty() || points->source.back() != p.source) {
        points->source.push_back(p.source);
        points->isFirst.push_back(0);
      }
      points->pointOf.push_back(static_cast<uint32_t>(points->source.size() - 1));
      points->isFirst.back() |= p.first;
    }
    for (uint8_t f : points->isFirst) points->firstPoints += f;
  };
  // Indexes are only made where they are used: on fine grids they are
  // as large as the pairs.
  auto sumBytes = [&](size_t points) { return PointSums::Bytes(points, m_sectors); };
  m_pointIndex.resize(threads);
  m_pointSums.resize(threads);
  for (unsigned part = 0; part < threads; ++part) {
    const size_t n = distinct(m_parts[part]);
    const bool perPoint =
        n > 0 &&
        (mode == Mode::kPerPoint || mode == Mode::kStepsPerThread ||
         (mode == Mode::kAuto && n < m_parts[part].size() && sumBytes(n) <= kMaxPointBytes));
    if (perPoint) index(m_parts[part], &m_pointIndex[part]);
  }
  m_splitSteps =
      !pairs.empty() && (mode == Mode::kStepsPerThread ||
                         (mode == Mode::kAuto && sumBytes(distinct(pairs)) <= kMaxSplitPointBytes));
  // Sums are made by the threads that use them, on first use.
  if (m_splitSteps) {
    m_allPairs = pairs;
    index(m_allPairs, &m_wholeIndex);
    m_stepSums.resize(threads);
  }
  // Every part has a thread of its own: the caller's thread reads ahead
  // meanwhile, and reading is what the whole run waits for.
  for (unsigned part = 0; part < threads; ++part)
    m_threads.emplace_back(&WindStepCounter::Work, this, part);
}

WindStepCounter::~WindStepCounter() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void WindStepCounter::Start(const float* u, const float* v, size_t stepSize, const int* months,
                            int steps, const WindSampler* sampler, WindCounts* counts) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_u = u;
    m_v = v;
    m_stepSize = stepSize;
    m_months = months;
    m_steps = steps;
    m_sampler = sampler;
    m_counts = counts;
    m_read = nullptr;
    m_pending = static_cast<unsigned>(m_parts.size());
    ++m_generation;
  }
  m_wake.notify_all();
}

void WindStepCounter::StartReading(const PartReader* read, int firstStep, size_t stepSize,
                                   const int* months, int steps, const WindSampler* sampler,
                                   WindCounts* counts) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_u = m_v = nullptr;
    m_stepSize = stepSize;
    m_months = months;
    m_steps = steps;
    m_sampler = sampler;
    m_counts = counts;
    m_read = read;
    m_firstStep = firstStep;
    m_pending = static_cast<unsigned>(m_parts.size());
    ++m_generation;
  }
  m_wake.notify_all();
}

bool WindStepCounter::Wait(WindCounts::Totals* totals, std::string* error) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_pending == 0; });
  bool ok = true;
  for (size_t part = 0; part < m_parts.size(); ++part) {
    totals->samples += m_counted[part];
    totals->skipped += m_points[part] - m_counted[part];
    m_counted[part] = m_points[part] = 0;
    if (!m_errors[part].empty() && ok) {
      ok = false;
      if (error) *error = m_errors[part];
    }
    m_errors[part].clear();
  }
  return ok;
}

void WindStepCounter::Work(unsigned part) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
    }
    if (m_read && m_splitSteps) {
      ReadAndCountSteps(part);
      FlushPoints(m_wholeIndex, m_stepSums[part], part, true);
    } else {
      if (m_read) {
        ReadAndCountPart(part);
      } else if (!m_pointIndex[part].source.empty()) {
        CountPoints(m_pointIndex[part], m_pointSums[part], part, m_u, m_v, m_stepSize, 0, m_months,
                    m_steps, false);
      } else {
        CountPart(part, m_u, m_v, m_stepSize, 0, m_months, m_steps);
      }
      FlushPoints(m_pointIndex[part], m_pointSums[part], part, false);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_pending == 0) m_done.notify_one();
  }
}

void WindStepCounter::ReadAndCountPart(unsigned part) {
  const size_t first = m_firstSource[part], count = m_sourceCount[part];
  if (count == 0) return;
  // A few steps at a time, so that the values of both components stay in
  // this core's cache from the read to the count.
  constexpr size_t kValuesPerRead = size_t{1} << 16;
  const int steps = static_cast<int>(std::max<size_t>(1, kValuesPerRead / count));
  // Kept from job to job: fresh pages for every job would be zeroed anew.
  std::vector<float>& u = m_partU[part];
  std::vector<float>& v = m_partV[part];
  const size_t room = count * static_cast<size_t>(std::min(steps, m_steps));
  if (u.size() < room) {
    u.resize(room);
    v.resize(room);
  }
  for (int s = 0; s < m_steps; s += steps) {
    const int n = std::min(steps, m_steps - s);
    if (!(*m_read)(m_firstStep + s, n, first, count, u.data(), v.data(), &m_errors[part])) {
      if (m_errors[part].empty()) m_errors[part] = "read failed";
      return;
    }
    if (!m_pointIndex[part].source.empty()) {
      CountPoints(m_pointIndex[part], m_pointSums[part], part, u.data(), v.data(), count, first,
                  m_months + s, n, false);
    } else {
      CountPart(part, u.data(), v.data(), count, first, m_months + s, n);
    }
  }
}

void WindStepCounter::ReadAndCountSteps(unsigned part) {
  size_t first, last;
  PartRange(static_cast<size_t>(m_steps), 1, static_cast<int>(m_parts.size()),
            static_cast<int>(part), &first, &last);
  const int begin = static_cast<int>(first), end = static_cast<int>(last);
  if (begin >= end || m_stepSize == 0) return;
  const int chunk =
      static_cast<int>(std::max<size_t>(1, kSplitReadBytes / (m_stepSize * sizeof(float))));
  std::vector<float>& u = m_partU[part];
  std::vector<float>& v = m_partV[part];
  const size_t room = m_stepSize * static_cast<size_t>(std::min(chunk, end - begin));
  if (u.size() < room) {
    u.resize(room);
    v.resize(room);
  }
  for (int s = begin; s < end; s += chunk) {
    const int n = std::min(chunk, end - s);
    if (!(*m_read)(m_firstStep + s, n, 0, m_stepSize, u.data(), v.data(), &m_errors[part])) {
      if (m_errors[part].empty()) m_errors[part] = "read failed";
      return;
    }
    CountPoints(m_wholeIndex, m_stepSums[part], part, u.data(), v.data(), m_stepSize, 0,
                m_months + s, n, true);
  }
}

void WindStepCounter::CountPart(unsigned part, const float* uSteps, const float* vSteps,
                                size_t stride, size_t offset, const int* months, int steps) {
  const std::vector<WindSourcePair>& pairs = m_parts[part];
  // A copy of its own: its members then stay in registers, where stores
  // to the counters could otherwise alias them.
  const WindSampler sampler = *m_sampler;
  constexpr size_t kBlock = ClassifiedBlock::kSize;
  ClassifiedBlock b;
  uint64_t counted = 0, points = 0;
  for (int s = 0; s < steps; ++s) {
    const float* u = uSteps + stride * s;
    const float* v = vSteps + stride * s;
    // The month's counters, found once per step rather than per sample.
    uint32_t* const monthCounts = m_counts->Counts(months[s], 0);
    uint64_t* const monthSpeeds = m_counts->Speeds(months[s], 0);
    const size_t countStride = m_counts->CountStride();
    const size_t speedStride = static_cast<size_t>(m_counts->spec().sectors);
    for (size_t begin = 0; begin < pairs.size(); begin += kBlock) {
      const size_t n = std::min(kBlock, pairs.size() - begin);
      const WindSourcePair* block = pairs.data() + begin;
      GatherAndClassify(
          sampler, u, v, n, [&](size_t i) { return block[i].source - offset; }, &b);
      for (size_t i = 0; i < n; ++i) {
        const WindSourcePair& p = block[i];
        uint32_t* c = monthCounts + p.cell * countStride;
        uint64_t* sp = monthSpeeds + p.cell * speedStride;
        const uint32_t ok = static_cast<uint32_t>(b.valid[i]);
        c[kCountSamples] += ok;
        c[kCountGales] += static_cast<uint32_t>(b.gale[i]);
        c[kCountCalms] += ok & !b.sectored[i];
        c[kCountSector0 + b.sector[i]] += static_cast<uint32_t>(b.sectored[i]);
        sp[b.sector[i]] += static_cast<uint32_t>(b.speed[i]);
        counted += ok & p.first;
        points += p.first;
      }
    }
  }
  m_counted[part] += counted;
  m_points[part] += points;
}

void WindStepCounter::CountPoints(const PointIndex& index, PointSums& sums, unsigned part,
                                  const float* uSteps, const float* vSteps, size_t stride,
                                  size_t offset, const int* months, int steps, bool shared) {
  sums.Allocate(index.source.size(), m_sectors);
  const WindSampler sampler = *m_sampler;
  const size_t sectors = static_cast<size_t>(m_sectors);
  const size_t count = index.source.size();
  const uint32_t* source = index.source.data();
  uint64_t* const words = sums.words.data();
  const size_t places = sectors + 1;  // the sectors, then the calms
  constexpr size_t kBlock = ClassifiedBlock::kSize;
  ClassifiedBlock b;
  for (int s = 0; s < steps; ++s) {
    if (months[s] != sums.month || sums.steps == kMaxStepsHeld) {
      FlushPoints(index, sums, part, shared);
      sums.month = months[s];
    }
    const float* u = uSteps + stride * s;
    const float* v = vSteps + stride * s;
    for (size_t begin = 0; begin < count; begin += kBlock) {
      const size_t n = std::min(kBlock, count - begin);
      const uint32_t* block = source + begin;
      GatherAndClassify(
          sampler, u, v, n, [&](size_t i) { return block[i] - offset; }, &b);
      // Every point once per step: no two additions below meet. A sample
      // in no sector (a calm, or missing) goes to the place after them; a
      // missing one adds nothing.
      alignas(64) uint32_t at[kBlock];
      alignas(64) uint64_t add[kBlock];
      for (size_t i = 0; i < n; ++i) {
        at[i] = static_cast<uint32_t>(i * places) + static_cast<uint32_t>(b.sector[i]) +
                static_cast<uint32_t>(1 - b.sectored[i]) * static_cast<uint32_t>(sectors);
        add[i] = static_cast<uint64_t>(static_cast<uint32_t>(b.speed[i])) |
                 static_cast<uint64_t>(b.valid[i]) << kCountShift |
                 static_cast<uint64_t>(b.gale[i]) << kGaleShift;
      }
      uint64_t* const pointWords = words + begin * places;
      for (size_t i = 0; i < n; ++i) pointWords[at[i]] += add[i];
    }
    ++sums.steps;
  }
}

void WindStepCounter::FlushPoints(const PointIndex& index, PointSums& sums, unsigned part,
                                  bool shared) {
  if (sums.steps == 0) return;
  const size_t sectors = static_cast<size_t>(m_sectors);
  std::unique_lock<std::mutex> lock;
  if (shared) lock = std::unique_lock<std::mutex>(m_monthLocks[sums.month]);
  uint32_t* const monthCounts = m_counts->Counts(sums.month, 0);
  uint64_t* const monthSpeeds = m_counts->Speeds(sums.month, 0);
  const size_t countStride = m_counts->CountStride();
  const std::vector<WindSourcePair>& pairs = *index.pairs;
  const size_t places = sectors + 1;
  constexpr uint64_t kSpeedBits = (uint64_t{1} << kCountShift) - 1;
  constexpr uint64_t kField = (uint64_t{1} << kFieldBits) - 1;
  for (size_t q = 0; q < pairs.size(); ++q) {
    const uint64_t* w = &sums.words[index.pointOf[q] * places];
    uint32_t* c = monthCounts + pairs[q].cell * countStride;
    uint64_t* sp = monthSpeeds + pairs[q].cell * sectors;
    uint32_t inSectors = 0, gales = 0;
    for (size_t k = 0; k < sectors; ++k) {
      const uint32_t n = static_cast<uint32_t>(w[k] >> kCountShift & kField);
      c[kCountSector0 + k] += n;
      sp[k] += w[k] & kSpeedBits;
      inSectors += n;
      gales += static_cast<uint32_t>(w[k] >> kGaleShift);
    }
    const uint32_t calms = static_cast<uint32_t>(w[sectors] >> kCountShift & kField);
    c[kCountSamples] += inSectors + calms;
    c[kCountCalms] += calms;
    c[kCountGales] += gales;
  }
  if (lock.owns_lock()) lock.unlock();
  uint64_t counted = 0;
  for (size_t j = 0; j < index.source.size(); ++j) {
    if (!index.isFirst[j]) continue;
    for (size_t k = 0; k < places; ++k)
      counted += sums.words[j * places + k] >> kCountShift & kField;
  }
  m_counted[part] += counted;
  m_points[part] += sums.steps * index.firstPoints;
  std::fill(sums.words.begin(), sums.words.end(), 0);
  sums.steps = 0;
}

}  // namespace zonalis::convert
