// Tropical-cyclone track files.
#include <wx/intl.h>
#include <wx/log.h>

#include "data/byte_reader.h"
#include "data/data_store.h"
#include "data/loaders.h"

namespace {
constexpr uint8_t kEndOfStorm = 0x80;
constexpr int kFirstTrackYear = 1972;

CycloneStateType StateTypeFromCode(uint8_t code) {
  switch (code) {
    case '*':
      return Tropical;
    case 'S':
      return SubTropical;
    case 'E':
      return ExtraTropical;
    case 'W':
      return Wave;
    case 'L':
      return Remanent;
    default:
      return Other;
  }
}
}  // namespace

void ReadCyclones(CompressedReader* reader, std::vector<Cyclone>& storms, bool negateLatitude,
                  size_t* skippedPoints) {
  ByteReader in(reader);
  size_t skipped = 0;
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

      const int day = quarter / 4;
      if (!monthValid || day < 1 ||
          day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year)) {
        ++skipped;
        continue;
      }
      const auto wxMonth = static_cast<wxDateTime::Month>(month - 1);
      previousMonth = month;
      CycloneState state;
      state.type = StateTypeFromCode(code);
      state.time = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxMonth, year,
                              static_cast<wxDateTime::wxDateTime_t>((quarter % 4) * 6));
      state.lat = lat / 10.0;
      if (negateLatitude) state.lat = -state.lat;
      state.lon = lon / 10.0;
      state.windSpeed = wind;
      state.pressure = pressure;
      storm.states.push_back(state);
    }
    storms.push_back(std::move(storm));
  }
  if (skippedPoints) *skippedPoints += skipped;
}

bool ZonalisDataStore::LoadCyclones(const wxString& path, CycloneBasin basin, bool negateLatitude) {
  if (basin < 0 || basin >= CYCLONE_BASIN_COUNT) return false;
  CompressedReader* reader = OpenDataFile(path);
  m_cyclonesLoaded[basin] = reader != nullptr;
  if (!reader) return false;
  size_t skipped = 0;
  ReadCyclones(reader, m_cyclones[basin], negateLatitude, &skipped);
  CloseCompressed(reader);
  if (skipped)
    wxLogMessage("%s", wxString("zonalis_pi: ") +
                           wxString::Format(_("cyclone data file has %zu points without a valid "
                                              "date, left out: "),
                                            skipped) +
                           path);
  return true;
}
