// "Zonalis Configuration": loads, edits and saves the display settings.
#include "ui/config_dialog.h"

#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "engine/data_directory.h"
#include "query/units.h"
#include "render/toolkit_colour.h"
#include "ui/main_dialog.h"
#include "ui/web_pages.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

// Keeps one settings record per data type in m_settings and shows one record at a time in the
// controls. The constructor reads the store, then fills the type list, the unit list and the
// controls, in that order. From then on the edit handlers call ApplyPage, which copies the
// controls back into the record of the shown type and asks the main dialog to redraw. The
// destructor writes the dialog's own keys and then the records.
const char* const kInformationPage = "ZonalisInformation.html";

// Today's day and month in `year` (29 February becomes the 28th).
wxDateTime TodayIn(int year) {
  const wxDateTime today = wxDateTime::Today();
  const wxDateTime::Month month = today.GetMonth();
  // The day is cut only on 29 February: with year 1973, min(29, 28) gives 28, while 1972 is a leap
  // year and keeps the 29th.
  const int day = std::min<int>(today.GetDay(), wxDateTime::GetNumberOfDays(month, year));
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), month, year);
}

// A stored spacing truncated for its spin control; a value that is no number
// or lies far outside the control's range would not survive the conversion.
int SpinValue(double value, const wxSpinCtrl* spin) {
  // std::clamp would let a NaN through, and converting that to int is undefined.
  if (!std::isfinite(value)) return spin->GetMin();
  // With a range of 10 to 1000, 50.7 becomes 50, 3.2 becomes 10 and 1e12 becomes 1000. The clamp
  // must come before the cast, as a double beyond int's range has no defined conversion.
  return static_cast<int>(
      std::clamp(value, static_cast<double>(spin->GetMin()), static_cast<double>(spin->GetMax())));
}

}  // namespace

ZonalisConfigDialog::ZonalisConfigDialog(ZonalisDialog* parent)
    : ZonalisConfigDialogBase(parent, wxID_ANY, _("Zonalis Configuration"), wxDefaultPosition,
                              wxSize(500, 480), wxDEFAULT_DIALOG_STYLE),
      m_mainDialog(parent) {
  wxConfigBase* config = GetPlotaraConfigObject();
  m_settings.LoadDisplaySettings(config);

  if (config) {
    // LoadDisplaySettings has used the same config object, so the path is set here for the
    // relative keys below to resolve in this dialog's own group.
    config->SetPath(DIALOG_SETTINGS_GROUP);
    m_stored.ReadInt(config, "lastdatatype", &m_lastDataType, 0);
    bool windAtlas = true;
    m_stored.ReadBool(config, "WindAtlas", &windAtlas, true);
    m_windAtlas->SetValue(windAtlas);
    int value = 0;
    m_stored.ReadInt(config, "WindAtlasSize", &value, 100);
    m_windAtlasSize->SetValue(value);
    m_stored.ReadInt(config, "WindAtlasSpacing", &value, 100);
    m_windAtlasSpacing->SetValue(value);
    m_stored.ReadInt(config, "WindAtlasOpacity", &value, 205);
    m_windAtlasOpacity->SetValue(value);
    bool showLegend = true;
    m_stored.ReadBool(config, "ShowLegend", &showLegend, true);
    m_showLegend->SetValue(showLegend);
  }
  // A stored type outside the table would select a record that does not
  // exist; start on the first one instead. Without a store the page still
  // shows type 0, so every edit has a record to go to.
  if (!IsValidDataType(m_lastDataType)) m_lastDataType = 0;

  // Entries are appended in type order, so an index in the choice is the data type itself.
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) m_dataType->Append(DataTypeDisplayName(type));
  m_dataType->SetSelection(m_lastDataType);
  // The unit list must be filled first: LoadTypeSettings checks the stored unit against the number
  // of entries and selects nothing in an empty list.
  FillUnitChoices(m_lastDataType);
  LoadTypeSettings(m_lastDataType);

  // Neither date is read from the store. The end date keeps the picker's default, today.
  m_startDate->SetValue(TodayIn(1972));
  m_pluginVersion->SetLabel(
      wxString::Format("%d.%d", ZONALIS_VERSION_MAJOR, ZONALIS_VERSION_MINOR));
  m_dataDirectory->ChangeValue(DataDirectory());

  Layout();
  DimeWindow(this);
}

