// Everything the plug-in loads, and the look-ups over it. No window is
// involved here: the loading sequence reports what it found through the
// virtual notifications, which the overlay engine turns into control changes.
#ifndef ZONALIS_DATA_DATA_STORE_H
#define ZONALIS_DATA_DATA_STORE_H

#include <wx/datetime.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/compressed_reader.h"
#include "data/cyclones.h"
#include "data/records.h"
#include "data/scalar_grids.h"
#include "zonalis_types.h"

namespace zonalis {

class ZonalisDisplaySettings;
class FilesAhead;

// What became of one data file during loading.
enum class LoadState : int {
  NotRead = 0,  // its step did not run (cancelled, or not loaded yet)
  Missing,      // neither the plain nor the ".gz" form could be opened
  Truncated,    // opened, but shorter than its format needs
  Corrupt,      // opened, but its header or contents are impossible
  Loaded,
};

// The loading sequence: 40 steps whose progress values run 0..36.
constexpr int LOAD_STEP_COUNT = 40;
constexpr int LOAD_PROGRESS_MAXIMUM = 37;

// Asked before each step with its progress value and translated message;
// false cancels the sequence before that step.
using LoadProgress = std::function<bool(int value, const wxString& message)>;

class ZonalisDataStore {
 public:
  ZonalisDataStore();
  virtual ~ZonalisDataStore();

  ZonalisDataStore(const ZonalisDataStore&) = delete;
  ZonalisDataStore& operator=(const ZonalisDataStore&) = delete;

  // --- the loading sequence ----------------------------------------------
  // Progress value and translated message of a step 0..LOAD_STEP_COUNT-1.
  static int LoadStepValue(int step);
  static wxString LoadStepMessage(int step);
  // Runs one step against the data directory dir (ending in "/").
  void RunLoadStep(int step, const wxString& dir);
  // Runs every step in order, asking progress before each; true when all
  // ran, false when progress cancelled.
  bool LoadAll(const wxString& dir, const LoadProgress& progress = LoadProgress());

  // --- loading -----------------------------------------------------------
  CompressedReader* OpenDataFile(const wxString& path);
  void LoadWindMonth(int month, const wxString& path);
  void AverageWind();
  void LoadCurrentMonth(int month, const wxString& path);
  void AverageCurrent();
  // Loads one of the seven scalar grids; true when read in full.
  bool LoadScalarGrid(const ScalarGridSpec& spec, const wxString& path);
  bool LoadScalarGrid(int type, const wxString& path);  // type 2..8
  bool LoadCyclones(const wxString& path, CycloneBasin basin, bool negateLatitude);
  bool LoadElNinoYears(const wxString& path);

  // First stored value of a scalar grid type 2..8, laid out [month][row][col]
  // (sea depth: [row][col]); null for other types.
  inline int16_t* ScalarGrid(int type);
  const int16_t* ScalarGrid(int type) const {
    return const_cast<ZonalisDataStore*>(this)->ScalarGrid(type);
  }
  // First stored value of one month of a scalar grid type 2..8, which the
  // caller has checked (sea depth has one month whatever is asked).
  const int16_t* ScalarGridMonth(int type, int month) const {
    const ScalarGridSpec& spec = ScalarGridOf(type);
    return ScalarGrid(type) + (spec.months == 1 ? 0 : static_cast<size_t>(month) * spec.Cells());
  }

  // Bytes held by the loaded data itself: this object (grids included) and
  // every record, storm and table entry.
  size_t DataBytes() const;

  // --- memory budget -----------------------------------------------------
  // A month file whose records could hold more than what is left of the
  // budget is refused as a corrupt file is, before anything is allocated
  // for it; the other files still load.
  static size_t DefaultMemoryBudgetBytes();  // a quarter of physical memory
  size_t MemoryBudgetLeft() const;
  size_t m_memoryBudgetBytes = DefaultMemoryBudgetBytes();

