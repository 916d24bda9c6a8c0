// zonalis-passage: month-by-month wind, current, temperature and storm
// statistics along a route, and the best months to make the passage.
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string>

#include "data/data_store.h"
#include "passage_analysis.h"
#include "passage_options.h"
#include "passage_report.h"
#include "route.h"
#include "storm_proximity.h"
#include "tool_version.h"
#include "windgram.h"

namespace zonalis {

namespace {

using namespace zonalis::passage;

// The loaders' log lines are kept for the end: a missing file is expected
// here and only matters when it leaves a quantity empty.
class QuietLog : public wxLog {
 protected:
  // Overriding this hook drops each record before it is formatted or shown.
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// Gives the waypoints to a tenth of a degree and the length in whole miles, as in "50.0,-5.0 -
// 40.0,-70.0 (2650 nm)" for a distanceNm of 2650.
std::string RouteTitle(const Route& route) {
  std::string text;
  for (size_t i = 0; i < route.waypoints.size(); ++i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%.1f,%.1f", i ? " - " : "", route.waypoints[i].lat,
                  route.waypoints[i].lon);
    text += buffer;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " (%.0f nm)", route.distanceNm);
  return text + buffer;
}

}  // namespace

}  // namespace zonalis

// The version, bad arguments and --help are dealt with before wxWidgets starts, so they work even
// where it cannot. The status is 2 for bad arguments or unusable data, and 1 when wxWidgets fails
// to start or the picture cannot be written.
int main(int argc, char** argv) {
  using namespace zonalis;
  if (zonalis::AnswerVersion(argc, argv, "zonalis-passage")) return 0;
  PassageOptions options;
  std::string error;
  if (!ParsePassageOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zonalis-passage: %s\n\n%s", error.c_str(), kPassageUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kPassageUsage, stdout);
    return 0;
  }
  wxInitializer initializer;
  if (!initializer.IsOk()) {
    std::fprintf(stderr, "zonalis-passage: cannot initialise wxWidgets\n");
    return 1;
  }
  wxString directory = wxString::FromUTF8(options.dataDirectory.c_str());
  if (!wxDirExists(directory)) {
    std::fprintf(stderr, "zonalis-passage: data directory %s: %s\n",
                 wxFileExists(directory) ? "is not a directory" : "does not exist",
                 options.dataDirectory.c_str());
    return 2;
  }
  if (!directory.EndsWith("/")) directory += "/";

  auto store = std::make_unique<ZonalisDataStore>();
  {
    // SetActiveTarget returns the target it replaces and leaves deleting it to the caller. The
    // second call therefore puts the old target back and hands over the QuietLog, which is deleted
    // there.
    wxLog* previous = wxLog::SetActiveTarget(new QuietLog);
    store->LoadAll(directory);
    delete wxLog::SetActiveTarget(previous);
  }
  bool anyWind = false;
  // One month of wind is enough to go on; months without it are reported through result.missing.
  for (const auto& record : store->m_windRecords) anyWind = anyWind || record;
  if (!anyWind) {
    std::fprintf(stderr, "zonalis-passage: no wind data in %s (files wind01 .. wind12)\n",
                 options.dataDirectory.c_str());
    return 2;
  }

  const Route route = BuildRoute(options.waypoints, options.stepNm);
  // Built even when no cyclones were loaded, since AnalysePassage checks PointCount itself.
  const StormIndex storms(store->m_cyclones, store->m_elNinoYears);
  PassageSettings settings;
  settings.radiusNm = options.radiusNm;
  settings.beatDegrees = options.beatDegrees;
  settings.runDegrees = options.runDegrees;
  // A negative month means that none was chosen. The loop then includes 12, the whole year, which
  // gets a row but is never ranked.
  if (options.month >= 0) {
    settings.months = {options.month};
  } else {
    for (int m = 0; m <= 12; ++m) settings.months.push_back(m);
  }
  const PassageResult result = AnalysePassage(*store, &storms, route, settings);
  // Notes go to standard error so that the JSON or tables on standard output stay clean to pipe.
  for (const std::string& line : result.missing)
    std::fprintf(stderr, "zonalis-passage: %s; those keys are null\n", line.c_str());

  if (options.json) {
    std::printf("%s\n", PassageJson(route, result).dump(2).c_str());
  } else {
    std::fputs(PassageTable(route, result, options.dataDirectory, options.radiusNm).c_str(),
               stdout);
  }
  // The picture comes after the report, so a failed write still leaves the figures printed.
  if (!options.png.empty()) {
    // SaveFile needs the PNG handler, which is not registered by default.
    wxInitAllImageHandlers();
    const wxImage picture = DrawWindgram(result, "Windgram " + RouteTitle(route),
                                         "data: " + options.dataDirectory, options.radiusNm);
    // Mutes wxWidgets' own message about a failed save until the block ends, leaving just the line
    // printed below.
    wxLogNull quiet;
    if (!picture.IsOk() ||
        !picture.SaveFile(wxString::FromUTF8(options.png.c_str()), wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "zonalis-passage: cannot write %s\n", options.png.c_str());
      return 1;
    }
  }
  return 0;
}
