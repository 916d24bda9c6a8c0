// Everything the plug-in loads, and the look-ups over it. No window is
// involved here: the loading sequence reports what it found through the
// virtual notifications, which the overlay engine turns into control changes.
#ifndef ZONALIS_DATA_DATA_STORE_H
#define ZONALIS_DATA_DATA_STORE_H

#include <wx/datetime.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/compressed_reader.h"
#include "data/cyclones.h"
#include "data/records.h"
#include "zonalis_types.h"

class ZonalisDisplaySettings;

class ZonalisDataStore {
 public:
  ZonalisDataStore();
  virtual ~ZonalisDataStore();

  ZonalisDataStore(const ZonalisDataStore&) = delete;
  ZonalisDataStore& operator=(const ZonalisDataStore&) = delete;

  // --- loading -----------------------------------------------------------
  CompressedReader* OpenDataFile(const wxString& path);
  void LoadWindMonth(int month, const wxString& path);
  void AverageWind();
  void LoadCurrentMonth(int month, const wxString& path);
  void AverageCurrent();
  // Loads one of the seven scalar grids (type 2..8); true when read in full.
  bool LoadScalarGrid(int type, const wxString& path);
  bool LoadCyclones(const wxString& path, CycloneBasin basin, bool negateLatitude);
  bool LoadElNinoYears(const wxString& path);

  // --- look-ups ----------------------------------------------------------
  // Value in base units, NaN when missing. Without a date the selected
  // month applies; with one, only its local-time month counts.
  double LookupValue(ValueKind kind, int type, double lat, double lon,
                     const wxDateTime* date = nullptr) const;
  // LookupValue converted into the unit the type's settings choose
  // (directions unchanged).
  double LookupDisplayValue(ValueKind kind, int type, double lat, double lon) const;

  // --- notifications raised while loading (no-ops here) -----------------
  virtual void OnWindFileOpened() {}
  virtual void OnCurrentFileOpened() {}
  virtual void OnScalarGridLoaded(int /*type*/) {}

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
  std::map<int, std::array<double, 12>> m_elNinoYears;

  bool m_loadFailed = false;
};

#endif  // ZONALIS_DATA_DATA_STORE_H
