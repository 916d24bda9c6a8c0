// Look-ups converted into the unit the user chose for each data type. Kept
// apart from the plain look-up so that tools needing only base units do not
// pull in the display settings.
#include <cmath>

#include "data/data_store.h"
#include "settings/display_settings.h"

namespace zonalis {

double ZonalisDataStore::LookupDisplayValue(ValueKind kind, int type, double lat,
                                            double lon) const {
  if (!IsValidDataType(type)) return NAN;
  const double value = LookupValue(kind, type, lat, lon, nullptr);
  // Directions are degrees whatever unit the magnitudes are shown in.
  if (kind == ValueKind::Direction || kind == ValueKind::ReverseDirection) return value;
  if (!m_displaySettings) return value;
  return (value + m_displaySettings->UnitOffset(type)) * m_displaySettings->UnitFactor(type);
}

}  // namespace zonalis
