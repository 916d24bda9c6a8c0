// Per-type display settings and their persistence under "/PlugIns/Zonalis".
#ifndef ZONALIS_SETTINGS_DISPLAY_SETTINGS_H
#define ZONALIS_SETTINGS_DISPLAY_SETTINGS_H

#include <wx/config.h>

#include <memory>

#include "settings/colour_value.h"
#include "settings/stored_values.h"
#include "zonalis_types.h"

namespace zonalis {

class ZonalisIsoBarMap;

struct ZonalisTypeSettings {
  int Units = 0;
  bool Enabled = false;
  bool OverlayMap = false;
  int OverlayTransparency = 0;
  bool IsoBars = false;
  int IsoBarSpacing = 1;
  int IsoBarStep = 2;
  // Built isobar maps per month (sea depth uses slot 0); filled by the
  // isobar drawing, never stored.
  std::shared_ptr<ZonalisIsoBarMap> IsoBarMaps[MONTH_SLOTS];
  bool Numbers = false;
  double NumbersSpacing = 50;
  bool DirectionArrows = false;
  int DirectionArrowsLengthType = 1;
  int DirectionArrowsWidth = 2;
  zonalis::ColourValue DirectionArrowsColor;
  int DirectionArrowsOpacity = 205;
  int DirectionArrowsSize = 10;
  int DirectionArrowsSpacing = 24;
};

// Contouring grid step in degrees for an IsoBarStep index (4.0 for anything
// out of range).
double IsoBarStepDegrees(int isoBarStep);
constexpr int ISOBAR_STEP_COUNT = 5;

// The record a type has when the store holds none of its entries. Types 2..8
// get fixed arrow values that nothing reads.
ZonalisTypeSettings DefaultTypeSettings(int type);
// Arrow colour default as stored text ("#0022ff" wind, "#c51612" current).
wxString DefaultArrowColourText(int type);

// Only wind and current have direction arrows (and their seven keys).
inline bool HasDirectionArrows(int type) { return type == WIND_DATA || type == CURRENT_DATA; }

// Store groups.
extern const char* const DISPLAY_SETTINGS_GROUP;  // "/PlugIns/Zonalis"
extern const char* const DIALOG_SETTINGS_GROUP;   // "/Settings/Zonalis"

class ZonalisDisplaySettings {
 public:
  // Every record starts with the defaults used when the store has no entry.
  ZonalisDisplaySettings();

  ZonalisTypeSettings& operator[](int type) { return m_types[type]; }
  const ZonalisTypeSettings& operator[](int type) const { return m_types[type]; }

  // Null store: nothing is read or written. Values are taken as stored;
  // whoever uses one as an index or a step brings it into range there. An
  // arrow colour that cannot be read falls back to the type's default,
  // since an invalid colour cannot be drawn or shown.
  void LoadDisplaySettings(wxConfigBase* config);
  void SaveDisplaySettings(wxConfigBase* config) const;

  // Conversion of a base-unit value of `type` into its chosen unit:
  // (v + UnitOffset) * UnitFactor. Read the record's Units at every call;
  // a type or unit outside the tables converts with factor 1, offset 0.
  double UnitOffset(int type) const;
  double UnitFactor(int type) const;

  ZonalisTypeSettings m_types[DATA_TYPE_COUNT];

 private:
  // What the store held, so that what was never edited is saved as read.
  zonalis::StoredValues m_stored;
};

}  // namespace zonalis

#endif  // ZONALIS_SETTINGS_DISPLAY_SETTINGS_H
