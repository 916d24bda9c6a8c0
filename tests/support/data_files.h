// Small data files made in the test: a scratch folder, writers for plain,
// gzip and bzip2 bytes, byte builders for the binary formats, and a log
// catcher.
#ifndef ZONALIS_TESTS_SUPPORT_DATA_FILES_H
#define ZONALIS_TESTS_SUPPORT_DATA_FILES_H

#include <wx/log.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zonalis {

using Bytes = std::vector<uint8_t>;

// A fresh, empty folder removed again with the object. Its path ends in "/".
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return m_path; }
  wxString wxPath() const { return wxString::FromUTF8(m_path); }
  std::string operator/(const std::string& name) const { return m_path + name; }

 private:
  std::string m_path;
};

bool WriteFile(const std::string& path, const Bytes& bytes);
// level 0 stores the bytes uncompressed inside the deflate stream, so that
// changing one of them still inflates (only the checksum can tell).
bool WriteGzipFile(const std::string& path, const Bytes& bytes, int level = -1);
// The bytes of a file; empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
bool WriteBzip2File(const std::string& path, const Bytes& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);

// Little-endian appenders.
void PutU16(Bytes& out, unsigned value);
void PutS16(Bytes& out, int value);

// A wind file header followed by nothing; add cells with PutWindCell.
Bytes WindHeader(unsigned rows, unsigned cols, unsigned directions);
void PutWindCell(Bytes& out, uint8_t gale, uint8_t calm, const Bytes& directionWeights,
                 const Bytes& speedWeights);
// rows x cols cells all alike (or all without data when gale is 255).
Bytes UniformWindFile(unsigned rows, unsigned cols, unsigned directions, uint8_t gale, uint8_t calm,
                      uint8_t directionWeight, uint8_t speedWeight);
// A current file whose u and v planes are filled with the given bytes.
Bytes UniformCurrentFile(unsigned rows, unsigned cols, unsigned divisor, int8_t u, int8_t v);

// One cyclone track point as the file stores it.
struct TrackPoint {
  char code;
  int dayQuarter;  // 4 * day + six-hour period
  int month;
  int lat;  // tenths of a degree
  int lon;
  int wind;
  int pressure;
};
// One storm record: year, its points, the end mark.
void PutStorm(Bytes& out, unsigned year, const std::vector<TrackPoint>& points);

// Writes every file the loading sequence reads, small but well-formed:
// 2 x 2 wind months of 4 sectors, 2 x 2 current months, full-size scalar
// grids, one storm per basin and a two-year El Nino table. With gzip the
// binary files are written as NAME.gz.
void WriteSmallDataSet(const std::string& dir, bool gzip = false);

// Collects every log line while alive; restores the previous target after.
class LogCatcher : public wxLog {
 public:
  LogCatcher();
  ~LogCatcher() override;
  const std::vector<wxString>& lines() const { return m_lines; }
  // Lines containing the text.
  size_t Count(const wxString& text) const;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  std::vector<wxString> m_lines;
  wxLog* m_previous = nullptr;
};

}  // namespace zonalis

#endif  // ZONALIS_TESTS_SUPPORT_DATA_FILES_H
