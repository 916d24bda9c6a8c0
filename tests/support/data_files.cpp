/*
 * Builds wind, current and cyclone files as bytes in memory and writes them to disk, plain or
 * compressed, as input for tests. The Put functions append to the caller's vector and so fix the
 * field order of each format; the Uniform builders repeat them, and WriteSmallDataSet joins
 * builders and writers into a whole data folder. A writer returns true only when both the write
 * and the close succeed, because buffered bytes may not reach the disk until the close. ScratchDir
 * and LogCatcher tie a folder and a log target to the lifetime of an object.
 */
#include "support/data_files.h"

#include <bzlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data/loaders.h"

namespace zonalis {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("ZONALIS_TEST_TMP");
  // A variable that is set but empty counts as unset, so the system's temporary folder is used.
  std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(root);
  // mkdtemp replaces the six X in place, so they must end the string and the string must be
  // writable.
  std::string pattern = (root / "zonalis-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  m_path = pattern + "/";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal through its argument instead of throwing from
  // the destructor.
  std::filesystem::remove_all(m_path, ignored);
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool WriteGzipFile(const std::string& path, const Bytes& bytes, int level) {
  // A level outside 0 to 9 adds no digit and gets zlib's default: 0 gives "wb0", -1 gives "wb".
  const std::string mode = level >= 0 && level <= 9 ? "wb" + std::to_string(level) : "wb";
  gzFile f = gzopen(path.c_str(), mode.c_str());
  if (!f) return false;
  const bool ok = bytes.empty() || gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                                       static_cast<int>(bytes.size());
  return gzclose(f) == Z_OK && ok;
}

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buffer[64 * 1024];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

bool WriteBzip2File(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  int error = BZ_OK;
  BZFILE* bz = BZ2_bzWriteOpen(&error, f, 9, 0, 0);
  bool ok = error == BZ_OK;
  if (ok && !bytes.empty()) {
    BZ2_bzWrite(&error, bz, const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    ok = error == BZ_OK;
  }
  // The close overwrites error, so an earlier failure survives only in ok. It does not close f,
  // which still needs its own fclose.
  BZ2_bzWriteClose(&error, bz, 0, nullptr, nullptr);
  ok = ok && error == BZ_OK;
  return std::fclose(f) == 0 && ok;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  return WriteFile(path, Bytes(text.begin(), text.end()));
}

void PutU16(Bytes& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Negative values go out in two's complement: -2 becomes 0xFFFE, stored as FE FF.
void PutS16(Bytes& out, int value) { PutU16(out, static_cast<unsigned>(value) & 0xFFFF); }

Bytes WindHeader(unsigned rows, unsigned cols, unsigned directions) {
  Bytes out;
  PutU16(out, rows);
  PutU16(out, cols);
  PutU16(out, directions);
  return out;
}

void PutWindCell(Bytes& out, uint8_t gale, uint8_t calm, const Bytes& directionWeights,
                 const Bytes& speedWeights) {
  out.push_back(gale);
  // A gale byte of 255 is the whole cell. Other cells take 2 bytes plus both weight lists, whose
  // lengths are not stored and must match the header's directions.
  if (gale == 255) return;
  out.push_back(calm);
  out.insert(out.end(), directionWeights.begin(), directionWeights.end());
  out.insert(out.end(), speedWeights.begin(), speedWeights.end());
}

Bytes UniformWindFile(unsigned rows, unsigned cols, unsigned directions, uint8_t gale, uint8_t calm,
                      uint8_t directionWeight, uint8_t speedWeight) {
  Bytes out = WindHeader(rows, cols, directions);
  const Bytes d(directions, directionWeight), s(directions, speedWeight);
  // For 2 x 2 cells of 4 directions this gives 6 + 4 * (2 + 4 + 4) = 46 bytes, or 6 + 4 = 10 when
  // gale is 255.
  for (unsigned i = 0; i < rows * cols; ++i) PutWindCell(out, gale, calm, d, s);
  return out;
}

Bytes UniformCurrentFile(unsigned rows, unsigned cols, unsigned divisor, int8_t u, int8_t v) {
  Bytes out;
  PutU16(out, rows);
  PutU16(out, cols);
  PutU16(out, divisor);
  out.insert(out.end(), rows * cols, static_cast<uint8_t>(u));
  out.insert(out.end(), rows * cols, static_cast<uint8_t>(v));
  return out;
}

void PutStorm(Bytes& out, unsigned year, const std::vector<TrackPoint>& points) {
  PutU16(out, year);
  for (const TrackPoint& p : points) {
    out.push_back(static_cast<uint8_t>(p.code));
    out.push_back(static_cast<uint8_t>(p.dayQuarter));
    out.push_back(static_cast<uint8_t>(p.month));
    PutS16(out, p.lat);
    PutS16(out, p.lon);
    out.push_back(static_cast<uint8_t>(p.wind));
    PutU16(out, static_cast<unsigned>(p.pressure));
  }
  // The end mark stands where the next point's code would be, so no point may use 0x80 as its
  // code. Each point takes 10 bytes, so a storm of two points has 2 + 20 + 1 = 23.
  out.push_back(0x80);
}

LogCatcher::LogCatcher() { m_previous = wxLog::SetActiveTarget(this); }

// Catchers that overlap must be destroyed in reverse order of creation, or a destroyed one could
// become the active target again.
LogCatcher::~LogCatcher() { wxLog::SetActiveTarget(m_previous); }

size_t LogCatcher::Count(const wxString& text) const {
  size_t n = 0;
  for (const wxString& line : m_lines)
    if (line.Contains(text)) ++n;
  return n;
}

void LogCatcher::DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) {
  m_lines.push_back(msg);
}

void WriteSmallDataSet(const std::string& dir, bool gzip) {
  auto put = [&](const std::string& name, const Bytes& bytes) {
    if (gzip) {
      WriteGzipFile(dir + name + ".gz", bytes);
    } else {
      WriteFile(dir + name, bytes);
    }
  };
  char name[16];
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(name, sizeof name, "wind%02d", m);
    // The month number serves as the gale byte, so each month's file differs and none reaches the
    // no-data value 255.
    put(name, UniformWindFile(2, 2, 4, static_cast<uint8_t>(m), 10, 20, 30));
    std::snprintf(name, sizeof name, "current%02d", m);
    put(name, UniformCurrentFile(2, 2, 10, static_cast<int8_t>(m), static_cast<int8_t>(-m)));
  }
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS)
    put(spec.fileName, Bytes(static_cast<size_t>(spec.fileSize), 1));
  for (const char* basin :
       {"cyclone-epa", "cyclone-wpa", "cyclone-spa", "cyclone-atl", "cyclone-nio", "cyclone-she"}) {
    Bytes storms;
    // 40 is day 10, period 0, and 44 is day 11, period 0; latitude 150 is 15.0 degrees.
    PutStorm(storms, 1995, {{'*', 40, 9, 150, 1300, 60, 985}, {'E', 44, 9, 160, 1290, 50, 990}});
    put(basin, storms);
  }
  WriteTextFile(dir + "elnino_years.txt", "YEAR DJF JFM\n1995 1.0 0.9\n1996 -1.1 -1.2\n");
}

}  // namespace zonalis
