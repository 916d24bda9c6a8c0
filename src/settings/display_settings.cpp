// Defaults of the per-type display settings and their store entries.
#include "settings/display_settings.h"

#include <cmath>

#include "query/units.h"

const char* const DISPLAY_SETTINGS_GROUP = "/PlugIns/Zonalis";
const char* const DIALOG_SETTINGS_GROUP = "/Settings/Zonalis";

namespace {

// Defaults by data type, in data-type order; the arrow columns only matter
// for wind and current.
struct TypeDefaults {
  bool enabled;
  bool overlayMap;
  bool isoBars;
  int isoBarSpacing;
  bool directionArrows;
  const char* arrowColour;
  int arrowSize;
  int arrowSpacing;
};

const TypeDefaults kDefaults[DATA_TYPE_COUNT] = {
    {true, false, false, 5, false, "#0022ff", 10, 24},     // wind
    {true, false, false, 2, true, "#c51612", 7, 18},       // current
    {false, false, true, 10, false, "#000000", 10, 24},    // sea-level pressure
    {false, true, false, 5, false, "#000000", 10, 24},     // sea-surface temperature
    {false, true, false, 5, false, "#000000", 10, 24},     // air temperature
    {false, true, false, 20, false, "#000000", 10, 24},    // cloud cover
    {false, true, false, 1, false, "#000000", 10, 24},     // precipitation
    {false, true, false, 10, false, "#000000", 10, 24},    // relative humidity
    {false, true, false, 1000, false, "#000000", 10, 24},  // sea depth
};

const double kIsoBarSteps[ISOBAR_STEP_COUNT] = {4.0, 2.0, 1.0, 0.5, 0.25};

wxColour ColourFromText(const wxString& text, int type) {
  wxColour colour;
  if (colour.Set(text)) return colour;
  return wxColour(DefaultArrowColourText(type));
}

}  // namespace

double IsoBarStepDegrees(int isoBarStep) {
  if (isoBarStep < 0 || isoBarStep >= ISOBAR_STEP_COUNT) return 4.0;
  return kIsoBarSteps[isoBarStep];
}

wxString DefaultArrowColourText(int type) {
  if (!IsValidDataType(type)) return kDefaults[0].arrowColour;
  return kDefaults[type].arrowColour;
}

ZonalisTypeSettings DefaultTypeSettings(int type) {
  ZonalisTypeSettings r;
  if (!IsValidDataType(type)) return r;
  const TypeDefaults& d = kDefaults[type];
  r.Units = 0;
  r.Enabled = d.enabled;
  r.OverlayMap = d.overlayMap;
  r.OverlayTransparency = 0;
  r.IsoBars = d.isoBars;
  r.IsoBarSpacing = d.isoBarSpacing;
  r.IsoBarStep = 2;
  r.Numbers = false;
  r.NumbersSpacing = 50;
  r.DirectionArrows = d.directionArrows;
  r.DirectionArrowsLengthType = 1;
  r.DirectionArrowsWidth = 2;
  r.DirectionArrowsColor = wxColour(d.arrowColour);
  r.DirectionArrowsOpacity = 205;
  r.DirectionArrowsSize = d.arrowSize;
  r.DirectionArrowsSpacing = d.arrowSpacing;
  return r;
}

ZonalisDisplaySettings::ZonalisDisplaySettings() {
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) m_types[type] = DefaultTypeSettings(type);
}

