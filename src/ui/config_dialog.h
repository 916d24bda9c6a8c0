// "Zonalis Configuration": owns the display settings, edits them live.
#ifndef ZONALIS_UI_CONFIG_DIALOG_H
#define ZONALIS_UI_CONFIG_DIALOG_H

#include "ui/config_dialog_base.h"
#include "settings/display_settings.h"

namespace zonalis {

class ZonalisDialog;

class ZonalisConfigDialog : public ZonalisConfigDialogBase {
 public:
  // Created hidden by the main dialog; loads every display setting.
  explicit ZonalisConfigDialog(ZonalisDialog* parent);
  // Writes the "/Settings/Zonalis" keys, then the display settings.
  ~ZonalisConfigDialog() override;

  // Copies the "Standard Displays" controls into, or out of, m_settings[type].
  // A type outside 0..8 is ignored.
  void StoreTypeSettings(int type);
  void LoadTypeSettings(int type);
  // Refills m_units with the type's unit names, in table order.
  void FillUnitChoices(int type);
  // Clears the type's IsoBars setting (its map failed or was cancelled).
  void DisableIsoBars(int type);

  // The type shown on "Standard Displays" (always 0..8 once constructed).
  int SelectedDataType() const;

  ZonalisDisplaySettings m_settings;
  int m_lastDataType = 0;
  // Its own keys as read, so that unchanged ones are saved as they were.
  zonalis::StoredValues m_stored;
  ZonalisDialog* m_mainDialog = nullptr;

 protected:
  void OnPageChanged(wxBookCtrlEvent& event) override;
  void OnColourChanged(wxColourPickerEvent& event) override;
  void OnScroll(wxScrollEvent& event) override;
  void OnOptionChanged(wxCommandEvent& event) override;
  void OnSpin(wxSpinEvent& event) override;
  void OnDateChanged(wxDateEvent& event) override;
  void OnDataType(wxCommandEvent& event) override;
  void OnEnabled(wxCommandEvent& event) override;
  void OnDonate(wxCommandEvent& event) override;

 private:
  // Stores the shown type's controls and asks for a redraw.
  void ApplyPage();
  void SetArrowControlsEnabled(bool enabled);
};

}  // namespace zonalis

#endif  // ZONALIS_UI_CONFIG_DIALOG_H
