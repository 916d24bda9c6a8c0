// What zonalis-query prints: the load report, dumps and values at
// positions, as JSON and as tables for people.
#ifndef ZONALIS_TOOLS_QUERY_REPORT_H
#define ZONALIS_TOOLS_QUERY_REPORT_H

#include <wx/datetime.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "query_options.h"

namespace zonalis {

using QueryJson = nlohmann::ordered_json;

// Per quantity under its configuration name: month indices present (wind,
// current) or "present" / "missing" / "truncated" / "corrupt" (grids), then
// "Cyclones" per basin and "ElNinoYears".
QueryJson LoadReportJson(const ZonalisDataStore& store);
// Per quantity (configuration name) the unit its values are in, and the
// unit of the two direction kinds.
QueryJson UnitsJson();
// True when the loading found not one of the data files.
bool NothingFound(const ZonalisDataStore& store);
// Basin name -> storms in file order, each {"points": [...]}.
QueryJson CycloneDumpJson(const ZonalisDataStore& store);
// Year (as text) -> its twelve values, null where missing.
QueryJson ElNinoDumpJson(const ZonalisDataStore& store);
// One object per position: "lat", "lon" and per data type its values.
QueryJson PointsJson(const ZonalisDataStore& store, const std::vector<QueryPosition>& positions,
                     const wxDateTime* date);

// The same facts as aligned text; values one per line with their units.
void PrintLoadTable(std::FILE* out, const ZonalisDataStore& store,
                    const std::vector<std::string>& log);
void PrintCycloneDump(std::FILE* out, const ZonalisDataStore& store);
void PrintElNinoDump(std::FILE* out, const ZonalisDataStore& store);
void PrintPointsTable(std::FILE* out, const ZonalisDataStore& store, int month,
                      const std::vector<QueryPosition>& positions, const wxDateTime* date);

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_QUERY_REPORT_H
