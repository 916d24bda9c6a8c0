// Layout of "Zonalis Configuration": four notebook pages and an OK row.
#ifndef ZONALIS_UI_CONFIG_DIALOG_BASE_H
#define ZONALIS_UI_CONFIG_DIALOG_BASE_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Declares the dialog's controls and the events they raise, and leaves the reaction to edits to a
// derived class. The private builders set the control pointers, after which BindEvents connects
// the controls to the protected virtual handlers. The pointers are public, so other code such as
// the main dialog can read the current values straight from the controls.
class wxHtmlWindow;

namespace zonalis {

class ZonalisConfigDialogBase : public wxDialog {
 public:
  ZonalisConfigDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxString& title = _("Zonalis Configuration"),
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxSize(500, 480),
                          long style = wxDEFAULT_DIALOG_STYLE);
  ~ZonalisConfigDialogBase() override;

  // This and the control pointers below are set during construction and have no value before that.
  // The windows belong to the dialog's window tree, so the pointers must not be deleted and end
  // with the dialog.
  wxNotebook* m_notebook;

  // "Cyclones"
  wxDatePickerCtrl* m_startDate;
  wxDatePickerCtrl* m_endDate;
  wxSpinCtrl* m_minWindSpeed;
  wxSpinCtrl* m_maxPressure;
  wxCheckBox* m_eastPacific;
  wxCheckBox* m_westPacific;
  wxCheckBox* m_southPacific;
  wxCheckBox* m_atlantic;
  wxCheckBox* m_northIndian;
  wxCheckBox* m_southIndian;
  wxCheckBox* m_elNino;
  wxCheckBox* m_laNina;
  wxCheckBox* m_neutral;
  wxCheckBox* m_notAvailable;
  wxCheckBox* m_tropical;
  wxCheckBox* m_subTropical;
  wxCheckBox* m_extraTropical;
  wxCheckBox* m_remanent;

  // "Wind"
  wxCheckBox* m_windAtlas;
  wxSpinCtrl* m_windAtlasSize;
  wxSpinCtrl* m_windAtlasSpacing;
  wxSlider* m_windAtlasOpacity;

  // "Standard Displays"
  wxChoice* m_dataType;
  // Lists only the units that fit the shown type; the index is what a record keeps as Units.
  wxChoice* m_units;
  wxCheckBox* m_enabled;
  wxCheckBox* m_overlayMap;
  wxCheckBox* m_showLegend;
  wxSlider* m_overlayTransparency;
  wxCheckBox* m_isoBars;
  wxSpinCtrl* m_isoBarSpacing;
  // The index is kept as IsoBarStep, with the coarsest step at 0.
  wxChoice* m_isoBarStep;
  wxCheckBox* m_numbers;
  wxSpinCtrl* m_numbersSpacing;
  wxCheckBox* m_directionArrows;
  // Forms one radio group with m_arrowsLength, so at most one of the two is set.
  wxRadioButton* m_arrowsBarbs;
  wxRadioButton* m_arrowsLength;
  wxSpinCtrl* m_arrowsWidth;
  wxColourPickerCtrl* m_arrowsColor;
  wxSlider* m_arrowsOpacity;
  wxSpinCtrl* m_arrowsSize;
  wxSpinCtrl* m_arrowsSpacing;

  // "About"
  wxStaticText* m_pluginVersion;
  wxTextCtrl* m_dataDirectory;  // read-only
  wxHtmlWindow* m_information;
  wxButton* m_donate;

  // The basin check box of a CycloneBasin 0..5 (null outside that range).
  wxCheckBox* BasinCheckBox(int basin) const;

  // Notebook page indices, in page order.
  enum Page { CYCLONES_PAGE = 0, WIND_PAGE = 1, STANDARD_DISPLAYS_PAGE = 2, ABOUT_PAGE = 3 };

 protected:
  // The default handlers skip the event, so wx goes on looking for another handler. An override
  // that does not skip ends that search.
  virtual void OnPageChanged(wxBookCtrlEvent& event) { event.Skip(); }
  virtual void OnColourChanged(wxColourPickerEvent& event) { event.Skip(); }
  virtual void OnScroll(wxScrollEvent& event) { event.Skip(); }
  virtual void OnOptionChanged(wxCommandEvent& event) { event.Skip(); }
  virtual void OnSpin(wxSpinEvent& event) { event.Skip(); }
  virtual void OnDateChanged(wxDateEvent& event) { event.Skip(); }
  virtual void OnDataType(wxCommandEvent& event) { event.Skip(); }
  virtual void OnEnabled(wxCommandEvent& event) { event.Skip(); }
  virtual void OnDonate(wxCommandEvent& event) { event.Skip(); }

 private:
  // Connects (or, with false, disconnects) every control's event.
  void BuildCyclonesPage();
  // The builders need m_notebook and must run in the order of the Page enumeration, since that
  // order sets the tab indices.
  void BuildWindPage();
  void BuildStandardDisplaysPage();
  void BuildAboutPage();
  // Both calls need living controls: true after the builders have run, false before the child
  // windows are destroyed.
  void BindEvents(bool bind);
};

}  // namespace zonalis

#endif  // ZONALIS_UI_CONFIG_DIALOG_BASE_H
