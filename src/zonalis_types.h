// Indices and kinds shared by every part of the plug-in.
#ifndef ZONALIS_TYPES_H
#define ZONALIS_TYPES_H

namespace zonalis {

// Data type index: settings records, engine arrays, overlay caches and dialog
// rows are all indexed by it. Cyclones are not a data type.
enum ZonalisDataType : int {
  WIND_DATA = 0,
  CURRENT_DATA = 1,
  SEALEVELPRESSURE_DATA = 2,
  SEASURFACETEMPERATURE_DATA = 3,
  AIRTEMPERATURE_DATA = 4,
  CLOUDCOVER_DATA = 5,
  PRECIPITATION_DATA = 6,
  RELATIVEHUMIDITY_DATA = 7,
  SEADEPTH_DATA = 8,
};
constexpr int DATA_TYPE_COUNT = 9;

// Month index: 0..11 for January..December, 12 for the whole-year record.
constexpr int MONTH_COUNT = 12;
constexpr int WHOLE_YEAR = 12;
constexpr int MONTH_SLOTS = 13;

// What a lookup returns.
enum class ValueKind : int {
  U = 0,
  V = 1,
  Magnitude = 2,
  Direction = 3,
  ReverseDirection = 4,
};

inline bool IsValidDataType(int type) { return type >= 0 && type < DATA_TYPE_COUNT; }
inline bool IsValidMonth(int month) { return month >= 0 && month < MONTH_SLOTS; }

}  // namespace zonalis

#endif  // ZONALIS_TYPES_H
