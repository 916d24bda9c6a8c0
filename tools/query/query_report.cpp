/*
 * Turns a loaded ZonalisDataStore into what the query tool prints, once as ordered JSON and once
 * as fixed-width text. Both forms share the helpers for load states, present months, times and
 * storm types, so they agree with each other. A missing value is NaN inside, null in JSON and N/A
 * in text. The store is only read, so the functions can be called in any order once loading is
 * done. With a null date the nearest wind cell comes from the store's selected month, which must
 * be set beforehand.
 */
#include "query_report.h"

#include <cmath>
#include <optional>

#include "query/lookup.h"
#include "query/units.h"

namespace zonalis {

namespace {

// Indexed by the basin number of the store's cyclone arrays and used as JSON keys, so the order
// must follow that numbering.
const char* const kBasinNames[CYCLONE_BASIN_COUNT] = {
    "EastPacific", "WestPacific", "SouthPacific", "Atlantic", "NorthIndian", "SouthIndian",
};

// In the order of the CycloneStateType values, with Other last; StateTypeName uses that last entry
// as its fallback.
const char* const kStateTypeNames[] = {
    "Tropical", "SubTropical", "ExtraTropical", "Wave", "Remanent", "Other",
};

// Slot 12 is the whole year. The El Nino table uses only the first twelve.
const char* const kMonthNames[MONTH_SLOTS] = {
    "January", "February",  "March",   "April",    "May",      "June",       "July",
    "August",  "September", "October", "November", "December", "whole year",
};

// Ties a kind to its JSON key. The order of the table below matters, because KindCount selects a
// leading part of it.
struct KindName {
  ValueKind kind;
  const char* name;
};

// The kinds each data type answers, in report order.
const KindName kAllKinds[] = {
    {ValueKind::Magnitude, "Magnitude"},
    {ValueKind::U, "U"},
    {ValueKind::V, "V"},
    {ValueKind::Direction, "Direction"},
    {ValueKind::ReverseDirection, "ReverseDirection"},
};

// What every look-up answers in, per data type: the first unit of its family.
const char* const kBaseUnits[DATA_TYPE_COUNT] = {
    "knots",   "knots",     "millibars", "degrees Celsius", "degrees Celsius",
    "percent", "mm/day",    "percent",   "metres",
};
const char kDirectionUnit[] = "degrees";

// The rows a sailor reads at a position: per data type the kinds it answers,
// each under a name that says what it means. A wind direction is read as
// where the wind comes from; a current's as where it sets.
struct ValueRow {
  // Index of the data type, passed to LookupValue and UnitOf.
  int type;
  ValueKind kind;
  // Printed in a column 26 characters wide; a longer label would push its value out of line.
  const char* label;
};
// Covers the same kinds per type as KindCount allows, but in reading order: for wind both
// directions come before U and V.
const ValueRow kValueRows[] = {
    {WIND_DATA, ValueKind::Magnitude, "Wind speed"},
    {WIND_DATA, ValueKind::ReverseDirection, "Wind from"},
    {WIND_DATA, ValueKind::Direction, "Wind towards"},
    {WIND_DATA, ValueKind::U, "Wind U (towards east)"},
    {WIND_DATA, ValueKind::V, "Wind V (towards north)"},
    {CURRENT_DATA, ValueKind::Magnitude, "Current speed"},
    {CURRENT_DATA, ValueKind::Direction, "Current towards"},
    {CURRENT_DATA, ValueKind::U, "Current U (towards east)"},
    {CURRENT_DATA, ValueKind::V, "Current V (towards north)"},
    {SEALEVELPRESSURE_DATA, ValueKind::Magnitude, "Sea level pressure"},
    {SEASURFACETEMPERATURE_DATA, ValueKind::Magnitude, "Sea surface temperature"},
    {AIRTEMPERATURE_DATA, ValueKind::Magnitude, "Air temperature"},
    {CLOUDCOVER_DATA, ValueKind::Magnitude, "Cloud cover"},
    {PRECIPITATION_DATA, ValueKind::Magnitude, "Precipitation"},
    {RELATIVEHUMIDITY_DATA, ValueKind::Magnitude, "Relative humidity"},
    {SEADEPTH_DATA, ValueKind::Magnitude, "Sea depth"},
};

// Directions are in degrees whatever the type. U and V are components of the speed and keep the
// unit of the type, so wind U is in knots.
const char* UnitOf(int type, ValueKind kind) {
  if (kind == ValueKind::Direction || kind == ValueKind::ReverseDirection) return kDirectionUnit;
  return kBaseUnits[type];
}

// How many leading entries of kAllKinds apply. Wind takes all five, current drops ReverseDirection
// as the last one, and the scalar fields have just Magnitude.
int KindCount(int type) {
  if (type == WIND_DATA) return 5;
  if (type == CURRENT_DATA) return 4;
  return 1;
}

const char* StateName(LoadState state) {
  // There is no default label, so a compiler can warn when a state is added. Missing and NotRead
  // leave the switch and read the same in the report.
  switch (state) {
    case LoadState::Loaded:
      return "present";
    case LoadState::Truncated:
      return "truncated";
    case LoadState::Corrupt:
      return "corrupt";
    case LoadState::Missing:
    case LoadState::NotRead:
      break;
  }
  return "missing";
}

// A template because wind and current keep different record types. A slot that tests false has no
// record. The months come out in ascending order, which MonthList needs to find its runs.
template <typename Records>
std::vector<int> MonthsPresent(const Records& records) {
  std::vector<int> months;
  for (int m = 0; m < MONTH_SLOTS; ++m)
    if (records[m]) months.push_back(m);
  return months;
}

size_t PointCount(const std::vector<Cyclone>& storms) {
  size_t points = 0;
  for (const Cyclone& storm : storms) points += storm.states.size();
  return points;
}

// Copies the text, since the buffer from utf8_str is a temporary that may go away at the end of
// the expression.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

std::string TimeText(const wxDateTime& time) {
  // A storm point without a valid time gives an empty text and is still listed.
  if (!time.IsValid()) return std::string();
  return Utf8(time.Format("%Y-%m-%dT%H:%M:%S", wxDateTime::Local));
}

const char* StateTypeName(CycloneStateType type) {
  int index = static_cast<int>(type);
  const int other = static_cast<int>(CycloneStateType::Other);
  // A value outside the enumeration becomes "Other" instead of reading past the array.
  return index >= 0 && index <= other ? kStateTypeNames[index] : kStateTypeNames[other];
}

// "0-11, 12" style list of month indices, "none" when empty.
std::string MonthList(const std::vector<int>& months) {
  if (months.empty()) return "none";
  std::string text;
  // Each pass writes one run of consecutive months and jumps behind it. Months 0, 1, 2, 5 and 12
  // give "0-2, 5, 12 (12 = whole year)".
  for (size_t i = 0; i < months.size();) {
    size_t j = i;
    // The whole year follows 11 in number but is no thirteenth month, so it never joins a run: a
    // full set reads "0-11, 12" and not "0-12".
    while (j + 1 < months.size() && months[j + 1] == months[j] + 1 && months[j + 1] != WHOLE_YEAR)
      ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(months[i]);
    if (j > i) text += "-" + std::to_string(months[j]);
    i = j + 1;
  }
  if (months.back() == WHOLE_YEAR) text += " (12 = whole year)";
  return text;
}

std::string Number(double value) {
  if (std::isnan(value)) return "N/A";
  char text[32];
  // Six significant digits without trailing zeros: 1013.25 stays as it is and 12.5000 becomes
  // 12.5. Very large or small values turn to exponent form, which still fits the buffer.
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The cell the wind atlas draws at a position (the nearest one, not
// interpolated), empty where the month has no record or the cell no data.
std::optional<WindCell> NearestWindCell(const ZonalisDataStore& store, const QueryPosition& p,
                                        const wxDateTime* date) {
  // A null date means the month selected in the store, a valid one its own month. An invalid date
  // gives -1 and so no cell, instead of falling back to the selected month.
  const int month = !date             ? store.m_selectedMonth
                    : date->IsValid() ? date->GetTm(wxDateTime::Local).mon
                                      : -1;
  if (month < 0 || month >= MONTH_SLOTS) return std::nullopt;
  // A borrowed pointer; the store goes on owning the record.
  const WindRecord* record = store.m_windRecords[month].get();
  if (!record) return std::nullopt;
  const std::optional<WindCell> cell = record->CellAt(p.lat, NormalizeDegrees(p.lon));
  // The gale share doubles as the mark of a cell without data, so this one test covers the calm
  // share too.
  if (cell && cell->galePercent != WIND_NO_DATA) return cell;
  return std::nullopt;
}

}  // namespace

QueryJson LoadReportJson(const ZonalisDataStore& store) {
  QueryJson load = QueryJson::object();
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    std::string name = Utf8(DataTypeConfigNames[type]);
    // Wind and current are loaded month by month and give an array, which is empty when nothing
    // was found. The other types give one state word, so a reader of the JSON has to expect both
    // forms.
    if (type == WIND_DATA)
      load[name] = MonthsPresent(store.m_windRecords);
    else if (type == CURRENT_DATA)
      load[name] = MonthsPresent(store.m_currentRecords);
    else
      load[name] = StateName(store.m_gridState[type]);
  }
  QueryJson cyclones = QueryJson::object();
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    // Keeps a basin that was not loaded, "missing", apart from a loaded one without storms, which
    // shows 0 storms and 0 points.
    if (!store.m_cyclonesLoaded[b]) {
      cyclones[kBasinNames[b]] = "missing";
      continue;
    }
    cyclones[kBasinNames[b]] = {{"storms", store.m_cyclones[b].size()},
                                {"points", PointCount(store.m_cyclones[b])}};
  }
  load["Cyclones"] = cyclones;
  if (store.m_elNinoLoaded)
    load["ElNinoYears"] = store.m_elNinoYears.size();
  else
    load["ElNinoYears"] = "missing";
  return load;
}

// Needs no store, as the units are fixed. The two direction kinds stand beside the data types
// because their unit is the same for every type.
QueryJson UnitsJson() {
  QueryJson units = QueryJson::object();
  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    units[Utf8(DataTypeConfigNames[type])] = kBaseUnits[type];
  units["Direction"] = kDirectionUnit;
  units["ReverseDirection"] = kDirectionUnit;
  return units;
}

bool NothingFound(const ZonalisDataStore& store) {
  for (int m = 0; m < MONTH_SLOTS; ++m)
    if (store.m_windRecords[m] || store.m_currentRecords[m]) return false;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    // Wind and current were judged by their records above, so their grid state is not consulted.
    if (type == WIND_DATA || type == CURRENT_DATA) continue;
    // A truncated or corrupt grid counts as found: there was a file, even if it could not be used
    // in full.
    if (store.m_gridState[type] != LoadState::Missing &&
        store.m_gridState[type] != LoadState::NotRead)
      return false;
  }
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
    if (store.m_cyclonesLoaded[b]) return false;
  return !store.m_elNinoLoaded;
}