  // Threads the loading may use beside the caller's (LoadAll reads the
  // files ahead with them, the whole-year averages share their work
  // out): 0 chooses from the machine, a negative number uses none.
  int m_loadWorkers = 0;

  // --- look-ups ----------------------------------------------------------
  // Value in base units, NaN when missing. Without a date the selected
  // month applies; with one, only its local-time month counts.
  double LookupValue(ValueKind kind, int type, double lat, double lon,
                     const wxDateTime* date = nullptr) const;
  // The same for a given month (0..11, or 12 for the whole year), whatever
  // month is selected: a build for one month passes it instead of
  // changing the selection under everything else.
  double LookupValueInMonth(ValueKind kind, int type, double lat, double lon, int month) const;
  // LookupValue (no date) at count longitudes of one latitude, into out:
  // the same values, with what a row shares worked out once.
  void LookupRow(ValueKind kind, int type, double lat, const double* lons, int count,
                 double* out) const;
  // The same for a given month, whatever month is selected.
  void LookupRowInMonth(ValueKind kind, int type, int month, double lat, const double* lons,
                        int count, double* out) const;
  // LookupValue (no date) at count positions (lats[i], lons[i]), into out:
  // the same values, with what the positions share worked out once.
  void LookupPoints(ValueKind kind, int type, const double* lats, const double* lons, int count,
                    double* out) const;
  // LookupValue (no date, the selected month at each row) along fixed
  // longitudes, row after row, for the overlay textures: what a column of
  // the walk shares is worked out once, what a row shares once per row.
  class RowLookup {
   public:
    RowLookup(const ZonalisDataStore& store, ValueKind kind, int type, const double* lons,
              int count);
    // Every row of the given month instead, whatever month is selected.
    RowLookup(const ZonalisDataStore& store, ValueKind kind, int type, const double* lons,
              int count, int month);
    void Row(double lat, double* out);

   private:
    struct Column {
      double column, floor;
      int c0, c1;
      bool valid;
    };
    const ZonalisDataStore& m_store;
    ValueKind m_kind;
    int m_type;
    bool m_fixedMonth = false;
    int m_month = 0;
    std::vector<double> m_lons;
    const CurrentRecord* m_columnsFor = nullptr;  // the record m_columns were made for
    std::vector<Column> m_columns;
  };

  // LookupValue converted into the unit the type's settings choose
  // (directions unchanged).
  double LookupDisplayValue(ValueKind kind, int type, double lat, double lon) const;

  // --- notifications raised while loading (no-ops here) -----------------
  virtual void OnWindFileOpened() {}
  virtual void OnCurrentFileOpened() {}
  virtual void OnScalarGridLoaded(int /*type*/) {}
  // After each basin's step, with LoadCyclones' result.
  virtual void OnCyclonesLoaded(CycloneBasin /*basin*/, bool /*loaded*/) {}
  // After the last basin's step: whether any of the six loaded.
  virtual void OnAllCyclonesLoaded(bool /*anyLoaded*/) {}
  virtual void OnElNinoYearsLoaded(bool /*loaded*/) {}

  // --- data --------------------------------------------------------------
  int m_selectedMonth = 0;
  ZonalisDisplaySettings* m_displaySettings = nullptr;  // not owned

  std::array<std::unique_ptr<WindRecord>, MONTH_SLOTS> m_windRecords;
  std::array<std::unique_ptr<CurrentRecord>, MONTH_SLOTS> m_currentRecords;

  int16_t m_seaLevelPressure[MONTH_SLOTS][90][180];
  int16_t m_seaTemperature[MONTH_SLOTS][180][360];
  int16_t m_airTemperature[MONTH_SLOTS][90][180];
  int16_t m_cloudCover[MONTH_SLOTS][90][180];
  int16_t m_precipitation[MONTH_SLOTS][72][144];
  int16_t m_relativeHumidity[MONTH_SLOTS][180][360];
  int16_t m_seaDepth[180][360];

  std::vector<Cyclone> m_cyclones[CYCLONE_BASIN_COUNT];
  ElNinoTable m_elNinoYears;

