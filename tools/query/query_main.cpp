// zonalis-query: loads a data directory with the plug-in's own loaders, no
// window involved, and reports what it found and the values at positions.
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/file_names.h"
#include "query_options.h"
#include "query_report.h"
#include "tool_version.h"

namespace zonalis {

namespace {

// Keeps every line the loading logs, as written (no time stamp).
class CapturingLog : public wxLog {
 public:
  // main moves these out for the report before it deletes the log target.
  std::vector<std::string> lines;

 protected:
  // The level is ignored, so notes, warnings and errors end up in one list in the order they were
  // logged. Nothing is passed on to the earlier target.
  void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
    lines.emplace_back(message.utf8_str());
  }
};

// Strict "YYYY-MM-DD" of a real calendar day, as local midnight.
bool ParseDate(const std::string& text, wxDateTime* date) {
  // The fixed length and the two dashes refuse short forms such as 2021-3-5, which the parser
  // alone could accept.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  wxDateTime parsed;
  wxString::const_iterator end;
  wxString input = wxString::FromUTF8(text.c_str());
  // The end iterator has to reach the end of the input, otherwise a date followed by other text
  // would pass.
  if (!parsed.ParseFormat(input, "%Y-%m-%d", &end) || end != input.end()) return false;
  if (parsed.Format("%Y-%m-%d") != input) return false;  // rejects 2021-02-30
  *date = parsed;
  return true;
}

}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
  // Comes before the option parsing, which would fail on a command line without --data.
  if (zonalis::AnswerVersion(argc, argv, "zonalis-query")) return 0;
  QueryOptions options;
  std::string error;
  if (!ParseQueryOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zonalis-query: %s\n\n%s", error.c_str(), kQueryUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kQueryUsage, stdout);
    return 0;
  }

  // Has to outlive every use of wxWidgets below, and its destructor cleans up on each return. The
  // date is parsed after it because wxDateTime belongs to that library.
  wxInitializer initializer;
  if (!initializer.IsOk()) {
    std::fprintf(stderr, "zonalis-query: cannot initialise wxWidgets\n");
    return 1;
  }

  // Stays invalid when no --date was given; IsValid tells the two cases apart further down.
  wxDateTime date;
  if (!options.date.empty() && !ParseDate(options.date, &date)) {
    std::fprintf(stderr, "zonalis-query: --date must be a calendar date YYYY-MM-DD, not \"%s\"\n",
                 options.date.c_str());
    return 2;
  }

  wxString directory = zonalis::PathFromFileSystem(options.dataDirectory);
  if (!wxDirExists(directory)) {
    std::fprintf(stderr, "zonalis-query: data directory %s: %s\n",
                 wxFileExists(directory) ? "is not a directory" : "does not exist",
                 options.dataDirectory.c_str());
    return 2;
  }
  // A directory can exist and still refuse to be opened, for instance for lack of permission.
  if (!wxDir(directory).IsOpened()) {
    std::fprintf(stderr, "zonalis-query: data directory cannot be read: %s\n",
                 options.dataDirectory.c_str());
    return 2;
  }
  // The loaders append bare file names, as the plug-in does.
  if (!directory.EndsWith("/")) directory += "/";
  // A viewer's (or host's) data root holds the data three levels down.
  const wxString below = directory + "plugins/zonalis/data/";
  // The nested folder wins when it exists: /srv/root becomes /srv/root/plugins/zonalis/data/.
  if (wxDirExists(below)) directory = below;

  auto* capture = new CapturingLog;
  // SetActiveTarget hands back the old target without deleting it, so both pointers remain ours to
  // look after. The swap has to come before LoadAll or its messages would be missed.
  wxLog* previous = wxLog::SetActiveTarget(capture);
  // The store holds every grid inline (megabytes): keep it off the stack.
  auto store = std::make_unique<ZonalisDataStore>();
  store->LoadAll(directory);
  // Pushes messages still held back into the capture while it is the active target. Only after
  // that is the old target restored, the lines moved out and the capture deleted.
  wxLog::FlushActive();
  wxLog::SetActiveTarget(previous);
  std::vector<std::string> log = std::move(capture->lines);
  delete capture;
  // Only a warning: the report is still printed and the exit status does not change.
  if (NothingFound(*store))
    std::fprintf(stderr,
                 "zonalis-query: none of the data files is in %s (the data folder holds wind01, "
                 "sealevelpressure, cyclone-atl, ...; a data root holds it in "
                 "plugins/zonalis/data)\n",
                 static_cast<const char*>(directory.utf8_str()));

  const wxDateTime* when = date.IsValid() ? &date : nullptr;
  int month = options.month;
  // With a date its month (0 = January) is used for the heading. Without one the month must go
  // into the store, because lookups with a null date read it from there.
  if (when)
    month = when->GetTm(wxDateTime::Local).mon;
  else
    store->m_selectedMonth = month;
  // A month or date alone is enough to get the section, which then holds the month and no points.
  bool values = !options.positions.empty() || options.monthGiven || when;

  if (options.json) {
    QueryJson report = QueryJson::object();
    report["directory"] = std::string(directory.utf8_str());
    report["load"] = LoadReportJson(*store);
    report["units"] = UnitsJson();
    report["log"] = log;
    if (values) {
      report["month"] = month;
      report["points"] = PointsJson(*store, options.positions, when);
    }
    if (options.dumpCyclones) report["cyclones"] = CycloneDumpJson(*store);
    if (options.dumpElNino) report["elnino"] = ElNinoDumpJson(*store);
    std::string text = report.dump(3);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    std::printf("Data directory %s\n\n", static_cast<const char*>(directory.utf8_str()));
    PrintLoadTable(stdout, *store, log);
    if (values) PrintPointsTable(stdout, *store, month, options.positions, when);
    if (options.dumpCyclones) PrintCycloneDump(stdout, *store);
    if (options.dumpElNino) PrintElNinoDump(stdout, *store);
  }
  // Output is buffered, so a write failure such as a full disk may only show here; it gives exit
  // status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
