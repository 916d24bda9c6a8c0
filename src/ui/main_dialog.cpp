// "Zonalis Display Control": month selection, quantity switches and the
// values under the cursor.
#include "ui/main_dialog.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "query/units.h"
#include "settings/view_settings.h"
#include "ui/config_dialog.h"
#include "ui/web_pages.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

// Shows the values at the cursor for the chosen month and hands the state of both dialogs to the
// drawing side. A new cursor position or month runs UpdateCursorValues, which selects the month in
// the engine and refills the value fields. The month slider and the month choice mirror each
// other, and the slider is the one that is read. The configuration dialog belongs to this dialog:
// its records decide the units and the visible rows, and PublishView copies its controls into the
// view settings.
int ClampMonth(int month) { return std::clamp(month, 0, WHOLE_YEAR); }

// What each value field shows: fields of ValueFields(type), in that order.
ValueKind FieldKind(int type, size_t field) {
  if (field == 0) return ValueKind::Magnitude;
  // Wind is shown by where it comes from and a current by where it flows to, so only the wind asks
  // for the reversed direction.
  return type == WIND_DATA ? ValueKind::ReverseDirection : ValueKind::Direction;
}

// What a value field shows and in which unit, for its tooltip.
wxString FieldToolTip(int type, size_t field, int units) {
  if (field > 0) {
    // TRANSLATORS: tooltip of the wind direction field; winds are named
    // after where they blow from.
    if (type == WIND_DATA) return _("Wind from, degrees true");
    // TRANSLATORS: tooltip of the current direction field; a current's set
    // is where it flows to.
    return _("Current set, degrees true");
  }
  const wxArrayString names = UnitChoiceNames(DataTypeUnitFamily(type));
  // Follows the unit choice of the configuration dialog, which shows entry 0 for a unit outside
  // the list: with 4 names, unit 7 gives the first name. An empty list gives an empty unit.
  const wxString unit = units >= 0 && units < static_cast<int>(names.size()) ? names[units]
                        : names.empty()                                      ? wxString()
                                                                             : names[0];
  wxString what = DataTypeDisplayName(type);
  if (type == WIND_DATA) what = _("Wind speed");
  if (type == CURRENT_DATA) what = _("Current speed");
  // TRANSLATORS: a quantity and its unit, as in "Wind speed, Knots".
  return wxString::Format(_("%s, %s"), what, unit);
}

}  // namespace

ZonalisDialog::ZonalisDialog(wxWindow* parent, zonalis_pi* plugin)
    : ZonalisDialogBase(parent, wxID_ANY, _("Zonalis Display Control"), wxDefaultPosition,
                        wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDIALOG_NO_PARENT) {
  m_canvas = parent;
  m_plugin = plugin;
  m_configDialog = new ZonalisConfigDialog(this);
  // Needs the configuration dialog created above, whose records say which rows are enabled;
  // without it the call would return at once.
  UpdateRowVisibility();
  DimeWindow(this);
}

ZonalisDialog::~ZonalisDialog() {
  // Deleting the configuration dialog saves every display setting.
  delete m_configDialog;
  // Methods here test this pointer, so a late call finds null and not a deleted dialog.
  m_configDialog = nullptr;
}

void ZonalisDialog::SetCursorLatLon(double lat, double lon) {
  m_cursorLat = lat;
  m_cursorLon = lon;
  UpdateCursorValues();
}

void ZonalisDialog::UpdateCursorValues() {
  zonalis::EngineValues* engine = m_engineValues;
  // Without engine values the fields keep the text they had.
  if (!engine) return;
  // The month has to be selected before any value is read, because DisplayValueAt is given a
  // position but no month.
  engine->SelectMonth(ClampMonth(m_monthSlider->GetValue()));
  UpdateValueToolTips();
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const std::vector<wxTextCtrl*> fields = ValueFields(type);
    for (size_t i = 0; i < fields.size(); ++i)
      fields[i]->ChangeValue(FormatValue(type, FieldKind(type, i)));
  }
}

wxString ZonalisDialog::FormatValue(int type, ValueKind kind) {
  const zonalis::EngineValues* engine = m_engineValues;
  // With no engine the value is NAN, which prints as text such as "nan". A value of 12.346 prints
  // as 12.35.
  const double value = engine ? engine->DisplayValueAt(kind, type, m_cursorLat, m_cursorLon) : NAN;
  return wxString::Format("%.2f", value);
}

void ZonalisDialog::UpdateValueToolTips() {
  if (!m_configDialog) return;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const std::vector<wxTextCtrl*> fields = ValueFields(type);
    for (size_t i = 0; i < fields.size(); ++i) {
      const wxString tip = FieldToolTip(type, i, m_configDialog->m_settings[type].Units);
      // Set only when it changes: this runs at every cursor move.
      if (fields[i]->GetToolTipText() != tip) fields[i]->SetToolTip(tip);
    }
  }
}

void ZonalisDialog::UpdateRowVisibility() {
  if (!m_configDialog) return;
  UpdateValueToolTips();
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const bool shown = m_configDialog->m_settings[type].Enabled;
    // Hiding a row does not clear its tick, and PublishView reports the tick whether or not the
    // row is shown.
    DataTypeCheckBox(type)->Show(shown);
    for (wxTextCtrl* field : ValueFields(type)) field->Show(shown);
  }
  // The size hints hold the old minimum; recompute them so the dialog can
  // shrink as well as grow.
  SetMinSize(wxDefaultSize);
  Layout();
  // SetSizeHints counts only the items now shown, fits the dialog to them and makes that its new
  // minimum size, so it has to follow the Show calls.
  GetSizer()->SetSizeHints(this);
  Refresh();
}

