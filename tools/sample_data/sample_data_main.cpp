// zonalis-sample-data: writes a complete, synthetic data directory in every
// file format the plug-in reads, for the demo, the tests and benchmarks.
//
//   zonalis-sample-data OUTDIR [--gzip] [--seed N] [--sectors 8|16]
//
// The same seed always gives the same bytes.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "climate_model.h"
#include "cyclone_files.h"
#include "geography.h"
#include "grid_files.h"

namespace {

struct Options {
  std::string directory;
  bool gzip = false;
  uint64_t seed = 1;
  int sectors = 8;
};

const char kUsage[] =
    "usage: zonalis-sample-data OUTDIR [--gzip] [--seed N] [--sectors 8|16]\n"
    "Writes a synthetic Zonalis data set (wind, current, scalar grids, cyclone\n"
    "tracks, El Nino table) into OUTDIR. --gzip writes the binary files as NAME.gz.\n";

bool ParseNumber(const char* text, unsigned long long max, unsigned long long* value) {
  if (!text || !*text || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (errno || *end || n > max) return false;
  *value = n;
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    unsigned long long n = 0;
    if (arg == "--gzip") {
      options->gzip = true;
    } else if (arg == "--seed") {
      if (i + 1 >= argc || !ParseNumber(argv[++i], ~0ull, &n)) {
        std::fprintf(stderr, "zonalis-sample-data: --seed needs a non-negative integer\n");
        return false;
      }
      options->seed = n;
    } else if (arg == "--sectors") {
      if (i + 1 >= argc || !ParseNumber(argv[++i], 64, &n) || (n != 8 && n != 16)) {
        std::fprintf(stderr, "zonalis-sample-data: --sectors must be 8 or 16\n");
        return false;
      }
      options->sectors = static_cast<int>(n);
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "zonalis-sample-data: unknown option %s\n", arg.c_str());
      return false;
    } else if (options->directory.empty()) {
      options->directory = arg;
    } else {
      std::fprintf(stderr, "zonalis-sample-data: only one output directory may be given\n");
      return false;
    }
  }
  if (options->directory.empty()) {
    std::fputs(kUsage, stderr);
    return false;
  }
  return true;
}

class Writer {
 public:
  Writer(const Options& options) : m_options(options) {}

  // Writes one binary data file, plain or as NAME.gz, and removes the other
  // form so a stale copy cannot shadow it (the plug-in prefers the plain
  // name).
  bool Binary(const std::string& name, const Bytes& bytes) {
    std::filesystem::path plain = std::filesystem::path(m_options.directory) / name;
    std::filesystem::path packed = plain;
    packed += ".gz";
    std::error_code ignored;
    std::filesystem::remove(m_options.gzip ? plain : packed, ignored);
    bool ok = m_options.gzip ? WriteGzip(packed.string(), bytes)
                             : WritePlain(plain.string(), bytes.data(), bytes.size());
    if (ok) m_total += bytes.size();
    return ok;
  }

  bool Text(const std::string& name, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(m_options.directory) / name;
    return WritePlain(path.string(), text.data(), text.size());
  }

  size_t total() const { return m_total; }

 private:
  static bool WritePlain(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(path);
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok || Fail(path);
  }

  static bool WriteGzip(const std::string& path, const Bytes& bytes) {
    gzFile f = gzopen(path.c_str(), "wb6");
    if (!f) return Fail(path);
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
      unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20));
      ok = gzwrite(f, bytes.data() + done, chunk) == static_cast<int>(chunk);
      done += chunk;
    }
    ok = gzclose(f) == Z_OK && ok;
    return ok || Fail(path);
  }

  static bool Fail(const std::string& path) {
    std::fprintf(stderr, "zonalis-sample-data: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }

  const Options& m_options;
  size_t m_total = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  std::error_code error;
  std::filesystem::create_directories(options.directory, error);
  if (error || !std::filesystem::is_directory(options.directory)) {
    std::fprintf(stderr, "zonalis-sample-data: cannot create directory %s\n",
                 options.directory.c_str());
    return 1;
  }

  Geography geography;
  const char* problem = nullptr;
  if (!geography.Load(&problem)) {
    std::fprintf(stderr, "zonalis-sample-data: %s\n", problem);
    return 1;
  }
  ClimateModel model(geography, options.seed);
  Writer writer(options);

  // The months are independent, so they are computed side by side; the
  // bytes do not depend on the order in which they finish.
  std::vector<std::future<Bytes>> winds;
  std::vector<std::future<Bytes>> currents;
  for (int m = 0; m < 12; ++m) {
    winds.push_back(
        std::async(std::launch::async, [&, m] { return MakeWindFile(model, m, options.sectors); }));
    currents.push_back(
        std::async(std::launch::async, [&, m] { return MakeCurrentFile(model, m); }));
  }
  char name[32];
  for (int m = 0; m < 12; ++m) {
    std::snprintf(name, sizeof name, "wind%02d", m + 1);
    if (!writer.Binary(name, winds[m].get())) return 1;
  }
  for (int m = 0; m < 12; ++m) {
    std::snprintf(name, sizeof name, "current%02d", m + 1);
    if (!writer.Binary(name, currents[m].get())) return 1;
  }
  for (const ScalarFile& file : MakeScalarFiles(model))
    if (!writer.Binary(file.name, file.bytes)) return 1;
  int storms = 0;
  for (const CycloneFile& file : MakeCycloneFiles(model, options.seed)) {
    if (!writer.Binary(file.name, file.bytes)) return 1;
    std::printf("%s: %d storms, %d track points\n", file.name, file.storms, file.points);
    storms += file.storms;
  }
  if (!writer.Text("elnino_years.txt", MakeElNinoTable(options.seed))) return 1;

  std::printf(
      "wrote synthetic data (seed %llu, %d wind sectors, %d storms, %zu bytes of data%s) to %s\n",
      static_cast<unsigned long long>(options.seed), options.sectors, storms, writer.total(),
      options.gzip ? " before compression" : "", options.directory.c_str());
  return 0;
}
