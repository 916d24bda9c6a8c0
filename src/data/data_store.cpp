/*
 * Runs the loading as a fixed table of steps, and measures what the store holds against its memory
 * budget. LoadAll asks for the month, grid and track files to be read ahead, then walks the table
 * in order; each step takes its result if one is ready and otherwise reads the file itself. Order
 * matters, since an averaging step works on the month records installed before it. The size of the
 * data held is recounted whenever the budget is asked for, so each record kept leaves less for
 * later ones.
 */
#include "data/data_store.h"

#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/file_names.h"
#include "data/files_ahead.h"
#include "data/loaders.h"
#include "data/month_file.h"

namespace zonalis {

namespace {

enum class StepKind {
  WindMonth,
  AverageWind,
  CurrentMonth,
  AverageCurrent,
  Grid,
  Cyclones,
  ElNino
};

// The averages and the El Nino step store 0 as argument and never read it. The value is kept apart
// from the step's index because the two drift: the first basin is step 33 but shows progress 30.
struct LoadStep {
  StepKind kind;
  int argument;  // month, data type or basin
  int value;     // progress value; 28 and 30 repeat
  const char* message;
};

// Indexed by basin number, so the rows must stay in the order of CycloneBasin.
struct BasinFile {
  const char* fileName;
  bool negateLatitude;
};

// The one hemisphere whose file stores latitudes south-positive.
const BasinFile kBasinFiles[CYCLONE_BASIN_COUNT] = {
    {"cyclone-epa", false}, {"cyclone-wpa", false}, {"cyclone-spa", false},
    {"cyclone-atl", false}, {"cyclone-nio", false}, {"cyclone-she", true},
};

// The monthly rows stand for twelve steps each; the scalar grids take their
// values from their own table.
struct LoadStepTable {
  // Filled in running order: 12 + 1 + 12 + 1 + 7 + 6 + 1 = 40 entries. A new kind of step needs
  // LOAD_STEP_COUNT raised with it, or the constructor writes past the end.
  LoadStep steps[LOAD_STEP_COUNT];
  LoadStepTable() : steps{} {
    int i = 0;
    // TRANSLATORS: the loading progress dialog shows these, in lower case,
    // while it reads that file.
    for (int m = 0; m < MONTH_COUNT; ++m)
      steps[i++] = {StepKind::WindMonth, m, m, wxTRANSLATE("wind")};
    steps[i++] = {StepKind::AverageWind, 0, 12, wxTRANSLATE("averaging wind")};
    for (int m = 0; m < MONTH_COUNT; ++m)
      steps[i++] = {StepKind::CurrentMonth, m, 13 + m, wxTRANSLATE("current")};
    steps[i++] = {StepKind::AverageCurrent, 0, 25, wxTRANSLATE("averaging current")};
    for (int g = 0; g < SCALAR_GRID_COUNT; ++g)
      steps[i++] = {StepKind::Grid, SCALAR_GRID_SPECS[g].type, SCALAR_GRID_SPECS[g].progressValue,
                    SCALAR_GRID_SPECS[g].loadMessage};
    static const char* const kBasinMessages[CYCLONE_BASIN_COUNT] = {
        wxTRANSLATE("cyclone (east pacific)"),  wxTRANSLATE("cyclone (west pacific)"),
        wxTRANSLATE("cyclone (south pacific)"), wxTRANSLATE("cyclone (atlantic)"),
        wxTRANSLATE("cyclone (north indian)"),  wxTRANSLATE("cyclone (south indian)"),
    };
    for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
      steps[i++] = {StepKind::Cyclones, b, 30 + b, kBasinMessages[b]};
    steps[i++] = {StepKind::ElNino, 0, 36, wxTRANSLATE("el nino years")};
  }
};

// The table is built on first use. A step out of range is clamped, so -1 gives the first wind
// month and 40 the El Nino step.
const LoadStep& Step(int step) {
  static const LoadStepTable table;
  return table.steps[std::clamp(step, 0, LOAD_STEP_COUNT - 1)];
}

// Months count from 0 in the code but from 01 in file names and messages: month 0 gives "01",
// month 11 gives "12".
wxString MonthSuffix(int month) { return wxString::Format("%02d", month + 1); }
}  // namespace

// The grid arrays have no initial values of their own, so they are filled here; a grid whose file
// is never loaded then reads as missing, not as random numbers.
ZonalisDataStore::ZonalisDataStore() {
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
    int16_t* grid = ScalarGrid(spec.type);
    std::fill(grid, grid + spec.StoredValues(), GRID_MISSING);
  }
}