// The base class still has its controls at this point, so their values can be read. The per-type
// records are saved from m_settings, which the edit handlers have kept up to date.
ZonalisConfigDialog::~ZonalisConfigDialog() {
  wxConfigBase* config = GetPlotaraConfigObject();
  if (config) {
    config->SetPath(DIALOG_SETTINGS_GROUP);
    m_stored.WriteLong(config, "lastdatatype", m_lastDataType);
    m_stored.WriteBool(config, "WindAtlas", m_windAtlas->GetValue());
    m_stored.WriteLong(config, "WindAtlasSize", m_windAtlasSize->GetValue());
    m_stored.WriteLong(config, "WindAtlasSpacing", m_windAtlasSpacing->GetValue());
    m_stored.WriteLong(config, "WindAtlasOpacity", m_windAtlasOpacity->GetValue());
    m_stored.WriteBool(config, "ShowLegend", m_showLegend->GetValue());
    m_settings.SaveDisplaySettings(config);
  }
}

int ZonalisConfigDialog::SelectedDataType() const { return m_dataType->GetSelection(); }

void ZonalisConfigDialog::FillUnitChoices(int type) {
  m_units->Clear();
  m_units->Append(UnitChoiceNames(DataTypeUnitFamily(type)));
  // The choice keeps the size of the list it showed first until the page
  // is laid out again, cutting longer unit names short.
  m_units->InvalidateBestSize();
  m_units->GetParent()->Layout();
}

// The controls must be showing this type, or its record receives the values of another one.
void ZonalisConfigDialog::StoreTypeSettings(int type) {
  if (!IsValidDataType(type)) return;
  ZonalisTypeSettings& r = m_settings[type];
  // A stored unit or step the choice cannot show is shown as entry 0, which
  // converts and contours the same; keep the stored value until the user
  // picks another entry.
  const int units = m_units->GetSelection();
  // For example, a stored unit 7 in a list of 4 is shown as entry 0 and stays 7 while entry 0 is
  // selected; picking entry 2 stores 2.
  if (units != wxNOT_FOUND &&
      (units != 0 || (r.Units >= 0 && r.Units < static_cast<int>(m_units->GetCount()))))
    r.Units = units;
  r.Enabled = m_enabled->GetValue();
  r.OverlayMap = m_overlayMap->GetValue();
  r.OverlayTransparency = m_overlayTransparency->GetValue();
  r.IsoBars = m_isoBars->GetValue();
  r.IsoBarSpacing = m_isoBarSpacing->GetValue();
  const int step = m_isoBarStep->GetSelection();
  if (step != wxNOT_FOUND && (step != 0 || (r.IsoBarStep >= 0 && r.IsoBarStep < ISOBAR_STEP_COUNT)))
    r.IsoBarStep = step;
  r.Numbers = m_numbers->GetValue();
  r.NumbersSpacing = m_numbersSpacing->GetValue();
  // For a type without arrows the controls still hold what was there before, so the record's arrow
  // fields are left alone.
  if (!HasDirectionArrows(type)) return;
  r.DirectionArrows = m_directionArrows->GetValue();
  r.DirectionArrowsLengthType = m_arrowsLength->GetValue() ? 1 : 0;
  r.DirectionArrowsWidth = m_arrowsWidth->GetValue();
  r.DirectionArrowsColor =
      zonalis::FromWxColour(m_arrowsColor->GetColour(), r.DirectionArrowsColor);
  r.DirectionArrowsOpacity = m_arrowsOpacity->GetValue();
  r.DirectionArrowsSize = m_arrowsSize->GetValue();
  r.DirectionArrowsSpacing = m_arrowsSpacing->GetValue();
}