QueryJson CycloneDumpJson(const ZonalisDataStore& store) {
  QueryJson dump = QueryJson::object();
  // Every basin gets its key, with an empty array when it holds no storms.
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    QueryJson storms = QueryJson::array();
    for (const Cyclone& storm : store.m_cyclones[b]) {
      QueryJson points = QueryJson::array();
      for (const CycloneState& s : storm.states)
        points.push_back({{"time", TimeText(s.time)},
                          {"type", StateTypeName(s.type)},
                          {"lat", s.lat},
                          {"lon", s.lon},
                          {"wind", s.windSpeed},
                          {"pressure", s.pressure}});
      // The doubled braces make an object with the single key "points"; the JSON library reads a
      // list of pairs that start with a string as an object.
      storms.push_back({{"points", std::move(points)}});
    }
    dump[kBasinNames[b]] = std::move(storms);
  }
  return dump;
}

QueryJson ElNinoDumpJson(const ZonalisDataStore& store) {
  QueryJson dump = QueryJson::object();
  for (const auto& [year, values] : store.m_elNinoYears) {
    QueryJson months = QueryJson::array();
    // JSON has no NaN, so a missing month becomes null. It keeps its place, and the position in
    // the array remains the month.
    for (double v : values) months.push_back(std::isnan(v) ? QueryJson(nullptr) : QueryJson(v));
    dump[std::to_string(year)] = std::move(months);
  }
  return dump;
}