ZonalisDataStore::~ZonalisDataStore() {
  // Tracks and the table go first, then the records (members are destroyed
  // in reverse order of declaration, which would put the records last but
  // the tracks after the table).
  ReleaseTracks();
}

void ZonalisDataStore::ReleaseTracks() {
  m_elNinoYears.clear();
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  for (std::vector<Cyclone>& basin : m_cyclones) std::vector<Cyclone>().swap(basin);
}

// Tries the plain name first, then the same name with ".gz". The caller owns the reader and must
// close it; null means neither form opened. m_loadFailed stays set even if later files open.
CompressedReader* ZonalisDataStore::OpenDataFile(const wxString& path) {
  const std::string name = zonalis::FileSystemName(path);
  CompressedReader* reader = OpenCompressed(name.c_str(), "rb", -1);
  if (!reader) reader = OpenCompressed((name + ".gz").c_str(), "rb", -1);
  if (!reader) {
    m_loadFailed = true;
    wxLogMessage("%s", wxString("zonalis_pi: ") + _("failed to read file: ") + path);
  }
  return reader;
}

int ZonalisDataStore::LoadStepValue(int step) { return Step(step).value; }

wxString ZonalisDataStore::LoadStepMessage(int step) {
  const LoadStep& s = Step(step);
  // The table holds the untranslated text, so the translation is looked up at each call and
  // follows the language then in use.
  wxString message = wxGetTranslation(s.message);
  if (s.kind == StepKind::WindMonth || s.kind == StepKind::CurrentMonth)
    message += MonthSuffix(s.argument);
  return message;
}

void ZonalisDataStore::RunLoadStep(int step, const wxString& dir) {
  RunLoadStep(step, dir, nullptr);
}

void ZonalisDataStore::RunLoadStep(int step, const wxString& dir, zonalis::FilesAhead* ahead) {
  // Checked before Step(), whose clamping would otherwise turn step 40 into a second El Nino load.
  if (step < 0 || step >= LOAD_STEP_COUNT) return;
  const LoadStep& s = Step(step);
  switch (s.kind) {
    case StepKind::WindMonth: {
      const wxString path = dir + "wind" + MonthSuffix(s.argument);
      // Without a record read ahead, or when InstallMonthRecord turns it down, LoadWindMonth opens
      // the file and settles the month's state itself.
      std::unique_ptr<WindRecord> record = ahead ? ahead->TakeWind(s.argument) : nullptr;
      if (!record || !InstallMonthRecord(record, m_windRecords[s.argument], m_windState[s.argument],
                                         &ZonalisDataStore::OnWindFileOpened))
        LoadWindMonth(s.argument, path);
      break;
    }
    case StepKind::AverageWind:
      AverageWind();
      break;
    case StepKind::CurrentMonth: {
      const wxString path = dir + "current" + MonthSuffix(s.argument);
      std::unique_ptr<CurrentRecord> record = ahead ? ahead->TakeCurrent(s.argument) : nullptr;
      if (!record ||
          !InstallMonthRecord(record, m_currentRecords[s.argument], m_currentState[s.argument],
                              &ZonalisDataStore::OnCurrentFileOpened))
        LoadCurrentMonth(s.argument, path);
      break;
    }
    case StepKind::AverageCurrent:
      AverageCurrent();
      break;
    case StepKind::Grid: {
      // The argument was copied from SCALAR_GRID_SPECS when the table was built, so the search has
      // an entry to find.
      const ScalarGridSpec* spec = FindScalarGridSpec(s.argument);
      // Read ahead cleanly: what LoadScalarGrid does with a clean file.
      if (std::unique_ptr<int16_t[]> values = ahead ? ahead->TakeGrid(spec->type) : nullptr) {
        std::copy(values.get(), values.get() + spec->StoredValues(), ScalarGrid(spec->type));
        m_gridState[spec->type] = LoadState::Loaded;
        OnScalarGridLoaded(spec->type);
        break;
      }
      LoadScalarGrid(*spec, dir + spec->fileName);
      break;
    }
    case StepKind::Cyclones: {
      const auto basin = static_cast<CycloneBasin>(s.argument);
      const BasinFile& file = kBasinFiles[s.argument];
      std::vector<Cyclone> storms;
      bool loaded = ahead && ahead->TakeTracks(s.argument, storms);
      if (loaded) {
        // As LoadCyclones keeps a clean file: added to what the basin holds.
        m_cyclonesLoaded[s.argument] = true;
        std::vector<Cyclone>& held = m_cyclones[s.argument];
        // An empty basin takes over the whole vector; otherwise the storms are moved in one by one
        // behind those already there.
        if (held.empty())
          held = std::move(storms);
        else
          held.insert(held.end(), std::make_move_iterator(storms.begin()),
                      std::make_move_iterator(storms.end()));
      } else {
        loaded = LoadCyclones(dir + file.fileName, basin, file.negateLatitude);
      }
      OnCyclonesLoaded(basin, loaded);
      // The basins run in index order, so by the last one every flag has been settled, whichever
      // way its tracks came.
      if (s.argument == CYCLONE_BASIN_COUNT - 1)
        OnAllCyclonesLoaded(std::find(m_cyclonesLoaded.begin(), m_cyclonesLoaded.end(), true) !=
                            m_cyclonesLoaded.end());
      break;
    }
    case StepKind::ElNino:
      OnElNinoYearsLoaded(LoadElNinoYears(dir + "elnino_years.txt"));
      break;
  }
}

