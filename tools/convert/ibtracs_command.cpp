// zonalis-convert ibtracs: the IBTrACS v04 CSV files into the six track
// files. Rows of one storm are contiguous in every release, so a storm is
// written as soon as the next one starts and memory never holds more than
// one storm's rows.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert_command.h"
#include "track_writer.h"

namespace zonalis::convert {
namespace {

// Turns comma-separated storm rows into TrackWriter calls, finding the columns by their header
// names. Convert checks the two header lines, then passes each non-blank row to ConvertRow, which
// splits it, opens a new storm through StartStorm when the SID changes, and either adds a point or
// reports the row as left out. A storm is finished when the next SID appears or the file ends, so
// its rows must be contiguous. The column positions found in the header and the views held by the
// splitter are shared by these steps, and the views last only until the next split.
constexpr const char* kCommand = "ibtracs";

const char kUsage[] =
    "usage: zonalis-convert ibtracs FILE... --out DIR\n"
    "\n"
    "Converts IBTrACS version 4, the International Best Track Archive for\n"
    "Climate Stewardship published by NOAA's\n"
    "National Centers for Environmental Information (NCEI):\n"
    "the CSV file of all basins (ibtracs.ALL.list.v04r01.csv) or any\n"
    "per-basin CSV file, plain or gzip-compressed. Several files may be\n"
    "given; a storm found in more than one (per-basin files repeat storms\n"
    "that cross basins) is taken once.\n"
    "\n"
    "Writes into DIR the track files of the basins that have storms:\n"
    "  cyclone-atl (NA)  cyclone-epa (EP)  cyclone-wpa (WP)\n"
    "  cyclone-nio (NI)  cyclone-she (SI)  cyclone-spa (SP)\n"
    "Each storm goes to the basin of its first point; South Atlantic (SA)\n"
    "storms have no file and are counted as left out. Files of basins with no\n"
    "storm are not touched.\n"
    "\n"
    "Kept: rows of the main and provisional tracks at 00, 06, 12 and 18 UTC,\n"
    "from storms starting in 1972 or later. Wind: USA_WIND, else WMO_WIND,\n"
    "else 0 (knots); pressure: USA_PRES, else WMO_PRES, else 0 (hPa); the\n"
    "point type from USA_STATUS, else NATURE. One line per file tells what was\n"
    "written and what was left out.\n"
    "\n"
    "Exit status: 0 done, 1 an input is not such a file (DIR unchanged),\n"
    "2 bad arguments, an unreadable input or an unusable DIR.\n";

// The columns read, found by name in the first header line.
enum Column : int {
  // The order must match kColumnNames, as these values index both that table and m_index.
  // kColumnCount has to stay last, since it sizes them.
  kSid,
  kBasin,
  kIsoTime,
  kNature,
  kLat,
  kLon,
  kWmoWind,
  kWmoPres,
  kTrackType,
  kUsaStatus,
  kUsaWind,
  kUsaPres,
  kColumnCount
};
const char* const kColumnNames[kColumnCount] = {
    "SID",      "BASIN",    "ISO_TIME",   "NATURE",     "LAT",      "LON",
    "WMO_WIND", "WMO_PRES", "TRACK_TYPE", "USA_STATUS", "USA_WIND", "USA_PRES",
};

struct BasinCode {
  const char* code;
  int basin;
};
// "NA" is the North Atlantic here, never a missing value.
const BasinCode kBasinCodes[] = {
    {"NA", static_cast<int>(CycloneBasin::Atlantic)},
    {"EP", static_cast<int>(CycloneBasin::EastPacific)},
    {"WP", static_cast<int>(CycloneBasin::WestPacific)},
    {"NI", static_cast<int>(CycloneBasin::NorthIndian)},
    {"SI", static_cast<int>(CycloneBasin::SouthIndian)},
    {"SP", static_cast<int>(CycloneBasin::SouthPacific)},
};

// Compared exactly, including case. Rows of another track type are reported to the writer as
// SpurTrack and add no point.
const char* const kKeptTrackTypes[] = {"main", "PROVISIONAL"};

int BasinOf(std::string_view code) {
  for (const BasinCode& entry : kBasinCodes)
    if (code == entry.code) return entry.basin;
  // A code without a track file, such as SA, is no error here; the point carries this value on to
  // the writer.
  return kNoTrackFile;
}

std::array<char, 3> CodeText(std::string_view code) {
  std::array<char, 3> text{};
  // At most two characters are copied into a zeroed array, so the text always ends in a NUL, even
  // for an empty code.
  for (size_t i = 0; i < 2 && i < code.size(); ++i) text[i] = code[i];
  return text;
}

// Splits a CSV line into its fields. Only the first `wanted` fields are kept
// (the columns read are near the front); the others are only counted, which
// keeps a row's cost close to that of finding its commas.
class FieldSplitter {
 public:
  // Returns the number of fields of the line.
  size_t Split(std::string_view line, size_t wanted) {
    // The fields are views into the line, or into m_unquoted for a quoted line, so they are valid
    // only until the next Split or until the caller changes the line.
    m_fields.clear();
    // Quotes are looked for first because a comma inside them must not split a field; a line
    // without any takes the faster path below.
    if (std::memchr(line.data(), '"', line.size())) return SplitQuoted(line, wanted);
    const char* p = line.data();
    const char* end = p + line.size();
    // Stops one short of wanted, as the last kept field is added after the loop. For "a,b,c,d,e"
    // with wanted 3, the loop stores a and b, then c is added, and the two commas from there on
    // bring the returned count to 5.
    while (m_fields.size() + 1 < wanted) {
      const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
      if (!comma) break;
      m_fields.emplace_back(p, comma - p);
      p = comma + 1;
    }
    const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
    m_fields.emplace_back(p, (comma ? comma : end) - p);
    return m_fields.size() + (comma ? std::count(comma, end, ',') : 0);
  }
  std::string_view operator[](size_t i) const { return m_fields[i]; }

