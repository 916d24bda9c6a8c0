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
#include "tool_version.h"

namespace zonalis {

namespace {

// Turns a command line into a directory of synthetic data files. ParseOptions fills an Options,
// main builds the climate model from the geography and the seed, and asynchronous tasks produce
// the file images. Encode wraps each binary image, compressed or not, in an Encoded, which Writer
// puts on disk. The main thread does all the writing, in a fixed order, and the first failure ends
// the run with status 1. Options must stay unchanged and alive while tasks run, since they and
// Writer refer to it.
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

// Accepts decimal text from 0 to max and leaves *value untouched on failure. The minus sign is
// refused up front because strtoull would accept it and wrap: "-1" would become the largest value.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long* value) {
  if (!text || !*text || *text == '-') return false;
  // strtoull reports overflow only through errno and never clears it, so an old error must be
  // reset first.
  errno = 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  // A nonzero *end means trailing characters: "12x" stops at the x and is rejected.
  if (errno || *end || n > max) return false;
  *value = n;
  return true;
}

// Returns false after printing the reason. A repeated option overrides the earlier one, while a
// second directory is an error.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    unsigned long long n = 0;
    if (arg == "--gzip") {
      options->gzip = true;
    } else if (arg == "--seed") {
      // The ++i consumes the value, so the loop does not take it for the directory. The bound
      // ~0ull admits the full 64-bit range.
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

// A gzip stream of the bytes (what gzip(1) would write, with no name and
// no time stamp, so the output stays reproducible).
bool GzipBytes(const Bytes& in, Bytes* out) {
  z_stream zs{};
  // 15 is the largest window size; adding 16 makes zlib write a gzip header and trailer instead of
  // its own.
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound gives the worst-case size, so the single Z_FINISH call below can finish without a
  // loop to grow the buffer.
  out->resize(deflateBound(&zs, in.size()) + 64);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out->data();
  zs.avail_out = static_cast<uInt>(out->size());
  int status = deflate(&zs, Z_FINISH);
  // Trims the buffer to the bytes produced. total_out is read before deflateEnd releases the
  // stream.
  out->resize(zs.total_out);
  deflateEnd(&zs);
  // Only Z_STREAM_END means the whole input was compressed and the trailer written; Z_OK would
  // mean output was still pending.
  return status == Z_STREAM_END;
}

// The bytes of one binary file as written: plain, or gzip with --gzip.
// Runs in the worker threads, so compression is spread over them too.
struct Encoded {
  Bytes bytes;
  size_t rawSize = 0;
  bool ok = true;
};

Encoded Encode(Bytes raw, bool gzip) {
  Encoded e;
  // Taken before the move below empties raw.
  e.rawSize = raw.size();
  if (!gzip) {
    e.bytes = std::move(raw);
  } else {
    e.ok = GzipBytes(raw, &e.bytes);
  }
  return e;
}

class Writer {
 public:
  explicit Writer(const Options& options) : m_options(options) {}

  // Writes one binary data file, plain or as NAME.gz, and removes the other
  // form so a stale copy cannot shadow it (the plug-in prefers the plain
  // name).
  bool Binary(const std::string& name, const Encoded& file) {
    std::filesystem::path plain = std::filesystem::path(m_options.directory) / name;
    std::filesystem::path packed = plain;
    packed += ".gz";
    const std::filesystem::path& target = m_options.gzip ? packed : plain;
    // Checked before anything is removed, so a failed compression leaves existing files in place.
    if (!file.ok) {
      std::fprintf(stderr, "zonalis-sample-data: cannot compress %s\n", target.string().c_str());
      return false;
    }
    // A missing file is the normal case here, and a failed removal does not stop the write.
    std::error_code ignored;
    std::filesystem::remove(m_options.gzip ? plain : packed, ignored);
    if (!WritePlain(target.string(), file.bytes.data(), file.bytes.size())) return false;
    // Counts uncompressed bytes, so the reported total is the same with and without --gzip.
    m_total += file.rawSize;
    return true;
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
    // fclose comes first in the expression so that it runs even after a short write. It also
    // flushes buffered data, so a full disk may only show up here.
    ok = std::fclose(f) == 0 && ok;
    return ok || Fail(path);
  }

  static bool Fail(const std::string& path) {
    std::fprintf(stderr, "zonalis-sample-data: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }

  // A reference, so the Options must outlive the Writer.
  const Options& m_options;
  size_t m_total = 0;
};

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  if (zonalis::AnswerVersion(argc, argv, "zonalis-sample-data")) return 0;
  Options options;
  // Status 2 marks a bad command line; later failures return 1.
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
  const bool gzip = options.gzip;
  std::vector<std::future<Encoded>> winds;
  std::vector<std::future<Encoded>> currents;
  for (int m = 0; m < 12; ++m) {
    // m is captured by value because the loop changes it while the task runs. The rest is captured
    // by reference and declared before the futures, whose destructors wait for their tasks, so an
    // early return stays valid.
    winds.push_back(std::async(std::launch::async, [&, m] {
      return Encode(MakeWindFile(model, m, options.sectors), gzip);
    }));
    currents.push_back(
        std::async(std::launch::async, [&, m] { return Encode(MakeCurrentFile(model, m), gzip); }));
  }
  auto scalars = std::async(std::launch::async, [&] { return MakeScalarFiles(model); });
  auto cyclones =
      std::async(std::launch::async, [&] { return MakeCycloneFiles(model, options.seed); });
  char name[32];
  for (int m = 0; m < 12; ++m) {
    std::snprintf(name, sizeof name, "wind%02d", m + 1);
    // get() blocks until that month is ready, so files are written in month order: m = 0 gives
    // wind01, m = 11 gives wind12.
    if (!writer.Binary(name, winds[m].get())) return 1;
  }
  for (int m = 0; m < 12; ++m) {
    std::snprintf(name, sizeof name, "current%02d", m + 1);
    if (!writer.Binary(name, currents[m].get())) return 1;
  }
  // Unlike the monthly grids, these files are encoded here on the main thread, after their task
  // has built them all.
  for (ScalarFile& file : scalars.get())
    if (!writer.Binary(file.name, Encode(std::move(file.bytes), gzip))) return 1;
  int storms = 0;
  for (CycloneFile& file : cyclones.get()) {
    if (!writer.Binary(file.name, Encode(std::move(file.bytes), gzip))) return 1;
    std::printf("%s: %d storms, %d track points\n", file.name, file.storms, file.points);
    storms += file.storms;
  }
  // Written as plain text even with --gzip, and not counted in the total.
  if (!writer.Text("elnino_years.txt", MakeElNinoTable(options.seed))) return 1;

  std::printf(
      "wrote synthetic data (seed %llu, %d wind sectors, %d storms, %zu bytes of data%s) to %s\n",
      static_cast<unsigned long long>(options.seed), options.sectors, storms, writer.total(),
      options.gzip ? " before compression" : "", options.directory.c_str());
  return 0;
}