void ZonalisDialog::RequestChartRefresh() { RequestRefresh(m_canvas); }

void ZonalisDialog::OnMonthSlider(wxScrollEvent& event) {
  // Setting the choice from code sends no event, so the two month handlers do not set each other
  // off.
  m_month->SetSelection(ClampMonth(event.GetPosition()));
  UpdateCursorValues();
  RequestChartRefresh();
}

void ZonalisDialog::OnMonthChoice(wxCommandEvent& event) {
  // UpdateCursorValues takes the month from the slider, so the slider has to move first. A
  // selection of -1 becomes month 0.
  m_monthSlider->SetValue(ClampMonth(event.GetSelection()));
  UpdateCursorValues();
  RequestChartRefresh();
}

void ZonalisDialog::OnDataTypeCheck(wxCommandEvent& /*event*/) { RequestChartRefresh(); }

void ZonalisDialog::OnConfig(wxCommandEvent& /*event*/) {
  if (!m_configDialog) return;
  // The dialog is hidden and not deleted, because its controls and records are read while it is
  // closed too.
  m_configDialog->Show(!m_configDialog->IsShown());
}

void ZonalisDialog::PublishView(zonalis::ViewSettings* view) const {
  view->controls = true;
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    const wxCheckBox* box = DataTypeCheckBox(type);
    // A missing check box counts as unticked.
    view->ticked[type] = box && box->IsChecked();
  }
  view->cyclonesTicked = m_showCyclones && m_showCyclones->IsChecked();
  const ZonalisConfigDialog* config = m_configDialog;
  view->configuration = config != nullptr;
  // Without a configuration dialog the basins, the cyclone filter, the atlas and the legend flag
  // keep what the view held before the call.
  if (!config) return;
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    const wxCheckBox* box = config->BasinCheckBox(basin);
    view->basins[basin] = box && box->GetValue();
  }
  CycloneFilter& f = view->cycloneFilter;
  f.month = m_monthSlider->GetValue();
  f.start = config->m_startDate->GetValue();
  f.end = config->m_endDate->GetValue();
  f.elNino = config->m_elNino->GetValue();
  f.laNina = config->m_laNina->GetValue();
  f.neutral = config->m_neutral->GetValue();
  f.notAvailable = config->m_notAvailable->GetValue();
  f.tropical = config->m_tropical->GetValue();
  f.subTropical = config->m_subTropical->GetValue();
  f.extraTropical = config->m_extraTropical->GetValue();
  f.remanent = config->m_remanent->GetValue();
  f.minWindSpeed = config->m_minWindSpeed->GetValue();
  f.maxPressure = config->m_maxPressure->GetValue();
  zonalis::AtlasSettings& atlas = view->atlas;
  atlas.shown = config->m_windAtlas->GetValue();
  atlas.size = config->m_windAtlasSize->GetValue();
  atlas.spacing = config->m_windAtlasSpacing->GetValue();
  atlas.opacity = config->m_windAtlasOpacity->GetValue();
  view->showLegend = config->m_showLegend->GetValue();
}

ZonalisDisplaySettings* ZonalisDialog::DisplaySettings() {
  // The pointer leads into the configuration dialog, so it must not be kept beyond that dialog's
  // life, and callers have to allow for null.
  return m_configDialog ? &m_configDialog->m_settings : nullptr;
}

bool ZonalisDialog::UntickIsoBars(int type) {
  if (!m_configDialog) return false;
  m_configDialog->DisableIsoBars(type);
  // True says only that there was a configuration dialog to pass the request to; DisableIsoBars
  // ignores an invalid type without reporting it.
  return true;
}

void ZonalisDialog::ShowMissingDataPrompt(const wxString& dir) {
  wxMessageDialog ask(this, _("Some Data Failed to load.  Would you like to try to download it?"),
                      _("Zonalis"), wxYES_NO | wxICON_EXCLAMATION);
  // Closing the prompt counts as No. Both messages are modal, so the caller waits until the user
  // has answered.
  if (ask.ShowModal() != wxID_YES) return;
  wxLaunchDefaultBrowser(DataDownloadPageAddress());
  wxMessageDialog where(
      this, _("You must extract this data, and place in:") + dir + _("\nthen restart plotara"),
      _("Zonalis"), wxOK);
  where.ShowModal();
}

void ZonalisDialog::DataTypeLoaded(int type) {
  if (wxCheckBox* box = DataTypeCheckBox(type)) box->Enable();
}

void ZonalisDialog::CyclonesLoaded() { m_showCyclones->Enable(); }

void ZonalisDialog::BasinMissing(CycloneBasin basin) {
  if (!m_configDialog) return;
  // Disabling leaves the tick as it was, and PublishView still reports it.
  if (wxCheckBox* box = m_configDialog->BasinCheckBox(static_cast<int>(basin))) box->Disable();
}

void ZonalisDialog::ElNinoYearsMissing() {
  if (!m_configDialog) return;
  // The N/A box stays usable, since it covers the years that have no El Nino class.
  m_configDialog->m_elNino->Disable();
  m_configDialog->m_laNina->Disable();
  m_configDialog->m_neutral->Disable();
}

void ZonalisDialog::SetStartDate(const wxDateTime& date) {
  // Setting the picker from code sends no date event, so this call asks for no redraw. The new
  // date replaces the one the configuration dialog began with.
  if (m_configDialog) m_configDialog->m_startDate->SetValue(date);
}

}  // namespace zonalis