 private:
  // RFC 4180 quoting, which no release has used so far but a re-saved file
  // may.
  size_t SplitQuoted(std::string_view line, size_t wanted) {
    m_unquoted.clear();
    // Unquoting never lengthens the text, so this capacity suffices for the whole line. A
    // reallocation while appending would leave the views already stored dangling.
    m_unquoted.reserve(line.size());  // views below point into it
    size_t count = 0;
    size_t i = 0;
    for (;;) {
      size_t start = m_unquoted.size();
      if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size(); ++i) {
          if (line[i] == '"') {
            // A doubled quote inside a quoted field stands for one quote character, while a single
            // one closes the field: "a""b",c gives a"b and c.
            if (i + 1 < line.size() && line[i + 1] == '"') {
              m_unquoted += '"';
              ++i;
            } else {
              ++i;
              break;
            }
          } else {
            m_unquoted += line[i];
          }
        }
      }
      while (i < line.size() && line[i] != ',') m_unquoted += line[i++];
      // count goes up for every field, including those past wanted that are not stored, so the
      // caller can compare it with the header.
      if (count++ < wanted)
        m_fields.emplace_back(m_unquoted.data() + start, m_unquoted.size() - start);
      // Tested before stepping over the comma, so a line ending in a comma still goes round once
      // more and yields its empty last field.
      if (i >= line.size()) break;
      ++i;  // the comma
    }
    return count;
  }

  std::vector<std::string_view> m_fields;
  std::string m_unquoted;
};

bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    // The bounds check makes a short text fail instead of being read past its end; *value is
    // written only on success.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// "YYYY-MM-DD HH:MM:SS", as every release writes ISO_TIME.
bool ParseIsoTime(std::string_view text, TrackPoint* p) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return false;
  // Evaluation stops at the first bad part, so *p may be partly filled on failure; the caller then
  // drops the point.
  return Digits(text, 0, 4, &p->year) && Digits(text, 5, 2, &p->month) &&
         Digits(text, 8, 2, &p->day) && Digits(text, 11, 2, &p->hour) &&
         Digits(text, 14, 2, &p->minute) && Digits(text, 17, 2, &p->second) && IsValidTime(*p);
}

// A blank field (IBTrACS writes a single space) is missing: value 0.
bool ParseWhole(std::string_view first, std::string_view second, int* value) {
  // The second field counts only when the first is blank: " " and "35" give 35, whereas "0" and
  // "35" give 0. A first field that is present but not a number fails and does not fall back.
  std::string_view text = Trim(first);
  if (text.empty()) text = Trim(second);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  long parsed;
  if (!ParseScaledDecimal(text, 0, &parsed)) return false;
  *value = static_cast<int>(std::clamp(parsed, -100000L, 100000L));
  return true;
}

