// Defaults of the per-type display settings and their store entries.
#include "settings/display_settings.h"

#include <cmath>

#include "query/units.h"

namespace zonalis {

// Load and Save both make this the store's current path, so their keys are relative to it, and the
// path stays there when they return.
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

// Indexed directly by data type, so a moved row hands its defaults to another type. Row 1,
// current, for example gives isobar spacing 2, arrows on, colour "#c51612", size 7 and arrow
// spacing 18.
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

// FromText leaves the colour alone when it fails, so the type's default text can be tried into the
// same variable. For current that is "#c51612", which gives red 197, green 22, blue 18 and alpha
// 255.
zonalis::ColourValue ColourFromText(const wxString& text, int type) {
  zonalis::ColourValue colour;
  if (zonalis::ColourValue::FromText(text, &colour)) return colour;
  zonalis::ColourValue::FromText(DefaultArrowColourText(type), &colour);
  return colour;
}

}  // namespace

double IsoBarStepDegrees(int isoBarStep) {
  // Loading does not limit a stored index to the table, so it is checked here: 5 or -1 gives 4.0,
  // the same step as index 0.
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
  // An index into kIsoBarSteps, not degrees: 2 means a step of 1.0 degree.
  r.IsoBarStep = 2;
  r.Numbers = false;
  r.NumbersSpacing = 50;
  r.DirectionArrows = d.directionArrows;
  r.DirectionArrowsLengthType = 1;
  r.DirectionArrowsWidth = 2;
  // The result can be ignored because each table colour is "#" and six hex digits, a form FromText
  // reads.
  zonalis::ColourValue::FromText(d.arrowColour, &r.DirectionArrowsColor);
  r.DirectionArrowsOpacity = 205;
  r.DirectionArrowsSize = d.arrowSize;
  r.DirectionArrowsSpacing = d.arrowSpacing;
  return r;
}

ZonalisDisplaySettings::ZonalisDisplaySettings() {
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) m_types[type] = DefaultTypeSettings(type);
}

namespace {

// Every stored entry of a type's record, in the order they are written: the
// key after the type's name, and the member it holds. The defaults are the
// record's own (DefaultTypeSettings).
enum class KeyKind { Int, Bool, Double, Colour };
// One row of the key table. The kind tells Load and Save which member pointer to follow; the other
// two are null and must not be used. A Colour row has all three null, as its value goes straight
// to DirectionArrowsColor.
struct SettingKey {
  const char* suffix;
  KeyKind kind;
  int ZonalisTypeSettings::*intMember;
  bool ZonalisTypeSettings::*boolMember;
  double ZonalisTypeSettings::*doubleMember;
  bool arrowsOnly;  // only wind and current have direction arrows
};
constexpr SettingKey IntKey(const char* suffix, int ZonalisTypeSettings::*m, bool arrows = false) {
  return {suffix, KeyKind::Int, m, nullptr, nullptr, arrows};
}
constexpr SettingKey BoolKey(const char* suffix, bool ZonalisTypeSettings::*m,
                             bool arrows = false) {
  return {suffix, KeyKind::Bool, nullptr, m, nullptr, arrows};
}
constexpr SettingKey DoubleKey(const char* suffix, double ZonalisTypeSettings::*m) {
  return {suffix, KeyKind::Double, nullptr, nullptr, m, false};
}

using S = ZonalisTypeSettings;
// Load and Save both walk this table, so a new row of an existing kind is read and written without
// further code. Wind and current use all 16 rows, the other types the first 9. A suffix is part of
// the stored key: changing one makes existing entries go unfound and the default take over.
const SettingKey kSettingKeys[] = {
    IntKey("Units", &S::Units),
    BoolKey("Enabled", &S::Enabled),
    BoolKey("OverlayMap", &S::OverlayMap),
    IntKey("OverlayTransparency", &S::OverlayTransparency),
    BoolKey("IsoBars", &S::IsoBars),
    IntKey("IsoBarSpacing", &S::IsoBarSpacing),
    IntKey("IsoBarStep", &S::IsoBarStep),
    BoolKey("Numbers", &S::Numbers),
    DoubleKey("NumbersSpacing", &S::NumbersSpacing),
    BoolKey("DirectionArrows", &S::DirectionArrows, true),
    IntKey("DirectionArrowsLengthType", &S::DirectionArrowsLengthType, true),
    IntKey("DirectionArrowsWidth", &S::DirectionArrowsWidth, true),
    {"DirectionArrowsColor", KeyKind::Colour, nullptr, nullptr, nullptr, true},
    IntKey("DirectionArrowsOpacity", &S::DirectionArrowsOpacity, true),
    IntKey("DirectionArrowsSize", &S::DirectionArrowsSize, true),
    IntKey("DirectionArrowsSpacing", &S::DirectionArrowsSpacing, true),
};

}  // namespace

