// zonalis-convert oni and psl-table: monthly El Nino index tables into
// "elnino_years.txt", the year-per-line text table the plug-in reads.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert_command.h"

namespace zonalis::convert {
namespace {

// Two commands read differently laid out El Nino index tables and write the same yearly text
// table. RunOni takes one row per season with columns found by name, RunPslTable one row per year
// with the missing value given after the rows. Both begin with PrepareTableRun, collect twelve
// doubles per year in a Table with NaN for a missing month, and end with WriteTable and
// PrintSummary. Lines are split by Tokens into views of the current line, so fields must be used
// up before the next line is read.
const char kOniUsage[] =
    "usage: zonalis-convert oni FILE --out DIR\n"
    "\n"
    "Converts the Oceanic Nino Index (ONI) table of NOAA's\n"
    "Climate Prediction Center (CPC): the text file with the columns\n"
    "SEAS YR TOTAL ANOM (plain or gzip-compressed), twelve overlapping\n"
    "three-month seasons DJF ... NDJ per year.\n"
    "\n"
    "Writes DIR/elnino_years.txt, one line per year, each month taking the\n"
    "anomaly of the season centred on it (DJF -> January ... NDJ ->\n"
    "December). The sentinel -99.9 and months not yet in the table are\n"
    "written as missing (\"NaN\", which the plug-in reads as no value).\n"
    "\n"
    "Exit status: 0 done, 1 the input is not such a table (DIR unchanged),\n"
    "2 bad arguments, an unreadable input or an unusable DIR.\n";

const char kPslUsage[] =
    "usage: zonalis-convert psl-table FILE --out DIR\n"
    "\n"
    "Converts a monthly index in the standard time-series table of NOAA's\n"
    "Physical Sciences Laboratory (PSL), for instance the Nino 3.4 anomaly\n"
    "or the ONI from its list of climate indices (plain or gzip-compressed):\n"
    "a first line \"YEAR1 YEAREND\", one line per year with the year and\n"
    "twelve monthly values, the missing value alone on a line, then free\n"
    "text.\n"
    "\n"
    "Writes DIR/elnino_years.txt, one line per year; the table's missing\n"
    "value is written as missing (\"NaN\", which the plug-in reads as no\n"
    "value).\n"
    "\n"
    "Exit status: 0 done, 1 the input is not such a table (DIR unchanged),\n"
    "2 bad arguments, an unreadable input or an unusable DIR.\n";

// Both commands write this name, so running one replaces the table the other left in the same DIR.
constexpr const char* kTableFile = "elnino_years.txt";
// The plug-in reads the table in pieces of this many characters less one
// (each piece parsed as a line), so every line must fit.
constexpr size_t kLoaderLineLimit = 127;
// ParseYear refuses numbers outside these bounds, which also stops an index value or a stray count
// from passing as a year.
constexpr int kFirstYear = 1800;
constexpr int kLastYear = 2200;
// The token the plug-in's reader takes as no value: it does not begin with
// a digit.
constexpr const char* kMissingToken = "NaN";
// Compared with a small tolerance in RunOni and turned into NaN there, so it does not reach the
// output as a number.
constexpr double kOniSentinel = -99.9;

// The position is the month the season is centred on, counted from 0: DJF is 0 for January, SON is
// 9 for October.
const char* const kSeasons[12] = {"DJF", "JFM", "FMA", "MAM", "AMJ", "MJJ",
                                  "JJA", "JAS", "ASO", "SON", "OND", "NDJ"};

using Months = std::array<double, 12>;
using Table = std::map<int, Months>;

// NaN marks a missing month throughout the table. It compares unequal to everything, itself
// included, so test for it with std::isnan.
double Missing() { return std::numeric_limits<double>::quiet_NaN(); }

// Splits at runs of blanks and tabs. The views point into the caller's text and go stale once that
// string is changed, for instance by the next LineReader::Next.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line bring the loop here with nothing collected; the test keeps an
    // empty token out, so a blank line gives an empty list.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// A finite decimal number, read the same in every locale.
bool ParseNumber(std::string_view text, double* value) {
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // std::from_chars would also read words such as "nan" and "inf". The first character rules those
  // out, and the isfinite test below catches "-inf".
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
    return false;
  // The parse must reach the end of the text: "1.2x" stops at the x and is refused.
  auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         std::isfinite(*value);
}

// Takes plain whole numbers only: "1950.0" stops at the point and is refused, as is a year outside
// the bounds.
bool ParseYear(std::string_view text, int* year) {
  int value;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < kFirstYear ||
      value > kLastYear)
    return false;
  *year = value;
  // *year is written on success only, so a caller must not read it after false.
  return true;
}

// The shortest text that reads back as value, made shorter only if a line
// would not fit the plug-in's reader.
std::string FormatLine(int year, const Months& months) {
  // Precision 0 stands for the shortest exact form, the others for that many significant digits.
  // The whole line is built again at each step, so all twelve months of a year share one
  // precision.
  for (int precision : {0, 6, 5, 4, 3}) {
    std::string line = std::to_string(year);
    for (double value : months) {
      line += ' ';
      // Handled apart because std::to_chars has its own spelling for NaN, and the reader needs
      // this token.
      if (std::isnan(value)) {
        line += kMissingToken;
        continue;
      }
      // The shortest form of a double takes at most 24 characters, so the buffer always has room.
      char number[32];
      auto result = precision == 0 ? std::to_chars(number, number + sizeof number, value)
                                   : std::to_chars(number, number + sizeof number, value,
                                                   std::chars_format::general, precision);
      line.append(number, result.ptr);
    }
    // Twelve values of 9 characters make 4 + 12 x 10 = 124 and fit; twelve of 10 characters make
    // 136 and send the loop on to fewer digits.
    if (line.size() <= kLoaderLineLimit) return line;
  }
  // Even three digits were too long. A real line starts with its year, so an empty string can only
  // mean failure, and WriteTable takes it as such.
  return std::string();
}

// Kept apart from the NaN count so that PrintSummary can tell months the source marked as missing
// from months it did not list.
struct TableCounts {
  long sentinels = 0;  // values the source marked missing
};

// Writes the table; false with *error when a line cannot fit or the file
// cannot be written.
bool WriteTable(const std::string& outDir, const std::string& header, const Table& table,
                std::string* error) {
  // Nothing is final until Commit, so the early returns below leave without putting a partly
  // written table in place.
  OutputFile file(outDir, kTableFile);
  if (!file.Open(error)) return false;
  std::fprintf(file.stream(), "%s\n", header.c_str());
  // The map is ordered by year, so the lines come out ascending whatever the order of the input
  // rows.
  for (const auto& [year, months] : table) {
    std::string line = FormatLine(year, months);
    if (line.empty()) {
      *error = "the values of " + std::to_string(year) + " are too long for one table line";
      return false;
    }
    std::fprintf(file.stream(), "%s\n", line.c_str());
  }
  return file.Commit(error);
}

// The table must not be empty, since its first and last years are read. RunOni refuses an empty
// table, and RunPslTable has at least one row because lastYear is not below firstYear.
void PrintSummary(const Table& table, const TableCounts& counts, const char* missingWhat) {
  long values = 0, missing = 0;
  for (const auto& entry : table)
    for (double value : entry.second) (std::isnan(value) ? missing : values)++;
  std::printf("%s: %zu years (%d to %d), %ld monthly values written; missing: %ld %s", kTableFile,
              table.size(), table.begin()->first, table.rbegin()->first, values, counts.sentinels,
              missingWhat);
  // NaN months that no sentinel explains are those without a row. An ONI table that ends with the
  // season centred on May leaves 7 of them. A PSL table has none, as each of its rows must hold
  // twelve numbers.
  const long notInTable = missing - counts.sentinels;
  if (notInTable > 0) std::printf(", %ld months not in the table", notInTable);
  std::printf("\n");
}

// The common start of both commands: arguments, the one input, DIR.
int PrepareTableRun(const char* command, const char* usage, int argc, char** argv,
                    CommonArgs* args) {
  // Returns -1 when the command should go on and an exit status of 0 or more when it is finished,
  // whether by --help or by an error. Callers therefore test for status >= 0, not for non-zero.
  std::string error;
  if (!ParseArgs(argc, argv, {}, args, &error))
    return Fail(command, kExitUsage, error + " (see --help)");
  if (args->help) {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  if (args->inputs.size() != 1)
    return Fail(command, kExitUsage, "takes exactly one input file (see --help)");
  // The input is checked before the output directory is prepared, so an unreadable file ends the
  // run before DIR is touched.
  if (!CheckInputReadable(args->inputs[0], &error)) return Fail(command, kExitUsage, error);
  if (!PrepareOutputDirectory(args->outDir, &error)) return Fail(command, kExitUsage, error);
  return -1;
}

// Reads the header for its column positions, then files each row under its year and its season's
// centre month. Rows may come in any order, since the table is keyed by year.
int RunOni(int argc, char** argv) {
  constexpr const char* kCommand = "oni";
  CommonArgs args;
  if (int status = PrepareTableRun(kCommand, kOniUsage, argc, argv, &args); status >= 0)
    return status;
  const std::string& path = args.inputs[0];
  std::string error;
  LineReader reader;
  if (!reader.Open(path, &error)) return Fail(kCommand, kExitUsage, error);
  // Puts path and line number in front of the message. The reader is captured by reference, so the
  // number is the one at the time of the call; before the first line it is raised to 1.
  auto fail = [&](const std::string& what) {
    return Fail(kCommand, kExitBadData,
                path + ":" + std::to_string(std::max(1L, reader.lineNumber())) + ": " + what);
  };

  std::string line;
  while (reader.Next(&line) && Tokens(line).empty()) {
  }
  // Next returns false both at the end and on a read error, so the error has to be ruled out
  // before the header is judged.
  if (reader.failed()) return fail("read error (damaged compressed file?)");
  // These views point into line, which the row loop overwrites. After that only header.size() and
  // the column numbers copied below may be used.
  const std::vector<std::string_view> header = Tokens(line);
  // -1 means not found. Going by name allows any column order, and TOTAL is not needed because it
  // is never read.
  int seasonColumn = -1, yearColumn = -1, anomalyColumn = -1;
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c] == "SEAS") seasonColumn = static_cast<int>(c);
    if (header[c] == "YR") yearColumn = static_cast<int>(c);
    if (header[c] == "ANOM") anomalyColumn = static_cast<int>(c);
  }
  if (seasonColumn < 0 || yearColumn < 0 || anomalyColumn < 0)
    return fail("not a CPC ONI table: the header must name the columns SEAS YR TOTAL ANOM");

  Table table;
  TableCounts counts;
  while (reader.Next(&line)) {
    const std::vector<std::string_view> fields = Tokens(line);
    if (fields.empty()) continue;
    // With as many fields as the header, the three column numbers are valid indexes into the row.
    if (fields.size() != header.size())
      return fail("row has " + std::to_string(fields.size()) + " fields, the header " +
                  std::to_string(header.size()));
    // A row "SON 1997 26.1 2.1" gives month 9, so 2.1 is stored as October 1997.
    int month = -1;
    for (int s = 0; s < 12; ++s)
      if (fields[seasonColumn] == kSeasons[s]) month = s;
    if (month < 0) return fail("season \"" + std::string(fields[seasonColumn]) + "\" unknown");
    int year;
    if (!ParseYear(fields[yearColumn], &year))
      return fail("year \"" + std::string(fields[yearColumn]) + "\" is not a year");
    double anomaly;
    if (!ParseNumber(fields[anomalyColumn], &anomaly))
      return fail("anomaly \"" + std::string(fields[anomalyColumn]) + "\" is not a number");
    auto [entry, added] = table.try_emplace(year);
    // A new year starts with zeros, which would pass for real anomalies. Filling it with NaN
    // leaves months without a row marked as missing.
    if (added) entry->second.fill(Missing());
    if (std::fabs(anomaly - kOniSentinel) < 1e-9) {
      ++counts.sentinels;
      anomaly = Missing();
    }
    // If a season is listed twice for one year, the later row wins.
    entry->second[month] = anomaly;
  }
  // Without this check a compressed file damaged half way would pass for a complete but shorter
  // table.
  if (reader.failed()) return fail("read error (damaged compressed file?)");
  if (table.empty()) return fail("the table has no rows");
  if (!WriteTable(args.outDir,
                  "year jan feb mar apr may jun jul aug sep oct nov dec (CPC ONI, season "
                  "centred on the month)",
                  table, &error))
    return Fail(kCommand, kExitBadData, error);
  PrintSummary(table, counts, "marked -99.9");
  return kExitOk;
}