bool ZonalisDataStore::LoadAll(const wxString& dir, const LoadProgress& progress) {
  // The files are inflated ahead on worker threads while the steps before
  // them run; the steps themselves still go one by one, in order, and a
  // cancel stops the reading ahead with them.
  using Ahead = zonalis::FilesAhead;
  // Each request carries the same index its step later passes to the matching Take call: month,
  // grid type or basin. The El Nino table has no request; its step reads it directly.
  std::vector<Ahead::Request> files;
  for (int m = 0; m < MONTH_COUNT; ++m)
    files.push_back({Ahead::Kind::Wind, m, zonalis::FileSystemName(dir + "wind" + MonthSuffix(m))});
  for (int m = 0; m < MONTH_COUNT; ++m)
    files.push_back(
        {Ahead::Kind::Current, m, zonalis::FileSystemName(dir + "current" + MonthSuffix(m))});
  for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS)
    files.push_back({Ahead::Kind::Grid, spec.type, zonalis::FileSystemName(dir + spec.fileName)});
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
    files.push_back({Ahead::Kind::Tracks, b, zonalis::FileSystemName(dir + kBasinFiles[b].fileName),
                     kBasinFiles[b].negateLatitude});
  // The budget handed over is what is left now, before any step has added a record.
  Ahead ahead(std::move(files), MemoryBudgetLeft(), m_loadWorkers);
  for (int step = 0; step < LOAD_STEP_COUNT; ++step) {
    // An empty progress function means nobody is asked and all steps run. On a cancel, what
    // earlier steps loaded stays in the store.
    if (progress && !progress(LoadStepValue(step), LoadStepMessage(step))) return false;
    RunLoadStep(step, dir, &ahead);
  }
  return true;
}

// The grids are members, so sizeof covers them. Vectors count by capacity, not size, because that
// is the memory they hold.
size_t ZonalisDataStore::DataBytes() const {
  size_t bytes = sizeof(*this);
  for (const auto& record : m_windRecords)
    if (record) bytes += RecordBytes(*record);
  for (const auto& record : m_currentRecords)
    if (record) bytes += RecordBytes(*record);
  for (const std::vector<Cyclone>& basin : m_cyclones) {
    bytes += basin.capacity() * sizeof(Cyclone);
    for (const Cyclone& storm : basin) bytes += storm.states.capacity() * sizeof(CycloneState);
  }
  // A map node holds its key and value plus the tree links.
  bytes += m_elNinoYears.size() * (sizeof(std::pair<const int, std::array<double, 12>>) + 32);
  return bytes;
}

size_t ZonalisDataStore::DefaultMemoryBudgetBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return size_t{1} << 30;  // unknown: 1 GB
  // Dividing before multiplying keeps the product small: 4194304 pages of 4096 bytes (16 GB)
  // become 1048576 pages, a budget of 4 GB.
  return static_cast<size_t>(pages) / 4 * static_cast<size_t>(pageSize);
}

size_t ZonalisDataStore::MemoryBudgetLeft() const {
  const size_t used = DataBytes();
  // The sizes are unsigned, so a plain subtraction would wrap to a huge budget once the data
  // outgrew it; 0 is returned instead.
  return used < m_memoryBudgetBytes ? m_memoryBudgetBytes - used : 0;
}

void ZonalisDataStore::LogOverMemoryBudget(const wxString& path) const {
  wxLogMessage("%s",
               wxString("zonalis_pi: ") + _("data file too large for the memory budget: ") + path);
}

void ZonalisDataStore::LogAverageOverMemoryBudget(const wxString& what) const {
  wxLogMessage("%s", wxString("zonalis_pi: ") +
                         _("whole-year average left out for the memory budget: ") + what);
}

}  // namespace zonalis
