// Tropical-cyclone track files.
#include <wx/intl.h>
#include <wx/log.h>

#include <ctime>
#include <mutex>

#include "data/byte_reader.h"
#include "data/civil_days.h"
#include "data/data_store.h"
#include "data/loaders.h"

namespace zonalis {

namespace {
constexpr uint8_t kEndOfStorm = 0x80;
constexpr int kFirstTrackYear = 1972;
// Positions are stored in tenths of a degree; beyond these no point of the
// earth lies (longitudes may run once round either way).
constexpr int kLatitudeLimitTenths = 900;
constexpr int kLongitudeLimitTenths = 3600;

bool PossiblePosition(int latTenths, int lonTenths) {
  return latTenths >= -kLatitudeLimitTenths && latTenths <= kLatitudeLimitTenths &&
         lonTenths >= -kLongitudeLimitTenths && lonTenths <= kLongitudeLimitTenths;
}

// A local date and hour as wxDateTime(day, month, year, hour) gives it. For
// the years the C library's mktime covers, wxDateTime goes through mktime,
// which re-examines the time zone file on every call (a file system look-up
// per track point); localtime_r works from the zone data already loaded, so
// the instant is found from it instead: the hour taken as UTC, corrected by
// the zone's offset at the guess and then at the corrected instant.
//
// offset carries the zone offset between calls: track points follow each
// other by hours, so the last point's offset is nearly always right and one
// conversion confirms it.
wxDateTime LocalTime(int year, int month, int day, int hour, long& offset) {
  if (year >= 1971 && year <= 2037) {
    const int64_t asUtc = DaysFromCivil(year, month, day) * 86400 + hour * 3600;
    auto matches = [&](time_t t, struct tm& local) {
      return localtime_r(&t, &local) && local.tm_min == 0 && local.tm_sec == 0 &&
             local.tm_hour == hour && local.tm_mday == day && local.tm_mon == month - 1 &&
             local.tm_year == year - 1900;
    };
    struct tm local;
    auto t = static_cast<time_t>(asUtc - offset);
    if (matches(t, local)) return wxDateTime(t);
    t = static_cast<time_t>(asUtc);
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
      ok = localtime_r(&t, &local) != nullptr;
      if (ok) t = static_cast<time_t>(asUtc - local.tm_gmtoff);
    }
    if (ok && matches(t, local)) {
      offset = local.tm_gmtoff;
      return wxDateTime(t);
    }
  }
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                    static_cast<wxDateTime::Month>(month - 1), year,
                    static_cast<wxDateTime::wxDateTime_t>(hour));
}

CycloneStateType StateTypeFromCode(uint8_t code) {
  switch (code) {
    case '*':
      return CycloneStateType::Tropical;
    case 'S':
      return CycloneStateType::SubTropical;
    case 'E':
      return CycloneStateType::ExtraTropical;
    case 'W':
      return CycloneStateType::Wave;
    case 'L':
      return CycloneStateType::Remanent;
    default:
      return CycloneStateType::Other;
  }
}
}  // namespace

bool ReadCyclones(CompressedReader* reader, std::vector<Cyclone>& storms, bool negateLatitude,
                  size_t* skippedPoints, size_t* misplacedPoints) {
  const size_t before = storms.size();
  ByteReader in(reader);
  size_t skipped = 0;
  size_t misplaced = 0;
  {
    // Once per file: LocalTime relies on the zone data being current. Files
    // may be read on several threads at once, and tzset replaces the C
    // library's zone strings.
    static std::mutex zoneMutex;
    std::lock_guard<std::mutex> lock(zoneMutex);
    tzset();
  }
  long offset = 0;
  for (;;) {
    uint16_t fileYear;
    if (!in.ReadU16(fileYear)) break;
    int year = fileYear < kFirstTrackYear ? kFirstTrackYear : fileYear;
    Cyclone storm;
    int previousMonth = 0;
    uint8_t code;
    while (in.ReadU8(code) && code != kEndOfStorm) {
      uint8_t quarterByte, monthByte;
      int16_t lat, lon;
      uint8_t wind;
      uint16_t pressure;
      if (!in.ReadU8(quarterByte) || !in.ReadU8(monthByte)) break;
      const int quarter = static_cast<int8_t>(quarterByte);
      const int month = static_cast<int8_t>(monthByte);
      // A month that cannot be one neither carries the year nor becomes the
      // previous month; its point is read and left out below.
      const bool monthValid = month >= 1 && month <= 12;
      if (monthValid && month < previousMonth) ++year;  // into the new year
      if (!in.ReadS16(lat) || !in.ReadS16(lon) || !in.ReadU8(wind) || !in.ReadU16(pressure)) break;

      // A real month counts for the year of the points after it even when
      // its point is left out: otherwise the next point of that month would
      // seem to start yet another year.
      if (monthValid) previousMonth = month;
      const int day = quarter / 4;
      if (!monthValid || day < 1 ||
          day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year)) {
        ++skipped;
        continue;
      }
      if (!PossiblePosition(lat, lon)) {
        ++misplaced;
        continue;
      }
      CycloneState state;
      state.type = StateTypeFromCode(code);
      state.time = LocalTime(year, month, day, (quarter % 4) * 6, offset);
      state.lat = lat / 10.0;
      if (negateLatitude) state.lat = -state.lat;
      state.lon = lon / 10.0;
      state.windSpeed = wind;
      state.pressure = pressure;
      storm.states.push_back(state);
    }
    storms.push_back(std::move(storm));
  }
  // The data ends where a read fell short; that end must be the stream's
  // own, not a read error, a decoding error or a failed checksum.
  if (in.ReadError() || !FinishCompressed(reader, true)) {
    storms.erase(storms.begin() + static_cast<std::ptrdiff_t>(before), storms.end());
    return false;
  }
  if (skippedPoints) *skippedPoints += skipped;
  if (misplacedPoints) *misplacedPoints += misplaced;
  return true;
}

bool ZonalisDataStore::LoadCyclones(const wxString& path, CycloneBasin basin, bool negateLatitude) {
  const int index = static_cast<int>(basin);
  if (index < 0 || index >= CYCLONE_BASIN_COUNT) return false;
  CompressedReader* reader = OpenDataFile(path);
  m_cyclonesLoaded[index] = reader != nullptr;
  if (!reader) return false;
  size_t skipped = 0;
  size_t misplaced = 0;
  const bool intact = ReadCyclones(reader, m_cyclones[index], negateLatitude, &skipped, &misplaced);
  CloseCompressed(reader);
  if (!intact) {
    // Opened but damaged: like a corrupt file of the other loaders, the
    // basin is left without tracks rather than offered with wrong ones.
    m_cyclonesLoaded[index] = false;
    wxLogMessage("%s", wxString("zonalis_pi: ") + _("cyclone data file corrupt: ") + path);
    return false;
  }
  if (skipped)
    wxLogMessage("%s", wxString("zonalis_pi: ") +
                           wxString::Format(_("cyclone data file has %zu points without a valid "
                                              "date, left out: "),
                                            skipped) +
                           path);
  if (misplaced)
    wxLogMessage("%s", wxString("zonalis_pi: ") +
                           wxString::Format(_("cyclone data file has %zu points at impossible "
                                              "positions, left out: "),
                                            misplaced) +
                           path);
  return true;
}

}  // namespace zonalis
