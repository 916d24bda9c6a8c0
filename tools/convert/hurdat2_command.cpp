// zonalis-convert hurdat2: the National Hurricane Center's best-track files
// (Atlantic, and north-east and central Pacific) into the track files.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "convert_command.h"
#include "track_writer.h"

namespace zonalis::convert {
namespace {

// Reads best-track text in which every storm header announces how many data lines follow, and
// hands the points to a TrackWriter. Convert drives the loop: each non-blank line is split into
// views, and the number of entries still owed decides whether it must be data or a header. The
// writer gets BeginStorm, AddPoint for every entry, then FinishStorm, which the next header or the
// end of the file triggers. The first malformed line ends the conversion with an error naming file
// and line. Storm ids stay in the converter, so a repeated storm is still parsed and checked but
// finished as a duplicate.
constexpr const char* kCommand = "hurdat2";

const char kUsage[] =
    "usage: zonalis-convert hurdat2 FILE... --out DIR\n"
    "\n"
    "Converts HURDAT2, the best-track database of NOAA's\n"
    "National Hurricane Center (NHC): the Atlantic file and the north-east\n"
    "and north-central Pacific file (text files, plain or gzip-compressed;\n"
    "give one or both).\n"
    "\n"
    "Writes into DIR:\n"
    "  cyclone-atl   storms with ids AL...\n"
    "  cyclone-epa   storms with ids EP... and CP...\n"
    "A file with no storm of a basin leaves that basin's file untouched.\n"
    "\n"
    "Kept: records at 00, 06, 12 and 18 UTC of storms starting in 1972 or\n"
    "later (landfall and other intermediate records are left out and\n"
    "counted). A missing wind or pressure (-99, -999) is written as 0; the\n"
    "status code gives the point type. One line per file tells what was\n"
    "written and what was left out.\n"
    "\n"
    "Exit status: 0 done, 1 an input is not such a file (DIR unchanged),\n"
    "2 bad arguments, an unreadable input or an unusable DIR.\n";

struct BasinPrefix {
  const char* prefix;
  int basin;
};
// EP and CP map to the same basin value, so both go to one track file; the point's basinCode still
// tells them apart.
const BasinPrefix kBasinPrefixes[] = {{"AL", static_cast<int>(CycloneBasin::Atlantic)},
                                      {"EP", static_cast<int>(CycloneBasin::EastPacific)},
                                      {"CP", static_cast<int>(CycloneBasin::EastPacific)}};

// The fields of a line, split at commas and trimmed; a trailing comma (every
// HURDAT2 line ends with one) gives no extra field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  // The views point into the caller's line and go stale once the next read overwrites it.
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    fields.push_back(Trim(line.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The size test keeps one field even for an empty line, because Convert reads fields[0]
  // unchecked. "a, b," gives a, b and an empty rest, of which only the rest is dropped; empty
  // fields in the middle keep their place.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

bool AllDigits(std::string_view text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "AL092011": basin, number, year.
bool IsStormId(std::string_view text) {
  // The length is tested first, so the indexing and substr stay in range. A date such as 20110821
  // also has eight characters, but fails on its first one, which is how data lines and headers are
  // told apart.
  return text.size() == 8 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z' &&
         AllDigits(text.substr(2), 6);
}

// "28.0N", "94.8W": tenths of a degree, north and east positive.
bool ParseHemisphere(std::string_view text, char positive, char negative, int* tenths) {
  if (text.size() < 2) return false;
  char hemisphere = text.back();
  if (hemisphere != positive && hemisphere != negative) return false;
  long value;
  // The letter carries the sign, so a number with its own minus is refused: "94.8W" is read as 948
  // and stored as -948, while "-94.8W" fails. The upper bound keeps the cast to int exact.
  if (!ParseScaledDecimal(text.substr(0, text.size() - 1), 1, &value) || value < 0 ||
      value > 100000)
    return false;
  *tenths = static_cast<int>(hemisphere == positive ? value : -value);
  return true;
}

// Wind or pressure: -99 and -999 mark a missing value, written as 0.
bool ParseMeasure(std::string_view text, int* value) {
  long parsed;
  if (!ParseInteger(text, -100000, 100000, &parsed)) return false;
  *value = parsed == -99 || parsed == -999 ? 0 : static_cast<int>(parsed);
  return true;
}

// Holds what must last from one input to the next, the writer and the ids already met; everything
// about the current storm is local to Convert. The writer is not owned and has to outlive the
// converter.
class Hurdat2Converter {
 public:
  explicit Hurdat2Converter(TrackWriter* writer) : m_writer(writer) {}

  bool Convert(const std::string& path, std::string* error) {
    LineReader reader;
    if (!reader.Open(path, error)) return false;
    Progress progress(kCommand, path);
    auto fail = [&](const std::string& what) {
      *error = path + ":" + std::to_string(std::max(1L, reader.lineNumber())) + ": " + what;
      return false;
    };
    std::string line;
    std::string stormId;
    long headerLine = 0;
    // With both at zero no entry is owed, so the first non-blank line has to be a header.
    long expected = 0, found = 0;
    bool duplicate = false;
    bool anyStorm = false;
    int basin = kNoTrackFile;
    std::array<char, 3> basinCode{};
    long lines = 0;
    auto incomplete = [&]() {
      return "storm " + stormId + " (line " + std::to_string(headerLine) + ") declares " +
             std::to_string(expected) + " entries but has " + std::to_string(found);
    };
    while (reader.Next(&line)) {
      // The mask lets progress through once every 4096 lines.
      if ((++lines & 0xFFF) == 0) progress.Update(reader.bytesRead(), reader.fileSize());
      if (Trim(line).empty()) continue;
      const std::vector<std::string_view> fields = SplitFields(line);
      const bool isHeader = IsStormId(fields[0]);
      // While entries are owed, a header means the storm was cut short. With 3 declared and 2
      // found, one more data line is taken, and the line after it must be a header.
      if (found < expected) {
        if (isHeader) return fail(incomplete());
        TrackPoint p;
        p.basin = basin;
        p.basinCode = basinCode;
        std::string what;
        if (!ParseEntry(fields, &p, &what)) return fail(what);
        m_writer->AddPoint(p);
        ++found;
        continue;
      }
      if (!isHeader) {
        if (!anyStorm) return fail("not a HURDAT2 file: the first line is no storm header");
        return fail("storm " + stormId + " (line " + std::to_string(headerLine) + ") declares " +
                    std::to_string(expected) + " entries but more data lines follow");
      }
      std::string what;
      // The previous storm is closed before the state below is overwritten, since duplicate still
      // describes that storm here.
      if (anyStorm && !m_writer->FinishStorm(duplicate, &what)) return fail(what);
      long count;
      // A count of 0 is accepted: the next non-blank line must then be another header.
      if (fields.size() < 3 || !ParseInteger(fields[2], 0, 1000000, &count))
        return fail("storm header \"" + line + "\" has no entry count");
      // Copied, because the field is a view into line, while the id is needed for later lines and
      // messages.
      stormId.assign(fields[0].data(), fields[0].size());
      basin = kNoTrackFile;
      for (const BasinPrefix& entry : kBasinPrefixes)
        if (stormId.compare(0, 2, entry.prefix) == 0) basin = entry.basin;
      if (basin == kNoTrackFile) return fail("storm id " + stormId + " names no known basin");
      basinCode = {stormId[0], stormId[1], '\0'};
      headerLine = reader.lineNumber();
      expected = count;
      found = 0;
      anyStorm = true;
      // insert reports false in second when the id was already there, which makes this occurrence
      // the duplicate and leaves the first one to count.
      duplicate = !m_seen.insert(stormId).second;
      m_writer->BeginStorm();
    }
    if (reader.failed()) return fail("read error (damaged compressed file?)");
    if (!anyStorm) return fail("not a HURDAT2 file: no storm header");
    // Checked before the final FinishStorm, so a storm missing its last entries is reported
    // instead of being finished as if complete.
    if (found < expected) return fail("the file ends early: " + incomplete());
    std::string what;
    if (!m_writer->FinishStorm(duplicate, &what)) return fail(what);
    return true;
  }

 private:
  // date, time, record identifier, status, latitude, longitude, wind,
  // pressure, then wind radii that the track files do not hold.
  static bool ParseEntry(const std::vector<std::string_view>& fields, TrackPoint* p,
                         std::string* what) {
    // Fields up to index 7 are read below without further checks. Index 2, the record identifier,
    // is not used.
    if (fields.size() < 8) {
      *what = "data line has " + std::to_string(fields.size()) + " fields, at least 8 needed";
      return false;
    }
    const std::string_view date = fields[0], time = fields[1];
    // The fixed lengths keep every substr below in range, and digits alone let number skip error
    // handling: "20110821" and "1800" become 2011, 8, 21, 18 and 0. IsValidTime then judges the
    // combination.
    bool dateOk = AllDigits(date, 8) && AllDigits(time, 4);
    if (dateOk) {
      auto number = [](std::string_view t) {
        int v = 0;
        for (char c : t) v = v * 10 + (c - '0');
        return v;
      };
      p->year = number(date.substr(0, 4));
      p->month = number(date.substr(4, 2));
      p->day = number(date.substr(6, 2));
      p->hour = number(time.substr(0, 2));
      p->minute = number(time.substr(2, 2));
      dateOk = IsValidTime(*p);
    }
    if (!dateOk) {
      *what = "date \"" + std::string(date) + ", " + std::string(time) + "\" is not a date";
      return false;
    }
    if (!ParseHemisphere(fields[4], 'N', 'S', &p->latTenths)) {
      *what = "latitude \"" + std::string(fields[4]) + "\" is not a number with N or S";
      return false;
    }
    if (!ParseHemisphere(fields[5], 'E', 'W', &p->lonTenths)) {
      *what = "longitude \"" + std::string(fields[5]) + "\" is not a number with E or W";
      return false;
    }
    if (!ParseMeasure(fields[6], &p->wind)) {
      *what = "wind \"" + std::string(fields[6]) + "\" is not a whole number";
      return false;
    }
    if (!ParseMeasure(fields[7], &p->pressure)) {
      *what = "pressure \"" + std::string(fields[7]) + "\" is not a whole number";
      return false;
    }
    // A status that StatusCodeByte does not know gives zero, and the point is kept with the code
    // 'M' instead of failing the file.
    p->code = StatusCodeByte(fields[3]);
    if (!p->code) p->code = 'M';
    return CheckPointRange(*p, what);
  }

  TrackWriter* m_writer;
  std::unordered_set<std::string> m_seen;  // storm ids, to take each once
};

int RunHurdat2(int argc, char** argv) {
  return RunTrackConversion<Hurdat2Converter>(kCommand, kUsage, argc, argv);
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(hurdat2, "hurdat2", 20,
                           "NHC HURDAT2 best tracks -> cyclone-atl, cyclone-epa", kUsage,
                           RunHurdat2)

}  // namespace zonalis::convert