void ZonalisDisplaySettings::LoadDisplaySettings(wxConfigBase* config) {
  if (!config) return;
  config->SetPath(DISPLAY_SETTINGS_GROUP);
  zonalis::StoredValues& in = m_stored;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const wxString& n = DataTypeConfigNames[type];
    // The defaults come from a fresh record rather than from the current values, so loading again
    // resets a member whose entry has gone from the store.
    const ZonalisTypeSettings d = DefaultTypeSettings(type);
    ZonalisTypeSettings& r = m_types[type];
    // Maps built under the earlier settings are released, since the values read next may no longer
    // match them.
    for (auto& map : r.IsoBarMaps) map.reset();
    for (const SettingKey& key : kSettingKeys) {
      if (key.arrowsOnly && !HasDirectionArrows(type)) continue;
      const wxString name = n + key.suffix;
      switch (key.kind) {
        case KeyKind::Int:
          in.ReadInt(config, name, &(r.*key.intMember), d.*key.intMember);
          break;
        case KeyKind::Bool:
          in.ReadBool(config, name, &(r.*key.boolMember), d.*key.boolMember);
          break;
        case KeyKind::Double:
          in.ReadDouble(config, name, &(r.*key.doubleMember), d.*key.doubleMember);
          // "nan" and "inf" parse as numbers but can space nothing.
          if (!std::isfinite(r.*key.doubleMember)) r.*key.doubleMember = d.*key.doubleMember;
          break;
        case KeyKind::Colour: {
          wxString colour;
          config->Read(name, &colour, DefaultArrowColourText(type));
          r.DirectionArrowsColor = ColourFromText(colour, type);
          break;
        }
      }
    }
  }
}

void ZonalisDisplaySettings::SaveDisplaySettings(wxConfigBase* config) const {
  if (!config) return;
  // Must come before the writes: m_stored looks texts up by path and key, so under another path it
  // would not find what Load remembered.
  config->SetPath(DISPLAY_SETTINGS_GROUP);
  const zonalis::StoredValues& out = m_stored;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const wxString& n = DataTypeConfigNames[type];
    const ZonalisTypeSettings& r = m_types[type];
    for (const SettingKey& key : kSettingKeys) {
      if (key.arrowsOnly && !HasDirectionArrows(type)) continue;
      const wxString name = n + key.suffix;
      switch (key.kind) {
        case KeyKind::Int:
          out.WriteLong(config, name, r.*key.intMember);
          break;
        case KeyKind::Bool:
          out.WriteBool(config, name, r.*key.boolMember);
          break;
        case KeyKind::Double:
          out.WriteDouble(config, name, r.*key.doubleMember);
          break;
        case KeyKind::Colour:
          // Colours bypass m_stored, so they are written in ToText's form whatever text was read:
          // "#0022ff" goes back as "rgb(0, 34, 255)".
          config->Write(name, r.DirectionArrowsColor.ToText());
          break;
      }
    }
  }
}

double ZonalisDisplaySettings::UnitOffset(int type) const {
  // Offset 0 here and factor 1 in UnitFactor leave a value of an unknown type as it is: (v + 0) *
  // 1 = v.
  if (!IsValidDataType(type)) return 0.0;
  // The qualifier is needed, as a plain UnitOffset would find this member function instead of the
  // namespace's own.
  return zonalis::UnitOffset(DataTypeUnitFamily(type), m_types[type].Units);
}

double ZonalisDisplaySettings::UnitFactor(int type) const {
  if (!IsValidDataType(type)) return 1.0;
  return zonalis::UnitFactor(DataTypeUnitFamily(type), m_types[type].Units);
}

}  // namespace zonalis