// Reads strictly in file order: the year range, one row for each year in it, the missing value,
// and an optional title. The rows can be cleaned of missing values only after the third part.
int RunPslTable(int argc, char** argv) {
  constexpr const char* kCommand = "psl-table";
  CommonArgs args;
  if (int status = PrepareTableRun(kCommand, kPslUsage, argc, argv, &args); status >= 0)
    return status;
  const std::string& path = args.inputs[0];
  std::string error;
  LineReader reader;
  if (!reader.Open(path, &error)) return Fail(kCommand, kExitUsage, error);
  auto fail = [&](const std::string& what) {
    return Fail(kCommand, kExitBadData,
                path + ":" + std::to_string(std::max(1L, reader.lineNumber())) + ": " + what);
  };
  std::string line;
  // Moves line on to the next one that is not blank. False means either the end or a read error,
  // so callers that need a line ask reader.failed() to tell which.
  auto nextLine = [&]() {
    while (reader.Next(&line))
      if (!Tokens(line).empty()) return true;
    return false;
  };

  if (!nextLine()) {
    if (reader.failed()) return fail("read error (damaged compressed file?)");
    return fail("empty file, expected the first line \"YEAR1 YEAREND\"");
  }
  // Assigned again after each nextLine call, because the old views then point into overwritten
  // text.
  std::vector<std::string_view> fields = Tokens(line);
  int firstYear, lastYear;
  // "1950 2024" asks for 75 rows. A range that runs backwards is refused, so at least one row is
  // always read below.
  if (fields.size() != 2 || !ParseYear(fields[0], &firstYear) || !ParseYear(fields[1], &lastYear) ||
      lastYear < firstYear)
    return fail("not a PSL table: the first line must be \"YEAR1 YEAREND\"");

  // The missing value comes after the rows, so they are held until it is
  // known (a few hundred years at most).
  std::vector<std::pair<int, Months>> rows;
  // Each row must carry the very year that is due, so a gap, a repeated year or rows out of order
  // are all refused.
  for (int year = firstYear; year <= lastYear; ++year) {
    if (!nextLine()) {
      if (reader.failed()) return fail("read error (damaged compressed file?)");
      return fail("the file ends before the row of " + std::to_string(year));
    }
    fields = Tokens(line);
    if (fields.size() != 13)
      return fail("row has " + std::to_string(fields.size()) +
                  " fields, expected the year and 12 values");
    int rowYear;
    if (!ParseYear(fields[0], &rowYear) || rowYear != year)
      return fail("expected the row of " + std::to_string(year) + ", found \"" +
                  std::string(fields[0]) + "\"");
    Months months;
    for (int m = 0; m < 12; ++m)
      if (!ParseNumber(fields[m + 1], &months[m]))
        return fail("value \"" + std::string(fields[m + 1]) + "\" is not a number");
    rows.emplace_back(year, months);
  }
  if (!nextLine()) {
    if (reader.failed()) return fail("read error (damaged compressed file?)");
    return fail("the missing value is not given after the row of " + std::to_string(lastYear));
  }
  fields = Tokens(line);
  double missingValue;
  if (fields.size() != 1 || !ParseNumber(fields[0], &missingValue))
    return fail("expected the missing value alone on the line after the row of " +
                std::to_string(lastYear));

  Table table;
  TableCounts counts;
  // The tolerance grows with the size of the marker: -9999 allows about 0.00001, and markers of
  // size 1 or less allow 1e-9.
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(missingValue));
  for (auto& [year, months] : rows) {
    for (double& value : months) {
      if (std::fabs(value - missingValue) <= tolerance) {
        value = Missing();
        ++counts.sentinels;
      }
    }
    table[year] = months;
  }
  // The free text after the missing value names the index; keep its first
  // line in the header so the table says what it holds.
  std::string title;
  // The title is optional; without one the header line ends after the month names.
  if (nextLine()) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The cut keeps the header within the reader's line limit: 52 characters of column names, 3
    // for the blank and brackets, and 60 of title make 115.
    title = std::string(text.substr(0, 60));
  }
  std::string header = "year jan feb mar apr may jun jul aug sep oct nov dec";
  if (!title.empty()) header += " (" + title + ")";
  if (!WriteTable(args.outDir, header, table, &error)) return Fail(kCommand, kExitBadData, error);
  char what[64];
  std::snprintf(what, sizeof what, "marked %g", missingValue);
  PrintSummary(table, counts, what);
  return kExitOk;
}

}  // namespace

ZONALIS_CONVERT_SUBCOMMAND(oni, "oni", 30, "CPC Oceanic Nino Index table -> elnino_years.txt",
                           kOniUsage, RunOni)
ZONALIS_CONVERT_SUBCOMMAND(psl_table, "psl-table", 40,
                           "PSL monthly index table -> elnino_years.txt", kPslUsage, RunPslTable)

}  // namespace zonalis::convert
