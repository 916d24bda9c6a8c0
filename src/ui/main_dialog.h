// "Zonalis Display Control": month, per-quantity switches, values under the cursor.
#ifndef ZONALIS_UI_MAIN_DIALOG_H
#define ZONALIS_UI_MAIN_DIALOG_H

#include "engine/engine_ui.h"
#include "ui/main_dialog_base.h"
#include "zonalis_types.h"

namespace zonalis {

class ZonalisConfigDialog;
class zonalis_pi;

// The main dialog is, with its configuration dialog, what the engine knows
// as its user interface.
class ZonalisDialog : public ZonalisDialogBase, public zonalis::EngineUi {
 public:
  ZonalisDialog(wxWindow* parent, zonalis_pi* plugin);
  ~ZonalisDialog() override;

  void SetCursorLatLon(double lat, double lon);
  void UpdateCursorValues();
  void UpdateRowVisibility();
  // Each value field's tooltip: what it shows, in the unit chosen for it.
  void UpdateValueToolTips();
  void RequestChartRefresh();
  wxString FormatValue(int type, ValueKind kind);
  // Writes what this dialog and its configuration dialog show into the
  // settings model the renderers read.
  void PublishView(zonalis::ViewSettings* view) const override;
  // The engine the values under the cursor come from; null until it has
  // loaded.
  void SetEngineValues(zonalis::EngineValues* engine) { m_engineValues = engine; }

  // --- what the engine needs of the dialogs -------------------------------
  wxWindow* ProgressParent() override { return this; }
  ZonalisDisplaySettings* DisplaySettings() override;
  bool UntickIsoBars(int type) override;
  void ShowMissingDataPrompt(const wxString& dir) override;
  void DataTypeLoaded(int type) override;
  void CyclonesLoaded() override;
  void BasinMissing(CycloneBasin basin) override;
  void ElNinoYearsMissing() override;
  void SetStartDate(const wxDateTime& date) override;

  ZonalisConfigDialog* m_configDialog = nullptr;  // owned
  wxWindow* m_canvas = nullptr;
  zonalis_pi* m_plugin = nullptr;
  double m_cursorLat = 0;
  double m_cursorLon = 0;
  zonalis::EngineValues* m_engineValues = nullptr;  // not owned

 protected:
  void OnMonthSlider(wxScrollEvent& event) override;
  void OnMonthChoice(wxCommandEvent& event) override;
  void OnDataTypeCheck(wxCommandEvent& event) override;
  void OnConfig(wxCommandEvent& event) override;
};

}  // namespace zonalis

#endif  // ZONALIS_UI_MAIN_DIALOG_H