  bool m_loadFailed = false;

  // What each file's step found, for reports (the check boxes follow the
  // notifications above).
  std::array<LoadState, MONTH_COUNT> m_windState{};
  std::array<LoadState, MONTH_COUNT> m_currentState{};
  std::array<LoadState, DATA_TYPE_COUNT> m_gridState{};  // types 2..8
  std::array<bool, CYCLONE_BASIN_COUNT> m_cyclonesLoaded{};
  bool m_elNinoLoaded = false;

 protected:
  // LookupValueInMonth at latitude lats[i * latStride] and longitude lons[i]
  // for i below count: LookupRowInMonth's (stride 0) and LookupPoints'
  // common path.
  void LookupList(ValueKind kind, int type, int month, const double* lats, size_t latStride,
                  const double* lons, int count, double* out) const;
  // Releases the tracks and the El Nino table (the first things torn down).
  void ReleaseTracks();
  void LogOverMemoryBudget(const wxString& path) const;
  void LogAverageOverMemoryBudget(const wxString& what) const;
  // The loading of one month file, wind or current alike: opens it, tells
  // `opened`, reads it with read(reader, budgetLeft, &overBudget) into
  // `record` and sets `state`, logging a refusal or `corrupt` + the path.
  // Defined in data/month_file.h.
  template <typename Record, typename Read>
  void LoadMonthFile(const wxString& path, std::unique_ptr<Record>& record, LoadState& state,
                     void (ZonalisDataStore::*opened)(), Read read, const wxString& corrupt);
  // A step's record read ahead: kept, as LoadMonthFile would keep it, when
  // the budget takes it (true); false leaves the step to read the file.
  template <typename Record>
  bool InstallMonthRecord(std::unique_ptr<Record>& read, std::unique_ptr<Record>& record,
                          LoadState& state, void (ZonalisDataStore::*opened)());
  void RunLoadStep(int step, const wxString& dir, FilesAhead* ahead);
};

// The store's one list of its grid arrays; the table says what each holds.
int16_t* ZonalisDataStore::ScalarGrid(int type) {
  switch (type) {
    case SEALEVELPRESSURE_DATA:
      return &m_seaLevelPressure[0][0][0];
    case SEASURFACETEMPERATURE_DATA:
      return &m_seaTemperature[0][0][0];
    case AIRTEMPERATURE_DATA:
      return &m_airTemperature[0][0][0];
    case CLOUDCOVER_DATA:
      return &m_cloudCover[0][0][0];
    case PRECIPITATION_DATA:
      return &m_precipitation[0][0][0];
    case RELATIVEHUMIDITY_DATA:
      return &m_relativeHumidity[0][0][0];
    case SEADEPTH_DATA:
      return &m_seaDepth[0][0];
    default:
      return nullptr;
  }
}

// The arrays must hold what the table describes.
#define ZONALIS_CHECK_GRID(type, member)                                                      \
  static_assert(sizeof(ZonalisDataStore::member) ==                                           \
                    sizeof(int16_t) * static_cast<size_t>(ScalarGridOf(type).StoredValues()), \
                "grid table does not match " #member)
ZONALIS_CHECK_GRID(SEALEVELPRESSURE_DATA, m_seaLevelPressure);
ZONALIS_CHECK_GRID(SEASURFACETEMPERATURE_DATA, m_seaTemperature);
ZONALIS_CHECK_GRID(AIRTEMPERATURE_DATA, m_airTemperature);
ZONALIS_CHECK_GRID(CLOUDCOVER_DATA, m_cloudCover);
ZONALIS_CHECK_GRID(PRECIPITATION_DATA, m_precipitation);
ZONALIS_CHECK_GRID(RELATIVEHUMIDITY_DATA, m_relativeHumidity);
ZONALIS_CHECK_GRID(SEADEPTH_DATA, m_seaDepth);

}  // namespace zonalis
#undef ZONALIS_CHECK_GRID

#endif  // ZONALIS_DATA_DATA_STORE_H