QueryJson PointsJson(const ZonalisDataStore& store, const std::vector<QueryPosition>& positions,
                     const wxDateTime* date) {
  // Stays an empty array when no position was given.
  QueryJson points = QueryJson::array();
  for (const QueryPosition& p : positions) {
    QueryJson point = {{"lat", p.lat}, {"lon", p.lon}};
    for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
      QueryJson values = QueryJson::object();
      for (int k = 0; k < KindCount(type); ++k) {
        // LookupValue reports a missing value as NaN, which is written as null so that each key is
        // present at every position.
        double v = store.LookupValue(kAllKinds[k].kind, type, p.lat, p.lon, date);
        values[kAllKinds[k].name] = std::isnan(v) ? QueryJson(nullptr) : QueryJson(v);
      }
      // Gale and calm shares are no ValueKind and do not come from LookupValue; they are read from
      // the nearest cell and are null together when there is none.
      if (type == WIND_DATA) {
        const std::optional<WindCell> cell = NearestWindCell(store, p, date);
        values["Gale"] = cell ? QueryJson(cell->galePercent) : QueryJson(nullptr);
        values["Calm"] = cell ? QueryJson(cell->calmPercent) : QueryJson(nullptr);
      }
      point[Utf8(DataTypeConfigNames[type])] = std::move(values);
    }
    points.push_back(std::move(point));
  }
  return points;
}

