// zonalis-convert ibtracs on a file of the all-basin CSV's size and shape
// (about 300 MB, 700 000 rows of 163 columns, storms of every basin and
// era), against a bare pass that reads the same file and splits every line
// into its fields. The converter runs as the program users run; its peak
// resident memory is reported too, to show it holds one storm, not the file.
//
// At the end the medians of both and their ratio are printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zonalis {

namespace fs = std::filesystem;

}  // namespace zonalis

// posix_spawn takes the child's environment explicitly. The declaration stands outside the
// namespace so that it names the C library's variable.
extern char** environ;

namespace zonalis {

namespace {

// Tested only between storms, so the file ends up longer than this by less than one storm.
constexpr long long kTargetBytes = 300LL * 1000 * 1000;

// Owns the temporary directory. A copy would delete it a second time, so it is passed around by
// pointer.
struct BenchFiles {
  fs::path dir;
  fs::path csv;
  fs::path small;  // the header and one storm: the program's own footprint
  long long bytes = 0;
  long rows = 0;
  // The converter's output directories lie under dir too and go with it. The error_code overload
  // keeps a failed removal from throwing out of the destructor.
  ~BenchFiles() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
};

// The columns of the real file: the ones the converter reads sit where the
// releases put them, the agencies' columns after them fill the row.
std::vector<std::string> ColumnNames() {
  std::vector<std::string> names = {
      "SID",         "SEASON",     "NUMBER",    "BASIN",      "SUBBASIN",   "NAME",
      "ISO_TIME",    "NATURE",     "LAT",       "LON",        "WMO_WIND",   "WMO_PRES",
      "WMO_AGENCY",  "TRACK_TYPE", "DIST2LAND", "LANDFALL",   "IFLAG",      "USA_AGENCY",
      "USA_ATCF_ID", "USA_LAT",    "USA_LON",   "USA_RECORD", "USA_STATUS", "USA_WIND",
      "USA_PRES",    "USA_SSHS"};
  const char* const agencies[] = {"USA",     "TOKYO",  "CMA",     "HKO",        "NEWDELHI",
                                  "REUNION", "BOM",    "NADI",    "WELLINGTON", "DS824",
                                  "TD9636",  "TD9635", "NEUMANN", "MLC"};
  const char* const fields[] = {"R34_NE", "R34_SE", "R34_SW", "R34_NW", "R50_NE",
                                "R50_SE", "R50_SW", "R50_NW", "LAT2",   "LON2"};
  // The 26 names above plus 135 made here give 161, and the two below bring it to 163. The 14
  // agencies and 10 fields allow 140 pairs, so none repeats.
  for (int i = 0; names.size() < 161; ++i)
    names.push_back(std::string(agencies[i % 14]) + "_" + fields[(i / 14) % 10]);
  names.push_back("STORM_SPEED");
  names.push_back("STORM_DIR");
  return names;
}

// Repeated entries are weights: a draw out of ten gives WP three times and SI twice. MakeFiles
// takes a leading S as the southern hemisphere.
const char* const kBasins[] = {"NA", "EP", "WP", "WP", "NI", "SI", "SP", "SI", "WP", "SA"};
const char* const kNatures[] = {"TS", "TS", "TS", "ET", "NR", "DS", "MX", "SS"};
const char* const kStatuses[] = {"TS", "HU", "TD", "EX", "TY", " ", " ", "LO"};

// Adds the comma after the field and quotes nothing, so text must hold no comma and the last
// column of a row cannot go through here.
void Put(std::string& row, const char* text) {
  row += text;
  row += ',';
}

// Returns null when a file cannot be made. The directory is then removed by the BenchFiles
// destructor, since dir is set as soon as it exists.
std::unique_ptr<BenchFiles> MakeFiles() {
  auto files = std::make_unique<BenchFiles>();
  std::string pattern = (fs::temp_directory_path() / "zonalis_bench_tracks_XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) return nullptr;
  files->dir = pattern;
  files->csv = files->dir / "ibtracs.ALL.list.v04r01.csv";
  std::FILE* out = std::fopen(files->csv.c_str(), "wb");
  if (!out) return nullptr;
  std::vector<std::string> names = ColumnNames();
  std::string header, units;
  for (size_t i = 0; i < names.size(); ++i) {
    header += (i ? "," : "") + names[i];
    // Columns 8 and 9, counted from 0, are LAT and LON. The others get a blank unit, and the first
    // has no comma before it, so this line has as many fields as the header.
    units += i == 8 ? ",degrees_north" : i == 9 ? ",degrees_east" : i ? ", " : " ";
  }
  std::fprintf(out, "%s\n%s\n", header.c_str(), units.c_str());
  files->small = files->dir / "one_storm.csv";
  std::FILE* small = std::fopen(files->small.c_str(), "wb");
  if (!small) return nullptr;
  std::fprintf(small, "%s\n%s\n", header.c_str(), units.c_str());
  long long bytes = header.size() + units.size() + 2;

  // The fixed seed repeats the same engine sequence on each run, which keeps timings comparable.
  std::mt19937_64 rng(1842);
  std::uniform_real_distribution<double> unit(0, 1);
  std::string row;
  char text[64];
  for (long storm = 0; bytes < kTargetBytes; ++storm) {
    // Spreads 13500 storms over 183 years: storm 0 falls in 1842, storm 6750 in 1933, and storm
    // 13500 starts again at 1842. At about 52 rows a storm, one pass is roughly 700 000 rows.
    const int year = 1842 + static_cast<int>(storm * 183 / 13500) % 183;
    const char* basin = kBasins[rng() % 10];
    const bool south = basin[0] == 'S';
    const int day0 = 1 + static_cast<int>(rng() % 28);
    const int month0 = 1 + static_cast<int>(rng() % 12);
    double lat = (south ? -1 : 1) * (8 + 10 * unit(rng));
    double lon = -179 + 358 * unit(rng);
    char sid[48];
    // Year, a day number from 100 to 365, hemisphere, whole degrees of latitude and of longitude
    // plus 180. Storm 0 starting at 12.3 north, 40.7 east would be 1842100N12220. A year has about
    // 74 storms in a row, so their day numbers differ.
    std::snprintf(sid, sizeof sid, "%04d%03ld%c%02d%03d", year, 100 + storm % 266,
                  south ? 'S' : 'N', static_cast<int>(std::fabs(lat)), static_cast<int>(lon + 180));
    const int steps = 30 + static_cast<int>(rng() % 45);  // 3-hourly rows
    for (int step = 0; step < steps; ++step) {
      const int hours = step * 3;
      int day = day0 + hours / 24, month = month0, y = year;
      // Every month counts 28 days, which keeps each date valid. A storm starting on day 27 is at
      // day 29 after 60 hours, written as day 1 of the next month. Only the time column uses y;
      // the season and the id keep the starting year.
      while (day > 28) {
        day -= 28;
        if (++month > 12) month = 1, ++y;
      }
      // Half a sine wave over the storm's life: 25 at the first row, up to 125 in the middle. The
      // pressure derived from it falls from 998 to 948 meanwhile.
      const int wind = 25 + static_cast<int>(100 * std::sin(M_PI * step / steps));
      // Rows 16, 33, 50 and 67 are marked as a spur, so side-track rows lie between the main ones.
      const bool spur = step % 17 == 16;
      row.clear();
      Put(row, sid);
      Put(row, std::to_string(year).c_str());
      Put(row, std::to_string(storm % 100).c_str());
      Put(row, basin);
      Put(row, "MM");
      Put(row, "NOT_NAMED");
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:00:00", y, month, day, hours % 24);
      Put(row, text);
      Put(row, kNatures[step % 8]);
      std::snprintf(text, sizeof text, "%.4f", lat);
      Put(row, text);
      std::snprintf(text, sizeof text, "%.4f", lon);
      Put(row, text);
      // Up to 1980 the WMO wind and pressure are blank, while the USA columns further on are
      // filled for every year.
      Put(row, year > 1980 ? std::to_string(wind).c_str() : " ");
      Put(row, year > 1980 ? std::to_string(1010 - wind / 2).c_str() : " ");
      Put(row, "hurdat_atl");
      Put(row, spur ? "spur-1" : "main");
      Put(row, std::to_string(rng() % 900).c_str());
      Put(row, std::to_string(rng() % 900).c_str());
      Put(row, "O___________");
      Put(row, "hurdat_atl");
      Put(row, "AL011980");
      std::snprintf(text, sizeof text, "%.1f", lat);
      Put(row, text);
      std::snprintf(text, sizeof text, "%.1f", lon);
      Put(row, text);
      Put(row, " ");
      Put(row, kStatuses[step % 8]);
      Put(row, std::to_string(wind).c_str());
      Put(row, std::to_string(1010 - wind / 2).c_str());
      Put(row, std::to_string(wind / 30).c_str());
      // The agencies' columns: mostly blank, as in the real file.
      for (size_t c = 26; c < names.size(); ++c) {
        // About one in ten of these 137 columns holds a number, some 14 a row.
        if (rng() % 10 == 0) {
          std::snprintf(text, sizeof text, "%d", static_cast<int>(rng() % 400));
          row += text;
        } else {
          row += ' ';
        }
        // The last column takes the line end in place of a comma, so a row has exactly as many
        // fields as the header.
        row += c + 1 < names.size() ? ',' : '\n';
      }
      std::fwrite(row.data(), 1, row.size(), out);
      if (storm == 0) std::fwrite(row.data(), 1, row.size(), small);
      bytes += static_cast<long long>(row.size());
      ++files->rows;
      // Drifts towards the pole by up to 0.4 degrees a row, and westward by 0.3 on average.
      lat += (south ? -0.4 : 0.4) * unit(rng);
      lon += -0.8 + unit(rng);
    }
  }
  // Closing writes out what is still buffered, so a full disk may show up only here.
  if (std::fclose(out) != 0 || std::fclose(small) != 0) return nullptr;
  files->bytes = bytes;
  return files;
}

// The files are made on the first call, which both benchmarks place ahead of their timed loops,
// and shared from then on. A failure is remembered as null and not tried again. The static's
// destructor removes the files at exit.
BenchFiles* Files() {
  static std::unique_ptr<BenchFiles> files = MakeFiles();
  return files.get();
}

std::vector<double> g_splitSeconds, g_convertSeconds;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: read the file in large blocks and cut every line into its
// fields, the least any CSV conversion has to do.
void BM_ReadAndSplit(benchmark::State& state) {
  BenchFiles* files = Files();
  if (!files) return state.SkipWithError("could not write the CSV file");
  // A line must be shorter than this buffer. Once carried bytes filled it, fread would be asked
  // for nothing and its 0 taken for the end of the file.
  std::vector<char> buffer(1 << 20);
  std::vector<std::string_view> fields;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(files->csv.c_str(), "rb");
    size_t carried = 0;
    long long fieldCount = 0;
    for (;;) {
      // Reads in behind the unfinished line that the previous round moved to the front.
      size_t got = std::fread(buffer.data() + carried, 1, buffer.size() - carried, in);
      size_t size = carried + got;
      if (size == 0) break;
      const char* p = buffer.data();
      const char* end = p + size;
      for (;;) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        // Without a line end in the rest, the piece waits for the next block, unless the file is
        // used up.
        if (!eol) {
          if (got == 0)
            eol = end;  // last line without a line end
          else
            break;
        }
        // Clearing keeps the capacity, so later lines need no allocation. The views point into
        // buffer and hold only until the next memmove or read.
        fields.clear();
        const char* f = p;
        for (;;) {
          const char* comma = static_cast<const char*>(std::memchr(f, ',', eol - f));
          if (!comma) {
            fields.emplace_back(f, eol - f);
            break;
          }
          fields.emplace_back(f, comma - f);
          f = comma + 1;
        }
        fieldCount += static_cast<long long>(fields.size());
        benchmark::DoNotOptimize(fields.data());
        p = eol + 1;
        // After a last line without a line end p is one past end, hence the >= here and the p <
        // end test below.
        if (p >= end) break;
      }
      if (got == 0) break;
      // If the last line end of a full block of 1048576 bytes is at offset 1048300, the 275 bytes
      // after it are carried and the next read asks for 1048301.
      carried = p < end ? static_cast<size_t>(end - p) : 0;
      std::memmove(buffer.data(), p, carried);
    }
    std::fclose(in);
    benchmark::DoNotOptimize(fieldCount);
    g_splitSeconds.push_back(Seconds(start));
  }
  state.SetBytesProcessed(state.iterations() * files->bytes);
}

// Runs zonalis-convert ibtracs on input; false when it could not run or
// failed. *megabytes is its peak resident memory.
bool RunConvert(const std::string& input, const std::string& out, double* megabytes) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {ZONALIS_CONVERT_TOOL, "ibtracs", input, "--out", out};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive and unchanged until the spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  int status = 0;
  struct rusage usage;
  // wait4 reports the usage of this one child, whereas getrusage for children gives the largest so
  // far and would hide the one-storm run behind the big one. Linux counts ru_maxrss in KiB, hence
  // the 1024.
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *megabytes = usage.ru_maxrss / 1024.0;
  // A child ended by a signal counts as failed, as does a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ConvertIbtracs(benchmark::State& state) {
  BenchFiles* files = Files();
  if (!files) return state.SkipWithError("could not write the CSV file");
  const std::string out = (files->dir / "out").string();
  double peakMegabytes = 0, smallMegabytes = 0;
  for (auto _ : state) {
    // The time covers starting the process, the whole conversion and the wait for its exit.
    auto start = std::chrono::steady_clock::now();
    double megabytes = 0;
    const bool ok = RunConvert(files->csv.string(), out, &megabytes);
    g_convertSeconds.push_back(Seconds(start));
    if (!ok) return state.SkipWithError("zonalis-convert failed");
    peakMegabytes = std::max(peakMegabytes, megabytes);
  }
  // Runs outside the timed loop and into its own directory, so it touches neither the timings nor
  // the large output.
  if (!RunConvert(files->small.string(), (files->dir / "out_small").string(), &smallMegabytes))
    return state.SkipWithError("zonalis-convert failed on one storm");
  state.SetBytesProcessed(state.iterations() * files->bytes);
  state.counters["peak_rss_MB"] = peakMegabytes;
  state.counters["one_storm_rss_MB"] = smallMegabytes;
  state.counters["file_MB"] = files->bytes / 1e6;
  state.counters["rows"] = static_cast<double>(files->rows);
}

BENCHMARK(BM_ReadAndSplit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);
// Real time is needed here because the work happens in a child, whose CPU time is not this
// process's. Seven repetitions of one iteration give seven samples.
BENCHMARK(BM_ConvertIbtracs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

// Takes a copy because it sorts. Seven values give the fourth smallest; an even count gives the
// mean of the middle two, so 1, 2, 4, 8 gives 3.
double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so a mistyped one stops the program here before the
  // large file is written.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double split = Median(g_splitSeconds), convert = Median(g_convertSeconds);
  // A benchmark filter can leave one list empty; its median is then NaN and no ratio is printed.
  if (!g_splitSeconds.empty() && !g_convertSeconds.empty())
    std::printf("median read-and-split %.3f s, median conversion %.3f s, ratio %.2f\n", split,
                convert, convert / split);
  return 0;
}
