// The passage statistics as JSON or as tables for a terminal.
#ifndef ZONALIS_TOOLS_PASSAGE_PASSAGE_REPORT_H
#define ZONALIS_TOOLS_PASSAGE_PASSAGE_REPORT_H

#include <nlohmann/json.hpp>
#include <string>

#include "passage_analysis.h"
#include "route.h"

namespace zonalis::passage {

// {"route", "months", "legs_by_month", "best_months", "units"}; missing
// values are null.
nlohmann::json PassageJson(const Route& route, const PassageResult& result);

std::string PassageTable(const Route& route, const PassageResult& result,
                         const std::string& dataDirectory, double radiusNm);

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_PASSAGE_REPORT_H