void PrintLoadTable(std::FILE* out, const ZonalisDataStore& store,
                    const std::vector<std::string>& log) {
  std::fprintf(out, "%-24s %s\n", "Quantity", "Loaded");
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    std::string name = Utf8(DataTypeConfigNames[type]);
    // Built as text first so that month lists and state words share one output format. Without any
    // record the wind line reads "months none".
    std::string state;
    if (type == WIND_DATA)
      state = "months " + MonthList(MonthsPresent(store.m_windRecords));
    else if (type == CURRENT_DATA)
      state = "months " + MonthList(MonthsPresent(store.m_currentRecords));
    else
      state = StateName(store.m_gridState[type]);
    std::fprintf(out, "%-24s %s\n", name.c_str(), state.c_str());
  }
  std::fprintf(out, "\n%-24s %8s %8s\n", "Cyclones", "storms", "points");
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    if (store.m_cyclonesLoaded[b])
      std::fprintf(out, "%-24s %8zu %8zu\n", kBasinNames[b], store.m_cyclones[b].size(),
                   PointCount(store.m_cyclones[b]));
    else
      std::fprintf(out, "%-24s %8s\n", kBasinNames[b], "missing");
  }
  if (store.m_elNinoLoaded)
    std::fprintf(out, "\n%-24s %zu years\n", "ElNinoYears", store.m_elNinoYears.size());
  else
    std::fprintf(out, "\n%-24s %s\n", "ElNinoYears", "missing");
  std::fprintf(out, "\nLog (%zu lines)\n", log.size());
  // The log text is passed as an argument and not as the format, so a percent sign in a message is
  // printed as it is.
  for (const std::string& line : log) std::fprintf(out, "  %s\n", line.c_str());
}

void PrintCycloneDump(std::FILE* out, const ZonalisDataStore& store) {
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
    std::fprintf(out, "\n%s\n", kBasinNames[b]);
    // Storms are numbered from 1 and the count starts again in each basin.
    size_t n = 0;
    for (const Cyclone& storm : store.m_cyclones[b]) {
      std::fprintf(out, "  storm %zu (%zu points)\n", ++n, storm.states.size());
      // The first two columns are just wide enough for a full time such as 2005-08-28T12:00:00 (19
      // characters) and for "ExtraTropical" (13).
      for (const CycloneState& s : storm.states)
        std::fprintf(out, "    %-19s %-13s %7.1f %7.1f %5.0f %6.0f\n", TimeText(s.time).c_str(),
                     StateTypeName(s.type), s.lat, s.lon, s.windSpeed, s.pressure);
    }
  }
}

void PrintElNinoDump(std::FILE* out, const ZonalisDataStore& store) {
  std::fprintf(out, "\n%-6s", "Year");
  // The precision cuts each name to three letters and the width pads it to six, giving "   Jan",
  // in line with the six-character values below. The loop ends before the whole-year name.
  for (int m = 0; m < 12; ++m) std::fprintf(out, " %6.3s", kMonthNames[m]);
  std::fprintf(out, "\n");
  for (const auto& [year, values] : store.m_elNinoYears) {
    std::fprintf(out, "%-6d", year);
    for (double v : values) std::fprintf(out, " %6s", Number(v).c_str());
    std::fprintf(out, "\n");
  }
}

// The month serves the heading only. The values follow the date or the store's selected month, so
// the caller has to pass a month that agrees with them.
void PrintPointsTable(std::FILE* out, const ZonalisDataStore& store, int month,
                      const std::vector<QueryPosition>& positions, const wxDateTime* date) {
  std::fprintf(out, "\nMonth %d (%s)\n", month,
               month >= 0 && month < MONTH_SLOTS ? kMonthNames[month] : "?");
  for (const QueryPosition& p : positions) {
    std::fprintf(out, "\nPosition %s, %s\n", Number(p.lat).c_str(), Number(p.lon).c_str());
    for (const ValueRow& row : kValueRows) {
      const double v = store.LookupValue(row.kind, row.type, p.lat, p.lon, date);
      // Without a value both the unit and the space before it are left out, so the line ends in
      // N/A.
      std::fprintf(out, "  %-26s %12s%s%s\n", row.label, Number(v).c_str(),
                   std::isnan(v) ? "" : " ", std::isnan(v) ? "" : UnitOf(row.type, row.kind));
    }
    // The rose the wind atlas draws there: its gales and calms.
    const std::optional<WindCell> cell = NearestWindCell(store, p, date);
    // A missing cell becomes NaN, so the two shares pass through Number and print N/A like the
    // rows above.
    const struct {
      const char* label;
      double value;
    } shares[] = {
        {"Wind gales (nearest cell)", cell ? double(cell->galePercent) : std::nan("")},
        {"Wind calms (nearest cell)", cell ? double(cell->calmPercent) : std::nan("")},
    };
    for (const auto& share : shares) {
      std::fprintf(out, "  %-26s %12s%s\n", share.label, Number(share.value).c_str(),
                   std::isnan(share.value) ? "" : " percent");
    }
  }
}

}  // namespace zonalis