// The setters used here send no edit events, so ApplyPage cannot run halfway through and store a
// mix of two types.
void ZonalisConfigDialog::LoadTypeSettings(int type) {
  if (!IsValidDataType(type)) return;
  const ZonalisTypeSettings& r = m_settings[type];
  const int unitCount = static_cast<int>(m_units->GetCount());
  if (unitCount > 0) m_units->SetSelection(r.Units >= 0 && r.Units < unitCount ? r.Units : 0);
  m_enabled->SetValue(r.Enabled);
  m_overlayMap->SetValue(r.OverlayMap);
  m_overlayTransparency->SetValue(r.OverlayTransparency);
  m_isoBars->SetValue(r.IsoBars);
  m_isoBarSpacing->SetValue(r.IsoBarSpacing);
  m_isoBarStep->SetSelection(r.IsoBarStep >= 0 && r.IsoBarStep < ISOBAR_STEP_COUNT ? r.IsoBarStep
                                                                                   : 0);
  m_numbers->SetValue(r.Numbers);
  m_numbersSpacing->SetValue(SpinValue(r.NumbersSpacing, m_numbersSpacing));

  const bool arrows = HasDirectionArrows(type);
  // This comes before the early return so that the arrow controls are greyed out for types without
  // arrows.
  SetArrowControlsEnabled(arrows);
  if (!arrows) return;
  m_directionArrows->SetValue(r.DirectionArrows);
  if (r.DirectionArrowsLengthType == 0)
    m_arrowsBarbs->SetValue(true);
  else if (r.DirectionArrowsLengthType == 1)
    m_arrowsLength->SetValue(true);
  m_arrowsWidth->SetValue(r.DirectionArrowsWidth);
  m_arrowsColor->SetColour(zonalis::ToWxColour(r.DirectionArrowsColor));
  m_arrowsOpacity->SetValue(r.DirectionArrowsOpacity);
  m_arrowsSize->SetValue(r.DirectionArrowsSize);
  m_arrowsSpacing->SetValue(r.DirectionArrowsSpacing);
}

void ZonalisConfigDialog::SetArrowControlsEnabled(bool enabled) {
  // The casts give the braced list a single element type, without which the loop cannot deduce it.
  for (wxWindow* control :
       {static_cast<wxWindow*>(m_directionArrows), static_cast<wxWindow*>(m_arrowsBarbs),
        static_cast<wxWindow*>(m_arrowsLength), static_cast<wxWindow*>(m_arrowsWidth),
        static_cast<wxWindow*>(m_arrowsColor), static_cast<wxWindow*>(m_arrowsOpacity),
        static_cast<wxWindow*>(m_arrowsSize), static_cast<wxWindow*>(m_arrowsSpacing)})
    control->Enable(enabled);
}

// The record has to be changed too, because setting the box from code sends no event that would
// store it. When another type is shown, the box belongs to that type and is left as it is.
void ZonalisConfigDialog::DisableIsoBars(int type) {
  if (!IsValidDataType(type)) return;
  m_settings[type].IsoBars = false;
  if (type == SelectedDataType()) m_isoBars->SetValue(false);
}

void ZonalisConfigDialog::ApplyPage() {
  // With no type shown there is no record the controls belong to.
  const int type = SelectedDataType();
  if (IsValidDataType(type)) StoreTypeSettings(type);
  // The record must be stored before this point, since the tooltips take their unit from it.
  if (m_mainDialog) {
    m_mainDialog->UpdateValueToolTips();  // a unit may have changed
    m_mainDialog->RequestChartRefresh();
  }
}

void ZonalisConfigDialog::OnPageChanged(wxBookCtrlEvent& event) {
  // The file name is appended directly, so the directory text has to end with a path separator.
  if (event.GetSelection() == ABOUT_PAGE)
    m_information->LoadPage(m_dataDirectory->GetValue() + kInformationPage);
  event.Skip();
}

void ZonalisConfigDialog::OnColourChanged(wxColourPickerEvent&) { ApplyPage(); }
void ZonalisConfigDialog::OnScroll(wxScrollEvent&) { ApplyPage(); }
void ZonalisConfigDialog::OnOptionChanged(wxCommandEvent&) { ApplyPage(); }
void ZonalisConfigDialog::OnSpin(wxSpinEvent&) { ApplyPage(); }
void ZonalisConfigDialog::OnDateChanged(wxDateEvent&) { ApplyPage(); }

// The previous type needs no storing here: its edits were stored as they happened, and the choice
// already shows the new type.
void ZonalisConfigDialog::OnDataType(wxCommandEvent& event) {
  const int type = event.GetSelection();
  if (!IsValidDataType(type)) return;
  m_lastDataType = type;
  FillUnitChoices(type);
  LoadTypeSettings(type);
}

// ApplyPage goes first because UpdateRowVisibility reads the Enabled flag from the record, not
// from the box.
void ZonalisConfigDialog::OnEnabled(wxCommandEvent&) {
  ApplyPage();
  if (m_mainDialog) m_mainDialog->UpdateRowVisibility();
}

void ZonalisConfigDialog::OnDonate(wxCommandEvent&) {
  wxLaunchDefaultBrowser(DonationPageAddress());
}

}  // namespace zonalis
