// Layout of "Zonalis Display Control": builds the controls and routes their
// events to virtual handlers that skip by default.
#ifndef ZONALIS_UI_MAIN_DIALOG_BASE_H
#define ZONALIS_UI_MAIN_DIALOG_BASE_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <vector>

namespace zonalis {

class ZonalisDialogBase : public wxDialog {
 public:
  ZonalisDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDIALOG_NO_PARENT);
  ~ZonalisDialogBase() override;

  wxChoice* m_month;
  wxSlider* m_monthSlider;
  wxCheckBox* m_showWind;
  wxTextCtrl* m_windSpeed;
  wxTextCtrl* m_windDirection;
  wxCheckBox* m_showCurrent;
  wxTextCtrl* m_currentSpeed;
  wxTextCtrl* m_currentDirection;
  wxCheckBox* m_showPressure;
  wxTextCtrl* m_pressureValue;
  wxCheckBox* m_showSeaTemperature;
  wxTextCtrl* m_seaTemperatureValue;
  wxCheckBox* m_showAirTemperature;
  wxTextCtrl* m_airTemperatureValue;
  wxCheckBox* m_showCloudCover;
  wxTextCtrl* m_cloudCoverValue;
  wxCheckBox* m_showPrecipitation;
  wxTextCtrl* m_precipitationValue;
  wxCheckBox* m_showRelHumidity;
  wxTextCtrl* m_relHumidityValue;
  wxCheckBox* m_showSeaDepth;
  wxTextCtrl* m_seaDepthValue;
  wxCheckBox* m_showCyclones;
  wxButton* m_configButton;

  // The check box of a data type 0..8 (null outside that range).
  wxCheckBox* DataTypeCheckBox(int type) const;
  // The ten check boxes: data types 0..8, then "Cyclones".
  std::vector<wxCheckBox*> CheckBoxes() const;
  // The value field(s) of a data type: speed and direction for wind and
  // current, one field for the others, none outside 0..8.
  std::vector<wxTextCtrl*> ValueFields(int type) const;

 protected:
  virtual void OnMonthSlider(wxScrollEvent& event) { event.Skip(); }
  virtual void OnMonthChoice(wxCommandEvent& event) { event.Skip(); }
  virtual void OnDataTypeCheck(wxCommandEvent& event) { event.Skip(); }
  virtual void OnConfig(wxCommandEvent& event) { event.Skip(); }
};

}  // namespace zonalis

#endif  // ZONALIS_UI_MAIN_DIALOG_BASE_H
