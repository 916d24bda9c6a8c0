// What the storm-track sources share once a row is read: the point as the
// source gave it, the rules of the binary track files (six-hourly times,
// years the loader can infer, south-Indian latitudes stored negated), and
// the per-basin files with their counts of what was written and left out.
#ifndef ZONALIS_TOOLS_CONVERT_TRACK_WRITER_H
#define ZONALIS_TOOLS_CONVERT_TRACK_WRITER_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert_command.h"
#include "data/cyclones.h"

namespace zonalis::convert {

// A basin with no track file (IBTrACS "SA", "MM", anything unknown).
constexpr int kNoTrackFile = -1;

// The six track files in CycloneBasin order.
struct TrackFileSpec {
  const char* fileName;
  bool storesLatitudeNegated;  // the loader negates it back
};
extern const TrackFileSpec kTrackFiles[CYCLONE_BASIN_COUNT];

// One track point as a source gives it, checked for range but not yet for
// what the track files can hold.
struct TrackPoint {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char code = 'M';                  // point-type byte of the file
  int latTenths = 0;                // north positive
  int lonTenths = 0;                // as the source gives it
  int wind = 0;                     // knots, 0 when unknown
  int pressure = 0;                 // hPa, 0 when unknown
  int basin = kNoTrackFile;         // CycloneBasin, or kNoTrackFile
  std::array<char, 3> basinCode{};  // the source's code, for the report
};

// Why rows or points of a storm are not in its file.
enum class PointLeftOut : int {
  OffSixHours,  // landfall records, 3-hourly and interpolated positions
  SameTime,     // a second row at a time already kept
  SpurTrack,    // IBTrACS alternative tracks
  kCount
};
// Why whole storms are not written.
enum class StormLeftOut : int {
  Before1972,      // the loader cannot date them
  LongerThanYear,  // the loader's year carry cannot date every point
  NoSixHourPoint,  // nothing left at 00, 06, 12 or 18 UTC
  Duplicate,       // the same storm from an earlier input file
  kCount
};

// --- parsing helpers shared by the sources ---------------------------------

// Removes leading and trailing spaces and tabs.
std::string_view Trim(std::string_view text);

// A plain decimal number ("-15.55", "80", "+3.") scaled by 10^decimals and
// rounded half away from zero on its decimal digits, so no binary fraction
// can tip a value such as 15.55 the wrong way. False for anything else.
bool ParseScaledDecimal(std::string_view text, int decimals, long* value);

// A whole number within [minimum, maximum]; false otherwise.
bool ParseInteger(std::string_view text, long minimum, long maximum, long* value);

// True when year, month, day, hour, minute and second make a real instant
// (UTC, years 1800 to 2200).
bool IsValidTime(const TrackPoint& point);

// Point-type byte for a status code ("TS", "HU", ...) of the US agencies'
// six-hourly records; 0 when the code is not one of them.
char StatusCodeByte(std::string_view status);
// Point-type byte for an IBTrACS NATURE code; 0 when unknown.
char NatureCodeByte(std::string_view nature);

// Checks the ranges the file format and the globe allow; false with *error
// naming the field.
bool CheckPointRange(const TrackPoint& point, std::string* error);

// Collects one storm at a time and writes it to its basin's file, so memory
// holds a single storm's points whatever the input size.
class TrackWriter {
 public:
  explicit TrackWriter(std::string outDir);

  void BeginStorm();
  void AddPoint(const TrackPoint& point);
  // A row of the storm that is not a point (basin and code as for its
  // points, used when no point of the storm is kept).
  void LeaveOutRow(PointLeftOut reason, int basin, const std::array<char, 3>& code);
  // Sorts, filters and writes the storm begun last (or, with duplicate,
  // only counts it). The storm's basin is that of its first kept point.
  // False with *error when its file cannot be written.
  bool FinishStorm(bool duplicate, std::string* error);

  // Commits every file written (all or none) and prints one summary line per
  // basin that had storms, plus one for storms of basins without a file.
  // False with *error when a file could not be committed.
  bool Commit(std::FILE* summary, std::string* error);

 private:
  struct Tally {
    long storms = 0;
    long points = 0;
    std::array<long, static_cast<int>(PointLeftOut::kCount)> pointsLeftOut{};
    std::array<long, static_cast<int>(StormLeftOut::kCount)> stormsLeftOut{};
    std::array<long, static_cast<int>(StormLeftOut::kCount)> pointsOfStormsLeftOut{};
  };
  bool Finish(bool duplicate, std::string* error);
  Tally& TallyFor(int basin, const std::array<char, 3>& code);
  bool Write(int basin, const std::vector<TrackPoint>& points, std::string* error);
  static std::string LeftOutText(const Tally& tally);

  std::string m_outDir;
  std::vector<TrackPoint> m_points;  // the storm being collected
  std::vector<TrackPoint> m_kept;
  std::array<long, static_cast<int>(PointLeftOut::kCount)> m_rowsLeftOut{};
  // Where a storm with no kept point is counted: its first row's basin.
  int m_fallbackBasin = kNoTrackFile;
  std::array<char, 3> m_fallbackCode{};
  bool m_fallbackSet = false;
  std::array<std::unique_ptr<OutputFile>, CYCLONE_BASIN_COUNT> m_files;
  std::array<Tally, CYCLONE_BASIN_COUNT> m_tallies;
  std::map<std::string, Tally> m_noFileTallies;  // by source basin code
  std::vector<uint8_t> m_bytes;
};

// The whole of a track subcommand: its arguments, every input checked before
// any work, one Converter (made over the writer, with a bool
// Convert(path, &error)) over all inputs in order, then one commit.
template <typename Converter>
int RunTrackConversion(const char* command, const char* usage, int argc, char** argv) {
  CommonArgs args;
  std::string error;
  if (!ParseArgs(argc, argv, {}, &args, &error))
    return Fail(command, kExitUsage, error + " (see --help)");
  if (args.help) {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  if (args.inputs.empty()) return Fail(command, kExitUsage, "no input file (see --help)");
  for (const std::string& input : args.inputs)
    if (!CheckInputReadable(input, &error)) return Fail(command, kExitUsage, error);
  if (!PrepareOutputDirectory(args.outDir, &error)) return Fail(command, kExitUsage, error);

  TrackWriter writer(args.outDir);
  Converter converter(&writer);
  for (const std::string& input : args.inputs)
    if (!converter.Convert(input, &error)) return Fail(command, kExitBadData, error);
  if (!writer.Commit(stdout, &error)) return Fail(command, kExitBadData, error);
  return kExitOk;
}

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_TRACK_WRITER_H