// Keeps the ids met across calls of Convert, while the column layout is found anew for every file.
// The writer is not owned and must outlive the converter.
class IbtracsConverter {
 public:
  explicit IbtracsConverter(TrackWriter* writer) : m_writer(writer) {}

  // Converts one input; false with *error ("FILE:LINE: what") on bad data.
  bool Convert(const std::string& path, std::string* error) {
    LineReader reader;
    if (!reader.Open(path, error)) return false;
    Progress progress(kCommand, path);
    auto fail = [&](const std::string& what) {
      *error = path + ":" + std::to_string(std::max(1L, reader.lineNumber())) + ": " + what;
      return false;
    };
    std::string line;
    if (!reader.Next(&line)) {
      if (reader.failed()) return fail("read error (damaged compressed file?)");
      return fail("empty file, expected the IBTrACS CSV header");
    }
    // A UTF-8 byte order mark would otherwise stick to the first column name and keep it from
    // being found.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // The same string serves as header and message. This works because FindColumns copies the
    // names out first and writes the message only when it fails.
    if (!FindColumns(line, &line)) return fail(line);
    if (!reader.Next(&line)) return fail("the second header line (units) is missing");
    if (m_splitter.Split(line, m_wanted) != m_headerFields)
      return fail("the second header line (units) does not have the header's " +
                  std::to_string(m_headerFields) + " fields");
    long unused;
    // Units do not parse as a latitude. If this field does, the units line is absent, and skipping
    // the line would silently lose the first row of data.
    if (ParseScaledDecimal(Trim(m_splitter[m_index[kLat]]), 1, &unused))
      return fail("the second header line holds data, not units");

    // Emptied so that the first row opens a storm, even if it has the id that ended the previous
    // file, and so that StartStorm does not finish a storm already closed.
    m_currentSid.clear();
    m_fileIndex++;
    long rows = 0;
    while (reader.Next(&line)) {
      if ((++rows & 0xFFF) == 0) progress.Update(reader.bytesRead(), reader.fileSize());
      if (Trim(line).empty()) continue;
      std::string what;
      if (!ConvertRow(line, reader.lineNumber(), &what)) return fail(what);
    }
    if (reader.failed()) return fail("read error (damaged compressed file?)");
    std::string what;
    // No later row follows to close the last storm, so it is finished here.
    if (!m_writer->FinishStorm(m_currentDuplicate, &what)) return fail(what);
    m_currentSid.clear();
    return true;
  }

