// Per-type display settings and their persistence under "/PlugIns/Zonalis".
#ifndef ZONALIS_UI_DISPLAY_SETTINGS_H
#define ZONALIS_UI_DISPLAY_SETTINGS_H

#include <wx/colour.h>
#include <wx/config.h>

#include <memory>

#include "zonalis_types.h"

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
  wxColour DirectionArrowsColor;
  int DirectionArrowsOpacity = 205;
  int DirectionArrowsSize = 10;
  int DirectionArrowsSpacing = 24;
};

// Contouring grid step in degrees for an IsoBarStep index (4.0 for anything
// out of range).
double IsoBarStepDegrees(int isoBarStep);

class ZonalisDisplaySettings {
 public:
  // Every record starts with the defaults used when the store has no entry.
  ZonalisDisplaySettings();

  ZonalisTypeSettings& operator[](int type) { return m_types[type]; }
  const ZonalisTypeSettings& operator[](int type) const { return m_types[type]; }

  // Null store: nothing is read or written.
  void LoadDisplaySettings(wxConfigBase* config);
  void SaveDisplaySettings(wxConfigBase* config) const;

  double UnitOffset(int type) const;
  double UnitFactor(int type) const;

  ZonalisTypeSettings m_types[DATA_TYPE_COUNT];
};

#endif  // ZONALIS_UI_DISPLAY_SETTINGS_H
