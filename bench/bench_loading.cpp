// Loading the whole sample data set (gzip form) through the real sequence,
// against only inflating the same files with zlib, in the same run; and the
// peak memory of loading against what the loaded data itself holds.
//
// The data set comes from zonalis-sample-data, built beside this program
// (../tools/zonalis-sample-data), or from ZONALIS_SAMPLE_DIR when set.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/init.h>
#include <wx/log.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "data/data_store.h"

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

void* operator new(size_t n) { return Count(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return Count(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { Uncount(p); }
void operator delete[](void* p) noexcept { Uncount(p); }
void operator delete(void* p, size_t) noexcept { Uncount(p); }
void operator delete[](void* p, size_t) noexcept { Uncount(p); }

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

std::vector<std::string> SampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(SampleDir())) files.push_back(entry.path());
  return files;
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

// Both in each iteration, so the ratio compares like with like.
void BM_LoadAgainstInflate(benchmark::State& state) {
  Quiet();
  const auto files = SampleFiles();
  const wxString dir = SampleDir();
  std::vector<unsigned char> buffer(1 << 20);
  double inflate = 0, load = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(InflateAll(files, buffer));
    inflate += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir);
    store.reset();
    load += Seconds(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["inflate_ms"] = inflate / n * 1e3;
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["load_per_inflate"] = load / inflate;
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
  const wxString dir = SampleDir();
  double heapRatio = 0, rssRatio = 0, dataMiB = 0;
  for (auto _ : state) {
    const size_t baseHeap = g_live.load();
    g_peak = baseHeap;
    malloc_trim(0);
    const long baseRss = StatusKiB("VmRSS:");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the RSS high-water mark
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir);
    const double data = static_cast<double>(store->DataBytes());
    heapRatio = static_cast<double>(g_peak.load() - baseHeap) / data;
    rssRatio = static_cast<double>(StatusKiB("VmHWM:") - baseRss) * 1024 / data;
    dataMiB = data / (1 << 20);
  }
  state.counters["data_MiB"] = dataMiB;
  state.counters["peak_heap_per_data"] = heapRatio;
  state.counters["peak_rss_per_data"] = rssRatio;
}

}  // namespace

BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAgainstInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (SampleDir().empty()) {
    std::fprintf(stderr, "no sample data: build zonalis-sample-data or set ZONALIS_SAMPLE_DIR\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