void ZonalisDisplaySettings::LoadDisplaySettings(wxConfigBase* config) {
  if (!config) return;
  config->SetPath(DISPLAY_SETTINGS_GROUP);
  zonalis::StoredValues& in = m_stored;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const wxString& n = DataTypeConfigNames[type];
    const ZonalisTypeSettings d = DefaultTypeSettings(type);
    ZonalisTypeSettings& r = m_types[type];
    in.ReadInt(config, n + "Units", &r.Units, d.Units);
    in.ReadBool(config, n + "Enabled", &r.Enabled, d.Enabled);
    in.ReadBool(config, n + "OverlayMap", &r.OverlayMap, d.OverlayMap);
    in.ReadInt(config, n + "OverlayTransparency", &r.OverlayTransparency, d.OverlayTransparency);
    in.ReadBool(config, n + "IsoBars", &r.IsoBars, d.IsoBars);
    in.ReadInt(config, n + "IsoBarSpacing", &r.IsoBarSpacing, d.IsoBarSpacing);
    in.ReadInt(config, n + "IsoBarStep", &r.IsoBarStep, d.IsoBarStep);
    for (auto& map : r.IsoBarMaps) map.reset();
    in.ReadBool(config, n + "Numbers", &r.Numbers, d.Numbers);
    in.ReadDouble(config, n + "NumbersSpacing", &r.NumbersSpacing, d.NumbersSpacing);
    // "nan" and "inf" parse as numbers but can space nothing.
    if (!std::isfinite(r.NumbersSpacing)) r.NumbersSpacing = d.NumbersSpacing;
    if (!HasDirectionArrows(type)) continue;
    in.ReadBool(config, n + "DirectionArrows", &r.DirectionArrows, d.DirectionArrows);
    in.ReadInt(config, n + "DirectionArrowsLengthType", &r.DirectionArrowsLengthType,
               d.DirectionArrowsLengthType);
    in.ReadInt(config, n + "DirectionArrowsWidth", &r.DirectionArrowsWidth, d.DirectionArrowsWidth);
    wxString colour;
    config->Read(n + "DirectionArrowsColor", &colour, DefaultArrowColourText(type));
    r.DirectionArrowsColor = ColourFromText(colour, type);
    in.ReadInt(config, n + "DirectionArrowsOpacity", &r.DirectionArrowsOpacity,
               d.DirectionArrowsOpacity);
    in.ReadInt(config, n + "DirectionArrowsSize", &r.DirectionArrowsSize, d.DirectionArrowsSize);
    in.ReadInt(config, n + "DirectionArrowsSpacing", &r.DirectionArrowsSpacing,
               d.DirectionArrowsSpacing);
  }
}

void ZonalisDisplaySettings::SaveDisplaySettings(wxConfigBase* config) const {
  if (!config) return;
  config->SetPath(DISPLAY_SETTINGS_GROUP);
  const zonalis::StoredValues& out = m_stored;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const wxString& n = DataTypeConfigNames[type];
    const ZonalisTypeSettings& r = m_types[type];
    out.WriteLong(config, n + "Units", r.Units);
    out.WriteBool(config, n + "Enabled", r.Enabled);
    out.WriteBool(config, n + "OverlayMap", r.OverlayMap);
    out.WriteLong(config, n + "OverlayTransparency", r.OverlayTransparency);
    out.WriteBool(config, n + "IsoBars", r.IsoBars);
    out.WriteLong(config, n + "IsoBarSpacing", r.IsoBarSpacing);
    out.WriteLong(config, n + "IsoBarStep", r.IsoBarStep);
    out.WriteBool(config, n + "Numbers", r.Numbers);
    out.WriteDouble(config, n + "NumbersSpacing", r.NumbersSpacing);
    if (!HasDirectionArrows(type)) continue;
    out.WriteBool(config, n + "DirectionArrows", r.DirectionArrows);
    out.WriteLong(config, n + "DirectionArrowsLengthType", r.DirectionArrowsLengthType);
    out.WriteLong(config, n + "DirectionArrowsWidth", r.DirectionArrowsWidth);
    const wxColour colour = r.DirectionArrowsColor.IsOk() ? r.DirectionArrowsColor
                                                          : wxColour(DefaultArrowColourText(type));
    config->Write(n + "DirectionArrowsColor", colour.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX));
    out.WriteLong(config, n + "DirectionArrowsOpacity", r.DirectionArrowsOpacity);
    out.WriteLong(config, n + "DirectionArrowsSize", r.DirectionArrowsSize);
    out.WriteLong(config, n + "DirectionArrowsSpacing", r.DirectionArrowsSpacing);
  }
}

double ZonalisDisplaySettings::UnitOffset(int type) const {
  if (!IsValidDataType(type)) return 0.0;
  return ::UnitOffset(DataTypeUnitFamily(type), m_types[type].Units);
}

double ZonalisDisplaySettings::UnitFactor(int type) const {
  if (!IsValidDataType(type)) return 1.0;
  return ::UnitFactor(DataTypeUnitFamily(type), m_types[type].Units);
}
