// Loading the whole sample data set (gzip form) through the real sequence,
// against only inflating the same files with zlib, in the same run; and the
// memory the loaded data holds against the inflated bytes it came from.
// Both at the sample's own wind and current resolution and at 2x and 4x of
// it (argument 1, 2, 4): finer sets are made here from the sample, the
// currents interpolated between its points and the wind roses taken from
// the nearest sample cell with their weights nudged by one now and then, so
// that the files do not inflate as mere repetitions.
//
// The load runs as the engine runs it, reading files ahead on the store's
// worker threads, and beside it on the caller's thread alone ("ahead:-1");
// both report their elapsed time against the inflate-only pass and their
// CPU time (all threads) against its CPU time.
//
// The data set comes from zonalis-sample-data, built beside this program
// (../tools/zonalis-sample-data), or from ZONALIS_SAMPLE_DIR when set.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/init.h>
#include <wx/log.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "data/data_store.h"

namespace zonalis {

namespace fs = std::filesystem;

// --- heap accounting: every C++ allocation, by its usable size ---------------
// The replaced operator new hands out malloc's memory, so freeing it with
// free is right; the compiler cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<size_t> g_live{0}, g_peak{0};

void* Count(void* p) {
  if (!p) throw std::bad_alloc();
  const size_t live = g_live += malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Uncount(void* p) {
  if (p) g_live -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

}  // namespace zonalis

void* operator new(size_t n) { return zonalis::Count(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return zonalis::Count(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { zonalis::Uncount(p); }
void operator delete[](void* p) noexcept { zonalis::Uncount(p); }
void operator delete(void* p, size_t) noexcept { zonalis::Uncount(p); }
void operator delete[](void* p, size_t) noexcept { zonalis::Uncount(p); }

namespace zonalis {

namespace {

std::string SampleDir() {
  static std::string dir = [] {
    if (const char* env = std::getenv("ZONALIS_SAMPLE_DIR")) return std::string(env) + "/";
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path tool = self.parent_path().parent_path() / "tools" / "zonalis-sample-data";
    const fs::path out = fs::temp_directory_path() / "zonalis-bench-sample";
    if (!fs::exists(out / "wind01.gz")) {
      const std::string command = tool.string() + " " + out.string() + " --gzip > /dev/null";
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return out.string() + "/";
  }();
  return dir;
}

// Every byte of a gzip (or plain) file.
std::vector<uint8_t> Inflate(const std::string& file) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(file.c_str(), "rb");
  if (!f) return out;
  uint8_t chunk[1 << 16];
  int got;
  while ((got = gzread(f, chunk, sizeof(chunk))) > 0) out.insert(out.end(), chunk, chunk + got);
  gzclose(f);
  return out;
}

bool WriteGzip(const std::string& file, const std::vector<uint8_t>& bytes) {
  gzFile f = gzopen(file.c_str(), "wb6");
  if (!f) return false;
  const bool ok = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                  static_cast<int>(bytes.size());
  return gzclose(f) == Z_OK && ok;
}

unsigned U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
void PutU16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A small deterministic hash, for the nudges.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// A wind file k times as fine in both directions.
std::vector<uint8_t> FinerWind(const std::vector<uint8_t>& in, int k) {
  const unsigned rows = U16(in, 0), cols = U16(in, 2), d = U16(in, 4);
  std::vector<size_t> entry;  // offset of each coarse cell's entry
  size_t at = 6;
  for (size_t i = 0; i < size_t(rows) * cols; ++i) {
    entry.push_back(at);
    at += in[at] == 255 ? 1 : 2 + 2 * d;
  }
  std::vector<uint8_t> out;
  PutU16(out, rows * k);
  PutU16(out, cols * k);
  PutU16(out, d);
  for (unsigned r = 0; r < rows * k; ++r) {
    for (unsigned c = 0; c < cols * k; ++c) {
      const size_t e = entry[size_t(r / k) * cols + c / k];
      out.push_back(in[e]);
      if (in[e] == 255) continue;
      out.push_back(in[e + 1]);
      for (unsigned i = 0; i < 2 * d; ++i) {
        int w = in[e + 2 + i];
        const uint32_t h = Mix((r * 7919u + c) * 131u + i);
        if (w > 0 && w < 255 && (h & 3) == 0) w += (h & 4) ? 1 : -1;
        out.push_back(static_cast<uint8_t>(w));
      }
    }
  }
  return out;
}

// A current file k times as fine: (rows - 1) k + 1 rows so that the first
// and last rows stay on 80 N and 80 S, k cols times as many columns,
// values interpolated and rounded; a missing neighbour makes the point
// missing.
std::vector<uint8_t> FinerCurrent(const std::vector<uint8_t>& in, int k) {
  const unsigned rows = U16(in, 0), cols = U16(in, 2), divisor = U16(in, 4);
  const unsigned fineRows = (rows - 1) * k + 1, fineCols = cols * k;
  std::vector<uint8_t> out;
  PutU16(out, fineRows);
  PutU16(out, fineCols);
  PutU16(out, divisor);
  for (int plane = 0; plane < 2; ++plane) {
    const uint8_t* p = in.data() + 6 + size_t(plane) * rows * cols;
    auto at = [&](unsigned r, unsigned c) {
      return static_cast<int8_t>(p[size_t(r) * cols + c % cols]);
    };
    for (unsigned r = 0; r < fineRows; ++r) {
      const unsigned r0 = std::min(r / k, rows - 2);
      const double fr = double(r) / k - r0;
      for (unsigned c = 0; c < fineCols; ++c) {
        const unsigned c0 = c / k;
        const double fc = double(c) / k - c0;
        const int a = at(r0, c0), b = at(r0, c0 + 1), e = at(r0 + 1, c0), f = at(r0 + 1, c0 + 1);
        if (a == -128 || b == -128 || e == -128 || f == -128) {
          out.push_back(0x80);
          continue;
        }
        const double v = (a + fc * (b - a)) * (1 - fr) + (e + fc * (f - e)) * fr;
        out.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(v))));
      }
    }
  }
  return out;
}

// The sample set (k = 1) or one made k times as fine from it.
std::string DataDir(int k) {
  if (k == 1) return SampleDir();
  const fs::path out = fs::temp_directory_path() / ("zonalis-bench-sample-x" + std::to_string(k));
  if (!fs::exists(out / "done")) {
    fs::create_directories(out);
    for (const auto& entry : fs::directory_iterator(SampleDir())) {
      const std::string name = entry.path().filename();
      const fs::path target = out / name;
      if (name.rfind("wind", 0) == 0) {
        if (!WriteGzip(target, FinerWind(Inflate(entry.path()), k))) return std::string();
      } else if (name.rfind("current", 0) == 0) {
        if (!WriteGzip(target, FinerCurrent(Inflate(entry.path()), k))) return std::string();
      } else {
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      }
    }
    std::ofstream(out / "done") << "1";
  }
  return out.string() + "/";
}

std::vector<std::string> SampleFiles(int k = 1) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(DataDir(k)))
    if (entry.path().filename() != "done") files.push_back(entry.path());
  return files;
}

// Inflated bytes of the wind and current files only, and of all files.
void InflatedBytes(int k, size_t* windAndCurrent, size_t* all) {
  *windAndCurrent = *all = 0;
  for (const std::string& file : SampleFiles(k)) {
    const size_t n = Inflate(file).size();
    *all += n;
    const std::string name = fs::path(file).filename();
    if (name.rfind("wind", 0) == 0 || name.rfind("current", 0) == 0) *windAndCurrent += n;
  }
}

// The reference: every file of the set inflated into one buffer, nothing more
// (the El Nino table, plain text, is read as it is).
size_t InflateAll(const std::vector<std::string>& files, std::vector<unsigned char>& buffer) {
  size_t total = 0;
  for (const std::string& file : files) {
    gzFile f = gzopen(file.c_str(), "rb");
    if (!f) continue;
    gzbuffer(f, 64 * 1024);
    int got;
    while ((got = gzread(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
      total += static_cast<size_t>(got);
    gzclose(f);
  }
  return total;
}

void Quiet() {
  static wxInitializer initializer;
  wxLog::EnableLogging(false);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_InflateOnly(benchmark::State& state) {
  Quiet();
  const auto files = SampleFiles();
  std::vector<unsigned char> buffer(1 << 20);
  size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = InflateAll(files, buffer));
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_LoadSequence(benchmark::State& state) {
  Quiet();
  const wxString dir = SampleDir();
  for (auto _ : state) {
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir);
    benchmark::DoNotOptimize(store->m_windRecords[WHOLE_YEAR].get());
  }
}

// CPU time of the whole process, every thread's.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both in each iteration, so the ratio compares like with like. Argument 0:
// the resolution; argument 1: the store's reading-ahead threads (0: its
// default, -1: none, every file read at its step). Beside the elapsed
// times, the CPU time of all threads: what the load costs the machine.
void BM_LoadAgainstInflate(benchmark::State& state) {
  Quiet();
  const int k = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const auto files = SampleFiles(k);
  const wxString dir = DataDir(k);
  std::vector<unsigned char> buffer(1 << 20);
  std::vector<double> ratios, cpuRatios, inflateMs, loadMs;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds();
    benchmark::DoNotOptimize(InflateAll(files, buffer));
    const double i = Seconds(t0), ic = CpuSeconds() - c0;
    t0 = std::chrono::steady_clock::now();
    c0 = CpuSeconds();
    auto store = std::make_unique<ZonalisDataStore>();
    store->m_loadWorkers = workers;
    store->LoadAll(dir);
    store.reset();
    const double l = Seconds(t0), lc = CpuSeconds() - c0;
    inflateMs.push_back(i * 1e3);
    loadMs.push_back(l * 1e3);
    ratios.push_back(l / i);
    cpuRatios.push_back(lc / ic);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["inflate_ms"] = Median(inflateMs);
  state.counters["load_ms"] = Median(loadMs);
  state.counters["load_per_inflate"] = ratios[ratios.size() / 2];  // median pair
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["cpu_per_inflate_cpu"] = Median(cpuRatios);
}

// Where the load's time goes, by step group, beside the inflating of the
// files each group reads (the averages and the El Nino table read none);
// every step on the caller's thread, nothing read ahead.
void BM_LoadSteps(benchmark::State& state) {
  Quiet();
  const int k = static_cast<int>(state.range(0));
  const wxString dir = DataDir(k);
  struct Group {
    const char* name;
    int first, last;     // steps
    const char* prefix;  // of the files it reads, or null
  } groups[] = {{"wind", 0, 11, "wind"},        {"wind_year", 12, 12, nullptr},
                {"current", 13, 24, "current"}, {"current_year", 25, 25, nullptr},
                {"grids", 26, 32, "s"},         {"cyclones", 33, 38, "cyclone"},
                {"elnino", 39, 39, nullptr}};
  std::vector<std::vector<std::string>> files(std::size(groups));
  for (const std::string& file : SampleFiles(k)) {
    const std::string name = fs::path(file).filename();
    for (size_t g = 0; g < std::size(groups); ++g) {
      if (!groups[g].prefix) continue;
      const bool grid = std::string(groups[g].prefix) == "s";
      const bool match = grid ? name.rfind("wind", 0) != 0 && name.rfind("current", 0) != 0 &&
                                    name.rfind("cyclone", 0) != 0 && name.rfind("elnino", 0) != 0
                              : name.rfind(groups[g].prefix, 0) == 0;
      if (match) files[g].push_back(file);
    }
  }
  std::vector<unsigned char> buffer(1 << 20);
  std::vector<double> load(std::size(groups)), inflate(std::size(groups));
  for (auto _ : state) {
    auto store = std::make_unique<ZonalisDataStore>();
    store->m_loadWorkers = -1;
    for (size_t g = 0; g < std::size(groups); ++g) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(InflateAll(files[g], buffer));
      inflate[g] += Seconds(t0);
      t0 = std::chrono::steady_clock::now();
      for (int step = groups[g].first; step <= groups[g].last; ++step)
        store->RunLoadStep(step, dir);
      load[g] += Seconds(t0);
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (size_t g = 0; g < std::size(groups); ++g) {
    state.counters[std::string(groups[g].name) + "_ms"] = load[g] / n * 1e3;
    if (groups[g].prefix)
      state.counters[std::string(groups[g].name) + "_inflate_ms"] = inflate[g] / n * 1e3;
  }
}

// The same groups timed inside LoadAll as the engine runs it, reading
// ahead: the time from each step's progress question to the next one's
// (the last step to the end), so what is left on the steps' own thread.
void BM_LoadAheadSteps(benchmark::State& state) {
  Quiet();
  const int k = static_cast<int>(state.range(0));
  const wxString dir = DataDir(k);
  const struct {
    const char* name;
    int first, last;
  } groups[] = {{"wind", 0, 11},          {"wind_year", 12, 12}, {"current", 13, 24},
                {"current_year", 25, 25}, {"grids", 26, 32},     {"cyclones", 33, 38},
                {"elnino", 39, 39}};
  std::vector<std::vector<double>> perGroup(std::size(groups));
  for (auto _ : state) {
    std::vector<double> stepMs(LOAD_STEP_COUNT, 0);
    int step = 0;
    auto last = std::chrono::steady_clock::now();
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir, [&](int, const wxString&) {
      const auto now = std::chrono::steady_clock::now();
      if (step > 0) stepMs[step - 1] = std::chrono::duration<double>(now - last).count() * 1e3;
      last = now;
      ++step;
      return true;
    });
    stepMs[LOAD_STEP_COUNT - 1] = Seconds(last) * 1e3;
    for (size_t g = 0; g < std::size(groups); ++g) {
      double ms = 0;
      for (int s = groups[g].first; s <= groups[g].last; ++s) ms += stepMs[s];
      perGroup[g].push_back(ms);
    }
  }
  for (size_t g = 0; g < std::size(groups); ++g)
    state.counters[std::string(groups[g].name) + "_ms"] = Median(perGroup[g]);
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

void BM_PeakMemory(benchmark::State& state) {
  Quiet();
  const int k = static_cast<int>(state.range(0));
  const wxString dir = DataDir(k);
  size_t inflatedRecords = 0, inflatedAll = 0;
  InflatedBytes(k, &inflatedRecords, &inflatedAll);
  double heapRatio = 0, rssRatio = 0, dataMiB = 0, recordsRatio = 0, dataRatio = 0;
  for (auto _ : state) {
    const size_t baseHeap = g_live.load();
    g_peak = baseHeap;
    malloc_trim(0);
    const long baseRss = StatusKiB("VmRSS:");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the RSS high-water mark
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir);
    const double data = static_cast<double>(store->DataBytes());
    size_t records = 0;
    for (const auto& r : store->m_windRecords)
      if (r) records += RecordBytes(*r);
    for (const auto& r : store->m_currentRecords)
      if (r) records += RecordBytes(*r);
    heapRatio = static_cast<double>(g_peak.load() - baseHeap) / data;
    rssRatio = static_cast<double>(StatusKiB("VmHWM:") - baseRss) * 1024 / data;
    dataMiB = data / (1 << 20);
    recordsRatio = static_cast<double>(records) / static_cast<double>(inflatedRecords);
    dataRatio = data / static_cast<double>(inflatedAll);
  }
  state.counters["data_MiB"] = dataMiB;
  state.counters["inflated_MiB"] = static_cast<double>(inflatedAll) / (1 << 20);
  // Wind and current records (the whole year included) per inflated byte of
  // their files, and everything loaded per inflated byte of every file.
  state.counters["records_per_inflated"] = recordsRatio;
  state.counters["data_per_inflated"] = dataRatio;
  state.counters["peak_heap_per_data"] = heapRatio;
  state.counters["peak_rss_per_data"] = rssRatio;
}

}  // namespace

BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSequence)->Unit(benchmark::kMillisecond);
// Enough pairs at every resolution for a median and a range.
BENCHMARK(BM_LoadAgainstInflate)
    ->ArgNames({"x", "ahead"})
    ->Args({1, 0})
    ->Args({1, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_LoadAgainstInflate)
    ->ArgNames({"x", "ahead"})
    ->Args({2, 0})
    ->Args({2, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_LoadAgainstInflate)
    ->ArgNames({"x", "ahead"})
    ->Args({4, 0})
    ->Args({4, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_LoadSteps)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAheadSteps)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  if (SampleDir().empty()) {
    std::fprintf(stderr, "no sample data: build zonalis-sample-data or set ZONALIS_SAMPLE_DIR\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