 private:
  // Finds every column read; false with a message in *line otherwise.
  bool FindColumns(const std::string& header, std::string* message) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
      size_t comma = header.find(',', start);
      names.emplace_back(Trim(std::string_view(header).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    m_headerFields = names.size();
    std::string missing;
    m_wanted = 0;
    // The loop goes on after a missing column so that the message can name all of them at once.
    for (int c = 0; c < kColumnCount; ++c) {
      auto found = std::find(names.begin(), names.end(), kColumnNames[c]);
      if (found == names.end()) {
        missing += std::string(missing.empty() ? "" : ", ") + kColumnNames[c];
        continue;
      }
      m_index[c] = static_cast<size_t>(found - names.begin());
      // One past the furthest column read: if that column has index 25, each row's first 26 fields
      // are kept.
      m_wanted = std::max(m_wanted, m_index[c] + 1);
    }
    if (!missing.empty()) {
      *message = "not an IBTrACS CSV header: no column " + missing;
      return false;
    }
    return true;
  }

  bool ConvertRow(const std::string& line, long lineNumber, std::string* what) {
    const size_t fields = m_splitter.Split(line, m_wanted);
    // Must come before any field access. An equal count means that at least m_wanted fields were
    // stored, so every m_index is in range.
    if (fields != m_headerFields) {
      *what = "row has " + std::to_string(fields) + " fields, the header " +
              std::to_string(m_headerFields);
      return false;
    }
    auto field = [&](Column c) { return m_splitter[m_index[c]]; };
    const std::string_view sid = Trim(field(kSid));
    if (sid.empty()) {
      *what = "row without a storm id (SID)";
      return false;
    }
    // Done before the track type is looked at, so a row that is left out is still reported within
    // its own storm.
    if (sid != m_currentSid && !StartStorm(sid, lineNumber, what)) return false;

    const std::string_view basinCode = Trim(field(kBasin));
    const int basin = BasinOf(basinCode);
    const std::string_view trackType = Trim(field(kTrackType));
    // Rows left out return before their time, position and measures are parsed, so bad values in
    // them do not fail the file.
    if (std::find(std::begin(kKeptTrackTypes), std::end(kKeptTrackTypes), trackType) ==
        std::end(kKeptTrackTypes)) {
      m_writer->LeaveOutRow(PointLeftOut::SpurTrack, basin, CodeText(basinCode));
      return true;
    }

    TrackPoint p;
    p.basin = basin;
    p.basinCode = CodeText(basinCode);
    const std::string_view time = Trim(field(kIsoTime));
    if (!ParseIsoTime(time, &p)) {
      *what = "ISO_TIME \"" + std::string(time) + "\" is not a date";
      return false;
    }
    long lat, lon;
    if (!ParseScaledDecimal(Trim(field(kLat)), 1, &lat) ||
        !ParseScaledDecimal(Trim(field(kLon)), 1, &lon)) {
      *what = "LAT \"" + std::string(field(kLat)) + "\" or LON \"" + std::string(field(kLon)) +
              "\" is not a number";
      return false;
    }
    // The limits are far outside real coordinates and only keep the cast to int from wrapping;
    // CheckPointRange below sees the clamped value.
    p.latTenths = static_cast<int>(std::clamp(lat, -100000L, 100000L));
    p.lonTenths = static_cast<int>(std::clamp(lon, -100000L, 100000L));
    if (!ParseWhole(field(kUsaWind), field(kWmoWind), &p.wind)) {
      *what = "USA_WIND or WMO_WIND is not a number";
      return false;
    }
    if (!ParseWhole(field(kUsaPres), field(kWmoPres), &p.pressure)) {
      *what = "USA_PRES or WMO_PRES is not a number";
      return false;
    }
    // The USA status comes first, then NATURE, then 'M'. Zero from either lookup means that it
    // gave no code, so a point always has one.
    p.code = StatusCodeByte(Trim(field(kUsaStatus)));
    if (!p.code) p.code = NatureCodeByte(Trim(field(kNature)));
    if (!p.code) p.code = 'M';
    if (!CheckPointRange(p, what)) return false;
    m_writer->AddPoint(p);
    return true;
  }

  bool StartStorm(std::string_view sid, long lineNumber, std::string* what) {
    // The old storm must be finished while m_currentDuplicate still refers to it; the id and the
    // flag are replaced below. An empty id means that no storm is open.
    if (!m_currentSid.empty() && !m_writer->FinishStorm(m_currentDuplicate, what)) return false;
    m_currentSid.assign(sid.data(), sid.size());
    auto [seen, inserted] = m_seen.try_emplace(m_currentSid, Seen{m_fileIndex, lineNumber});
    if (!inserted && seen->second.file == m_fileIndex) {
      *what = "rows of storm " + m_currentSid + " are not together (it began on line " +
              std::to_string(seen->second.line) + ")";
      return false;
    }
    m_currentDuplicate = !inserted;
    m_writer->BeginStorm();
    return true;
  }

  // Where a storm id was first met: the running number of the input, and the line that the error
  // message quotes.
  struct Seen {
    int file;
    long line;
  };

  TrackWriter* m_writer;
  FieldSplitter m_splitter;
  size_t m_index[kColumnCount] = {};
  size_t m_wanted = 0;
  size_t m_headerFields = 0;
  std::string m_currentSid;
  bool m_currentDuplicate = false;
  int m_fileIndex = 0;
  // Every storm id met, a few bytes each, to take storms repeated across
  // files once and to refuse a file whose storms are not contiguous.
  std::unordered_map<std::string, Seen> m_seen;
};

int RunIbtracs(int argc, char** argv) {
  return RunTrackConversion<IbtracsConverter>(kCommand, kUsage, argc, argv);
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(ibtracs, "ibtracs", 10,
                           "IBTrACS v04 storm tracks (CSV) -> cyclone-* track files", kUsage,
                           RunIbtracs)

}  // namespace zonalis::convert
