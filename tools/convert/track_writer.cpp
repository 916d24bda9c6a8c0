/*
 * Gathers the rows of one storm at a time, reduces them to six-hourly points and appends the storm
 * as a packed binary record to its basin's file. Rows arrive through AddPoint or LeaveOutRow,
 * FinishStorm closes the storm and resets the per-storm state, and Commit comes once after the
 * last storm. Finish sorts and filters m_points into m_kept, then either counts the storm as left
 * out or passes it to Write. The tallies outlive the storms and feed the summary that Commit
 * prints. The parsing and range functions prepare the fields before a point is added.
 */
#include "track_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace zonalis::convert {

// Write and Commit index this table by basin number, so a row moved here would send storms to
// another basin's file.
const TrackFileSpec kTrackFiles[CYCLONE_BASIN_COUNT] = {
    {"cyclone-epa", false}, {"cyclone-wpa", false}, {"cyclone-spa", false},
    {"cyclone-atl", false}, {"cyclone-nio", false}, {"cyclone-she", true},
};

namespace {
// The loader moves any earlier year to this one, so such storms would be
// shown in the wrong decades.
constexpr int kFirstDatableYear = 1972;
// Stands where the next point's type byte would be, so no type byte may equal it; the codes in the
// tables below are ASCII and stay under 0x80.
constexpr uint8_t kEndOfStorm = 0x80;

// In tenths of a degree, so 900 is 90.0. This limit and the longitude one both fit the signed
// 16-bit fields of the record.
constexpr int kLatitudeLimitTenths = 900;
// Sources keep longitudes continuous across the date line, so values up to a
// full turn either way are genuine; beyond that a field is damaged.
constexpr int kLongitudeLimitTenths = 3600;
constexpr int kWindLimit = 255;        // one unsigned byte
constexpr int kPressureLimit = 65535;  // two unsigned bytes

struct CodeByte {
  const char* code;
  char byte;
};

// The US agencies' status codes (IBTrACS USA_STATUS, HURDAT2 status).
const CodeByte kStatusCodes[] = {
    {"TD", '*'}, {"TS", '*'}, {"HU", '*'}, {"TY", '*'}, {"ST", '*'}, {"TC", '*'},
    {"SD", 'S'}, {"SS", 'S'}, {"EX", 'E'}, {"WV", 'W'}, {"LO", 'L'}, {"DB", 'D'},
};
// IBTrACS NATURE, the agencies' combined storm nature.
const CodeByte kNatureCodes[] = {
    {"TS", '*'}, {"SS", 'S'}, {"ET", 'E'}, {"DS", 'D'}, {"NR", 'M'}, {"MX", 'M'},
};

struct Wording {
  const char* one;
  const char* many;
};
// Indexed by PointLeftOut, so the rows must keep the enum's order; a reason added there without a
// row here would leave null wordings.
const Wording kPointLeftOutText[static_cast<int>(PointLeftOut::kCount)] = {
    {"row off the six-hour times", "rows off the six-hour times"},
    {"row repeating a time already kept", "rows repeating a time already kept"},
    {"spur-track row", "spur-track rows"},
};
// Indexed by StormLeftOut in the same way. The year in the first row repeats kFirstDatableYear, so
// the two must change together.
const Wording kStormLeftOutText[static_cast<int>(StormLeftOut::kCount)] = {
    {"storm starting before 1972", "storms starting before 1972"},
    {"storm lasting over a year", "storms lasting over a year"},
    {"storm with no six-hourly point", "storms with no six-hourly point"},
    {"storm already read from an earlier file", "storms already read from an earlier file"},
};
const Wording kStorms = {"storm", "storms"};
const Wording kPoints = {"point", "points"};

std::string Counted(long count, const Wording& wording) {
  return std::to_string(count) + " " + (count == 1 ? wording.one : wording.many);
}

// Matches the whole code, case included. Zero can mean "not found" because no table maps a code to
// it.
template <size_t N>
char LookUpCode(const CodeByte (&table)[N], std::string_view code) {
  for (const CodeByte& entry : table)
    if (code == entry.code) return entry.byte;
  return 0;
}

// 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be within 1 to 12, as it indexes the array unchecked.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Tuples compare field by field from the year down, so one key serves both the sort and the test
// for equal times.
auto TimeKey(const TrackPoint& p) {
  return std::make_tuple(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// Low byte first: 1972 is 0x07B4 and goes out as B4 07.
void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Mirrors the loader: the year rises by one whenever a month is smaller than
// the one before it. True when that gives every point its own year.
bool LoaderDatesEveryPoint(const std::vector<TrackPoint>& points) {
  // The list must not be empty. From December 1999 to January 2000 the month falls from 12 to 1
  // and the year rises to 2000, which matches. From March 2000 to April 2001 the month never
  // falls, so the year stays 2000 and the storm is refused.
  int year = points.front().year;
  int previousMonth = 0;
  for (const TrackPoint& p : points) {
    if (p.month < previousMonth) ++year;
    if (year != p.year) return false;
    previousMonth = p.month;
  }
  return true;
}
}  // namespace

// The result points into the caller's characters and lives no longer than they do; text of blanks
// alone gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// Builds the scaled number from the digits as an integer. With one decimal, "-15.55" gives 155,
// the second 5 sets roundUp, and the result is -156. On failure *value is left untouched.
bool ParseScaledDecimal(std::string_view text, int decimals, long* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long magnitude = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Leading zeros count towards the nine digits too.
    if (digits >= 9) return false;  // no field of ours needs more
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  int fractionDigits = 0;
  bool roundUp = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fractionDigits) {
      if (fractionDigits < decimals)
        magnitude = magnitude * 10 + (text[i] - '0');
      else if (fractionDigits == decimals)
        roundUp = text[i] >= '5';  // half away from zero: the rest cannot lower it
    }
  }
  // Refuses trailing characters as well as "", "-" and ".", which hold no digit; "3." and ".5"
  // pass.
  if (i != text.size() || digits + fractionDigits == 0) return false;
  // Supplies the decimals the text did not give: "80" with one decimal becomes 800.
  for (int d = std::min(fractionDigits, decimals); d < decimals; ++d) magnitude *= 10;
  if (roundUp) ++magnitude;
  *value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseInteger(std::string_view text, long minimum, long maximum, long* value) {
  long parsed;
  // The point is refused first, since parsing with no decimals would round "12.5" to 13 and accept
  // it.
  if (text.find('.') != std::string_view::npos || !ParseScaledDecimal(text, 0, &parsed))
    return false;
  if (parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// The month is tested before the day because DaysInMonth relies on it. A leap second, written as
// second 60, is refused.
bool IsValidTime(const TrackPoint& p) {
  return p.year >= 1800 && p.year <= 2200 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 &&
         p.minute <= 59 && p.second >= 0 && p.second <= 59;
}

char StatusCodeByte(std::string_view status) { return LookUpCode(kStatusCodes, status); }
char NatureCodeByte(std::string_view nature) { return LookUpCode(kNatureCodes, nature); }

// Write narrows these fields with plain casts and AddPoint does not check them, so points must
// pass here first: a wind of 256 would be stored as 0. The limits themselves are allowed, and the
// first field at fault is the one reported.
bool CheckPointRange(const TrackPoint& point, std::string* error) {
  if (point.latTenths < -kLatitudeLimitTenths || point.latTenths > kLatitudeLimitTenths) {
    *error = "latitude beyond 90 degrees";
    return false;
  }
  if (point.lonTenths < -kLongitudeLimitTenths || point.lonTenths > kLongitudeLimitTenths) {
    *error = "longitude beyond 360 degrees";
    return false;
  }
  if (point.wind < 0 || point.wind > kWindLimit) {
    *error = "wind speed outside 0 to 255 knots";
    return false;
  }
  if (point.pressure < 0 || point.pressure > kPressureLimit) {
    *error = "pressure outside 0 to 65535";
    return false;
  }
  return true;
}

TrackWriter::TrackWriter(std::string outDir) : m_outDir(std::move(outDir)) {}

// Clears what belongs to one storm; the tallies and open files carry on.
void TrackWriter::BeginStorm() {
  m_points.clear();
  m_rowsLeftOut.fill(0);
  m_fallbackBasin = kNoTrackFile;
  m_fallbackCode = {};
  m_fallbackSet = false;
}

// The first row of a storm, kept or not, sets the fallback basin. Finish also takes m_fallbackSet
// as the sign that the storm had any row.
void TrackWriter::AddPoint(const TrackPoint& point) {
  if (!m_fallbackSet) {
    m_fallbackBasin = point.basin;
    m_fallbackCode = point.basinCode;
    m_fallbackSet = true;
  }
  m_points.push_back(point);
}

void TrackWriter::LeaveOutRow(PointLeftOut reason, int basin, const std::array<char, 3>& code) {
  if (!m_fallbackSet) {
    m_fallbackBasin = basin;
    m_fallbackCode = code;
    m_fallbackSet = true;
  }
  // Held per storm, because the tally it belongs to is known only when Finish has picked the
  // basin.
  ++m_rowsLeftOut[static_cast<int>(reason)];
}

// Basins without a file are counted under the source's code. That code may fill all three
// characters with no terminator, hence strnlen.
TrackWriter::Tally& TrackWriter::TallyFor(int basin, const std::array<char, 3>& code) {
  if (basin >= 0 && basin < CYCLONE_BASIN_COUNT) return m_tallies[basin];
  std::string name(code.data(), strnlen(code.data(), code.size()));
  return m_noFileTallies[name.empty() ? "blank" : name];
}

bool TrackWriter::FinishStorm(bool duplicate, std::string* error) {
  // Whatever happens, the storm is done: finishing again must not repeat it.
  const bool ok = Finish(duplicate, error);
  BeginStorm();
  return ok;
}

// Leaving a storm out is a normal result and returns true; false comes only from a failed Write.
bool TrackWriter::Finish(bool duplicate, std::string* error) {
  if (!m_fallbackSet) return true;  // no row at all
  // Sources list a storm in time order almost always; sorting makes the
  // loader's year carry safe when one does not.
  std::stable_sort(m_points.begin(), m_points.end(), [](const TrackPoint& a, const TrackPoint& b) {
    return TimeKey(a) < TimeKey(b);
  });
  auto rowsLeftOut = m_rowsLeftOut;
  m_kept.clear();
  for (const TrackPoint& p : m_points) {
    // 06:00:00 is kept, while 09:00 and 06:30 are left out.
    if (p.minute != 0 || p.second != 0 || p.hour % 6 != 0) {
      ++rowsLeftOut[static_cast<int>(PointLeftOut::OffSixHours)];
    } else if (!m_kept.empty() && TimeKey(m_kept.back()) == TimeKey(p)) {
      // Sorting has put equal times side by side, so comparing with the last kept point is enough.
      // The sort is stable, so the row the source gave first is the one kept.
      ++rowsLeftOut[static_cast<int>(PointLeftOut::SameTime)];
    } else {
      m_kept.push_back(p);
    }
  }
  // One basin is chosen for the whole storm, even if later points carry another.
  const int basin = m_kept.empty() ? m_fallbackBasin : m_kept.front().basin;
  Tally& tally = TallyFor(basin, m_kept.empty() ? m_fallbackCode : m_kept.front().basinCode);
  for (size_t r = 0; r < rowsLeftOut.size(); ++r) tally.pointsLeftOut[r] += rowsLeftOut[r];

  auto leaveOut = [&](StormLeftOut reason) {
    ++tally.stormsLeftOut[static_cast<int>(reason)];
    tally.pointsOfStormsLeftOut[static_cast<int>(reason)] += static_cast<long>(m_kept.size());
    return true;
  };
  // The first reason that applies is the one counted. The empty test must come before the two
  // below it, which read the first kept point.
  if (duplicate) return leaveOut(StormLeftOut::Duplicate);
  if (m_kept.empty()) return leaveOut(StormLeftOut::NoSixHourPoint);
  if (m_kept.front().year < kFirstDatableYear) return leaveOut(StormLeftOut::Before1972);
  if (!LoaderDatesEveryPoint(m_kept)) return leaveOut(StormLeftOut::LongerThanYear);
  // Tested after the other reasons, so these counts hold storms that would have been written had
  // their basin a file.
  if (basin == kNoTrackFile) {
    ++tally.storms;
    tally.points += static_cast<long>(m_kept.size());
    return true;
  }
  if (!Write(basin, m_kept, error)) return false;
  // Counted after Write succeeds, so a failed storm never shows as written.
  ++tally.storms;
  tally.points += static_cast<long>(m_kept.size());
  return true;
}

bool TrackWriter::Write(int basin, const std::vector<TrackPoint>& points, std::string* error) {
  // Opened at the basin's first storm; Commit takes a null entry to mean that nothing was to be
  // written.
  std::unique_ptr<OutputFile>& file = m_files[basin];
  if (!file) {
    file = std::make_unique<OutputFile>(m_outDir, kTrackFiles[basin].fileName);
    if (!file->Open(error)) return false;
  }
  const bool negate = kTrackFiles[basin].storesLatitudeNegated;
  m_bytes.clear();
  // The year is stored once per storm and the points carry just their month, which is why Finish
  // checks the loader's year carry. A storm of n points takes 3 + 10n bytes.
  PutU16(m_bytes, static_cast<unsigned>(points.front().year));
  for (const TrackPoint& p : points) {
    m_bytes.push_back(static_cast<uint8_t>(p.code));
    // Day and six-hour slot share a byte: day 5 at 12:00 gives 22, and the largest, day 31 at
    // 18:00, gives 127.
    m_bytes.push_back(static_cast<uint8_t>(4 * p.day + p.hour / 6));
    m_bytes.push_back(static_cast<uint8_t>(p.month));
    PutU16(m_bytes,
           static_cast<uint16_t>(static_cast<int16_t>(negate ? -p.latTenths : p.latTenths)));
    PutU16(m_bytes, static_cast<uint16_t>(static_cast<int16_t>(p.lonTenths)));
    m_bytes.push_back(static_cast<uint8_t>(p.wind));
    PutU16(m_bytes, static_cast<unsigned>(p.pressure));
  }
  m_bytes.push_back(kEndOfStorm);
  if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), file->stream()) != m_bytes.size()) {
    *error = "write failed: " + file->finalPath() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Gives text such as "2 storms starting before 1972 (31 points), 1 spur-track row".
std::string TrackWriter::LeftOutText(const Tally& tally) {
  std::string text;
  auto add = [&](long count, const Wording& what, long points) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += Counted(count, what);
    if (points > 0) text += " (" + Counted(points, kPoints) + ")";
  };
  for (size_t r = 0; r < tally.stormsLeftOut.size(); ++r)
    add(tally.stormsLeftOut[r], kStormLeftOutText[r], tally.pointsOfStormsLeftOut[r]);
  // Minus one suppresses the bracketed point count, as these entries are rows themselves.
  for (size_t r = 0; r < tally.pointsLeftOut.size(); ++r)
    add(tally.pointsLeftOut[r], kPointLeftOutText[r], -1);
  // Commit compares against this exact word, so it must change in both places.
  return text.empty() ? "nothing" : text;
}

bool TrackWriter::Commit(std::FILE* summary, std::string* error) {
  std::vector<OutputFile*> files;
  for (auto& file : m_files)
    if (file) files.push_back(file.get());
  // The summary is printed after this succeeds, so it does not report files that failed to commit.
  if (!files.empty() && !CommitAll(files, error)) return false;

  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    const Tally& tally = m_tallies[b];
    const std::string leftOut = LeftOutText(tally);
    if (m_files[b]) {
      std::fprintf(summary, "%s: %s, %s written; left out: %s\n", kTrackFiles[b].fileName,
                   Counted(tally.storms, kStorms).c_str(), Counted(tally.points, kPoints).c_str(),
                   leftOut.c_str());
    } else if (leftOut != "nothing") {
      std::fprintf(summary, "%s: not written, no storm to write; left out: %s\n",
                   kTrackFiles[b].fileName, leftOut.c_str());
    }
  }
  // A storm in these tallies was never written, so both its storms and its left-out counts are
  // reported as left out.
  for (const auto& [code, tally] : m_noFileTallies) {
    std::string what;
    if (tally.storms > 0)
      what = Counted(tally.storms, kStorms) + " (" + Counted(tally.points, kPoints) + ")";
    const std::string leftOut = LeftOutText(tally);
    if (leftOut != "nothing") what += (what.empty() ? "" : ", and ") + leftOut;
    std::fprintf(summary, "basin %s: no track file, left out: %s\n", code.c_str(), what.c_str());
  }
  if (files.empty()) std::fprintf(summary, "no track file written: no storm to write\n");
  return true;
}

}  // namespace zonalis::convert
